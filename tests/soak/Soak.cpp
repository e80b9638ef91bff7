// lumora_soak: the real main window, offscreen, under random operator moves
// while a loopback receiver checks every packet it sends.
//
//   lumora_soak [--seconds N] [--seed S] [--rss-growth-kb K]
//
// 12 universes, frame repeat every 30 ms, the chaser running at its fastest
// and the channel data window open. A timer on the window thread presses
// real controls through key and mouse events; a receiver thread checks that
// each packet has the E1.31 data packet layout, that every frame carries
// universes 1..12 in order under one sequence number, that sequence numbers
// advance by one from frame to frame, and that every packet's start code and
// slots are what the window showed while its frame went out. The port, the host and the
// universe range are never touched, so every frame must arrive. The run
// starts in unicast and goes back and forth between unicast and multicast;
// each switch ends the old streams with Stream_Terminated packets, which
// take their own sequence numbers. Resident memory is sampled every minute; growth after the first
// minute above the limit is a fault. Exits 1 on any fault, 2 on bad arguments, 77 when the network
// is not isolated. The same seed replays the same moves.

#include "Isolation.h"
#include "SacnReceiver.h"
#include "TempSettings.h"
#include "acn/SACNSender.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FirstUniverse = 1;
constexpr int LastUniverse = 12;
constexpr int FrameDelayMs = 30;
constexpr int FastestChaseDelay = 2; // slider position: 20 ms
constexpr int MoveIntervalMs = 10;
// Frame repeat alone sends a frame every 30 ms; a longer silence is a
// stalled sender, with room for a loaded machine.
constexpr int LargestGapMs = 2000;
constexpr std::size_t FaultsKept = 20;
constexpr std::size_t MovesKept = 40;
// The window changes its levels at most a few hundred times a second: this
// keeps the last several seconds, far more than a packet takes to arrive.
constexpr std::size_t LevelStatesKept = 2048;
// A packet's levels wait for the window thread to look at its levels after
// the frame; it looks between any two events, so a longer wait is a stall.
constexpr auto LongestJudgeWait = std::chrono::seconds(10);

