/* Raster primitives and blending: clamping, thickness, dotted lines, opacity, the
 * front layer's colour-key rule and the boxes reported for each primitive. */
#include <gtest/gtest.h>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
// Draws with one primitive at a time and checks two separate results: the pixels left in the layer
// and the box recorded for kId. LAYER1 is read back through back() and LAYER2 through front(), and
// both start at 0 after gfx_reset, which is why changed() is mostly given 0 as its background.
// Coordinates run over 2 * H() rows, so the rows below the visible screen count too. Expected
// blends are either worked out by hand as literals or computed by ref_blend, and reported_box
// supplies the recorded box that same() compares.
constexpr U32 kId = 77;

// Edges are inclusive, so {0, 5, 0, 5} is a single pixel. They are compared as they stand, without
// sorting, so an inverted or empty box can be matched exactly.
bool same(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

/* Pixels of a layer that differ from a fill value, as a bounding box and a count. */
struct Changed
{
    S32 count = 0;
    // Starts inverted so that the first differing pixel sets all four edges. With a count of 0 it
    // stays inverted and describes no area.
    GFX_RECT_T box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

// Rows are W() pixels apart and the scan covers the full 2 * H() rows. A pixel drawn in the fill
// value itself goes unnoticed, so a test has to draw in a colour other than its background.
Changed changed(const U16* layer, U16 fill)
{
    Changed c;
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (layer[y * W() + x] != fill)
            {
                ++c.count;
                c.box.Left = std::min(c.box.Left, x);
                c.box.Top = std::min(c.box.Top, y);
                c.box.Right = std::max(c.box.Right, x);
                c.box.Bottom = std::max(c.box.Bottom, y);
            }
    return c;
}
} // namespace

TEST(Blend, TableFollowsItsRule)
{
    for (U32 a = 0; a < 256; ++a)
        for (U32 c = 0; c < 64; ++c)
            ASSERT_EQ(ALPHABLEND_LOOKUP_TABLE[a * 64 + c], (c * a) >> 8);
    // 63 * 255 = 16065, and shifting right by 8 gives 62: even the highest alpha takes one step
    // off a full channel, so a blend at 255 is not a plain copy.
    EXPECT_EQ(ALPHABLEND_LOOKUP_TABLE[255 * 64 + 63], 62);
}

TEST(Blend, WorkedExamplesAtFiftyPercent)
{
    EXPECT_EQ(GfxOpacityToAlpha(50), 127u);
    U16 d = 0x0000;
    const U16 white = 0xFFFF;
    // Over black the destination adds nothing: 31 * 127 >> 8 = 15 for red and blue and 63 * 127 >>
    // 8 = 31 for green, which packs to 0x7BEF.
    ALPHABLEND_PIXEL(&d, &white, 127);
    EXPECT_EQ(d, 0x7BEF);
    d = 0xFFFF;
    // White over white does not stay white. The destination is weighted by 255 - 127 = 128, so red
    // and blue become 15 + 15 = 30 and green 31 + 31 = 62, because each product is cut before the
    // sum.
    ALPHABLEND_PIXEL(&d, &white, 127);
    EXPECT_EQ(d, 0xF7DE);
    d = 0xF800;
    // The source is given as separate channels, here blue 31 alone. The old red keeps 31 * 128 >>
    // 8 = 15 and blue gains 31 * 127 >> 8 = 15, hence 0x780F.
    ALPHABLEND_COMPONENTS(&d, 0, 0, 31, 127);
    EXPECT_EQ(d, 0x780F);
}

TEST(Blend, OpacityToAlphaAndNeverTheKey)
{
    // The percentage is scaled to 255 and truncated: 99 gives 252.45 and so 252. Values above 100
    // count as 100.
    const std::pair<U32, U32> cases[] = {{1, 2},    {10, 25},  {25, 63},   {50, 127},
                                         {75, 191}, {99, 252}, {100, 255}, {250, 255}};
    for (auto [opacity, alpha] : cases)
        EXPECT_EQ(GfxOpacityToAlpha(opacity), alpha) << opacity;
    // The fixed seed makes a failing triple come back on the next run.
    Lcg rng{1};
    for (int i = 0; i < 100000; ++i)
    {
        const U16 s = static_cast<U16>(rng.next()), dst = static_cast<U16>(rng.next());
        // Alpha has to stay within 0 to 255, since it selects one of the 256 rows of 64 entries in
        // the table.
        const U32 a = rng.next() % 256;
        ASSERT_EQ(AlphaBlendColour(dst, s, a), ref_blend(dst, s, a));
        // 0xFFFF is the front layer's transparent key, so a blend that produced it would punch a
        // hole. The two weights add up to 255, not 256, which limits red and blue to 30 of 31 and
        // green to 62 of 63.
        ASSERT_NE(AlphaBlendColour(dst, 0xFFFF, a), 0xFFFF);
    }
}

TEST(HLine, ClampsCollapsesAndOrders)
{
    gfx_reset(kProduct800);
    // Both ends lie left of the layer and clamp to column 0, so the line collapses to one pixel
    // instead of vanishing.
    hlineExEle(kId, -20, 5, -5, NORMAL, SOLID, RED, 100, LAYER2);
    Changed c = changed(front(), 0);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(front()[5 * W() + 0], RED);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {0, 5, 0, 5}));

    gfx_reset(kProduct800);
    // The ends come right to left. They are sorted and both are included, which gives columns 3 to
    // 10, eight pixels.
    hlineExEle(kId, 10, 7, 3, NORMAL, SOLID, RED, 100, LAYER2);
    c = changed(front(), 0);
    EXPECT_EQ(c.count, 8);
    EXPECT_TRUE(same(c.box, {3, 7, 10, 7}));
}

