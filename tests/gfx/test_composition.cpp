/* Composition: whole frames, dirty rectangles across the three display buffers, the key
 * bar band, the flip, the pool fallback and the debug outlines, checked pixel by pixel
 * against the reference model. */
#include <gtest/gtest.h>
#include <set>
#include "gfx_fixture.h"
#include "hotareas.h"
#include "lcd_graphics.h"
#include "testplatform.h"

namespace
{
// Tests set up the layers, the dirty lists and the mode switches, compose with merge_layers, and
// compare the written display buffer with ref_display_pixel. The buffer is first filled with
// kSentinel, so a pixel that still holds it counts as not written. The buffer pointer has to be
// taken before merge_layers, because the merge swaps and tp_current_buffer then names another
// buffer. Dirty rectangles sit on three lists, one per buffer, so effects are followed over three
// frames and three DirtyRectFlip calls empty the lists. Tracking, overlays and hooks are global
// state and are switched back where a test changed them.
constexpr U16 kSentinel = 0x1234;

/* Display buffer that the next merge_layers writes, poisoned with the sentinel. */
U16* poison_next_buffer()
{
    // Callers keep this pointer across merge_layers and so read the frame just composed, even
    // though the swap has made another buffer current.
    U16* buf = tp_display_buffer(tp_current_buffer());
    std::fill_n(buf, W() * H(), kSentinel);
    return buf;
}

/* Number of pixels that differ from the reference over the whole display. */
int mismatches(const U16* buf, U32 overlay, bool flipped)
{
    // A pixel left at the sentinel is compared like the others, so an area that was not composed
    // shows up as mismatches. The overlay argument must be the band height in effect, which is 0
    // while flipped.
    int bad = 0;
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (buf[y * W() + x] != ref_display_pixel(x, y, overlay, flipped)) ++bad;
    return bad;
}

// One whole-frame setup. The tracked flag picks the path: a dirty list holding one screen-sized
// rectangle, or tracking off, where no rectangle is needed.
struct WholeCase
{
    U32 product;
    U32 overlay;
    bool flipped;
    bool tracked;
};

class WholeFrame : public ::testing::TestWithParam<WholeCase>
{
};
} // namespace

TEST_P(WholeFrame, EveryPixelFollowsThePixelRule)
{
    const WholeCase c = GetParam();
    gfx_reset(c.product);
    // The seed follows band height and orientation: a band of 33 adds 231, or 232 when flipped.
    // Tracking is left out, so the two flipped kProduct320 cases compose the same layers through
    // both paths.
    fill_patterned_layers(c.product + c.overlay * 7 + (c.flipped ? 1 : 0));
    vSetLcdFlipped(c.flipped ? TRUE : FALSE);
    SetButtonOverlayHeight(c.overlay);
    DirtyRectEnable(c.tracked ? TRUE : FALSE);
    // A tracked frame writes only marked areas and the band, so the full screen has to be marked.
    // Edges are inclusive, hence the - 1.
    if (c.tracked) DirtyRectAdd(0, 0, W() - 1, H() - 1);
    U16* buf = poison_next_buffer();
    const U32 swaps = tp_swap_count();
    merge_layers();
    EXPECT_EQ(tp_swap_count(), swaps + 1);
    // The band is not shown while flipped, so the reference gets height 0 there even when the case
    // sets 40 or 33.
    EXPECT_EQ(mismatches(buf, c.flipped ? 0 : GetButtonOverlayHeight(), c.flipped), 0);
    // Tracking stays off until it is enabled again; DirtyRectInit does not do it, so later tests
    // depend on this line.
    DirtyRectEnable(TRUE);
}

// Band heights run from none through one row and odd values to the full screen, where no row is
// left for the normal area.
INSTANTIATE_TEST_SUITE_P(
    BothScreens, WholeFrame,
    ::testing::Values(WholeCase{kProduct800, 0, false, false}, WholeCase{kProduct800, 1, false, false},
                      WholeCase{kProduct800, 57, false, false}, WholeCase{kProduct800, 480, false, false},
                      WholeCase{kProduct800, 0, true, false}, WholeCase{kProduct800, 40, true, false},
                      WholeCase{kProduct800, 33, false, true}, WholeCase{kProduct800, 33, true, true},
                      WholeCase{kProduct320, 0, false, false}, WholeCase{kProduct320, 17, false, false},
                      WholeCase{kProduct320, 240, false, true}, WholeCase{kProduct320, 0, true, false},
                      WholeCase{kProduct320, 0, true, true}));

