#pragma once
// The rules that keep the universe and channel ranges ordered while the
// operator edits one end: the edited end keeps its value, the other follows.

#include "rules/ControlRanges.h"

#include <cstdint>

struct TRange {
    int32_t Start = 0;
    int32_t End = 0;
    bool operator==(const TRange&) const = default;
};

// The start universe was changed: the end follows into Start..Start + 11.
TRange CoupleUniverseFromStart(TRange Range);
// The end universe was changed: the start follows into End - 11..End.
TRange CoupleUniverseFromEnd(TRange Range);
// The start channel was changed: the end follows when it lies below it.
TRange CoupleChannelFromStart(TRange Range);
// The end channel was changed: the start follows when it lies above it.
TRange CoupleChannelFromEnd(TRange Range);
