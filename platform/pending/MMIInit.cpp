// Temporary body until the screen manager exists.
#include "frame_calls.h"

void MMIInit(U32, U32, U32) {}
