/* Composition of one frame: the front layer over the back layer (0xFFFF in the front
 * layer shows the back pixel) into the display's back buffer, for the whole frame or
 * the dirty rectangles, then the key bar band, the 180-degree flip and the debug
 * overlays; then the frame bookkeeping and the swap. */
#include "layer_merger.h"
#include <cstring>
#include "dirtyrect.h"
#include "elements.h"
#include "gfx_internal.h"
#include "hotareas.h"
#include "lcd.h"

namespace
{
BOOL m_isLcdFlipped = FALSE;
U32 m_buttonOverlayHeight = 0;
U32 m_prevButtonOverlayHeight = 0;
BOOL m_isDebugOverlayBuilt = FALSE;
LAYERMERGER_OVERLAY_HOOK_T m_pOverlayHook = nullptr;

constexpr U16 kKey = 0xFFFFu;

/* The pixel rule over a run of pixels. Per pixel it is the same as the word rule (both
 * halves keyed: back word; one half keyed: that half from the back); written per pixel
 * so the compiler can use the widest compare-and-select the target has. */
inline void compose_run(U16* __restrict out, const U16* __restrict front, const U16* __restrict back, S32 n)
{
    for (S32 i = 0; i < n; ++i)
    {
        const U16 f = front[i];
        const U16 b = back[i];
        out[i] = (f == kKey) ? b : f;
    }
}

/* Mirrored run: layer pixels x .. x+n-1 of one row go to display pixels from outEnd
 * downwards (display column W-1-x first). Composed forward into a row of scratch, then
 * copied out reversed: both loops widen, where a reversed select does not. */
inline void compose_run_mirrored(U16* outEnd, const U16* front, const U16* back, S32 n)
{
    alignas(16) U16 row[MAX_SCREEN_WIDTH];
    compose_run(row, front, back, n);
    U16* __restrict out = outEnd - (n - 1);
    if ((n & 1) != 0)
    {
        for (S32 i = 0; i < n; ++i)
            out[i] = row[n - 1 - i];
        return;
    }
    /* whole pixel pairs: reverse the words and exchange their halves */
    const S32 words = n / 2;
    for (S32 k = 0; k < words; ++k)
    {
        U32 w;
        std::memcpy(&w, &row[2 * (words - 1 - k)], sizeof w);
        w = (w >> 16) | (w << 16);
        std::memcpy(&out[2 * k], &w, sizeof w);
    }
}

/* Layer rows top..bottom, columns left..right composed at the same display place. */
void compose_rect(U16* frame, S32 left, S32 top, S32 right, S32 bottom)
{
    const S32 w = gfx::width();
    const S32 n = right - left + 1;
    if (left == 0 && n == w)
    {
        const S32 base = top * w;
        compose_run(frame + base, Layer2Buffer + base, Layer1Buffer + base, n * (bottom - top + 1));
        return;
    }
    for (S32 y = top; y <= bottom; ++y)
    {
        const S32 i = y * w + left;
        compose_run(frame + i, Layer2Buffer + i, Layer1Buffer + i, n);
    }
}

/* The same rectangle of the layers composed into its mirrored display place. */
void compose_rect_mirrored(U16* frame, S32 left, S32 top, S32 right, S32 bottom)
{
    const S32 w = gfx::width();
    const S32 h = gfx::height();
    const S32 n = right - left + 1;
    for (S32 y = top; y <= bottom; ++y)
    {
        const S32 i = y * w + left;
        U16* outEnd = frame + (h - 1 - y) * w + (w - 1 - left);
        compose_run_mirrored(outEnd, Layer2Buffer + i, Layer1Buffer + i, n);
    }
}

/* Display rows H-h .. H-1 from front rows H .. H+h-1 over back rows H-h .. H-1. */
void compose_band(U16* frame, U32 h)
{
    if (h == 0) return;
    const S32 w = gfx::width();
    const S32 firstRow = gfx::height() - static_cast<S32>(h);
    const S32 n = w * static_cast<S32>(h);
    compose_run(frame + firstRow * w, Layer2Buffer + gfx::height() * w, Layer1Buffer + firstRow * w, n);
}

bool debug_rects_drawn()
{
    return m_isDebugOverlayBuilt && DirtyRectIsDebugEnabled();
}

void clear_frame(U16* frame)
{
    gfx::fill_span(frame, gfx::width() * gfx::height(), 0);
}

/* Composes the current dirty list (merged first); each rectangle is widened to whole
 * pixel pairs and the widening written back into the list. */
void compose_dirty_list(U16* frame, bool mirrored)
{
    const bool debug = debug_rects_drawn();
    if (debug) clear_frame(frame);
    DirtyRectFixup();
    for (DIRTYRECT_T* e = DirtyRectGetFirst(); e != nullptr; e = e->next)
    {
        GFX_RECT_T& r = e->rect;
        if (r.Bottom < r.Top || r.Right < r.Left) continue;
        if ((r.Left & 1) != 0) --r.Left;
        if ((r.Right & 1) == 0) ++r.Right;
        if (mirrored)
            compose_rect_mirrored(frame, r.Left, r.Top, r.Right, r.Bottom);
        else
            compose_rect(frame, r.Left, r.Top, r.Right, r.Bottom);
        if (debug) GfxFrameOutlineRect(frame, &r, RED);
    }
}

void compose_whole(U16* frame, bool mirrored, U32 overlay)
{
    const S32 h = gfx::height();
    if (mirrored)
    {
        compose_rect_mirrored(frame, 0, 0, gfx::width() - 1, h - 1);
        return;
    }
    if (static_cast<S32>(overlay) < h)
        compose_rect(frame, 0, 0, gfx::width() - 1, h - 1 - static_cast<S32>(overlay));
    compose_band(frame, overlay);
}
} // namespace

