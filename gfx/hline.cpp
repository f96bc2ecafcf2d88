/* Horizontal lines. Coordinates are clamped into the layer (a line beyond an edge
 * collapses onto it); the thickness widens the line to 3 or 5 rows about its centre. */
#include "dirtyrect.h"
#include "elements.h"
#include "gfx_internal.h"
#include "hline.h"

// Draws horizontal lines into one layer, first giving the covered box to the dirty list and to the
// element's record so that it is recomposed and can be erased later. Ends may come in either
// order; they are sorted and clamped before any index is computed, after the screen check has
// ruled out a zero size.
void hlineExEle(U32 elementId, S32 x1, S32 y, S32 x2, THICKNESS_T thickness, LINESTYLE_T style, U16 rgbColour,
                U32 opacity, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    if (x1 > x2) std::swap(x1, x2);
    x1 = gfx::clamp(x1, 0, w - 1);
    x2 = gfx::clamp(x2, 0, w - 1);
    const S32 half = gfx::half_thickness(thickness);
    // Clamping leaves room for the full thickness: with half = 2, y = 0 becomes 2 and rows 0..4
    // are drawn.
    y = gfx::clamp(y, half, rows - 1 - half);
    const S32 top = y - half;
    const S32 bottom = y + half;
    DirtyRectAdd(x1, top, x2, bottom);
    ElementUpdate(elementId, x1, top, x2, bottom);
    // An invisible line returns only here, so its box still counts as drawn for the element.
    if (opacity == 0) return;

    U16* buf = gfx::layer_buffer(layer);
    const bool dotted = (style == DOTTED);
    const bool opaque = (opacity >= 100);
    const ALPHABLEND_SOURCE_T src = AlphaBlendPrepare(rgbColour, GfxOpacityToAlpha(opacity));
    for (S32 row = top; row <= bottom; ++row)
    {
        const S32 base = row * w;
        if (!dotted)
        {
            if (opaque)
                gfx::fill_span(&buf[base + x1], x2 - x1 + 1, rgbColour);
            else
                gfx::blend_span(layer, base + x1, x2 - x1 + 1, src);
            continue;
        }
        /* Dotted: the even layer columns only. */
        for (S32 x = x1 + (x1 & 1); x <= x2; x += 2)
        {
            if (opaque)
                buf[base + x] = rgbColour;
            else
                gfx::blend_pixel(layer, base + x, src);
        }
    }
}

void draw_line_horizontalEle(U32 elementId, S32 x1, S32 x2, S32 y, U16 rgbColour, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    x1 = gfx::clamp(x1, 0, w - 1);
    x2 = gfx::clamp(x2, 0, w - 1);
    if (x1 > x2) std::swap(x1, x2);
    y = gfx::clamp(y, 0, gfx::layer_rows() - 1);
    // The box takes in row y + 1 although only row y is written, so a later ElementFillPrevRect
    // fills both rows where the layer has them.
    DirtyRectAdd(x1, y, x2, y + 1);
    ElementUpdate(elementId, x1, y, x2, y + 1);
    gfx::fill_span(&gfx::layer_buffer(layer)[y * w + x1], x2 - x1 + 1, rgbColour);
}
