/* Image blits: a whole image or a source rectangle of it, cut at the layer's edges,
 * opaque or blended, with or without its 0xFFFF pixels; and an image turned by whole
 * degrees about a pivot in 16.16 fixed point, always opaque. */
#include <cstring>
#include "dirtyrect.h"
#include "elements.h"
#include "fixed_math.h"
#include "gfx_internal.h"
#include "outimage.h"

namespace
{
/* One destination row of a blit: n image pixels from src into layer index i. */
void blit_row(LAYER_T layer, S32 index, const U16* src, S32 n, U32 alpha, bool opaque, bool invariant)
{
    U16* dst = gfx::layer_buffer(layer) + index;
    if (opaque)
    {
        if (!invariant)
        {
            std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(U16));
            return;
        }
        /* every pixel read and written back, keyed ones unchanged: a select the
         * compiler can widen, where a skipped store could not be */
        for (S32 i = 0; i < n; ++i)
        {
            const U16 s = src[i];
            const U16 d = dst[i];
            dst[i] = (s == 0xFFFFu) ? d : s;
        }
        return;
    }
    // Each alpha value owns 64 table entries, enough for a six-bit green; red and blue use the
    // first 32. The two weights add up to 255: alpha 200 reads the source row at 12800 and the
    // destination row for 55 at 3520. An alpha above 255 would wrap the second index.
    const U8* ta = &ALPHABLEND_LOOKUP_TABLE[alpha * 64u];
    const U8* td = &ALPHABLEND_LOOKUP_TABLE[(255u - alpha) * 64u];
    const bool front = gfx::is_front(layer);
    const U16* back = Layer1Buffer + index;
    for (S32 i = 0; i < n; ++i)
    {
        const U16 s = src[i];
        if (s == 0xFFFFu)
        {
            // A keyed pixel that is not skipped is blended as plain white in the back layer. In
            // the front layer it must be stored unblended, as any mixed value would lose the key
            // and become visible.
            if (invariant) continue;
            if (front)
            {
                dst[i] = 0xFFFFu; /* stays transparent */
                continue;
            }
        }
        U16 d = dst[i];
        // A transparent front pixel shows the back layer, so the blend starts from the back pixel
        // at the same index, not from white.
        if (front && d == 0xFFFFu) d = back[i];
        const U32 r = static_cast<U32>(ta[(s >> 11) & 0x1Fu]) + td[(d >> 11) & 0x1Fu];
        const U32 g = static_cast<U32>(ta[(s >> 5) & 0x3Fu]) + td[(d >> 5) & 0x3Fu];
        const U32 b = static_cast<U32>(ta[s & 0x1Fu]) + td[d & 0x1Fu];
        dst[i] = static_cast<U16>(((r << 11) & 0xF800u) | ((g << 5) & 0x07E0u) | (b & 0x001Fu));
    }
}

S64 floor_fx(S64 v)
{
    // The shift rounds down for negative values too: -32768, half a pixel left of 0, gives -1,
    // where a division would give 0 and let an outside position pass as column 0.
    return v >> 16;
}
} // namespace

void outimageExEle(U32 elementId, S32 destLeftX, S32 destTopY, const BITMAPA* pSrcBitmap, U32 opacity,
                   ALPHACONTROL_T alphaControl, LAYER_T layer)
{
    if (pSrcBitmap == nullptr || pSrcBitmap->x == 0 || pSrcBitmap->y == 0) return;
    outimageareaEle(elementId, destLeftX, destTopY, pSrcBitmap, 0, 0, static_cast<S32>(pSrcBitmap->x - 1),
                    static_cast<S32>(pSrcBitmap->y - 1), opacity, alphaControl, layer);
}