TEST(Composition, PixelRuleOfOneWord)
{
    gfx_reset(kProduct800);
    /* pixels 0..7 of row 0: both keyed, lower keyed, upper keyed, none keyed */
    const U16 f[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0x1111, 0x2222, 0xFFFF, 0xFFFE, 0x3333};
    // Back pixels carry their index, so a value taken from the neighbouring pixel of a pair is
    // noticed. Front value 0xFFFE is one below the key 0xFFFF and must stay opaque.
    for (int i = 0; i < 8; ++i)
    {
        front()[i] = f[i];
        back()[i] = static_cast<U16>(0xA000 + i);
    }
    // Writing through front() and back() marks nothing, so tracking is turned off to have the
    // pixels composed.
    DirtyRectEnable(FALSE);
    U16* buf = poison_next_buffer();
    merge_layers();
    DirtyRectEnable(TRUE);
    // A front pixel of 0xFFFF gives way to the back pixel: index 5 becomes 0xA005, while index 6
    // keeps 0xFFFE.
    const U16 want[8] = {0xA000, 0xA001, 0xA002, 0x1111, 0x2222, 0xA005, 0xFFFE, 0x3333};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buf[i], want[i]) << i;
}

TEST(Composition, EmptyListLeavesTheBufferButStillSwaps)
{
    gfx_reset(kProduct800);
    // Filling the layers adds no dirty rectangle, so the current list is still empty when the
    // frame is composed.
    fill_patterned_layers(3);
    U16* buf = poison_next_buffer();
    const U32 swaps = tp_swap_count();
    merge_layers();
    EXPECT_EQ(tp_swap_count(), swaps + 1);
    EXPECT_EQ(std::count(buf, buf + W() * H(), kSentinel), W() * H());
}

TEST(Composition, OddRectangleIsWidenedToPixelPairsAndWrittenBack)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(4);
    // The left edge is rounded down to even and the right edge up to odd, so columns 3..6 become
    // 2..7. Rows 10..12 stay as they are.
    DirtyRectAdd(3, 10, 6, 12);
    U16* buf = poison_next_buffer();
    merge_layers();
    for (S32 y = 9; y <= 13; ++y)
        for (S32 x = 0; x <= 9; ++x)
        {
            const bool inside = x >= 2 && x <= 7 && y >= 10 && y <= 12;
            if (inside)
                EXPECT_EQ(buf[y * W() + x], ref_display_pixel(x, y, 0, false)) << x << "," << y;
            else
                EXPECT_EQ(buf[y * W() + x], kSentinel) << x << "," << y;
        }
    /* the next list's entry was not widened yet; the consumed one was (seen by the
     * debug outline test); here the widened box must not leak into the next list */
    DIRTYRECT_T* e = DirtyRectGetFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect.Left, 3);
    EXPECT_EQ(e->rect.Right, 6);
}

/* Each dirty rectangle reaches each of the three display buffers exactly once: over
 * four frames, with separate rectangles added before frames 0, 1 and 2, every frame
 * writes exactly the rectangles of the last three frames, into a different buffer. */
