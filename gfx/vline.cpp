/* Vertical lines: the horizontal ones with the axes exchanged. */
#include "dirtyrect.h"
#include "elements.h"
#include "gfx_internal.h"
#include "vline.h"

// Draws vertical lines straight into a layer's 16-bit pixel buffer, one row at a time. End points
// are ordered and clamped first, then the covered rectangle goes to the dirty-rectangle and
// element tracking, and only then are pixels written. Because of the clamping, a line outside the
// layer is drawn at its border instead of being dropped.
void vlineExEle(U32 elementId, S32 x, S32 y1, S32 y2, THICKNESS_T thickness, LINESTYLE_T style, U16 rgbColour,
                U32 opacity, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    if (y1 > y2) std::swap(y1, y2);
    y1 = gfx::clamp(y1, 0, rows - 1);
    y2 = gfx::clamp(y2, 0, rows - 1);
    const S32 half = gfx::half_thickness(thickness);
    // Shifts the centre so the full thickness stays on screen: with half = 2, x = 0 becomes 2 and
    // columns 0..4 are covered.
    x = gfx::clamp(x, half, w - 1 - half);
    const S32 left = x - half;
    const S32 right = x + half;
    DirtyRectAdd(left, y1, right, y2);
    ElementUpdate(elementId, left, y1, right, y2);
    // The area is already registered here, so an invisible line still updates its element.
    if (opacity == 0) return;

    U16* buf = gfx::layer_buffer(layer);
    const bool opaque = (opacity >= 100);
    const ALPHABLEND_SOURCE_T src = AlphaBlendPrepare(rgbColour, GfxOpacityToAlpha(opacity));
    const S32 step = (style == DOTTED) ? 2 : 1;
    // Dots sit on even rows whatever the start: 5..9 paints rows 6 and 8, and 5..5 paints nothing.
    const S32 first = (style == DOTTED) ? y1 + (y1 & 1) : y1;
    for (S32 y = first; y <= y2; y += step)
    {
        const S32 base = y * w;
        if (opaque)
            gfx::fill_span(&buf[base + left], right - left + 1, rgbColour);
        else
            gfx::blend_span(layer, base + left, right - left + 1, src);
    }
}

void draw_line_verticalEle(U32 elementId, S32 y1, S32 y2, S32 x, U16 rgbColour, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    y1 = gfx::clamp(y1, 0, rows - 1);
    y2 = gfx::clamp(y2, 0, rows - 1);
    if (y1 > y2) std::swap(y1, y2);
    x = gfx::clamp(x, 0, w - 1);
    DirtyRectAdd(x, y1, x + 1, y2);
    ElementUpdate(elementId, x, y1, x + 1, y2);
    U16* buf = gfx::layer_buffer(layer);
    for (S32 y = y1; y <= y2; ++y)
        buf[y * w + x] = rgbColour;
}