TEST(HLine, ThicknessRowsAndClamping)
{
    struct Case
    {
        THICKNESS_T thickness;
        S32 y;
        // First and last row expected, both inclusive.
        S32 top, bottom;
    };
    // Needed before the table, whose rows are computed from H() for the product chosen here.
    gfx_reset(kProduct800);
    // Near a border the band is shifted, not cut: THICK at row 0 covers 0 to 2 rather than -1 to
    // 1, and VERY_THICK on the last row keeps its five rows by moving up. The thickness value 2
    // and NOCHANGE draw a single row.
    const Case cases[] = {{THICK, 0, 0, 2},
                          {VERY_THICK, 2 * H() - 1, 2 * H() - 5, 2 * H() - 1},
                          {static_cast<THICKNESS_T>(2), 50, 50, 50},
                          {NOCHANGE, 60, 60, 60},
                          {THICK, 100, 99, 101},
                          {VERY_THICK, 100, 98, 102}};
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        hlineExEle(kId, 10, k.y, 20, k.thickness, SOLID, GREEN, 100, LAYER1);
        const Changed c = changed(back(), 0);
        EXPECT_TRUE(same(c.box, {10, k.top, 20, k.bottom})) << k.thickness << " " << k.y;
        // Eleven columns times the rows of the band: the count shows that the box is filled
        // without gaps.
        EXPECT_EQ(c.count, 11 * (k.bottom - k.top + 1));
        GFX_RECT_T r{};
        ASSERT_TRUE(reported_box(kId, &r));
        EXPECT_TRUE(same(r, {10, k.top, 20, k.bottom}));
    }
}

