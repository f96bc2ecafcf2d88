/* Shared set-up and reference model of the graphics tests. */
#include "gfx_fixture.h"
#include <algorithm>
#include <cstring>
#include "lcd_graphics.h"
#include "platform_info.h"
#include "testplatform.h"

// The product has to be set before GetPlatformInfo, because the screen size is derived from it.
// The platform is reset once more at the end, so that traces of the set-up's own calls do not
// reach the test, and the product is then set again.
void gfx_reset(U32 product)
{
    tp_reset();
    tp_set_product(product);
    PLATFORMINFO_T info{};
    GetPlatformInfo(&info);
    GfxSetScreenSize(static_cast<S32>(info.screenWidth), static_cast<S32>(info.screenHeight));
    LayerMergerEnableDebugOverlays(FALSE);
    LayerMergerSetOverlayHook(nullptr);
    DirtyRectEnable(TRUE);
    DirtyRectDebugEnable(FALSE);
    vSetLcdFlipped(FALSE);
    SetButtonOverlayHeight(0);
    merge_layers(); /* the composition's remembered overlay height becomes 0 */
    /* three flips empty every list; then on to list 0 */
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
    while (DirtyRectGetCurrentIndex() != 0)
        DirtyRectFlip();
    ElementResetAll();
    std::memset(Layer1Buffer, 0, sizeof(Layer1Buffer));
    std::memset(Layer2Buffer, 0, sizeof(Layer2Buffer));
    tp_reset();
    tp_set_product(product);
}

U16* front()
{
    return Layer2Buffer;
}
U16* back()
{
    return Layer1Buffer;
}
S32 W()
{
    return gScreenWidth;
}
S32 H()
{
    return gScreenHeight;
}

// Each call moves the element records on by one frame, so a second call asks about a different
// frame, not the same one.
bool reported_box(U32 id, GFX_RECT_T* out)
{
    ElementFlip();
    return ElementGetPrevRect(id, out) != FALSE;
}

// The division truncates: opacity 50 gives 12750 / 100 = 127. Values above 100 count as 100.
U32 ref_alpha(U32 opacity)
{
    return opacity >= 100 ? 255 : opacity * 255 / 100;
}

// Both products are truncated separately, so the result can fall below both inputs: 31 over 31 at
// alpha 127 gives 15 + 15 = 30. Even alpha 255 turns a 31 into 30.
U16 ref_blend(U16 dest, U16 src, U32 a)
{
    auto ch = [a](U32 s, U32 d) { return ((s * a) >> 8) + ((d * (255 - a)) >> 8); };
    const U32 r = ch(src >> 11, dest >> 11);
    const U32 g = ch((src >> 5) & 63, (dest >> 5) & 63);
    const U32 b = ch(src & 31, dest & 31);
    return static_cast<U16>((r << 11) | (g << 5) | b);
}

// The overlay's rows are stored in the front layer below the visible screen, from row H on. With H
// = 480 and an overlay of 100, display row 380 reads front row 480 and row 479 reads 579, while
// the back layer keeps its own row. When flipped, the overlay is ignored.
U16 ref_display_pixel(S32 x, S32 y, U32 overlay, bool flipped)
{
    const S32 w = W(), h = H();
    S32 fx = x, fy = y, bx = x, by = y;
    if (flipped)
    {
        fx = bx = w - 1 - x;
        fy = by = h - 1 - y;
    }
    else if (y >= h - static_cast<S32>(overlay))
    {
        fy = h + (y - (h - static_cast<S32>(overlay)));
    }
    const U16 f = Layer2Buffer[fy * w + fx];
    return f == 0xFFFF ? Layer1Buffer[by * w + bx] : f;
}

void fill_patterned_layers(U32 seed)
{
    Lcg rng{seed};
    const S32 n = W() * 2 * H();
    for (S32 i = 0; i < n; ++i)
    {
        /* 0x1234 is kept out: the tests mark unwritten display pixels with it */
        back()[i] = static_cast<U16>(rng.next());
        if (back()[i] == 0x1234) back()[i] = 0x1235;
        const U32 k = rng.next() % 8;
        /* keys alone at odd and even columns, in pairs, and the opaque near-white */
        if (k < 3)
            front()[i] = 0xFFFF;
        else if (k == 3)
            front()[i] = 0xFFFE;
        else
            front()[i] = static_cast<U16>(rng.next() & 0xFFFE);
        // The replacement is even, so 0xFFFF stays the only odd value in the front layer.
        if (front()[i] == 0x1234) front()[i] = 0x1236;
    }
}

std::vector<GFX_RECT_T> dirty_list()
{
    std::vector<GFX_RECT_T> out;
    for (DIRTYRECT_T* e = DirtyRectGetFirst(); e != nullptr; e = e->next)
        out.push_back(e->rect);
    return out;
}

bool same_rect(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::vector<GFX_RECT_T> ref_dirty_fixup(std::vector<GFX_RECT_T> v)
{
    // Edges are inclusive: columns 0 to 9 and 9 to 20 meet, 0 to 9 and 10 to 20 do not.
    auto meets = [](const GFX_RECT_T& a, const GFX_RECT_T& b)
    { return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom; };
    size_t i = 0;
    while (i < v.size())
    {
        size_t j = i + 1;
        while (j < v.size() && !meets(v[i], v[j]))
            ++j;
        if (j == v.size())
        {
            ++i;
            continue;
        }
        v[i] = {std::min(v[i].Left, v[j].Left), std::min(v[i].Top, v[j].Top),
                std::max(v[i].Right, v[j].Right), std::max(v[i].Bottom, v[j].Bottom)};
        v.erase(v.begin() + static_cast<long>(j));
        // The grown box may now meet an entry that was passed over before, so the search starts
        // again. It ends because each merge removes one entry.
        i = 0;
    }
    return v;
}