TEST(Composition, DirtyRectanglesReachEachBufferExactlyOnce)
{
    for (U32 product : {kProduct800, kProduct320})
    {
        gfx_reset(product);
        // Left edges are even and right edges odd, so widening changes nothing and the written
        // count equals the area. The rectangles lie apart and fit both screens, so areas can be
        // summed without counting a pixel twice.
        const GFX_RECT_T rects[3] = {{4, 4, 41, 30}, {60, 50, 99, 81}, {120, 8, 161, 20}};
        std::array<std::array<int, 3>, 3> hits{}; /* [rect][buffer] */
        std::set<int> buffersSeen;
        /* five frames: the last rectangle, added before frame 2, is live in frames 2..4 */
        for (int frame = 0; frame < 5; ++frame)
        {
            // A new pattern for each frame shows that a rectangle still pending for a later buffer
            // is composed from the current layers, not from those at the time it was added.
            fill_patterned_layers(100 + frame);
            if (frame < 3) DirtyRectAddFromRect(&rects[frame]);
            const int bufIndex = tp_current_buffer();
            buffersSeen.insert(bufIndex);
            U16* buf = poison_next_buffer();
            merge_layers();
            int expectedWritten = 0;
            for (int r = 0; r < 3; ++r)
            {
                // Rectangle r is live in frames r to r + 2. Rectangle 1 is written in frames 1, 2
                // and 3; in frame 4 the difference is 3 and it must stay untouched.
                const bool live = r <= frame && frame - r < 3;
                const GFX_RECT_T& R = rects[r];
                // The first count shows that the area was touched, the second that the right
                // pixels arrived. A live rectangle needs both to equal its area.
                int written = 0, right = 0;
                for (S32 y = R.Top; y <= R.Bottom; ++y)
                    for (S32 x = R.Left; x <= R.Right; ++x)
                    {
                        if (buf[y * W() + x] != kSentinel) ++written;
                        if (buf[y * W() + x] == ref_display_pixel(x, y, 0, false)) ++right;
                    }
                const int area = (R.Right - R.Left + 1) * (R.Bottom - R.Top + 1);
                if (live)
                {
                    EXPECT_EQ(written, area) << "frame " << frame << " rect " << r;
                    EXPECT_EQ(right, area) << "frame " << frame << " rect " << r;
                    ++hits[r][bufIndex];
                    expectedWritten += area;
                }
                else
                    EXPECT_EQ(written, 0) << "frame " << frame << " rect " << r;
            }
            // Counting over the whole buffer catches writes outside the three rectangles. Frame 0
            // expects 38 * 27 = 1026 pixels, frame 2 expects 1026 + 1280 + 546 = 2852.
            EXPECT_EQ(W() * H() - std::count(buf, buf + W() * H(), kSentinel), expectedWritten) << frame;
        }
        EXPECT_EQ(buffersSeen.size(), 3u);
        for (int r = 0; r < 3; ++r)
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(hits[r][b], 1) << "rect " << r << " buffer " << b;
    }
}

TEST(Composition, BandIsComposedWholeOverTheDirtyRectangles)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(7);
    SetButtonOverlayHeight(40);
    DirtyRectAdd(0, H() - 60, 99, H() - 1); /* reaches into the band */
    U16* buf = poison_next_buffer();
    merge_layers();
    for (S32 y = H() - 60; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            // The rectangle covers rows 420..479 but only columns 0..99. Rows 440..479 belong to
            // the band and are composed over the full width; the 20 rows above it only inside the
            // rectangle.
            const bool band = y >= H() - 40;
            if (band || x < 100)
                ASSERT_EQ(buf[y * W() + x], ref_display_pixel(x, y, 40, false)) << x << "," << y;
            else
                ASSERT_EQ(buf[y * W() + x], kSentinel) << x << "," << y;
        }
}

TEST(Composition, OverlayHeightIsClampedToTheScreen)
{
    gfx_reset(kProduct800);
    SetButtonOverlayHeight(1000);
    EXPECT_EQ(GetButtonOverlayHeight(), 480u);
    // No rectangle is added: a band of 480 rows covers the display, and the band is composed
    // without a dirty mark.
    fill_patterned_layers(8);
    U16* buf = poison_next_buffer();
    merge_layers();
    /* the whole display shows key bar rows 480..959 over the back layer */
    EXPECT_EQ(mismatches(buf, 480, false), 0);
    // Display row 0 takes its front pixel from layer row 480. Where that pixel is the key, the
    // back layer shows through from its own row 0, not from row 480.
    EXPECT_EQ(buf[0], Layer2Buffer[480 * W()] == 0xFFFF ? Layer1Buffer[0] : Layer2Buffer[480 * W()]);
}

TEST(Composition, ShrinkingBandMarksTheUncoveredRows)
{
    gfx_reset(kProduct800);
    SetButtonOverlayHeight(40);
    // This frame shows the band at height 40, so the next one has rows to uncover.
    merge_layers();
    SetButtonOverlayHeight(0);
    merge_layers();
    DIRTYRECT_T* e = DirtyRectGetFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect.Left, 0);
    // The mark begins one row above the old band: rows 439..479 for a band that began at row 440.
    // It is still listed after the second merge, because the other buffers need those rows too.
    EXPECT_EQ(e->rect.Top, H() - 41);
    EXPECT_EQ(e->rect.Right, W() - 1);
    EXPECT_EQ(e->rect.Bottom, H() - 1);
    EXPECT_EQ(e->next, nullptr);
}