long ResidentKb() {
    std::ifstream Statm("/proc/self/statm");
    long Size = 0, Resident = 0;
    Statm >> Size >> Resident;
    return Resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// UDP datagrams the kernel dropped because a receiver's buffer was full, in
// this network namespace: tells a slow receiver from a lost packet.
long ReceiveBufferDrops() {
    std::ifstream Snmp("/proc/net/snmp");
    std::string Line, Header;
    while (std::getline(Snmp, Line)) {
        if (Line.rfind("Udp:", 0) != 0)
            continue;
        if (Header.empty()) {
            Header = Line;
            continue;
        }
        std::istringstream Names(Header), Values(Line);
        std::string Name, Value;
        while (Names >> Name && Values >> Value)
            if (Name == "RcvbufErrors")
                return std::stol(Value);
    }
    return -1;
}

// ---- the levels -----------------------------------------------------------------

// The states the window's levels went through (the shown page's level buffer,
// the start code in slot 0), each with the frames that may carry it.
//
// The window thread looks at its levels only where no handler is under way:
// around each event it dispatches from its loop and after each step of the
// operator, and reads the sequence number each time. A state first seen at a
// look came about after the look before, so no frame finished by then (sequence
// number below that look's) carries it; it stays until a look finds another
// state, so no frame begun after that look (sequence number above it) does.
// Frames are counted without wrapping at 256: the window looks far more often
// than every 128 frames.
class TLevelHistory {
public:
    TLevelHistory() : fStates(LevelStatesKept) {}

    // Window thread.
    void Look(const TDMXArray& Levels, uint8_t Sequence) {
        std::lock_guard<std::mutex> Guard(fLock);
        const uint64_t Now =
            fLooked ? fLatest + uint8_t(Sequence - uint8_t(fLatest)) : uint64_t(Sequence);
        if (fCount == 0 || Newest().Levels != Levels) {
            if (fCount > 0)
                Newest().Until = Now;
            fNext = (fNext + 1) % fStates.size();
            fCount = std::min(fCount + 1, fStates.size());
            Newest() = {Levels, fLooked ? fLatest : 0, UINT64_MAX};
            ++fSeen;
        }
        fLatest = Now;
        fLooked = true;
    }
    // The sender has stopped: every frame it sent can be judged.
    void Close() {
        std::lock_guard<std::mutex> Guard(fLock);
        fClosed = true;
    }

    enum class TVerdict { Wait, Match, Mismatch, Forgotten };
    // Receiving thread: whether Slots (start code and 512 slots) are what the
    // window showed during frame Frame. The start code and the levels are
    // judged apart: one key or click may change both (a start code typed is
    // taken when the click leaves its edit), each at its own moment. On a
    // mismatch, Expected is the newest state the frame may carry.
    TVerdict Judge(uint64_t Frame, const uint8_t* Slots, TDMXArray& Expected) const {
        std::lock_guard<std::mutex> Guard(fLock);
        if (!fClosed && (!fLooked || Frame >= fLatest))
            return TVerdict::Wait;
        bool Candidate = false;
        bool StartCode = false;
        bool Levels = false;
        for (std::size_t Back = 0; Back < fCount && !(StartCode && Levels); ++Back) {
            const TState& State = fStates[(fNext + fStates.size() - Back) % fStates.size()];
            if (State.Until < Frame)
                break;
            if (State.From > Frame)
                continue;
            if (!Candidate)
                Expected = State.Levels;
            Candidate = true;
            StartCode = StartCode || State.Levels[0] == Slots[0];
            Levels = Levels || std::equal(State.Levels.begin() + 1, State.Levels.end(), Slots + 1);
        }
        if (!Candidate)
            return TVerdict::Forgotten;
        return StartCode && Levels ? TVerdict::Match : TVerdict::Mismatch;
    }
    std::size_t States() const {
        std::lock_guard<std::mutex> Guard(fLock);
        return fSeen;
    }

private:
    struct TState {
        TDMXArray Levels{};
        uint64_t From = 0;  // the first frame that may carry it
        uint64_t Until = 0; // the last
    };
    TState& Newest() { return fStates[fNext]; }
    const TState& Newest() const { return fStates[fNext]; }

    mutable std::mutex fLock;
    std::vector<TState> fStates; // a ring, newest at fNext
    std::size_t fNext = 0;
    std::size_t fCount = 0;
    std::size_t fSeen = 0;
    uint64_t fLatest = 0; // the frame counter at the last look
    bool fLooked = false;
    bool fClosed = false;
};

// ---- the wire ------------------------------------------------------------------

// Checks packets in arrival order. Loopback delivers datagrams in the order
// they were sent, from one socket or from its replacement after a re-target.
class TWireCheck {
public:
    // Reference: a packet of the sender, for the fields that never change.
    TWireCheck(std::vector<uint8_t> Reference, const TLevelHistory& Levels)
        : fReference(std::move(Reference)), fLevels(Levels) {}

    void Packet(const TReceivedPacket& P) {
        ++fPackets;
        if (!Wellformed(P))
            return;
        QueueLevels(P);
        JudgeLevels();
        const int Universe = P.Universe();
        const uint8_t Sequence = P.Sequence();
        if (!fStarted) {
            // A frame under way when the receiver started is not judged.
            if (Universe != FirstUniverse) {
                ++fSkipped;
                return;
            }
            fStarted = true;
        }
        if (fInFrame) {
            if (Universe == fNextUniverse && Sequence == fSequence) {
                Advance();
                return;
            }
            Fault("frame " + std::to_string(fSequence) + " broke off before universe " +
                  std::to_string(fNextUniverse) + ": next came universe " +
                  std::to_string(Universe) + " with sequence " + std::to_string(Sequence));
            // The rest of a broken frame is not reported again.
            fInFrame = false;
            fLastSequence = fSequence;
            fResync = true;
        }
        if (Universe != FirstUniverse) {
            if (!fResync)
                Fault("a frame began with universe " + std::to_string(Universe) + " (sequence " +
                      std::to_string(Sequence) + ")");
            fResync = true;
            return;
        }
        fResync = false;
        if (fSeenFrame && Sequence != uint8_t(fLastSequence + 1))
            Fault("sequence " + std::to_string(Sequence) + " followed frame " +
                  std::to_string(fLastSequence) + ": " +
                  std::to_string(uint8_t(Sequence - fLastSequence - 1)) +
                  " frames lost or out of order");
        if (fSeenFrame) {
            const auto Gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(P.Arrival - fFrameStart)
                    .count();
            fLargestGap = std::max<long>(fLargestGap, long(Gap));
            if (Gap > LargestGapMs)
                Fault("no frame for " + std::to_string(Gap) + " ms");
        }
        fFrameStart = P.Arrival;
        fInFrame = true;
        fSequence = Sequence;
        fSeenFrame = true;
        fNextUniverse = FirstUniverse;
        Advance();
    }

    // Judges the levels of the packets whose frames the window has looked past.
    void JudgeLevels() {
        while (!fPending.empty()) {
            const TPendingLevels& P = fPending.front();
            TDMXArray Expected{};
            const TLevelHistory::TVerdict Verdict =
                fLevels.Judge(P.Frame, P.Slots.data(), Expected);
            if (Verdict == TLevelHistory::TVerdict::Wait) {
                if (std::chrono::steady_clock::now() - P.Arrival < LongestJudgeWait)
                    return;
                Fault("the levels of sequence " + std::to_string(P.Sequence) +
                      " could not be judged: the window thread looked at none for " +
                      std::to_string(LongestJudgeWait.count()) + " s");
            } else if (Verdict == TLevelHistory::TVerdict::Forgotten) {
                Fault("the levels of sequence " + std::to_string(P.Sequence) +
                      " came too late to be judged");
            } else if (Verdict == TLevelHistory::TVerdict::Mismatch) {
                LevelFault(P, Expected);
            } else {
                ++fLevelsJudged;
            }
            fPending.pop_front();
        }
    }

    // After the sender stopped: a frame begun is finished before it stops.
    void Finish() {
        JudgeLevels();
        if (fInFrame)
            Fault("the last frame (" + std::to_string(fSequence) + ") ended after universe " +
                  std::to_string(fNextUniverse - 1));
        if (fFrames == 0)
            Fault("no frame arrived");
    }

    uint64_t Packets() const { return fPackets; }
    uint64_t Frames() const { return fFrames; }
    uint64_t Skipped() const { return fSkipped; }
    long LargestGap() const { return fLargestGap; }
    uint64_t FaultCount() const { return fFaultCount; }
    const std::vector<std::string>& Faults() const { return fFaults; }
    uint64_t LevelsJudged() const { return fLevelsJudged; }

private:
    struct TPendingLevels {
        uint64_t Frame = 0;
        int Universe = 0;
        uint8_t Sequence = 0;
        std::chrono::steady_clock::time_point Arrival;
        TDMXArray Slots{};
    };

    // Numbers the packet's frame without wrapping: from 0 at the sender's
    // start (no more than a few frames go elsewhere before the receiver's
    // port is set), onwards by the difference to the packet before.
    void QueueLevels(const TReceivedPacket& P) {
        const uint8_t Sequence = P.Sequence();
        fFrameNumber = fNumbered ? fFrameNumber + uint8_t(Sequence - fLastNumbered) : Sequence;
        fNumbered = true;
        fLastNumbered = Sequence;
        TPendingLevels Pending;
        Pending.Frame = fFrameNumber;
        Pending.Universe = P.Universe();
        Pending.Sequence = Sequence;
        Pending.Arrival = P.Arrival;
        std::copy_n(P.Bytes.begin() + long(SACNOffset::DMX), Pending.Slots.size(),
                    Pending.Slots.begin());
        fPending.push_back(Pending);
    }

    void LevelFault(const TPendingLevels& P, const TDMXArray& Expected) {
        // The first slot that differs, else the start code.
        std::size_t First = 0;
        int Differ = 0;
        for (std::size_t Slot = Expected.size() - 1; Slot >= 1; --Slot)
            if (P.Slots[Slot] != Expected[Slot]) {
                First = Slot;
                ++Differ;
            }
        const std::string What =
            First == 0 ? std::string("start code") : "slot " + std::to_string(First);
        Fault("universe " + std::to_string(P.Universe) + ", sequence " +
              std::to_string(P.Sequence) + ": " + What + " was " + std::to_string(P.Slots[First]) +
              " where the window showed " + std::to_string(Expected[First]) + " (" +
              std::to_string(Differ) + " slots differ from the levels last shown for the frame)");
    }

    void Advance() {
        if (++fNextUniverse > LastUniverse) {
            fInFrame = false;
            ++fFrames;
            fLastSequence = fSequence;
        }
    }

    bool Wellformed(const TReceivedPacket& P) {
        const std::vector<uint8_t>& B = P.Bytes;
        const auto Same = [&](std::size_t From, std::size_t To) {
            return std::equal(B.begin() + long(From), B.begin() + long(To),
                              fReference.begin() + long(From));
        };
        std::string Why;
        if (B.size() != SACNPacketSize)
            Why = "length " + std::to_string(B.size());
        else if (!Same(SACNOffset::PreambleSize, SACNOffset::UTFSourceName))
            Why = "root layer or framing header";
        else if (!Same(SACNOffset::UTFSourceName, SACNOffset::Priority))
            Why = "source name";
        else if (P.Priority() > 200)
            Why = "priority " + std::to_string(P.Priority());
        else if (B[SACNOffset::Reserved] != 0 || B[SACNOffset::Reserved + 1] != 0)
            Why = "reserved field";
        else if ((B[SACNOffset::Options] & ~SACNOptionStreamTerminated) != 0)
            Why = "options";
        else if (P.Universe() < FirstUniverse || P.Universe() > LastUniverse)
            Why = "universe " + std::to_string(P.Universe()) + " outside the range";
        else if (!Same(SACNOffset::DMPFlags, SACNOffset::DMX))
            Why = "DMP layer";
        else if (P.Destination != "127.0.0.1" &&
                 P.Destination != "239.255.0." + std::to_string(P.Universe()))
            Why = "destination " + P.Destination + " for universe " + std::to_string(P.Universe());
        if (Why.empty())
            return true;
        Fault("malformed packet (" + Why + ") after " + std::to_string(fPackets - 1) + " packets");
        return false;
    }

    void Fault(const std::string& Text) {
        if (fFaults.size() < FaultsKept)
            fFaults.push_back(Text);
        ++fFaultCount;
    }

    std::vector<uint8_t> fReference;
    const TLevelHistory& fLevels;
    std::deque<TPendingLevels> fPending;
    uint64_t fFrameNumber = 0;
    uint8_t fLastNumbered = 0;
    bool fNumbered = false;
    uint64_t fLevelsJudged = 0;
    bool fStarted = false;
    bool fInFrame = false;
    bool fSeenFrame = false; // a frame has begun since the start
    bool fResync = false;    // waiting for the next frame after a broken one
    int fNextUniverse = FirstUniverse;
    uint8_t fSequence = 0;
    uint8_t fLastSequence = 0;
    std::chrono::steady_clock::time_point fFrameStart;
    uint64_t fPackets = 0;
    uint64_t fFrames = 0;
    uint64_t fSkipped = 0;
    uint64_t fFaultCount = 0;
    long fLargestGap = 0;
    std::vector<std::string> fFaults;
};

// Receives on a thread of its own until stopped; the check is read once the
// thread has ended.
class TReceiverThread {
public:
    TReceiverThread(TSacnReceiver& Receiver, std::vector<uint8_t> Reference,
                    const TLevelHistory& Levels)
        : fReceiver(Receiver), fCheck(std::move(Reference), Levels) {
        fThread = std::jthread([this](std::stop_token Stop) { Run(Stop); });
    }
    // Collects what is still on its way, then ends the thread.
    const TWireCheck& Finish() {
        fThread.request_stop();
        fThread.join();
        for (auto Packet = fReceiver.Next(300); Packet; Packet = fReceiver.Next(300))
            fCheck.Packet(*Packet);
        fCheck.Finish();
        return fCheck;
    }
    // Faults so far, read by the window thread to end a failing run early.
    uint64_t FaultsSoFar() const { return fFaultsSoFar.load(); }
    uint64_t PacketsSoFar() const { return fPacketsSoFar.load(); }

private:
    void Run(std::stop_token Stop) {
        while (!Stop.stop_requested()) {
            if (auto Packet = fReceiver.Next(50))
                fCheck.Packet(*Packet);
            else
                fCheck.JudgeLevels();
            fFaultsSoFar.store(fCheck.FaultCount());
            fPacketsSoFar.store(fCheck.Packets());
        }
    }

    TSacnReceiver& fReceiver;
    TWireCheck fCheck; // the receiving thread's until Finish joins it
    std::atomic<uint64_t> fFaultsSoFar{0};
    std::atomic<uint64_t> fPacketsSoFar{0};
    std::jthread fThread;
};

// ---- the operator ----------------------------------------------------------------

// Presses random controls of the main window and the channel data window the
// way an operator would, except the port, the host, the universe range, the
// frame delay, frame repeat, the chase delay, "Defaults" and the about box.
// Stepped runs after each key or click, when its handlers have finished.
class TOperator {
public:
    TOperator(TfmMain& Form, uint32_t Seed, std::function<void()> Stepped)
        : fForm(Form), fRandom(Seed), fStepped(std::move(Stepped)) {
        BuildMoves();
    }

    void Move() {
        const std::size_t Index = Pick(fMoves.size());
        fHistory.push_back(fMoves[Index].Name);
        if (fHistory.size() > MovesKept)
            fHistory.pop_front();
        fMoves[Index].Do();
        ++fCount;
    }

    uint64_t Count() const { return fCount; }
    const std::deque<std::string>& History() const { return fHistory; }

private:
    struct TMove {
        std::string Name;
        std::function<void()> Do;
    };

    std::size_t Pick(std::size_t Count) {
        return std::uniform_int_distribution<std::size_t>(0, Count - 1)(fRandom);
    }
    int Between(int Low, int High) {
        return std::uniform_int_distribution<int>(Low, High)(fRandom);
    }

    // The page that holds Control comes to the front first, by its tab.
    void Reveal(QWidget* Control) {
        const QList<QWidget*> Pages{fForm.tsRGB, fForm.tsChaser, fForm.tsFaders};
        for (int Page = 0; Page < Pages.size(); ++Page)
            if (Pages[Page]->isAncestorOf(Control) && fForm.PageControl->currentIndex() != Page)
                ClickTab(Page);
    }
    void ClickTab(int Page) {
        QTabBar* Bar = fForm.PageControl->tabBar();
        QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Page).center());
        fStepped();
    }
    void Click(QWidget* Button) {
        Reveal(Button);
        QTest::mouseClick(Button, Qt::LeftButton);
        fStepped();
    }
    void Key(QWidget* Target, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
        QTest::keyClick(Target, Key, Modifiers);
        fStepped();
    }
    void SlideKey(TVSlider* Slider) {
        static const Qt::Key Keys[] = {Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                       Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        Reveal(Slider);
        Key(Slider, Keys[Pick(std::size(Keys))]);
    }
    void EditKey(TSpinEdit* Edit) {
        Reveal(Edit);
        QSpinBox* Editor = Edit->Editor();
        if (Edit->TypedEntry() && Pick(3) == 0) {
            // Types a number within range over the whole text, a key at a
            // time: each digit may send levels of its own.
            Key(Editor, Qt::Key_A, Qt::ControlModifier);
            for (const QChar Digit : QString::number(Between(Edit->Min(), Edit->Max()))) {
                QTest::keyClick(Editor, Digit.toLatin1());
                fStepped();
            }
            return;
        }
        static const Qt::Key Keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        Key(Editor, Keys[Pick(std::size(Keys))]);
    }

    void BuildMoves() {
        TfmMain& F = fForm;
        const auto Slider = [this](const std::string& Name, TVSlider* S) {
            fMoves.push_back({Name, [this, S] { SlideKey(S); }});
        };
        const auto Edit = [this](const std::string& Name, TSpinEdit* E) {
            fMoves.push_back({Name, [this, E] { EditKey(E); }});
        };
        const auto Button = [this](const std::string& Name, QWidget* B) {
            fMoves.push_back({Name, [this, B] { Click(B); }});
        };

        // "RGB / Single"
        Slider("slRed", F.slRed);
        Slider("slGreen", F.slGreen);
        Slider("slBlue", F.slBlue);
        Slider("slIntensity", F.slIntensity);
        Edit("edRed", F.edRed);
        Edit("edGreen", F.edGreen);
        Edit("edBlue", F.edBlue);
        Edit("edIntensity", F.edIntensity);
        Button("btToggleRed", F.btToggleRed);
        Button("btToggleGreen", F.btToggleGreen);
        Button("btToggleBlue", F.btToggleBlue);
        Button("btToggleIntensity", F.btToggleIntensity);
        Edit("edStartChannel", F.edStartChannel);
        Edit("edEndChannel", F.edEndChannel);
        Edit("edStartCode", F.edStartCode);
        Edit("edPriority", F.edPriority);
        fMoves.push_back({"gbDisplayFormat", [this] {
                              QRadioButton* Item = fForm.gbDisplayFormat->Item(
                                  int(Pick(std::size_t(fForm.gbDisplayFormat->Count()))));
                              Click(Item);
                          }});
        // Both modes reach the receiver: unicast goes to 127.0.0.1 and
        // multicast to groups it has joined, on the same port.
        Button("cbMulticast", F.cbMulticast);
        Button("cbUnicast", F.cbUnicast);

        // "Chaser": it keeps running; a pause is stepped through and run again.
        Slider("slChaseIntensity", F.slChaseIntensity);
        Edit("edChaseIntensity", F.edChaseIntensity);
        Button("btChaseStop (Reset)", F.btChaseStop);
        fMoves.push_back({"edChaseGrouping", [this] {
                              QComboBox* Combo = fForm.edChaseGrouping->Combo();
                              Reveal(Combo);
                              static const Qt::Key Keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                                             Qt::Key_End};
                              Key(Combo, Keys[Pick(std::size(Keys))]);
                          }});
        fMoves.push_back({"btChasePause, steps, btChaseStart", [this] {
                              Click(fForm.btChasePause);
                              for (int Step = Between(0, 3); Step > 0; --Step)
                                  Click(Pick(2) ? fForm.btChaseStep : fForm.btChaseBack);
                              Click(fForm.btChaseStart);
                          }});

        // "Faders"
        Edit("edFaderStart", F.edFaderStart);
        for (std::size_t K = 0; K < F.slFader.size(); ++K) {
            const std::string Number = std::to_string(K + 1);
            Slider("slFader" + Number, F.slFader[K]);
            Edit("edFader" + Number, F.edFader[K]);
            Button("btToggle" + Number, F.btToggle[K]);
        }
        Button("btAllFadersOn", F.btAllFadersOn);
        Button("btAllFadersOff", F.btAllFadersOff);

        // Pages by their tabs.
        for (int Page = 0; Page < 3; ++Page)
            fMoves.push_back({"page " + std::to_string(Page), [this, Page] { ClickTab(Page); }});

        // The channel data window: a click on a cell, arrow keys, and now and
        // then closed and opened again by "View Channels".
        fMoves.push_back(
            {"grid click", [this] {
                 QTableView* Grid = fmUniverseData->grUniverseData;
                 const QModelIndex Cell = Grid->model()->index(Between(0, 31), Between(0, 15));
                 Grid->scrollTo(Cell);
                 QTest::mouseClick(Grid->viewport(), Pick(2) ? Qt::LeftButton : Qt::RightButton, {},
                                   Grid->visualRect(Cell).center());
                 fStepped();
             }});
        fMoves.push_back({"grid keys", [this] {
                              static const Qt::Key Keys[] = {Qt::Key_Up,       Qt::Key_Down,
                                                             Qt::Key_Left,     Qt::Key_Right,
                                                             Qt::Key_PageDown, Qt::Key_Home};
                              Key(fmUniverseData->grUniverseData, Keys[Pick(std::size(Keys))]);
                          }});
        fMoves.push_back({"btViewChannels twice", [this] {
                              Click(fForm.btViewChannels);
                              Click(fForm.btViewChannels);
                          }});
    }

    TfmMain& fForm;
    std::mt19937 fRandom;
    std::function<void()> fStepped;
    std::vector<TMove> fMoves;
    std::deque<std::string> fHistory;
    uint64_t fCount = 0;
};