void outimageareaEle(U32 elementId, S32 destLeftX, S32 destTopY, const BITMAPA* pSrcBitmap, S32 srcLeft,
                     S32 srcTop, S32 srcRight, S32 srcBottom, U32 opacity, ALPHACONTROL_T alphaControl,
                     LAYER_T layer)
{
    if (pSrcBitmap == nullptr || pSrcBitmap->nb_layer != 0 || pSrcBitmap->x == 0 || pSrcBitmap->y == 0)
        return;
    if (!gfx::screen_ok()) return;
    const S64 iw = pSrcBitmap->x;
    const S64 ih = pSrcBitmap->y;
    S64 sl = gfx::clamp64(srcLeft, 0, iw - 1);
    const S64 sr = gfx::clamp64(srcRight, 0, iw - 1);
    S64 st = gfx::clamp64(srcTop, 0, ih - 1);
    const S64 sb = gfx::clamp64(srcBottom, 0, ih - 1);
    S64 dx = destLeftX;
    S64 dy = destTopY;
    if (dx < 0)
    {
        // Columns lost at the left edge are skipped in the source as well. With dx = -3 and source
        // columns 0 to 9, sl becomes 3 and dx 0, and right comes out as 6: seven columns remain.
        // The upper bound keeps sl inside the image row.
        sl = std::min(sl - dx, iw - 1);
        dx = 0;
    }
    if (dy < 0)
    {
        st = std::min(st - dy, ih - 1);
        dy = 0;
    }
    const S64 w = gfx::width();
    const S64 rows = gfx::layer_rows();
    const S64 right = gfx::clamp64(dx + (sr - sl), 0, w - 1);
    const S64 bottom = gfx::clamp64(dy + (sb - st), 0, rows - 1);
    /* dx, dy are at least 0 here; beyond the layer they stay as given (empty box). */
    const S32 boxLeft = static_cast<S32>(std::min<S64>(dx, INT32_MAX));
    const S32 boxTop = static_cast<S32>(std::min<S64>(dy, INT32_MAX));
    // Reported ahead of the opacity test, so an element drawn at opacity 0 still gets its box.
    DirtyRectAdd(boxLeft, boxTop, static_cast<S32>(right), static_cast<S32>(bottom));
    ElementUpdate(elementId, boxLeft, boxTop, static_cast<S32>(right), static_cast<S32>(bottom));
    if (opacity == 0 || dx >= w || dy >= rows || right < dx || bottom < dy) return;

    const bool opaque = opacity >= 100;
    const U32 alpha = GfxOpacityToAlpha(opacity);
    const bool invariant = (alphaControl == ALPHA_INVARIANT);
    const S32 n = static_cast<S32>(right - dx + 1);
    for (S64 y = dy; y <= bottom; ++y)
    {
        // The step between source rows is the full image width, even when just a part of the image
        // is drawn.
        const U16* src = &pSrcBitmap->data[(st + (y - dy)) * iw + sl];
        blit_row(layer, static_cast<S32>(y * w + dx), src, n, alpha, opaque, invariant);
    }
}