TEST(Lines, DottedDrawsEvenLayerCoordinatesOnly)
{
    gfx_reset(kProduct800);
    hlineExEle(kId, 3, 40, 10, THICK, DOTTED, BLUE, 100, LAYER2);
    for (S32 y = 38; y <= 42; ++y)
        for (S32 x = 0; x <= 12; ++x)
        {
            // Dots depend on the column number, not on the distance from the line's start: a line
            // from 3 to 10 has dots at 4, 6, 8 and 10. The three rows of the thick line carry the
            // same dots, odd rows included.
            const bool on = y >= 39 && y <= 41 && x >= 4 && x <= 10 && x % 2 == 0;
            EXPECT_EQ(front()[y * W() + x], on ? BLUE : 0) << x << "," << y;
        }
    gfx_reset(kProduct800);
    vlineExEle(kId, 7, 5, 5, NORMAL, DOTTED, BLUE, 100, LAYER2); /* odd row only */
    EXPECT_EQ(changed(front(), 0).count, 0);
    // Drawn without a reset, so this box joins that of the call before. Column 7 is odd and still
    // gets dots, because for a vertical line the row alone decides.
    vlineExEle(kId, 7, 3, 9, NORMAL, DOTTED, BLUE, 100, LAYER2);
    EXPECT_EQ(changed(front(), 0).count, 3); /* rows 4, 6, 8 */
    EXPECT_EQ(front()[4 * W() + 7], BLUE);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    // The box follows the ends of the line and not its dots: rows 3 and 9 belong to it although no
    // pixel is set there.
    EXPECT_TRUE(same(r, {7, 3, 7, 9})); /* both calls, the first one's box included */
}

TEST(VLine, ThicknessWidensColumnsAndClamps)
{
    gfx_reset(kProduct320);
    // The rows are given bottom to top and get sorted. Centred on column 0 the three columns would
    // begin at -1, so they move right to 0 to 2.
    vlineExEle(kId, 0, 20, 10, THICK, SOLID, RED, 100, LAYER1);
    Changed c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {0, 10, 2, 20}));
    gfx_reset(kProduct320);
    // The column is clamped to W() - 1 first, then the five columns are shifted left to end there.
    // The rows are cut to the layer, 0 to 2 * H() - 1.
    vlineExEle(kId, W() + 50, -5, 3000, VERY_THICK, SOLID, RED, 100, LAYER1);
    c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {W() - 5, 0, W() - 1, 2 * H() - 1}));
    EXPECT_EQ(c.count, 5 * 2 * H());
}

TEST(Lines, OpacityTable)
{
    struct Case
    {
        U32 opacity;
        bool draws;
        // Not used where draws is false.
        U32 alpha;
    };
    const Case cases[] = {{0, false, 0},   {1, true, 2},     {50, true, 127},
                          {99, true, 252}, {100, true, 255}, {250, true, 255}};
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        // A background that is neither black nor the line's colour makes skipping, blending and
        // overwriting give three different results.
        std::fill_n(back(), W() * 2 * H(), 0x1234);
        hlineExEle(kId, 5, 5, 9, NORMAL, SOLID, 0xF81F, k.opacity, LAYER1);
        // Full opacity has to store the colour exactly. Sent through the table at alpha 255, red
        // 31 would come out as 31 * 255 >> 8 = 30.
        const U16 want = !k.draws ? 0x1234 : (k.alpha == 255 ? 0xF81F : ref_blend(0x1234, 0xF81F, k.alpha));
        for (S32 x = 5; x <= 9; ++x)
            EXPECT_EQ(back()[5 * W() + x], want) << k.opacity;
        GFX_RECT_T r{};
        EXPECT_TRUE(reported_box(kId, &r)) << "a line reports its box at every opacity";
    }
}

TEST(Blend, FrontLayerKeyRule)
{
    gfx_reset(kProduct800);
    std::fill_n(back(), W() * 2 * H(), BLACK);
    // Makes the front layer transparent throughout, apart from the one red pixel set next. The
    // line then crosses one pixel of each kind.
    std::fill_n(front(), W() * 2 * H(), 0xFFFF);
    front()[10 * W() + 21] = RED;
    hlineExEle(kId, 20, 10, 21, NORMAL, SOLID, WHITE, 50, LAYER2);
    EXPECT_EQ(front()[10 * W() + 20], 0x7BEF); /* mixed with the black under it: opaque now */
    // A front pixel that is not the key is its own destination, so the black below plays no part.
    EXPECT_EQ(front()[10 * W() + 21], ref_blend(RED, WHITE, 127));
    // The lower layer is just read for the mix. Its own pixel must stay as it was.
    EXPECT_EQ(back()[10 * W() + 20], BLACK);
    /* layer values other than LAYER1 draw into the front layer */
    for (int layer : {0, 7})
    {
        gfx_reset(kProduct800);
        blockfillExEle(kId, 1, 1, 2, 2, GREEN, 100, static_cast<LAYER_T>(layer));
        EXPECT_EQ(front()[W() + 1], GREEN);
        EXPECT_EQ(back()[W() + 1], 0);
    }
}

