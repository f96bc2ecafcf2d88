// Temporary body until the frame-buffer driver exists.
#include "lcd.h"

/* No display buffer yet: the composition skips the frame. */
U16* lcd_buffer(void) { return nullptr; }
