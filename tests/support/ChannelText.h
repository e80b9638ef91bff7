#pragma once
// Channel sets as short texts, so a failed comparison reads as channels:
// "1,4,7" lists channels, "1-16" is a block, "3-510/3" every third channel
// from 3 to 510, "" none.

#include "rules/PatternRules.h"

#include <QString>
#include <QStringList>

inline TChannelSet ParseChannels(const QString& Text) {
    TChannelSet Lit;
    for (const QString& Part : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList StepParts = Part.split(QLatin1Char('/'));
        const int Step = StepParts.size() > 1 ? StepParts[1].toInt() : 1;
        const QStringList Ends = StepParts[0].split(QLatin1Char('-'));
        const int First = Ends[0].toInt();
        const int Last = Ends.size() > 1 ? Ends[1].toInt() : First;
        for (int i = First; i <= Last && i <= LastSlot && Step > 0; i += Step)
            if (i >= FirstSlot)
                Lit.set(std::size_t(i));
    }
    return Lit;
}

// Runs of consecutive channels become "a-b".
inline QString ChannelsText(const TChannelSet& Lit) {
    QStringList Parts;
    for (int i = 0; i <= LastSlot; ++i) {
        if (!Lit.test(std::size_t(i)))
            continue;
        int j = i;
        while (j < LastSlot && Lit.test(std::size_t(j + 1)))
            ++j;
        Parts << (j == i ? QString::number(i) : QStringLiteral("%1-%2").arg(i).arg(j));
        i = j;
    }
    return Parts.join(QLatin1Char(','));
}

// The slots 1..512 of Levels holding a non-zero level.
inline TChannelSet LitChannels(const TDMXArray& Levels) {
    TChannelSet Lit;
    for (std::size_t i = FirstSlot; i < Levels.size(); ++i)
        if (Levels[i] != 0)
            Lit.set(i);
    return Lit;
}