TEST(Fill, OrdersCornersClampsAndReports)
{
    gfx_reset(kProduct800);
    // Opposite corners come in the wrong order on both axes and are sorted. Edges are inclusive,
    // hence 41 columns by 21 rows.
    blockfillExEle(kId, 50, 40, 10, 20, CYAN, 100, LAYER1);
    Changed c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {10, 20, 50, 40}));
    EXPECT_EQ(c.count, 41 * 21);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {10, 20, 50, 40}));

    gfx_reset(kProduct800);
    blockfillExEle(kId, -100, -100, 5000, 5000, CYAN, 100, LAYER1);
    EXPECT_EQ(changed(back(), 0).count, W() * 2 * H());

    gfx_reset(kProduct800);
    blockfillExEle(kId, 1, 1, 5, 5, CYAN, 0, LAYER1); /* opacity 0: no draw, no report */
    EXPECT_EQ(changed(back(), 0).count, 0);
    EXPECT_FALSE(reported_box(kId, &r));
    // The dirty list has to stay empty as well, otherwise an invisible fill would still mark an
    // area for redrawing. Lines differ: they report at opacity 0.
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);

    /* an inverted rectangle through the Rect form draws nothing but is reported */
    gfx_reset(kProduct800);
    // Left is greater than Right. Unlike blockfillExEle, the Rect form does not sort the edges, so
    // the rectangle is empty.
    const GFX_RECT_T inv = {30, 30, 20, 40};
    blockfillRectEle(kId, &inv, CYAN, 100, LAYER1);
    EXPECT_EQ(changed(back(), 0).count, 0);
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, inv));
    EXPECT_EQ(inv.Left, 30); /* the caller's rectangle is not changed */
}

TEST(Fill, BlendedBlockFillAtOddEdges)
{
    gfx_reset(kProduct800);
    fill_patterned_layers(21);
    // Copies taken before drawing, because the expected blend is computed from the old pixels that
    // the fill overwrites.
    std::vector<U16> f0(front(), front() + W() * 2 * H()), b0(back(), back() + W() * 2 * H());
    blockfillExEle(kId, 3, 5, 104, 9, 0x5A5A, 50, LAYER2);
    // The loops reach one pixel beyond the fill on each side, so a write past an odd edge shows up
    // as a changed neighbour.
    for (S32 y = 4; y <= 10; ++y)
        for (S32 x = 2; x <= 105; ++x)
        {
            const S32 i = y * W() + x;
            const bool in = x >= 3 && x <= 104 && y >= 5 && y <= 9;
            // Where the front held the key, the back layer's pixel is the destination of the
            // blend.
            const U16 d = f0[static_cast<size_t>(i)] == 0xFFFF ? b0[static_cast<size_t>(i)]
                                                               : f0[static_cast<size_t>(i)];
            ASSERT_EQ(front()[i], in ? ref_blend(d, 0x5A5A, 127) : f0[static_cast<size_t>(i)])
                << x << "," << y;
        }
}

TEST(Fill, ClearMakesTransparentAgain)
{
    gfx_reset(kProduct800);
    std::fill_n(front(), W() * 2 * H(), RED);
    // The corners are reversed here too: 3 to 9 on both axes is 7 by 7, or 49 pixels.
    blockclearExEle(kId, 9, 9, 3, 3, 0xFFFF, LAYER2);
    EXPECT_EQ(changed(front(), RED).count, 49);
    // An opaque fill stores its colour unchanged, so filling with 0xFFFF makes the pixel
    // transparent just as a clear does.
    blockfillExEle(kId, 20, 20, 21, 21, 0xFFFF, 100, LAYER2);
    EXPECT_EQ(front()[20 * W() + 20], 0xFFFF);
    /* an empty clear is still reported */
    gfx_reset(kProduct800);
    const GFX_RECT_T inv = {30, 30, 20, 40};
    blockclearRectEle(kId, &inv, 0xFFFF, LAYER2);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, inv));
}

