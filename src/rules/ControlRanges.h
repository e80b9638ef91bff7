#pragma once
// Every numeric setting in one table: its range, its keyboard steps and its
// first-run value. The layout builds its controls from here, the settings
// reader brings stored values into these ranges, and "Defaults" puts these
// values back.

#include "acn/SACNSender.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

struct TControlRange {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Default = 0;
    int32_t Step = 1;     // arrow keys
    int32_t PageStep = 10; // Page Up / Page Down
    // What the control holds before the settings are read, where that is
    // not Default.
    std::optional<int32_t> Created;
    constexpr int32_t Clamp(int32_t Value) const { return std::clamp(Value, Min, Max); }
    constexpr int32_t CreatedValue() const { return Created.value_or(Default); }
};

// A frame holds at most this many universes beyond the first.
constexpr int32_t MaxUniverseSpan = 11;

constexpr TControlRange UniverseRange{
    .Min = FirstDataUniverse, .Max = LastDataUniverse, .Default = 1, .PageStep = 100};
constexpr TControlRange StartChannelRange{.Min = 1, .Max = 512, .Default = 1};
constexpr TControlRange EndChannelRange{.Min = 1, .Max = 512, .Default = 512, .Created = 1};
// Frame repeat, in ms.
constexpr TControlRange FrameDelayRange{
    .Min = 30, .Max = 2000, .Default = 100, .Step = 10, .PageStep = 100};
constexpr TControlRange StartCodeRange{.Min = 0, .Max = 255, .Default = 0, .Created = 1};
constexpr TControlRange PriorityRange{.Min = 0, .Max = 200, .Default = 100, .Created = 0};
// A level of the RGB / Single page and of a fader.
constexpr TControlRange LevelRange{.Min = 0, .Max = 255, .Default = 0};

constexpr TControlRange ChaseIntensityRange{.Min = 0, .Max = 255, .Default = 127};
// The chase delay runs in steps of ChaseDelayUnitMs: the slider and the
// stored value count steps, the edit shows milliseconds.
constexpr int32_t ChaseDelayUnitMs = 10;
constexpr TControlRange ChaseDelayStepRange{.Min = 2, .Max = 200, .Default = 20};
constexpr TControlRange ChaseDelayMsRange{.Min = ChaseDelayStepRange.Min * ChaseDelayUnitMs,
                                          .Max = ChaseDelayStepRange.Max * ChaseDelayUnitMs,
                                          .Default = ChaseDelayStepRange.Default * ChaseDelayUnitMs,
                                          .Step = ChaseDelayUnitMs,
                                          .PageStep = 10 * ChaseDelayUnitMs};
// Grouping modes: "RGB", "RGBW 3CH", "RGBW 4CH", then blocks "1" .. "16".
constexpr int32_t ChaseGroupingCount = 19;
constexpr TControlRange ChaseGroupingRange{.Min = 0, .Max = ChaseGroupingCount - 1, .Default = 2};

// 501 + 11 = 512: the twelfth fader never passes the last slot.
constexpr int32_t FaderCount = 12;
constexpr TControlRange FaderStartRange{
    .Min = 1, .Max = 512 - FaderCount + 1, .Default = 1, .PageStep = FaderCount};

constexpr TControlRange IPDigitRange{.Min = 0, .Max = 255, .Default = 0, .Created = 1};
// The unicast host of a first run, and what the disabled digits show in
// multicast: the group of universe 1.
constexpr std::array<int32_t, 4> DefaultHostDigits{239, 255, 0, 1};
// A port is 16 bits: a larger number would silently become another port.
constexpr TControlRange PortRange{
    .Min = 0, .Max = 65535, .Default = SACNPort, .Step = 10, .PageStep = 100, .Created = 100};
