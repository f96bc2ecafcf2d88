/* The screen size and the rectangle operations of the toolkit. */
#include "gfx_types.h"

// Holds the screen size, 0 x 0 until GfxSetScreenSize accepts a pair, and compares or merges
// rectangles whose four edges are all inclusive.
S32 gScreenWidth = 0;
S32 gScreenHeight = 0;

BOOL GfxSetScreenSize(S32 width, S32 height)
{
    // The width must be even because composing widens dirty rectangles to pixel pairs: at width
    // 320 a Right of 318 becomes 319, still inside the row. A refused size leaves the old one in
    // force.
    if (width <= 0 || height <= 0 || width > MAX_SCREEN_WIDTH || height > MAX_SCREEN_HEIGHT ||
        (width % 2) != 0)
        return FALSE;
    gScreenWidth = width;
    gScreenHeight = height;
    return TRUE;
}

BOOL GfxScreenIsValid(void)
{
    return (gScreenWidth > 0 && gScreenHeight > 0 && gScreenWidth <= MAX_SCREEN_WIDTH &&
            gScreenHeight <= MAX_SCREEN_HEIGHT && (gScreenWidth % 2) == 0)
               ? TRUE
               : FALSE;
}

BOOL GfxRectDoesIntersect(const GFX_RECT_T* a, const GFX_RECT_T* b)
{
    // Sharing one column is enough: 0..9 meets 9..20 but not 10..20.
    const bool xOverlap =
        (b->Left <= a->Left && a->Left <= b->Right) || (a->Left <= b->Left && b->Left <= a->Right);
    const bool yOverlap =
        (b->Top <= a->Top && a->Top <= b->Bottom) || (a->Top <= b->Top && b->Top <= a->Bottom);
    return (xOverlap && yOverlap) ? TRUE : FALSE;
}

GFX_RECT_T* GfxRectUnion(GFX_RECT_T* dst, const GFX_RECT_T* src)
{
    // An empty box gets no special treatment, so callers test for it first: merging rows 20..40
    // into one with Top 0 would keep Top 0.
    if (src->Left < dst->Left) dst->Left = src->Left;
    if (src->Top < dst->Top) dst->Top = src->Top;
    if (src->Right > dst->Right) dst->Right = src->Right;
    if (src->Bottom > dst->Bottom) dst->Bottom = src->Bottom;
    return dst;
}