TEST(Fill, DrawRectangleMovesThenCuts)
{
    struct Case
    {
        S32 x, y, w, h;
        GFX_RECT_T box; /* reported */
        S32 count;
    };
    gfx_reset(kProduct800);
    // A start left of the layer moves to 0 and keeps its width: x = -5 with w = 20 covers columns
    // 0 to 19. An end past the border is cut instead: 20 columns from W() - 10 leave 10. A width
    // of zero or less counts as 0 and puts Right one below Left, as in {10, 10, 9, 14}.
    const Case cases[] = {
        {W() - 10, 0, 20, 1, {W() - 10, 0, W() - 1, 0}, 10},
        {-5, 0, 20, 1, {0, 0, 19, 0}, 20},
        {10, 10, 0, 5, {10, 10, 9, 14}, 0},
        {10, 10, -3, 5, {10, 10, 9, 14}, 0},
        {0, 2 * H() - 2, 4, 10, {0, 2 * H() - 2, 3, 2 * H() - 1}, 8},
    };
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        drawrectangleEle(kId, k.x, k.y, k.w, k.h, MAGENTA, LAYER1);
        const Changed c = changed(back(), 0);
        EXPECT_EQ(c.count, k.count) << k.x << " " << k.w;
        GFX_RECT_T r{};
        // ElementGetPrevRect reads the box of the previous frame. The flip makes the box just
        // reported that previous one.
        ElementFlip();
        /* an empty box has no previous box to read; compare only drawn ones */
        if (k.count > 0)
        {
            ASSERT_TRUE(ElementGetPrevRect(kId, &r));
            EXPECT_TRUE(same(r, k.box));
            EXPECT_TRUE(same(c.box, k.box));
        }
    }
}

TEST(Fill, WindowFrameWithTransparentInside)
{
    gfx_reset(kProduct800);
    draw_windowEle(kId, 10, 10, 20, 12, 3, RED, LAYER2);
    for (S32 y = 10; y < 22; ++y)
        for (S32 x = 10; x < 30; ++x)
        {
            // A border of 3 on a 20 by 12 window leaves columns 13 to 26 and rows 13 to 18, which
            // must hold the transparent key.
            const bool inside = x >= 13 && x < 27 && y >= 13 && y < 19;
            ASSERT_EQ(front()[y * W() + x], inside ? 0xFFFF : RED) << x << "," << y;
        }
    gfx_reset(kProduct800);
    draw_windowEle(kId, 10, 10, 20, 12, 7, RED, LAYER2); /* 2 * border > height: no inside */
    // The whole 20 by 12 area is border, 240 pixels, and none of them may be the key.
    EXPECT_EQ(changed(front(), 0).count, 240);
    EXPECT_EQ(std::count(front(), front() + W() * 2 * H(), 0xFFFF), 0);
    gfx_reset(kProduct800);
    draw_windowEle(kId, 10, 10, 20, 12, 0, RED, LAYER2); /* border 0: all transparent */
    EXPECT_EQ(std::count(front(), front() + W() * 2 * H(), 0xFFFF), 240);
}

