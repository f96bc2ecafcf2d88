// Temporary body until the layer blanking exists.
#include "lcd_blan.h"

void vLcdBlankerEx(U16, U16) {}
