/* Blanking of the visible rows of the layers. */
#include "lcd_blan.h"
#include "dirtyrect.h"
#include "gfx_internal.h"

void fill_lcd_screen(U16 colour, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 h = gfx::height();
    DirtyRectAdd(0, 0, w - 1, h - 1);
    if (w * h <= 1) return;
    // Rows lie end to end without padding, so a single run of w * h pixels from the buffer's start
    // covers the same area as the dirty box.
    gfx::fill_span(gfx::layer_buffer(layer), w * h, colour);
}

void vLcdBlankerEx(U16 colourLayer1, U16 colourLayer2)
{
    fill_lcd_screen(colourLayer1, LAYER1);
    fill_lcd_screen(colourLayer2, LAYER2);
}