TEST(Composition, FlippedDirtyRectangleLandsMirrored)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(9);
    vSetLcdFlipped(TRUE);
    // One flip empties only the current list, and the mark sits on all three.
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip(); /* drop the flip's own whole-screen mark */
    SetButtonOverlayHeight(30);
    // Display x is W() - 1 - x and y is H() - 1 - y, so columns 10..11 land at 789..788 and rows
    // 20..21 at 459..458. The columns already form a pixel pair, which leaves exactly 2 * 2
    // written pixels.
    DirtyRectAdd(10, 20, 11, 21);
    U16* buf = poison_next_buffer();
    merge_layers();
    int written = 0;
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (buf[y * W() + x] != kSentinel)
            {
                ++written;
                EXPECT_GE(x, W() - 12);
                EXPECT_LE(x, W() - 11);
                EXPECT_GE(y, H() - 22);
                EXPECT_LE(y, H() - 21);
                EXPECT_EQ(buf[y * W() + x], ref_display_pixel(x, y, 0, true));
            }
    EXPECT_EQ(written, 4); /* no band while flipped */
    /* layer pixel (0, 0) is shown at display pixel (W - 1, H - 1) */
    DirtyRectAdd(0, 0, 1, 0);
    // The swap has made another buffer current, so it needs its own poisoning and a new pointer.
    buf = poison_next_buffer();
    merge_layers();
    const U16 f = Layer2Buffer[0];
    EXPECT_EQ(buf[(H() - 1) * W() + W() - 1], f == 0xFFFF ? Layer1Buffer[0] : f);
}

TEST(Composition, FlipMarksTheWholeScreen)
{
    gfx_reset(kProduct320);
    vSetLcdFlipped(TRUE);
    DIRTYRECT_T* e = DirtyRectGetFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect.Left, 0);
    EXPECT_EQ(e->rect.Top, 0);
    EXPECT_EQ(e->rect.Right, W() - 1);
    EXPECT_EQ(e->rect.Bottom, H() - 1);
    /* every buffer gets the new orientation */
    fill_patterned_layers(10);
    // No rectangle is added for the new layer contents; the mark left by the flip alone makes
    // these three frames whole.
    for (int frame = 0; frame < 3; ++frame)
    {
        U16* buf = poison_next_buffer();
        merge_layers();
        EXPECT_EQ(mismatches(buf, 0, true), 0) << frame;
    }
    vSetLcdFlipped(TRUE); /* no change, no mark */
    // An empty list shows two things: the three merges used up the first mark, and setting the
    // same orientation again added none.
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
}

TEST(Composition, FullPoolFallsBackToWholeFrames)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(11);
    /* 6000 separate one-pixel rectangles take the whole pool; the 6001st finds no entry
     * for list 0, which is given up (its frame is composed whole) and whose entries
     * serve lists 1 and 2 */
    auto px = [](S32 i) { return std::pair<S32, S32>{(i % 400) * 2, (i / 400) * 2}; };
    // Even columns and rows leave a gap of one pixel, so no two rectangles touch and merging
    // cannot free entries. 400 fit in a row, so the last one, i = 6000, is at (0, 30).
    for (S32 i = 0; i < 6001; ++i)
        DirtyRectAdd(px(i).first, px(i).second, px(i).first, px(i).second);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The overflow flag belongs to the current list and must be read before merge_layers moves
        // on to the next one.
        EXPECT_EQ(DirtyRectIsCurrentOverflowed() != FALSE, frame == 0) << frame;
        U16* buf = poison_next_buffer();
        merge_layers();
        if (frame == 0)
        {
            EXPECT_EQ(mismatches(buf, 0, false), 0);
        }
        /* no buffer misses any drawn pixel */
        int missing = 0;
        // Later frames may leave the rest of the buffer at the sentinel, so only the added pixels
        // are checked there.
        for (S32 i = 0; i < 6001; ++i)
        {
            const auto [x, y] = px(i);
            if (buf[y * W() + x] != ref_display_pixel(x, y, 0, false)) ++missing;
        }
        EXPECT_EQ(missing, 0) << frame;
    }
    // After three frames the list that overflowed is current again, and its flag must have been
    // cleared when it was used.
    EXPECT_FALSE(DirtyRectIsCurrentOverflowed());
}

