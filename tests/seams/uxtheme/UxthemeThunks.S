#include "tests/seams/ForwardThunks.h"
#include "tests/seams/uxtheme/UxthemeForwards.inc"