// The image corners are turned forward to find the box to draw; then each layer pixel in that box
// is turned back to find its source pixel. Working from the destination leaves no holes between
// turned pixels. As rows count downwards, a positive angle turns clockwise.
void outimagerotateExEle(U32 elementId, const S32* pSrcPivot, const BITMAPA* pSrcBitmap, S32 angle,
                         const S32* pDestPoint, GFX_RECT_T* pOutRect, ALPHACONTROL_T alphaControl,
                         LAYER_T layer)
{
    if (pSrcBitmap == nullptr || pSrcBitmap->nb_layer != 0 || pSrcPivot == nullptr || pDestPoint == nullptr)
        return;
    if (!gfx::screen_ok()) return;
    /* Positions are held to +-4M pixels, far beyond any layer or image, so that every
     * 16.16 product below fits in 64 bits. */
    constexpr S64 kLimit = S64(1) << 22;
    const S64 iw = std::min<S64>(pSrcBitmap->x, kLimit);
    const S64 ih = std::min<S64>(pSrcBitmap->y, kLimit);
    const S64 px = gfx::clamp64(pSrcPivot[0], -kLimit, kLimit);
    const S64 py = gfx::clamp64(pSrcPivot[1], -kLimit, kLimit);
    const S64 qx = gfx::clamp64(pDestPoint[0], -kLimit, kLimit);
    const S64 qy = gfx::clamp64(pDestPoint[1], -kLimit, kLimit);

    S32 a = angle % 360;
    // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 here.
    if (a < 0) a += 360;
    /* Rounded, not truncated: right angles are then exact (cos 90 = 0, sin 90 = 1). */
    const float t = static_cast<float>(a) * DEG2RADFACTOR;
    const S64 c = static_cast<S64>(std::lround(std::cos(static_cast<double>(t)) * 65536.0));
    const S64 s = static_cast<S64>(std::lround(std::sin(static_cast<double>(t)) * 65536.0));
    auto mul = [](S64 x, S64 y) { return (x * y) >> 16; };

    S64 minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    const S64 cornerI[4] = {0, iw - 1, iw - 1, 0};
    const S64 cornerJ[4] = {0, 0, ih - 1, ih - 1};
    for (int k = 0; k < 4; ++k)
    {
        // Offsets reach at most 2^23 pixels, or 2^39 in fixed point; times a sine or cosine of up
        // to 2^16 that is 2^55.
        const S64 u = (cornerI[k] - px) * 65536;
        const S64 v = (cornerJ[k] - py) * 65536;
        // For a 4 by 2 image turned by 90 degrees with pivot (0, 0) and destination (10, 10),
        // corner (3, 0) lands on (10, 13) and corner (0, 1) on (9, 10), so the box is two columns
        // by four rows.
        const S64 X = qx * 65536 + mul(u, c) - mul(v, s);
        const S64 Y = qy * 65536 + mul(v, c) + mul(u, s);
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const S64 w = gfx::width();
    const S64 rows = gfx::layer_rows();
    // Cutting the box here spares the loop a layer check per pixel. A box wholly outside ends up
    // with left > right or top > bottom, and nothing is drawn.
    const S64 left = std::max<S64>(floor_fx(minX), 0);
    const S64 top = std::max<S64>(floor_fx(minY), 0);
    const S64 right = std::min<S64>(floor_fx(maxX), w - 1);
    const S64 bottom = std::min<S64>(floor_fx(maxY), rows - 1);

    const bool invariant = (alphaControl == ALPHA_INVARIANT);
    U16* buf = gfx::layer_buffer(layer);
    for (S64 Y = top; Y <= bottom; ++Y)
    {
        // The inverse turn for the row's first pixel. The offsets are whole pixels, so these
        // products lose no fraction, and adding c and subtracting s per column gives exactly what
        // a fresh calculation would.
        S64 sx = px * 65536 + mul(c, (left - qx) * 65536) + mul(s, (Y - qy) * 65536);
        S64 sy = py * 65536 - mul(s, (left - qx) * 65536) + mul(c, (Y - qy) * 65536);
        U16* row = buf + Y * w;
        for (S64 X = left; X <= right; ++X, sx += c, sy -= s)
        {
            const S64 ix = floor_fx(sx);
            const S64 iy = floor_fx(sy);
            // The upright box also holds pixels the turned image does not cover; this test leaves
            // them alone and keeps the data index in range.
            if (ix < 0 || ix >= iw || iy < 0 || iy >= ih) continue;
            // The row step is the bitmap's own width, not iw, which may have been held to the
            // limit.
            const U16 p = pSrcBitmap->data[iy * static_cast<S64>(pSrcBitmap->x) + ix];
            if (invariant && p == 0xFFFFu) continue;
            row[X] = p;
        }
    }
    auto to32 = [](S64 v) { return static_cast<S32>(gfx::clamp64(v, INT32_MIN, INT32_MAX)); };
    const GFX_RECT_T box = {to32(left), to32(top), to32(right), to32(bottom)};
    DirtyRectAddFromRect(&box);
    ElementUpdateFromRect(elementId, &box);
    // The caller gets the box as cut to the layer; after an early return above, *pOutRect is left
    // untouched.
    if (pOutRect != nullptr) *pOutRect = box;
}
