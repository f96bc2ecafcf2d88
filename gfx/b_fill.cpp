/* Filled boxes: blended fills and opaque clears by corners or rectangle, boxes by
 * position and size, and windows (a frame around a transparent inside). */
#include "b_fill.h"
#include "dirtyrect.h"
#include "elements.h"
#include "gfx_internal.h"

namespace
{
// Sorts the corners so callers may pass them in either order: (50, 40) to (10, 20) becomes 10, 20,
// 50, 40. The rectangle variants do no sorting of their own.
GFX_RECT_T ordered(S32 x1, S32 y1, S32 x2, S32 y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

GFX_RECT_T clamped(const GFX_RECT_T& r)
{
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    return {gfx::clamp(r.Left, 0, w - 1), gfx::clamp(r.Top, 0, rows - 1), gfx::clamp(r.Right, 0, w - 1),
            gfx::clamp(r.Bottom, 0, rows - 1)};
}

// Bounds are inclusive, and a rectangle with Right below Left or Bottom below Top writes nothing.
// The rows are written without bounds checks, so r must already lie inside the layer.
void fill_opaque(const GFX_RECT_T& r, U16 colour, LAYER_T layer)
{
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    const S32 w = gfx::width();
    U16* buf = gfx::layer_buffer(layer);
    const S32 n = r.Right - r.Left + 1;
    for (S32 y = r.Top; y <= r.Bottom; ++y)
        gfx::fill_span(&buf[y * w + r.Left], n, colour);
}
} // namespace

void blockfillExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, U32 opacity, LAYER_T layer)
{
    const GFX_RECT_T r = ordered(x1, y1, x2, y2);
    blockfillRectEle(elementId, &r, rgbColour, opacity, layer);
}

// Opacity 0 returns before anything is reported, so it causes no dirty rectangle or element
// update. From 100 up the pixels are overwritten without being read; between them each one is
// mixed with what is there.
void blockfillRectEle(U32 elementId, const GFX_RECT_T* pRect, U16 rgbColour, U32 opacity, LAYER_T layer)
{
    if (pRect == nullptr || !gfx::screen_ok() || opacity == 0) return;
    const GFX_RECT_T r = clamped(*pRect);
    DirtyRectAddFromRect(&r);
    ElementUpdateFromRect(elementId, &r);
    if (opacity >= 100)
    {
        fill_opaque(r, rgbColour, layer);
        return;
    }
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    // The source depends only on colour and opacity, so it is prepared once and shared by all
    // rows.
    const ALPHABLEND_SOURCE_T src = AlphaBlendPrepare(rgbColour, GfxOpacityToAlpha(opacity));
    const S32 w = gfx::width();
    const S32 n = r.Right - r.Left + 1;
    for (S32 y = r.Top; y <= r.Bottom; ++y)
        gfx::blend_span(layer, y * w + r.Left, n, src);
}

void blockclearExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, LAYER_T layer)
{
    const GFX_RECT_T r = ordered(x1, y1, x2, y2);
    blockclearRectEle(elementId, &r, rgbColour, layer);
}

void blockclearRectEle(U32 elementId, const GFX_RECT_T* pRect, U16 rgbColour, LAYER_T layer)
{
    if (pRect == nullptr || !gfx::screen_ok()) return;
    const GFX_RECT_T r = clamped(*pRect);
    DirtyRectAddFromRect(&r);
    ElementUpdateFromRect(elementId, &r);
    fill_opaque(r, rgbColour, layer);
}

void drawrectangleEle(U32 elementId, S32 x, S32 y, S32 width, S32 height, U16 rgbColour, LAYER_T layer)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    x = gfx::clamp(x, 0, w - 1);
    y = gfx::clamp(y, 0, rows - 1);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // The sum is taken in 64 bits because x + width can exceed an S32. With x = 790 and width 50
    // on an 800-pixel layer, the width becomes 10 and covers columns 790 to 799.
    if (static_cast<S64>(x) + width > w) width = w - x;
    if (static_cast<S64>(y) + height > rows) height = rows - y;
    // The corners are inclusive, hence the -1. A zero size puts Right or Bottom one before the
    // start, which both the dirty list and fill_opaque skip.
    const GFX_RECT_T r = {x, y, x + width - 1, y + height - 1};
    DirtyRectAddFromRect(&r);
    ElementUpdateFromRect(elementId, &r);
    fill_opaque(r, rgbColour, layer);
}

// Fills the whole box, then overwrites its inside with 0xFFFF, so the order of the two calls
// matters. A 100 x 60 window with border 5 gets a 90 x 50 inside at offset (5, 5).
void draw_windowEle(U32 elementId, S32 x, S32 y, S32 width, S32 height, S32 border, U16 rgbColour,
                    LAYER_T layer)
{
    drawrectangleEle(elementId, x, y, width, height, rgbColour, layer);
    const S64 innerW = static_cast<S64>(width) - 2 * static_cast<S64>(border);
    const S64 innerH = static_cast<S64>(height) - 2 * static_cast<S64>(border);
    // A border wider than half the box leaves no inside, so the box stays solid.
    if (innerW < 0 || innerH < 0) return;
    const S64 ix = static_cast<S64>(x) + border;
    const S64 iy = static_cast<S64>(y) + border;
    // The 64-bit results are limited to the S32 range before narrowing, so extreme arguments
    // cannot wrap to another position.
    drawrectangleEle(elementId, static_cast<S32>(gfx::clamp64(ix, INT32_MIN, INT32_MAX)),
                     static_cast<S32>(gfx::clamp64(iy, INT32_MIN, INT32_MAX)),
                     static_cast<S32>(std::min<S64>(innerW, INT32_MAX)),
                     static_cast<S32>(std::min<S64>(innerH, INT32_MAX)), 0xFFFF, layer);
}
