// Temporary body until the frame-buffer driver exists.
#include "lcd.h"

void lcd_swap(void) {}
