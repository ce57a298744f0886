// CButtonVE_Task: the command link as a subclassed BUTTON control (the question dialog's first command).
#ifndef TARNWICK_CONTROLS_CBUTTONVE_TASK_H
#define TARNWICK_CONTROLS_CBUTTONVE_TASK_H

#include "controls/buttons/CButtonVE_Image.h"
#include "controls/buttons/CButtonVE_TaskT.h"

class CButtonVE_Task : public CButtonVE_TaskT<CButtonVE_Image> {
};

#endif
