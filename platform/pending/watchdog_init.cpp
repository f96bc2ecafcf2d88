// Temporary body until the watchdog driver exists.
#include "watchdog.h"

void watchdog_init(void) {}
