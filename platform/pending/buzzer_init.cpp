// Temporary body until the buzzer driver exists.
#include "buzzer.h"

void buzzer_init(void) {}