BOOL isLcdFlipped(void)
{
    return m_isLcdFlipped;
}

void vSetLcdFlipped(BOOL flipped)
{
    const BOOL value = flipped ? TRUE : FALSE;
    if (value == m_isLcdFlipped) return;
    m_isLcdFlipped = value;
    /* Every display buffer holds the old orientation: recompose all of them. */
    if (gfx::screen_ok()) DirtyRectAdd(0, 0, gfx::width() - 1, gfx::height() - 1);
}

void SetButtonOverlayHeight(U32 rows)
{
    const U32 h = gfx::screen_ok() ? static_cast<U32>(gfx::height()) : 0u;
    m_buttonOverlayHeight = (rows < h) ? rows : h;
}

U32 GetButtonOverlayHeight(void)
{
    return m_buttonOverlayHeight;
}

void LayerMergerEnableDebugOverlays(BOOL enabled)
{
    m_isDebugOverlayBuilt = enabled ? TRUE : FALSE;
}
void LayerMergerSetOverlayHook(LAYERMERGER_OVERLAY_HOOK_T hook)
{
    m_pOverlayHook = hook;
}

void GfxFrameOutlineRect(U16* pFrame, const GFX_RECT_T* pRect, U16 colour)
{
    if (pFrame == nullptr || pRect == nullptr || !gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 h = gfx::height();
    const GFX_RECT_T r = *pRect;
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    const S32 x0 = gfx::clamp(r.Left, 0, w - 1);
    const S32 x1 = gfx::clamp(r.Right, 0, w - 1);
    const S32 y0 = gfx::clamp(r.Top, 0, h - 1);
    const S32 y1 = gfx::clamp(r.Bottom, 0, h - 1);
    if (r.Right < 0 || r.Left >= w || r.Bottom < 0 || r.Top >= h) return;
    for (S32 x = x0; x <= x1; ++x)
    {
        if (r.Top >= 0) pFrame[r.Top * w + x] = colour;
        if (r.Bottom < h) pFrame[r.Bottom * w + x] = colour;
    }
    for (S32 y = y0; y <= y1; ++y)
    {
        if (r.Left >= 0) pFrame[y * w + r.Left] = colour;
        if (r.Right < w) pFrame[y * w + r.Right] = colour;
    }
}

void merge_layers(void)
{
    U16* frame = lcd_buffer();
    if (frame != nullptr && gfx::screen_ok())
    {
        const bool tracked = DirtyRectIsEnabled() != FALSE;
        if (m_isLcdFlipped)
        {
            if (!tracked || DirtyRectIsCurrentOverflowed())
                compose_whole(frame, true, 0);
            else
                compose_dirty_list(frame, true);
        }
        else
        {
            const U32 h = m_buttonOverlayHeight;
            if (!tracked)
            {
                compose_whole(frame, false, h);
            }
            else
            {
                if (h < m_prevButtonOverlayHeight)
                {
                    const S32 H = gfx::height();
                    DirtyRectAdd(0, H - static_cast<S32>(m_prevButtonOverlayHeight) - 1, gfx::width() - 1,
                                 H - static_cast<S32>(h) - 1);
                }
                m_prevButtonOverlayHeight = h;
                if (DirtyRectIsCurrentOverflowed())
                    compose_whole(frame, false, h);
                else
                {
                    compose_dirty_list(frame, false);
                    compose_band(frame, h);
                }
            }
        }
        if (m_isDebugOverlayBuilt)
        {
            /* Over every path's result, so the outlines show whatever was recomposed. */
            HotAreaDrawDebugOutlines(frame);
            if (m_pOverlayHook != nullptr) m_pOverlayHook(frame);
        }
    }
    DirtyRectFlip();
    ElementFlip();
    lcd_swap();
}
