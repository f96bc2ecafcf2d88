// Temporary body until the key bar exists.
#include "frame_calls.h"

void ButtonBarInit(void) {}
