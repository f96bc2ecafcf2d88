// Temporary body until the keypad driver exists.
#include "keypad.h"

void keypad_set_backlight_level(U8) {}
