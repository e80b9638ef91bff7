#pragma once
// The rules of the three test pages, apart from any window: which channels a
// level or a chase step lights and how the chase moves. Channels are DMX slots
// 1..512; a rule never yields a channel outside them.

#include <bitset>
#include <cstdint>
#include <string>

#include "acn/SACNSender.h"
#include "rules/ControlRanges.h"

// Bit n stands for channel n (1..512); bit 0 is never set.
using TChannelSet = std::bitset<513>;

constexpr int32_t FirstSlot = 1;
constexpr int32_t LastSlot = 512;

// The channels First, First + Step, First + 2 * Step, ... while not above Last,
// without those outside 1..512.
TChannelSet EveryNthChannel(int32_t First, int32_t Step, int32_t Last);
// The channels First..Last, without those outside 1..512.
TChannelSet ChannelBlock(int32_t First, int32_t Last);

// The channels of a colour of a row of three-channel fixtures that begins at
// StartChannel: Offset 0 red, 1 green, 2 blue.
TChannelSet ColourChannels(int32_t Offset, int32_t StartChannel, int32_t EndChannel);

// Grouping modes of the chaser (ChaseGroupingCount of them): 0 "RGB",
// 1 "RGBW 3CH", 2 "RGBW 4CH", then the blocks "1" .. "16" at 3..18.
constexpr bool IsColourMode(int Grouping) {
    return Grouping < 3;
}
// The block size of a group mode.
constexpr int32_t ChaseBlockSize(int Grouping) {
    return Grouping - 2;
}

// The steps of a mode on the range StartChannel..EndChannel. A colour mode
// steps through its phases 1..3 ("RGB") or 1..4 (the RGBW modes); a group mode
// through the blocks that line up with StartChannel, the last one cut at
// EndChannel. Every rule below keeps the lit channels within the range.

// Whether Channel is a step of the mode on the range.
bool IsChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel);
// The step shown for Channel: Channel itself when the mode reaches it; in a
// group mode otherwise the block that holds it; else the first step.
int32_t ReachableChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel);
// The channels the chase step Channel lights in a grouping mode (a step the
// mode does not reach lights what its reachable step lights).
TChannelSet ChaseStepChannels(int Grouping, int32_t Channel, int32_t StartChannel,
                              int32_t EndChannel);
// The step after Channel, and the step before it, wrapping round at the ends.
// From a channel the mode does not reach, forward goes to the first step
// above it and back to the last step below it, within the range.
int32_t NextChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel);
int32_t PreviousChaseStep(int Grouping, int32_t Channel, int32_t StartChannel, int32_t EndChannel);
// The step a reset goes back to: the first step.
int32_t ResetStep(int Grouping, int32_t StartChannel);
// The caption of the chase channel label.
std::string ChaseChannelCaption(int32_t Channel);

// "TGL": anything below half goes to full, the rest to off.
constexpr int ToggledLevel(int Value) {
    return Value < 128 ? 255 : 0;
}

// The channel of fader K (1..12).
constexpr int32_t FaderChannel(int32_t FaderStart, int K) {
    return FaderStart + K - 1;
}
constexpr bool IsSlot(int32_t Channel) {
    return Channel >= FirstSlot && Channel <= LastSlot;
}

// Sets the channels of Lit to Level in Levels; no other index changes.
void SetChannels(TDMXArray& Levels, const TChannelSet& Lit, uint8_t Level);
// Sets slots 1..512 of Levels to Level; index 0 stays.
void FillSlots(TDMXArray& Levels, uint8_t Level);
// Whether any of channels 1..512 outside First..Last is lit.
bool LightsOutside(const TDMXArray& Levels, int32_t First, int32_t Last);