TEST(Composition, DebugOutlinesShowOnlyWhatWasRecomposed)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(12);
    LayerMergerEnableDebugOverlays(TRUE);
    DirtyRectDebugEnable(TRUE);
    // Empties the three lists of anything the switches may have marked, so that only the rectangle
    // added next is recomposed.
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
    DirtyRectAdd(3, 10, 20, 30);
    U16* buf = poison_next_buffer();
    merge_layers();
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            const bool inside = x >= 2 && x <= 21 && y >= 10 && y <= 30;
            const bool edge = inside && (x == 2 || x == 21 || y == 10 || y == 30);
            // The outline follows the widened box, columns 2..21. With dirty outlines on, the rest
            // of the frame is painted 0 instead of keeping its old contents, so no sentinel is
            // expected outside.
            const U16 want = edge ? RED : inside ? ref_display_pixel(x, y, 0, false) : 0;
            ASSERT_EQ(buf[y * W() + x], want) << x << "," << y;
        }
    DirtyRectDebugEnable(FALSE);
    LayerMergerEnableDebugOverlays(FALSE);
}

namespace
{
int g_hookCalls = 0;
void outline_hook(U16* frame)
{
    ++g_hookCalls;
    const GFX_RECT_T r = {-5, 100, 50, 120}; /* clipped at the left edge */
    GfxFrameOutlineRect(frame, &r, GREEN);
}
} // namespace

TEST(Composition, OverlayHookDrawsOnlyWhenOverlaysAreBuilt)
{
    gfx_reset(kProduct800);
    LayerMergerSetOverlayHook(outline_hook);
    g_hookCalls = 0;
    merge_layers();
    EXPECT_EQ(g_hookCalls, 0);
    LayerMergerEnableDebugOverlays(TRUE);
    // Nothing is dirty, so pixels the hook does not draw keep the sentinel and its output can be
    // checked alone.
    U16* buf = poison_next_buffer();
    merge_layers();
    EXPECT_EQ(g_hookCalls, 1);
    // The top edge runs from -5 to 50 and is cut to columns 0..50, so column 0 is drawn here
    // although the left edge itself is not visible.
    EXPECT_EQ(buf[100 * W() + 0], GREEN);
    EXPECT_EQ(buf[100 * W() + 50], GREEN);
    EXPECT_EQ(buf[110 * W() + 50], GREEN);
    EXPECT_EQ(buf[110 * W() + 0], kSentinel); /* the left edge lies off the frame */
    EXPECT_EQ(buf[110 * W() + 20], kSentinel);
    LayerMergerEnableDebugOverlays(FALSE);
    // The registered hook outlives the test and would be called by later merges with overlays
    // enabled.
    LayerMergerSetOverlayHook(nullptr);
}

/* With the simulator's overlays built and the hot-area switch on, every path of the
 * composition (tracked, tracked with nothing dirty, whole frames, flipped) ends with the
 * four edges of each hot area in use in GREEN at its own coordinates, clipped to the
 * frame; the inside shows the composed pixels. Switching off recomposes the screen
 * without outlines. No overlay hook is registered: the outlines need none. */
