/*
 * Each function moves only the end that was not edited, so the operator's new value always
 * survives. Universe ranges are also capped at MaxUniverseSpan past the start. For example, Start
 * 5 and End 20 from the start side give End 16, and from the end side give Start 9.
 */
#include "rules/RangeCoupling.h"

TRange CoupleUniverseFromStart(TRange Range) {
    if (Range.End < Range.Start)
        Range.End = Range.Start;
    if (Range.End > Range.Start + MaxUniverseSpan)
        Range.End = Range.Start + MaxUniverseSpan;
    return Range;
}

TRange CoupleUniverseFromEnd(TRange Range) {
    if (Range.End < Range.Start)
        Range.Start = Range.End;
    if (Range.End > Range.Start + MaxUniverseSpan)
        Range.Start = Range.End - MaxUniverseSpan;
    return Range;
}

TRange CoupleChannelFromStart(TRange Range) {
    if (Range.End < Range.Start)
        Range.End = Range.Start;
    return Range;
}

TRange CoupleChannelFromEnd(TRange Range) {
    if (Range.End < Range.Start)
        Range.Start = Range.End;
    return Range;
}
