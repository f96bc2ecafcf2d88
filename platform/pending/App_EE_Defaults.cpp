// Temporary body until the application exists.
#include "frame_calls.h"

void App_EE_Defaults(void) {}