TEST(Composition, HotAreaOutlinesFollowTheSwitchOnEveryPath)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(21);
    HotAreaResetAll();
    LayerMergerEnableDebugOverlays(TRUE);
    const HOTAREAHANDLE_T a = HotAreaCreatePos(100, 50, 199, 89, nullptr, nullptr, 0);
    // Only two edges of this area are on the frame: the top one at row 470, columns 0..50, and the
    // right one at column 50, rows 470..479.
    const HOTAREAHANDLE_T b = HotAreaCreatePos(-10, 470, 50, 500, nullptr, nullptr, 0);
    const HOTAREAHANDLE_T gone = HotAreaCreatePos(300, 300, 320, 320, nullptr, nullptr, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    HotAreaRemove(gone);
    HotAreaDebugEnable(TRUE);
    ASSERT_TRUE(HotAreaIsDebugEnabled());
    struct Path
    {
        const char* name;
        BOOL tracked;
        BOOL flipped;
        bool dirty;
    };
    const Path paths[] = {{"tracked", TRUE, FALSE, true},
                          {"tracked, nothing dirty", TRUE, FALSE, false},
                          {"whole frames", FALSE, FALSE, false},
                          {"flipped", TRUE, TRUE, true}};
    for (const Path& path : paths)
    {
        DirtyRectEnable(path.tracked);
        vSetLcdFlipped(path.flipped);
        // Drops the marks of the orientation change and of the debug switch, so the path with
        // nothing dirty really starts with empty lists. With tracking off the flips have no
        // effect.
        for (int i = 0; i < 3; ++i)
            DirtyRectFlip();
        if (path.dirty) DirtyRectAdd(0, 0, W() - 1, H() - 1);
        U16* buf = poison_next_buffer();
        merge_layers();
        const auto at = [&](S32 x, S32 y) { return buf[y * W() + x]; };
        for (S32 x = 100; x <= 199; ++x)
        {
            ASSERT_EQ(at(x, 50), GREEN) << path.name << " top " << x;
            ASSERT_EQ(at(x, 89), GREEN) << path.name << " bottom " << x;
        }
        for (S32 y = 50; y <= 89; ++y)
        {
            ASSERT_EQ(at(100, y), GREEN) << path.name << " left " << y;
            ASSERT_EQ(at(199, y), GREEN) << path.name << " right " << y;
        }
        for (S32 x = 0; x <= 50; ++x)
            ASSERT_EQ(at(x, 470), GREEN) << path.name << " clipped top " << x;
        for (S32 y = 470; y < H(); ++y)
            ASSERT_EQ(at(50, y), GREEN) << path.name << " clipped right " << y;
        // Pixel (150, 70) is inside the first area and off its edges. It is composed when the
        // screen is marked or tracking is off; otherwise only outlines are drawn and the sentinel
        // remains.
        const U16 inside =
            path.dirty || !path.tracked ? ref_display_pixel(150, 70, 0, path.flipped) : kSentinel;
        EXPECT_EQ(at(150, 70), inside) << path.name;
        // Pixel (310, 300) would be on the top edge of the removed area.
        EXPECT_NE(at(310, 300), GREEN) << path.name << ": a removed area has no outline";
    }
    vSetLcdFlipped(FALSE);
    // Marks are ignored while tracking is off, so it has to be on before the outlines are switched
    // off.
    DirtyRectEnable(TRUE);
    HotAreaDebugEnable(FALSE);
    U16* buf = poison_next_buffer();
    merge_layers();
    for (S32 x = 100; x <= 199; ++x)
        ASSERT_EQ(buf[50 * W() + x], ref_display_pixel(x, 50, 0, false)) << "switched off " << x;
    for (S32 y = 470; y < H(); ++y)
        ASSERT_EQ(buf[y * W() + 50], ref_display_pixel(50, y, 0, false)) << "switched off " << y;
    HotAreaResetAll();
    LayerMergerEnableDebugOverlays(FALSE);
}

TEST(Composition, BlankerFillsVisibleRowsOnly)
{
    gfx_reset(kProduct800);
    // The front layer holds 2 * H() rows, the visible ones followed by the key bar rows. Filling
    // both halves shows where the blanker stops.
    std::fill_n(front(), W() * 2 * H(), 0x1111);
    // A layer value of 7 ends up on the front layer.
    fill_lcd_screen(0x4321, static_cast<LAYER_T>(7));
    EXPECT_EQ(front()[0], 0x4321);
    EXPECT_EQ(front()[H() * W() - 1], 0x4321);
    EXPECT_EQ(front()[H() * W()], 0x1111);
    // The first colour goes to the back layer, the second to the front layer.
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    EXPECT_EQ(back()[W() * H() - 1], BLACK);
    EXPECT_EQ(front()[W() * H() - 1], ALPHA_COLOR);
    DIRTYRECT_T* e = DirtyRectGetFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect.Right, W() - 1);
    EXPECT_EQ(e->rect.Bottom, H() - 1);
}

TEST(Composition, RectangleIntersectionHasInclusiveEdges)
{
    struct Case
    {
        GFX_RECT_T a, b;
        BOOL want;
    };
    // Edges belong to the rectangle: sharing the single pixel (10, 10) is an intersection, while
    // starting at 11 next to an edge at 10 is not. Containment, crossing and negative coordinates
    // are covered too.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, TRUE}, {{0, 0, 10, 10}, {11, 0, 20, 10}, FALSE},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, FALSE}, {{5, 5, 6, 6}, {0, 0, 10, 10}, TRUE},
        {{0, 0, 100, 1}, {50, -5, 51, 50}, TRUE}, {{-10, -10, -1, -1}, {0, 0, 5, 5}, FALSE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GfxRectDoesIntersect(&c.a, &c.b), c.want);
        EXPECT_EQ(GfxRectDoesIntersect(&c.b, &c.a), c.want);
    }
    GFX_RECT_T d = {5, 6, 7, 8};
    const GFX_RECT_T s = {1, 9, 3, 20};
    // The union is written into the first argument, which is also returned. It takes the smaller
    // left and top and the larger right and bottom, giving {1, 6, 7, 20} even though the two do
    // not touch.
    EXPECT_EQ(GfxRectUnion(&d, &s), &d);
    EXPECT_EQ(d.Left, 1);
    EXPECT_EQ(d.Top, 6);
    EXPECT_EQ(d.Right, 7);
    EXPECT_EQ(d.Bottom, 20);
}

