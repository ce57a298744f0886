// CButtonVE2_Task: the command link as a window-based button (class "CButtonVE2_Task"), or attached to a
// push button (the question dialog's second command).
#ifndef TARNWICK_CONTROLS_CBUTTONVE2_TASK_H
#define TARNWICK_CONTROLS_CBUTTONVE2_TASK_H

#include "controls/buttons/CButtonVE2_Image.h"
#include "controls/buttons/CButtonVE_TaskT.h"

class CButtonVE2_Task : public CButtonVE_TaskT<CButtonVE2_Image> {
};

#endif
