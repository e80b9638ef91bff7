#pragma once
// Small rules of start-up, kept apart from the window.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Whether the debug switch is given. Arguments are the command line as the
// application holds it, the program first; any later argument that contains
// "-debug", in this case, is the switch.
bool HasDebugSwitch(const QStringList& Arguments);

// The per-user settings folder: the platform's per-user configuration folder,
// then the company and the product name; with a trailing "/".
QString SettingsFolder();

// Whether a window's frame overlaps at least one of the screens.
bool OverlapsAnyScreen(const QRect& Frame, const QList<QRect>& Screens);
