#pragma once
// Pictures for the actions and buttons, from the desktop icon theme with a
// drawn fallback so that no button is ever blank.

#include <QIcon>

enum class TIconRole {
    Run,
    Reset,
    Pause,
    StepForward,
    StepBack,
    ViewChannels,
    Timing,
    About,
    Open,
    Close,
    Set,
    Defaults,
    OK
};

QIcon RoleIcon(TIconRole Role);