// The levels the window shows for the wire: the shown page's level buffer,
// the start code as set in slot 0.
TDMXArray ShownLevels(const TfmMain& Form) {
    const int Page = Form.PageControl->currentIndex();
    TDMXArray Levels = Page == ChaserPage   ? Form.ChaserLevels
                       : Page == FadersPage ? Form.FaderLevels
                                            : Form.RGBLevels;
    Levels[0] = uint8_t(Form.edStartCode->Value());
    return Levels;
}

// Runs Look before and after each event the window thread's loop dispatches
// (not those sent inside a handler): there no handler is under way.
class TSoakApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void()> Look;

    bool notify(QObject* Receiver, QEvent* Event) override {
        if (QThread::currentThread() != thread())
            return QApplication::notify(Receiver, Event);
        const bool Outer = fDepth == 0 && Look;
        if (Outer)
            Look();
        ++fDepth;
        const bool Done = QApplication::notify(Receiver, Event);
        --fDepth;
        if (Outer && Look)
            Look();
        return Done;
    }

private:
    int fDepth = 0; // events under way on the window thread
};

// The offscreen platform says so each time the channel data window is shown.
// Qt's message handler is process-wide, so the one it replaces is kept here.
QtMessageHandler OtherMessages = nullptr;
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Message != QStringLiteral("This plugin does not support raise()") && OtherMessages)
        OtherMessages(Type, Context, Message);
}

