// Temporary body until the keypad driver exists.
#include "keypad.h"

void keypad_init(void) {}
