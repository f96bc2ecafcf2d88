// Temporary body until the dirty-rectangle lists exists.
#include "dirtyrect.h"

void DirtyRectInit(void) {}