// ---- the run ---------------------------------------------------------------------

struct TOptions {
    int Seconds = 60;
    uint32_t Seed = 20240613;
    long RssGrowthKb = 2048;
};

bool ParseOptions(const QStringList& Arguments, TOptions& Options) {
    for (int I = 1; I < Arguments.size(); ++I) {
        bool Ok = I + 1 < Arguments.size();
        const QString Value = Ok ? Arguments[I + 1] : QString();
        if (Arguments[I] == QStringLiteral("--seconds"))
            Options.Seconds = Value.toInt(&Ok);
        else if (Arguments[I] == QStringLiteral("--seed"))
            Options.Seed = Value.toUInt(&Ok);
        else if (Arguments[I] == QStringLiteral("--rss-growth-kb"))
            Options.RssGrowthKb = Value.toLong(&Ok);
        else
            Ok = false;
        if (!Ok || Options.Seconds <= 0) {
            std::fprintf(stderr,
                         "usage: lumora_soak [--seconds N] [--seed S] [--rss-growth-kb K]\n");
            return false;
        }
        ++I;
    }
    return true;
}

// The controls set the way the operator would before the run: 12 universes,
// unicast to the receiver, frame repeat at 30 ms, the chaser running at its
// fastest, the channel data window open; then output starts.
void SetUp(TfmMain& Form, uint16_t Port) {
    // The range first: nothing reaches the receiver's port before it.
    Form.edEndUniverse->SetValue(LastUniverse);
    Form.edStartUniverse->SetValue(FirstUniverse);
    Form.cbUnicast->SetSelected(true);
    Form.edIPDigit1->SetValue(127);
    Form.edIPDigit2->SetValue(0);
    Form.edIPDigit3->SetValue(0);
    Form.edIPDigit4->SetValue(1);
    Form.edIPPort->SetValue(Port);
    QTest::mouseClick(Form.edIPSet, Qt::LeftButton);
    Form.edFrameDelay->SetValue(FrameDelayMs);
    Form.slChaseDelay->SetPosition(FastestChaseDelay);
    Form.slChaseIntensity->SetPosition(255);
    if (!Form.actUniverseData->Checked())
        QTest::mouseClick(Form.btViewChannels, Qt::LeftButton);
    if (!Form.actActive->Checked())
        QTest::mouseClick(Form.btFrameRepeat, Qt::LeftButton);
    Form.PageControl->setCurrentWidget(Form.tsChaser);
    QTest::mouseClick(Form.btChaseStart, Qt::LeftButton);
    if (!Form.OutputRunning)
        QTest::mouseClick(Form.btOutput, Qt::LeftButton);
}

} // namespace