TEST(Composition, ScreenOfZeroSizeIsRefused)
{
    gfx_reset(kProduct800);
    EXPECT_FALSE(GfxSetScreenSize(0, 0));
    EXPECT_FALSE(GfxSetScreenSize(801, 480));
    EXPECT_FALSE(GfxSetScreenSize(321, 240));
    EXPECT_FALSE(GfxSetScreenSize(800, 481));
    // A refused size leaves the previous one in force.
    EXPECT_EQ(W(), 800);
    EXPECT_TRUE(GfxScreenIsValid());
    /* a size forced past the check draws nothing rather than outside the layers */
    const S32 keepW = gScreenWidth, keepH = gScreenHeight;
    // Writing the globals directly bypasses the check in GfxSetScreenSize, so the drawing calls
    // and the merge have to cope with the size themselves.
    gScreenWidth = 0;
    gScreenHeight = 0;
    EXPECT_FALSE(GfxScreenIsValid());
    hlineExEle(ELEMENTID_INVALID, -5, -5, 5, THICK, SOLID, RED, 100, LAYER2);
    blockfillExEle(ELEMENTID_INVALID, -5, -5, 5, 5, RED, 50, LAYER1);
    LineAAEle(ELEMENTID_INVALID, 0, 0, 5, 5, RED, 100, LAYER2);
    merge_layers();
    // Restored before the test ends, since W() and H() and later drawing depend on these globals.
    gScreenWidth = keepW;
    gScreenHeight = keepH;
    // With a width of 0 a pixel offset of y * width + x shrinks to x, so stray drawing would show
    // in the first pixels of a layer.
    EXPECT_EQ(std::count(front(), front() + 16, RED), 0);
    EXPECT_EQ(std::count(back(), back() + 16, 0), 16);
}

TEST(Composition, FlippedDebugOutlineStaysAtTheRectanglesOwnPlace)
{
    gfx_reset(kProduct320);
    fill_patterned_layers(13);
    LayerMergerEnableDebugOverlays(TRUE);
    vSetLcdFlipped(TRUE);
    DirtyRectDebugEnable(TRUE);
    for (int i = 0; i < 3; ++i)
        DirtyRectFlip();
    DirtyRectAdd(10, 20, 13, 25);
    U16* buf = poison_next_buffer();
    merge_layers();
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            const bool edge =
                x >= 10 && x <= 13 && y >= 20 && y <= 25 && (x == 10 || x == 13 || y == 20 || y == 25);
            // Composed pixels land mirrored at columns W() - 14..W() - 11 and rows H() - 26..H() -
            // 21, while the outline keeps the unmirrored coordinates 10..13 and 20..25. The two
            // areas do not overlap, and the rest is black.
            const bool mirrored = x >= W() - 14 && x <= W() - 11 && y >= H() - 26 && y <= H() - 21;
            const U16 want = edge ? RED : mirrored ? ref_display_pixel(x, y, 0, true) : 0;
            ASSERT_EQ(buf[y * W() + x], want) << x << "," << y;
        }
    DirtyRectDebugEnable(FALSE);
    LayerMergerEnableDebugOverlays(FALSE);
}

TEST(Composition, TrackingOffComposesWholeFramesWithTheBand)
{
    gfx_reset(kProduct320);
    fill_patterned_layers(14);
    DirtyRectEnable(FALSE);
    SetButtonOverlayHeight(25);
    // One frame for each display buffer, with no rectangle added: the screen and the band must be
    // complete each time.
    for (int frame = 0; frame < 3; ++frame)
    {
        U16* buf = poison_next_buffer();
        merge_layers();
        EXPECT_EQ(mismatches(buf, 25, false), 0) << frame;
    }
    DirtyRectEnable(TRUE);
}
