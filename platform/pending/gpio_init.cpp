// Temporary body until the GPIO driver exists.
#include "keypad.h"

void gpio_init(void) {}
