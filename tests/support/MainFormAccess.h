#pragma once
// The tests' one way into the main window's private state: the flags a
// handler must leave cleared, the load in progress that a test simulates, and
// the chase timer's tick.

#include "ui/MainForm.h"

#include <QTimer>

class TMainFormAccess {
public:
    // Whether any slider and edit pair is still moving the other.
    static bool PairMoving(const TfmMain& Form) {
        return Form.fAdjustingRed || Form.fAdjustingGreen || Form.fAdjustingBlue ||
               Form.fAdjustingIntensity || Form.fAdjustingChaseRate ||
               Form.fAdjustingChaseIntensity || Form.fAdjustingFader;
    }
    // The controls are set the way the settings reader sets them: their
    // handlers apply nothing.
    static void SetLoading(TfmMain& Form, bool Loading) { Form.fLoading = Loading; }
    // A chase step as the timer makes it.
    static void ChaseTick(TfmMain& Form) { Form.actChaseStepFwdExecute(Form.ChaseTimer); }
};