int main(int argc, char* argv[]) {
    // No desktop needed: the window runs offscreen unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TSoakApplication Application(argc, argv);
    OtherMessages = qInstallMessageHandler(QuietOffscreen);
    TOptions Options;
    if (!ParseOptions(QApplication::arguments(), Options))
        return 2;
    if (!NetworkIsIsolated()) {
        std::fprintf(stderr, "lumora_soak: run inside scripts/isolated-net: it sends packets\n");
        return 77;
    }
    std::printf("soak: seed %u, %d s, universes %d..%d, frame repeat %d ms, chase step %d ms\n",
                Options.Seed, Options.Seconds, FirstUniverse, LastUniverse, FrameDelayMs,
                FastestChaseDelay * 10);
    std::fflush(stdout);

    TTempSettings Settings; // never the operator's settings folder
    // Output starts stopped and runs once set up: streams at the first run's
    // destination would end with termination rounds the receiver never sees.
    Settings.WriteSettings("<Settings><General><Output Running=\"0\"/></General></Settings>");
    TSacnReceiver Receiver;
    if (Receiver.Port() == 0) {
        std::fprintf(stderr, "soak: no receiver socket\n");
        return 1;
    }
    for (int Universe = FirstUniverse; Universe <= LastUniverse; ++Universe)
        if (!Receiver.JoinGroup("239.255.0." + std::to_string(Universe))) {
            std::fprintf(stderr, "soak: cannot join the group of universe %d\n", Universe);
            return 1;
        }
    const long DropsBefore = ReceiveBufferDrops();

    auto Form = std::make_unique<TfmMain>();
    TLevelHistory Levels;
    const auto Look = [&] {
        // The number the next frame's first universe carries: every frame
        // numbered below it went out before this look.
        const TOutputCounters Counters = Form->Engine->Counters();
        Levels.Look(ShownLevels(*Form), Counters.Sequences.empty()
                                            ? uint8_t(0)
                                            : uint8_t(Counters.Sequences.front() + 1));
    };
    Look();
    Application.Look = Look;
    Form->show();
    // A packet as the source builds it, for the fields that never change.
    TSACNSender Source;
    Source.SetCID(Form->Engine->CID());
    Source.SetName(Form->Engine->SourceName());
    Source.SetPriority(Form->Engine->Priority());
    Source.SetStartCode(Form->Engine->StartCode());
    TReceiverThread Receiving(Receiver, Source.Data(FirstUniverse, 0, Form->Engine->Levels()),
                              Levels);
    SetUp(*Form, Receiver.Port());

    TOperator Operator(*Form, Options.Seed, Look);
    std::vector<std::string> Faults;
    std::vector<long> Resident; // at the end of each whole minute
    QElapsedTimer Clock;
    Clock.start();

    QTimer Moves;
    QObject::connect(&Moves, &QTimer::timeout, &Moves, [&] { Operator.Move(); });
    Moves.start(MoveIntervalMs);

    // A loop of our own: quitting the application would close the windows.
    QEventLoop Loop;
    QTimer Ticks;
    QObject::connect(&Ticks, &QTimer::timeout, &Loop, [&] {
        // A box the program raised would stop the operator: it is a fault.
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            QString Text = Modal->windowTitle();
            if (auto* Box = qobject_cast<QMessageBox*>(Modal))
                Text += QStringLiteral(": ") + Box->text();
            Faults.push_back("the program showed a box: " + Text.toStdString());
            Modal->close();
        }
        const qint64 Elapsed = Clock.elapsed();
        if (Elapsed >= qint64(Resident.size() + 1) * 60000) {
            Resident.push_back(ResidentKb());
            std::printf("soak: minute %zu: resident %ld kB, %llu moves, %llu packets\n",
                        Resident.size(), Resident.back(), (unsigned long long)(Operator.Count()),
                        (unsigned long long)(Receiving.PacketsSoFar()));
            std::fflush(stdout);
        }
        if (Elapsed >= qint64(Options.Seconds) * 1000 || !Faults.empty() ||
            Receiving.FaultsSoFar() > 0)
            Loop.quit();
    });
    Ticks.start(250);

    Loop.exec();
    Moves.stop();
    Ticks.stop();
    const qint64 Ran = Clock.elapsed();

    // Closing stops the transmission thread after the frame under way.
    Form->close();
    Look();
    Levels.Close();
    Application.Look = nullptr;
    Form.reset();
    const TWireCheck& Check = Receiving.Finish();
    const long Drops = ReceiveBufferDrops() - DropsBefore;

    std::printf("soak: %.1f s, %llu moves, %llu packets in %llu frames (%llu before the first "
                "frame skipped), largest gap between frames %ld ms\n",
                double(Ran) / 1000.0, (unsigned long long)(Operator.Count()),
                (unsigned long long)(Check.Packets()), (unsigned long long)(Check.Frames()),
                (unsigned long long)(Check.Skipped()), Check.LargestGap());
    std::printf("soak: the levels of %llu packets matched the window's, %zu states of them shown\n",
                (unsigned long long)(Check.LevelsJudged()), Levels.States());
    if (Resident.size() >= 2) {
        const long Growth = *std::max_element(Resident.begin() + 1, Resident.end()) - Resident[0];
        std::printf("soak: resident memory grew %ld kB after the first minute (limit %ld kB)\n",
                    Growth, Options.RssGrowthKb);
        if (Growth > Options.RssGrowthKb)
            Faults.push_back("resident memory grew " + std::to_string(Growth) +
                             " kB after the first minute");
    }
    for (const std::string& Fault : Check.Faults())
        Faults.push_back(Fault);
    if (Check.FaultCount() > Check.Faults().size())
        Faults.push_back(std::to_string(Check.FaultCount() - Check.Faults().size()) +
                         " more faults on the wire");
    if (Faults.empty()) {
        std::printf("soak: OK\n");
        return 0;
    }
    for (const std::string& Fault : Faults)
        std::printf("soak: FAULT: %s\n", Fault.c_str());
    if (Drops > 0)
        std::printf("soak: the kernel dropped %ld datagrams at a full receive buffer\n", Drops);
    std::printf("soak: the last moves, oldest first:");
    for (const std::string& Move : Operator.History())
        std::printf(" %s;", Move.c_str());
    std::printf("\nsoak: replay with --seed %u\n", Options.Seed);
    return 1;
}
