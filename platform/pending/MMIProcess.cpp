// Temporary body until the screen manager exists.
#include "frame_calls.h"

void MMIProcess(void) {}