TEST(Lines, PlainLinesReportOneMoreRowOrColumn)
{
    gfx_reset(kProduct800);
    // The row is the last coordinate here, while hlineExEle takes it in the middle. It lies past
    // the layer and clamps to the last row.
    draw_line_horizontalEle(kId, 30, 10, 2 * H() + 5, YELLOW, LAYER1);
    Changed c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {10, 2 * H() - 1, 30, 2 * H() - 1}));
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    // Bottom is 2 * H(), one beyond the last valid row: the extra row is added after clamping and
    // not cut again, so a reader of the box must cope with it.
    EXPECT_TRUE(same(r, {10, 2 * H() - 1, 30, 2 * H()}));
    gfx_reset(kProduct800);
    // Takes the two rows first and then the column, which clamps to W() - 1. The reported Right is
    // one more, W().
    draw_line_verticalEle(kId, 9, -4, W() + 3, YELLOW, LAYER1);
    c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {W() - 1, 0, W() - 1, 9}));
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {W() - 1, 0, W(), 9}));
}

TEST(Rectangle, SidesRunBetweenTheGivenRows)
{
    gfx_reset(kProduct800);
    rectangleExEle(kId, 10, 10, 20, 15, NORMAL, SOLID, RED, 100, LAYER1);
    Changed c = changed(back(), 0);
    // Top and bottom edges have 11 pixels each. The sides leave out the corner rows and run from
    // 11 to 14, adding 4 each, so no pixel is drawn twice: 30 in total.
    EXPECT_EQ(c.count, 2 * 11 + 2 * 4);
    EXPECT_TRUE(same(c.box, {10, 10, 20, 15}));
    /* y1 > y2: the sides run from y2 - 1 to y1 + 1, one row beyond each edge */
    gfx_reset(kProduct800);
    rectangleExEle(kId, 10, 15, 20, 10, NORMAL, SOLID, RED, 100, LAYER1);
    c = changed(back(), 0);
    EXPECT_TRUE(same(c.box, {10, 9, 20, 16}));
    EXPECT_EQ(back()[9 * W() + 10], RED);
    EXPECT_EQ(back()[16 * W() + 20], RED);
    /* opacity 0: reported, not drawn */
    gfx_reset(kProduct800);
    rectangleExEle(kId, 10, 10, 20, 15, THICK, SOLID, RED, 0, LAYER1);
    EXPECT_EQ(changed(back(), 0).count, 0);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    // THICK widens the reported box by one pixel on each side of the given rectangle, even with
    // nothing drawn.
    EXPECT_TRUE(same(r, {9, 9, 21, 16}));
}

TEST(Rectangle, ThickBlendedCornersAreBlendedTwice)
{
    gfx_reset(kProduct800);
    // The top edge covers rows 9 to 11 while the sides start at row 11, so the two overlap there
    // and the second blend works on the result of the first.
    rectangleExEle(kId, 10, 10, 30, 30, THICK, SOLID, WHITE, 50, LAYER1);
    const U16 once = ref_blend(0, WHITE, 127);
    EXPECT_EQ(back()[10 * W() + 20], once);                        /* top edge, middle */
    // Starting from 0x7BEF, red becomes (15 * 128 >> 8) + 15 = 22 and green (31 * 128 >> 8) + 31 =
    // 46, lighter than the single blend.
    EXPECT_EQ(back()[11 * W() + 10], ref_blend(once, WHITE, 127)); /* side end over the top edge */
}

TEST(Blend, LayerPixelHelperUsesTheColourKey)
{
    gfx_reset(kProduct800);
    back()[5] = 0x0000;
    front()[5] = 0xFFFF;
    front()[6] = RED;
    back()[7] = 0x1234;
    // The pixel is named by its index in the layer, here column 5 of row 0. The returned value is
    // also the one stored.
    EXPECT_EQ(GfxBlendLayerPixel(LAYER2, 5, WHITE, 127), 0x7BEF);
    EXPECT_EQ(front()[5], 0x7BEF);
    // Red in the front is not the key, so it is mixed with blue directly: 15 of red and 15 of blue
    // remain.
    EXPECT_EQ(GfxBlendLayerPixel(LAYER2, 6, BLUE, 127), 0x780F);
    /* alpha 0 still goes through the table: each channel loses its top fraction */
    EXPECT_EQ(GfxBlendLayerPixel(LAYER1, 7, WHITE, 0), ref_blend(0x1234, WHITE, 0));
    EXPECT_EQ(back()[5], 0x0000);
}
