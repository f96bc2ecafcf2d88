/* Blanking of the visible part of the layers. */
#ifndef LCD_BLAN_H
#define LCD_BLAN_H

#include "gfx_types.h"

/* Marks the visible screen dirty and fills rows 0..H-1 of the layer with the colour;
 * the key bar rows are not touched. */
void fill_lcd_screen(U16 colour, LAYER_T layer);
/* fill_lcd_screen on LAYER1, then on LAYER2; usually BLACK and ALPHA_COLOR. */
void vLcdBlankerEx(U16 colourLayer1, U16 colourLayer2);

#endif /* LCD_BLAN_H */
