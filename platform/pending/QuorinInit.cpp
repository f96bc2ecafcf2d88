// Temporary body until the application exists.
#include "frame_calls.h"

void QuorinInit(void) {}
