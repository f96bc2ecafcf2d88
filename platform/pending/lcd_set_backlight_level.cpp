// Temporary body until the frame-buffer driver exists.
#include "lcd.h"

void lcd_set_backlight_level(U8) {}
