#pragma once
// Every numeric setting in one table: its range, its keyboard steps, the
// value a missing element of the settings file reads as, and the value its
// control is created with. The layout builds its controls from here, the
// settings reader brings stored values into these ranges, and "Defaults"
// puts the output settings back to these values.

#include "acn/SACNSender.h"

#include <algorithm>
#include <array>
#include <cstdint>

class TControlRange {
public:
    constexpr TControlRange(int32_t Min, int32_t Max, int32_t Default)
        : Min(Min), Max(Max), Default(Default), Created(Default) {}
    // Arrow keys move by Step, Page Up / Page Down by PageStep.
    constexpr TControlRange Steps(int32_t NewStep, int32_t NewPageStep) const {
        TControlRange Range = *this;
        Range.Step = NewStep;
        Range.PageStep = NewPageStep;
        return Range;
    }
    // What the control holds before the settings are read, where that is
    // not Default.
    constexpr TControlRange CreatedAt(int32_t Value) const {
        TControlRange Range = *this;
        Range.Created = Value;
        return Range;
    }
    // The same range counted in units Factor times smaller.
    constexpr TControlRange Scaled(int32_t Factor) const {
        return TControlRange(Min * Factor, Max * Factor, Default * Factor)
            .CreatedAt(Created * Factor);
    }
    constexpr int32_t Clamp(int32_t Value) const { return std::clamp(Value, Min, Max); }

    int32_t Min;
    int32_t Max;
    int32_t Default; // read for a missing element; "Defaults" for the output settings
    int32_t Created; // what the control holds before the settings are read
    int32_t Step = 1;
    int32_t PageStep = 10;
};

// A frame holds at most this many universes beyond the first.
constexpr int32_t MaxUniverseSpan = 11;

constexpr TControlRange UniverseRange =
    TControlRange(FirstDataUniverse, LastDataUniverse, 1).Steps(1, 100);
constexpr TControlRange StartChannelRange(1, 512, 1);
constexpr TControlRange EndChannelRange = TControlRange(1, 512, 512).CreatedAt(1);
// Frame repeat, in ms.
constexpr TControlRange FrameDelayRange = TControlRange(30, 2000, 100).Steps(10, 100);
constexpr TControlRange StartCodeRange = TControlRange(0, 255, 0).CreatedAt(1);
constexpr TControlRange PriorityRange = TControlRange(0, 200, 100).CreatedAt(0);
// A level of the RGB / Single page and of a fader.
constexpr TControlRange LevelRange(0, 255, 0);

constexpr TControlRange ChaseIntensityRange(0, 255, 127);
// The chase delay runs in steps of ChaseDelayUnitMs: the slider and the
// stored value count steps, the edit shows milliseconds.
constexpr int32_t ChaseDelayUnitMs = 10;
constexpr TControlRange ChaseDelayStepRange(2, 200, 20);
constexpr TControlRange ChaseDelayMsRange =
    ChaseDelayStepRange.Scaled(ChaseDelayUnitMs).Steps(ChaseDelayUnitMs, 10 * ChaseDelayUnitMs);
// Grouping modes: "RGB", "RGBW 3CH", "RGBW 4CH", then blocks "1" .. "16". A
// first run starts at "RGB"; a stored <Chaser> without <Grouping> reads "RGBW
// 4CH", as earlier versions did.
constexpr int32_t ChaseGroupingCount = 19;
constexpr TControlRange ChaseGroupingRange(0, ChaseGroupingCount - 1, 2);

// 501 + 11 = 512: the twelfth fader never passes the last slot.
constexpr int32_t FaderCount = 12;
constexpr TControlRange FaderStartRange =
    TControlRange(1, 512 - FaderCount + 1, 1).Steps(1, FaderCount);

// The digits' defaults are DefaultHostDigits: the unicast host of a first
// run, and what the disabled digits show in multicast (the group of universe 1).
constexpr TControlRange IPDigitRange = TControlRange(0, 255, 0).CreatedAt(1);
constexpr std::array<int32_t, 4> DefaultHostDigits{239, 255, 0, 1};
// A port is 16 bits: a larger number would silently become another port.
// Port 0 is no destination (sendto refuses it), so the edit starts at 1.
constexpr TControlRange PortRange = TControlRange(1, 65535, SACNPort).Steps(10, 100).CreatedAt(100);
