/*
 * Holds pure rules for which DMX slots a pattern lights and how a chase position moves. Every
 * channel set comes from EveryNthChannel and is clipped to FirstSlot..LastSlot. The step functions
 * advance or retreat a chase, wrapping either within the start..end range or within a short colour
 * cycle. Small helpers write one level into a level array, for a set of slots or for every slot.
 */
#include "patterns/PatternRules.h"

#include <algorithm>
#include <cstdio>

TChannelSet EveryNthChannel(int32_t First, int32_t Step, int32_t Last) {
    TChannelSet Lit;
    // A step below 1 gives the empty set, where it would otherwise never reach Stop.
    if (Step < 1)
        return Lit;
    // The position is 64-bit, so adding Step near the top of the int32 range cannot overflow.
    int64_t i = First;
    // A step that begins below slot 1 (a block stepped back past the start)
    // keeps its grid; only the channels before slot 1 are dropped.
    if (i < FirstSlot)
        i += (FirstSlot - i + Step - 1) / Step * Step;
    // A Last past the universe stops at LastSlot; a Last below the start gives an empty set.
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

TChannelSet ChaseStepChannels(int Grouping, int32_t Channel, int32_t StartChannel,
                              int32_t EndChannel) {
    // With StartChannel 10, step Channel 2 begins at s = 11.
    const int32_t s = StartChannel + Channel - 1;
    switch (Grouping) {
    case 0:
        return EveryNthChannel(s, 3, EndChannel);
    case 1:
        // The white step of a 3-channel RGBW row lights the whole universe.
        if (s % 4 == 0)
            return ChannelBlock(FirstSlot, LastSlot);
        return EveryNthChannel(s, 3, EndChannel);
    case 2:
        return EveryNthChannel(s, 4, EndChannel);
    default:
        // A block is not cut at the end of the range, only at the universe's.
        return ChannelBlock(Channel, Channel + ChaseBlockSize(Grouping) - 1);
    }
}

int32_t NextChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel) {
    if (Grouping == 0)
        return Channel > 2 ? 1 : Channel + 1;
    if (IsColourMode(Grouping))
        return Channel > 3 ? 1 : Channel + 1;
    const int32_t n = ChaseBlockSize(Grouping);
    // A block advances only if the whole next block fits: with n 4 and EndChannel 16, Channel 9
    // goes to 13, and Channel 13 (13+8-1 = 20) goes back to StartChannel.
    return Channel + 2 * n - 1 > EndChannel ? StartChannel : Channel + n;
}

int32_t PreviousChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel) {
    if (Grouping == 0)
        return Channel < 2 || Channel > 3 ? 3 : Channel - 1;
    if (IsColourMode(Grouping))
        return Channel < 2 || Channel > 4 ? 4 : Channel - 1;
    const int32_t n = ChaseBlockSize(Grouping);
    // With n 4, StartChannel 1 and EndChannel 16, Channel 1 wraps back to 13, the last whole
    // block.
    return Channel - n < StartChannel ? EndChannel - n + 1 : Channel - n;
}

int32_t RunStartStep(int32_t Channel, int32_t StartChannel) {
    return Channel < StartChannel ? StartChannel : Channel;
}

int32_t ResetStep(int Grouping, int32_t StartChannel) {
    return IsColourMode(Grouping) ? 1 : StartChannel;
}

std::string ChaseChannelCaption(int32_t Channel) {
    char Text[24];
    // 24 bytes hold "CH " and any int32 with its sign.
    std::snprintf(Text, sizeof Text, "CH %d", int(Channel));
    return Text;
}

void SetChannels(TDMXArray& Levels, const TChannelSet& Lit, uint8_t Level) {
    // Slots outside the set keep their levels.
    for (int32_t i = FirstSlot; i <= LastSlot; ++i)
        if (Lit.test(std::size_t(i)))
            Levels[std::size_t(i)] = Level;
}

void FillSlots(TDMXArray& Levels, uint8_t Level) {
    // Entries before FirstSlot are left as they are.
    std::fill(Levels.begin() + FirstSlot, Levels.end(), Level);
}

void CopySlots(const TDMXArray& From, TDMXArray& To) {
    std::copy(From.begin() + FirstSlot, From.end(), To.begin() + FirstSlot);
}
