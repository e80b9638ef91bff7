#include "rules/PatternRules.h"

#include <algorithm>
#include <cstdio>

TChannelSet EveryNthChannel(int32_t First, int32_t Step, int32_t Last) {
    TChannelSet Lit;
    if (Step < 1)
        return Lit;
    int64_t i = First;
    // A step that begins below slot 1 (a block stepped back past the start)
    // keeps its grid; only the channels before slot 1 are dropped.
    if (i < FirstSlot)
        i += (FirstSlot - i + Step - 1) / Step * Step;
    const int64_t Stop = std::min<int64_t>(Last, LastSlot);
    for (; i <= Stop; i += Step)
        Lit.set(std::size_t(i));
    return Lit;
}

TChannelSet ChannelBlock(int32_t First, int32_t Last) {
    return EveryNthChannel(First, 1, Last);
}

TChannelSet ColourChannels(int32_t Offset, int32_t StartChannel, int32_t EndChannel) {
    return EveryNthChannel(StartChannel + Offset, 3, EndChannel);
}

namespace {

// The phases of a colour mode: red, green, blue, and white in the RGBW modes.
int32_t ChasePhaseCount(int Grouping) {
    return Grouping == 0 ? 3 : 4;
}

// The channels of one fixture of a colour mode's row.
int32_t ChaseFixtureWidth(int Grouping) {
    return Grouping == 2 ? 4 : 3;
}

// The first channel of the last block on the range.
int32_t LastChaseBlock(int32_t n, int32_t StartChannel, int32_t EndChannel) {
    return EndChannel < StartChannel ? StartChannel
                                     : StartChannel + (EndChannel - StartChannel) / n * n;
}

} // namespace

bool IsChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel) {
    if (IsColourMode(Grouping))
        return Channel >= 1 && Channel <= ChasePhaseCount(Grouping);
    return Channel >= StartChannel && Channel <= EndChannel &&
           (Channel - StartChannel) % ChaseBlockSize(Grouping) == 0;
}

int32_t ReachableChaseStep(int Grouping, int32_t Channel, int32_t StartChannel,
                           int32_t EndChannel) {
    if (IsColourMode(Grouping))
        return IsChaseStep(Grouping, Channel, StartChannel, EndChannel) ? Channel : 1;
    if (Channel < StartChannel || Channel > EndChannel)
        return StartChannel;
    const int32_t n = ChaseBlockSize(Grouping);
    return StartChannel + (Channel - StartChannel) / n * n;
}

TChannelSet ChaseStepChannels(int Grouping, int32_t Channel, int32_t StartChannel,
                              int32_t EndChannel) {
    const int32_t Step = ReachableChaseStep(Grouping, Channel, StartChannel, EndChannel);
    // The white step of a 3-channel RGBW row: all three colours of every fixture.
    if (Grouping == 1 && Step == 4)
        return ChannelBlock(StartChannel, EndChannel);
    if (IsColourMode(Grouping))
        return EveryNthChannel(StartChannel + Step - 1, ChaseFixtureWidth(Grouping), EndChannel);
    // The last block is cut at the end of the range.
    return ChannelBlock(Step, std::min(Step + ChaseBlockSize(Grouping) - 1, EndChannel));
}

int32_t NextChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel) {
    if (IsColourMode(Grouping))
        return Channel >= 1 && Channel < ChasePhaseCount(Grouping) ? Channel + 1 : 1;
    const int32_t n = ChaseBlockSize(Grouping);
    if (Channel < StartChannel || Channel >= LastChaseBlock(n, StartChannel, EndChannel))
        return StartChannel;
    return StartChannel + ((Channel - StartChannel) / n + 1) * n;
}

int32_t PreviousChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel) {
    if (IsColourMode(Grouping)) {
        const int32_t Phases = ChasePhaseCount(Grouping);
        return Channel > 1 && Channel <= Phases ? Channel - 1 : Phases;
    }
    const int32_t n = ChaseBlockSize(Grouping);
    if (Channel <= StartChannel || Channel > EndChannel)
        return LastChaseBlock(n, StartChannel, EndChannel);
    return StartChannel + (Channel - StartChannel - 1) / n * n;
}

int32_t ResetStep(int Grouping, int32_t StartChannel) {
    return IsColourMode(Grouping) ? 1 : StartChannel;
}

std::string ChaseChannelCaption(int32_t Channel) {
    char Text[24];
    std::snprintf(Text, sizeof Text, "CH %d", int(Channel));
    return Text;
}

void SetChannels(TDMXArray& Levels, const TChannelSet& Lit, uint8_t Level) {
    for (int32_t i = FirstSlot; i <= LastSlot; ++i)
        if (Lit.test(std::size_t(i)))
            Levels[std::size_t(i)] = Level;
}

void FillSlots(TDMXArray& Levels, uint8_t Level) {
    std::fill(Levels.begin() + FirstSlot, Levels.end(), Level);
}

bool LightsOutside(const TDMXArray& Levels, int32_t First, int32_t Last) {
    for (int32_t n = FirstSlot; n <= LastSlot; ++n)
        if (Levels[std::size_t(n)] != 0 && (n < First || n > Last))
            return true;
    return false;
}
