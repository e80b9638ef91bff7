#pragma once
// The windows' faces: Arial where it exists, else a face of the same widths,
// else a condensed sans, so the fixed layouts keep their room.

#include <QApplication>
#include <QFont>
#include <QStringList>

inline QFont ArialLikeFont(int PointSize, bool Bold = false) {
    QFont Font;
    Font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPointSize(PointSize);
    Font.setBold(Bold); // stated, so the children of a bold group stay plain
    return Font;
}

// The small face of the main window and the about box: the system's, at 8 points.
inline QFont WindowFont() {
    QFont Font = QApplication::font();
    Font.setPointSize(8);
    return Font;
}
