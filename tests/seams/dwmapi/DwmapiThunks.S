#include "tests/seams/ForwardThunks.h"
#include "tests/seams/dwmapi/DwmapiForwards.inc"
