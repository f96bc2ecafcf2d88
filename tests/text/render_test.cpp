// Text renderer over the synthetic glyph source: refusals, decoding, pen positions with
// kerning and spacing, alignment, clipping to the box and the layer, the blend rules and
// the report box. Expected positions follow from the glyph metrics in synthetic_glyphs.h.
#include "freetype_api.h"
#include "synthetic_glyphs.h"
#include "text_box.h"
#include "text_run_cache.h"

#include "dirtyrect.h"
#include "gfx_fixture.h"
#include "lcd_graphics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr U16 kBack = 0x1234; // back layer background
constexpr U16 kInk = 0xF800;  // red text
constexpr U32 kId = 42;

struct Box
{
    S32 left, top, right, bottom;
};

// Bounding box of the pixels of a layer that differ from a value.
Box Changed(const U16* layer, U16 background)
{
    Box b{1 << 20, 1 << 20, -1, -1};
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (layer[y * W() + x] != background)
            {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Column of the first inked pixel in a row, or -1.
S32 FirstInk(const U16* layer, S32 row, S32 from = 0)
{
    for (S32 x = from; x < W(); ++x)
        if (layer[row * W() + x] == kInk) return x;
    return -1;
}

class Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfx_reset(kProduct800);
        for (S32 i = 0; i < 2 * W() * H(); ++i)
            back()[i] = kBack;
        SynthInstall();
    }
    void TearDown() override
    {
        EXPECT_EQ(SynthHeldNodes(), 0) << "every glyph node is released within the call";
        SynthUninstall();
    }

    static FTF_TEXTBOX_T MakeBox(S32 l, S32 t, S32 r, S32 b, U32 font = kSynthKerningFont,
                                 FTF_HORIZONTAL_ALIGNMENT_T h = HORIZONTAL_ALIGNMENT_LEFT,
                                 FTF_VERTICAL_ALIGNMENT_T v = VERTICAL_ALIGNMENT_TOP, int spacing = 0,
                                 LAYER_T layer = LAYER1)
    {
        return TextBox(l, t, r, b, font, 12, kInk, layer, h, v, spacing);
    }

    // Draws into the back layer with a top-left box at (100, 100).
    U32 Draw(const char* text, int spacing = 0, U32 font = kSynthKerningFont, U32 opacity = 100)
    {
        FTF_TEXTBOX_T box =
            MakeBox(100, 100, 700, 300, font, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, spacing);
        return FTFBlitTextBoxExEle(kId, &box, text, opacity);
    }
    // Baseline 108 (Top + A); ordinary glyph rows 104..107.
    static constexpr S32 kRow = 105;
};
} // namespace

TEST_F(Render, RefusalsDrawAndReportNothing)
{
    FTF_TEXTBOX_T box = MakeBox(100, 100, 700, 300);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "AB", 0), 0u);
    box.FontIndex = kSynthFonts; // one past the table
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "AB", 100), 0u);
    box.FontIndex = kSynthBrokenFont; // no size: refused (the size lookup is checked)
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "AB", 100), 0u);
    EXPECT_EQ(Changed(back(), kBack).right, -1);
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
    GFX_RECT_T r;
    EXPECT_FALSE(reported_box(kId, &r));
}

TEST_F(Render, BeforeInitNothingIsDrawn)
{
    SynthUninstall(); // FreeType, never started in this binary
    FTF_TEXTBOX_T box = MakeBox(100, 100, 700, 300, 0);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "AB", 100), 0u);
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
    SynthInstall();
}

TEST_F(Render, EmptyTextDrawsNothingAndItsEmptyBoxIsDropped)
{
    EXPECT_EQ(Draw(""), 0u);
    EXPECT_EQ(Changed(back(), kBack).right, -1);
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
}

TEST_F(Render, InvalidSequenceEndsTheTextAfterWhatCameBefore)
{
    EXPECT_EQ(Draw("A\xC3("), 1u);
    EXPECT_EQ(FirstInk(back(), kRow), 101); // 'A' at pen 0, left 1
    EXPECT_EQ(FirstInk(back(), kRow, 104), -1);
    EXPECT_EQ(SynthLookups(), 1);
}

TEST_F(Render, TwoByteSequenceIsOneGlyph)
{
    EXPECT_EQ(Draw("\xC3\xA9"), 1u);
    EXPECT_EQ(SynthLookups(), 1);
}

TEST_F(Render, BadTextDoesNotDisturbTheNextText)
{
    // A truncated sequence, an overlong zero and a bad continuation byte each end their
    // own text; the next text renders in full.
    for (const char* bad : {"AB\xE2\x82",
                            "A\xE0\x80\x80"
                            "B",
                            "A\xC3("})
    {
        Draw(bad);
        EXPECT_EQ(Draw("CDE"), 3u) << "after " << bad;
    }
}

TEST_F(Render, SpacingGoesBetweenGlyphsAndKerningIsRoundedDown)
{
    struct Case
    {
        const char* text;
        int spacing;
        S32 secondPen; // pen of the second glyph
    };
    const Case cases[] = {
        {"BC", 0, kGlyphAdvance},
        {"BC", 3, kGlyphAdvance + 3},
        {"BC", -2, kGlyphAdvance - 2},
        {"AV", 0, kGlyphAdvance + kKernAV},
        {"AV", 3, kGlyphAdvance + kKernAV + 3},
        {"To", 0, kGlyphAdvance + kKernTo},
    };
    for (const Case& c : cases)
    {
        SetUp();
        EXPECT_EQ(Draw(c.text, c.spacing), 2u) << c.text;
        EXPECT_EQ(FirstInk(back(), kRow), 100 + kGlyphLeft) << c.text << " first glyph gets no adjust";
        EXPECT_EQ(Changed(back(), kBack).right, 100 + c.secondPen + kGlyphLeft + kGlyphW - 1)
            << c.text << " spacing " << c.spacing;
    }
}

TEST_F(Render, FaceWithoutKerningIsNeverAskedForPairs)
{
    EXPECT_EQ(Draw("AV", 0, kSynthPlainFont), 2u); // its kerning answer would be +15 px
    EXPECT_EQ(FirstInk(back(), kRow, 104), 100 + kGlyphAdvance + kGlyphLeft);
}

TEST_F(Render, GlyphAfterMissingGlyphGetsNeitherKerningNorSpacing)
{
    // 'X' maps to glyph 0; the glyph after it is placed at the missing glyph's advance.
    EXPECT_EQ(Draw("XV", 3), 2u);
    EXPECT_EQ(FirstInk(back(), kRow, 100 + kMissingW), 100 + kMissingAdvance + kGlyphLeft);
    // The missing-glyph shape itself is drawn (rows 106..107, columns 100..101).
    EXPECT_EQ(FirstInk(back(), 106), 100);
}

TEST_F(Render, GlyphWithoutBitmapIsLeftOutButItsSpacingStays)
{
    // "BFC", spacing 2: B at 0; F adds spacing 2 and is dropped (no advance); C adds
    // spacing 2 again after B (previous glyph is still B) at 5 + 2 + 2.
    EXPECT_EQ(Draw("BFC", 2), 2u);
    EXPECT_EQ(FirstInk(back(), kRow, 104), 100 + kGlyphAdvance + 4 + kGlyphLeft);
}

TEST_F(Render, HorizontalAlignment)
{
    // Eight glyphs: line width 40.
    struct Case
    {
        FTF_HORIZONTAL_ALIGNMENT_T align;
        S32 left, right, start;
    };
    const Case cases[] = {
        {HORIZONTAL_ALIGNMENT_LEFT, 20, 100, 20},
        {HORIZONTAL_ALIGNMENT_RIGHT, 20, 100, 60},
        {HORIZONTAL_ALIGNMENT_CENTRE, 20, 100, 20 + 40 - 20},
        {HORIZONTAL_ALIGNMENT_CENTRE, 21, 100, 21 + 39 - 20},          // (79)/2 truncates
        {HORIZONTAL_ALIGNMENT_CENTRE, -779, 799, -779 + 789 - 20 + 0}, // a centred point box
        {(FTF_HORIZONTAL_ALIGNMENT_T)7, 20, 100, 20},                  // unknown: left
    };
    for (const Case& c : cases)
    {
        SetUp();
        FTF_TEXTBOX_T box = MakeBox(c.left, 100, c.right, 200, kSynthPlainFont, c.align);
        EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "BBBBBBBB", 100), 8u);
        GFX_RECT_T r;
        ASSERT_TRUE(reported_box(kId, &r));
        EXPECT_EQ(r.Left, c.start + kGlyphLeft) << c.align << " " << c.left;
        EXPECT_EQ(r.Right, c.start + 35 + kGlyphLeft + kGlyphW - 1);
    }
}

TEST_F(Render, VerticalAlignment)
{
    // Box rows 100..139, A = 8, D = 3; an ordinary glyph's rows end on the baseline - 1.
    struct Case
    {
        FTF_VERTICAL_ALIGNMENT_T align;
        S32 baseline;
    };
    const Case cases[] = {
        {VERTICAL_ALIGNMENT_TOP, 108},
        {VERTICAL_ALIGNMENT_CENTRE, 139 - ((139 - 100 - 8) >> 1)},
        {VERTICAL_ALIGNMENT_BOTTOM, 136},
        {(FTF_VERTICAL_ALIGNMENT_T)9, 136},
    };
    for (const Case& c : cases)
    {
        SetUp();
        FTF_TEXTBOX_T box = MakeBox(100, 100, 300, 139, kSynthPlainFont, HORIZONTAL_ALIGNMENT_LEFT, c.align);
        FTFBlitTextBoxExEle(kId, &box, "g", 100);
        GFX_RECT_T r;
        ASSERT_TRUE(reported_box(kId, &r));
        EXPECT_EQ(r.Top, c.baseline - 3) << c.align;
        EXPECT_EQ(r.Bottom, c.baseline + 2) << c.align;
    }
}

TEST_F(Render, CentredLineWiderThanItsBoxIsClippedAtBothEdges)
{
    // 20 glyphs (width 100) centred in columns 200..239.
    FTF_TEXTBOX_T box = MakeBox(200, 100, 239, 200, kSynthPlainFont, HORIZONTAL_ALIGNMENT_CENTRE);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "MMMMMMMMMMMMMMMMMMMM", 100), 20u);
    const Box b = Changed(back(), kBack);
    EXPECT_EQ(b.left, 200);
    EXPECT_EQ(b.right, 239);
    // The report box is not clipped: it covers every glyph.
    GFX_RECT_T r;
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_EQ(r.Left, 200 + 19 - 50);
    EXPECT_EQ(r.Right, 200 + 19 - 50 + 99);
}

TEST_F(Render, PixelsOutsideTheLayerColumnsAreNeverWritten)
{
    // A box reaching past both sides of the layer, centred on column 600; the 1270-pixel
    // line (254 glyphs) starts at column -35 and ends at 1235.
    std::string text(254, 'M');
    FTF_TEXTBOX_T box = MakeBox(-200, 10, 1400, 100, kSynthPlainFont, HORIZONTAL_ALIGNMENT_CENTRE);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, text.c_str(), 100), 254u);
    // Rows of the glyphs are 14..17; nothing may spill into the rows beside them through
    // a wrapped column.
    const Box b = Changed(back(), kBack);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, W() - 1);
    EXPECT_EQ(b.top, 14);
    EXPECT_EQ(b.bottom, 17);
}

TEST_F(Render, KeyBarBandIsDrawnAndRowsFromTwoHOnAreNot)
{
    gfx_reset(kProduct320); // 320 x 240: the layer buffers reach past row 2H - 1
    const S32 guardStart = 2 * W() * H();
    for (S32 i = 0; i < LAYER_SIZE_PIXELS; ++i)
        back()[i] = kBack;
    // A box in the band whose glyphs run past its last row.
    FTF_TEXTBOX_T box = MakeBox(10, 2 * H() - 6, 100, 5000, kSynthPlainFont, HORIZONTAL_ALIGNMENT_LEFT,
                                VERTICAL_ALIGNMENT_TOP);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "gg", 100), 2u);
    // Baseline 2H - 6 + 8: rows 2H - 1 .. are past the layer.
    S32 lastInked = -1;
    for (S32 y = H(); y < 2 * H(); ++y)
        if (FirstInk(back(), y) >= 0) lastInked = y;
    EXPECT_EQ(lastInked, 2 * H() - 1);
    for (S32 i = guardStart; i < LAYER_SIZE_PIXELS; ++i)
        ASSERT_EQ(back()[i], kBack) << i;
}

TEST_F(Render, GlyphsReachingAboveRowZeroKeepTheirVisibleRows)
{
    // A bottom-aligned box ending on row 1: baseline 1 - D = -2.
    FTF_TEXTBOX_T box =
        MakeBox(10, -50, 100, 1, kSynthPlainFont, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_BOTTOM);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "B", 100), 1u);
    // Baseline 1 - 3 = -2: rows -6..-3, wholly above: nothing drawn.
    EXPECT_EQ(Changed(back(), kBack).right, -1);
    // 'g' on baseline -2 has rows -5..0: its last row shows on row 0.
    box.Rect.Bottom = 1;
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "g", 100), 1u);
    const Box b = Changed(back(), kBack);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.left, 11);
    EXPECT_EQ(b.right, 13);
}

TEST_F(Render, GlyphsWhollyOutsideTheBoxAreCountedAndReported)
{
    FTF_TEXTBOX_T box = MakeBox(100, 100, 104, 200, kSynthPlainFont);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "BBB", 100), 3u);
    GFX_RECT_T r;
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_EQ(r.Left, 101);
    EXPECT_EQ(r.Right, 100 + 10 + kGlyphLeft + kGlyphW - 1);
    EXPECT_EQ(Changed(back(), kBack).right, 103); // only the first glyph inside
    // The dirty list got the same box.
    ASSERT_NE(DirtyRectGetFirst(), nullptr);
    EXPECT_EQ(DirtyRectGetFirst()->rect.Right, r.Right);
}

TEST_F(Render, TextLongerThanTheGlyphListIsCutThere)
{
    std::string text(300, 'B');
    EXPECT_EQ(Draw(text.c_str()), (U32)FTF_MAX_GLYPHS);
    EXPECT_EQ(SynthLookups(), FTF_MAX_GLYPHS);
    // A widget text of 254 characters is drawn whole.
    SetUp();
    std::string widget(254, 'B');
    FTF_TEXTBOX_T box = MakeBox(0, 0, 5000, 100, kSynthPlainFont);
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, widget.c_str(), 100), 254u);
}

TEST_F(Render, ATextDrawnAgainComesFromTheRunCache)
{
    // The second draw of a text asks the source for nothing and writes the same pixels,
    // in another colour, opacity and place too: only the glyphs are kept.
    EXPECT_EQ(Draw("AVg#"), 4u);
    const std::vector<U16> first(back(), back() + 2 * W() * H());
    EXPECT_EQ(SynthLookups(), 4);
    gfx_reset(kProduct800); // fresh layers, the same glyph source and its runs
    for (S32 i = 0; i < 2 * W() * H(); ++i)
        back()[i] = kBack;
    SynthResetCounters();
    EXPECT_EQ(Draw("AVg#"), 4u);
    EXPECT_EQ(SynthLookups(), 0);
    EXPECT_TRUE(std::vector<U16>(back(), back() + 2 * W() * H()) == first);
    FTF_TEXTBOX_T box = MakeBox(300, 50, 700, 300, kSynthKerningFont, HORIZONTAL_ALIGNMENT_RIGHT,
                                VERTICAL_ALIGNMENT_BOTTOM, 0, LAYER2);
    box.TextColour = 0x07E0;
    EXPECT_EQ(FTFBlitTextBoxExEle(kId, &box, "AVg#", 50), 4u);
    EXPECT_EQ(SynthLookups(), 0);
    // Another spacing, font or text is another run.
    EXPECT_EQ(Draw("AVg#", 1), 4u);
    EXPECT_EQ(Draw("AVg#", 0, kSynthPlainFont), 4u);
    EXPECT_EQ(Draw("AVg"), 3u);
    EXPECT_EQ(SynthLookups(), 11);
}

namespace
{
// One text in five fonts, heights or spacings, as a screen draws it (a scale number at
// several sizes, say): five runs, each rendered once.
struct Variant
{
    U32 font, height;
    int spacing;
};
struct VariantsCase
{
    const char* name;
    std::vector<Variant> variants;
};
const std::vector<VariantsCase> kVariantsCases = {
    {"FiveHeights", {{0, 12, 0}, {0, 14, 0}, {0, 16, 0}, {0, 18, 0}, {0, 20, 0}}},
    {"FiveSpacings", {{0, 12, -1}, {0, 12, 0}, {0, 12, 1}, {0, 12, 2}, {0, 12, 3}}},
    {"FontsHeightsAndSpacings", {{0, 12, 0}, {1, 12, 0}, {0, 13, 0}, {1, 13, 0}, {0, 12, 1}}},
};

std::ostream& operator<<(std::ostream& os, const VariantsCase& c)
{
    return os << c.name;
}

class RenderVariants : public Render, public ::testing::WithParamInterface<VariantsCase>
{
};
} // namespace

TEST_P(RenderVariants, EachIsRenderedOnceAndThenDrawnFromTheRunCache)
{
    const std::vector<Variant>& variants = GetParam().variants;
    const TEXT_RUN_CACHE_STATS_T before = TextRunCacheStats();
    for (int pass = 0; pass < 100; ++pass)
        for (const Variant& v : variants)
        {
            FTF_TEXTBOX_T box = TextBox(100, 100, 700, 300, v.font, v.height, kInk, LAYER1,
                                        HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, v.spacing);
            ASSERT_EQ(FTFBlitTextBoxExEle(kId, &box, "50", 100), 2u);
        }
    const TEXT_RUN_CACHE_STATS_T after = TextRunCacheStats();
    EXPECT_EQ(SynthLookups(), 2 * 5) << "two glyphs of each variant, looked up on its first draw only";
    EXPECT_EQ(after.misses - before.misses, 5u);
    EXPECT_EQ(after.hits - before.hits, 495u);
}

INSTANTIATE_TEST_SUITE_P(Render, RenderVariants, ::testing::ValuesIn(kVariantsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Render, ATextWithAGlyphLeftOutIsAskedForEveryTime)
{
    // A bitmap that could not be had may be had next time: such a line is not kept.
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(Draw("BFC", 2), 2u);
        EXPECT_EQ(SynthLookups(), 3 * i);
    }
}

TEST_F(Render, OpacityScalesCoverage)
{
    // Opacity to alpha at full coverage, from the factor (opacity * 65536) / 100.
    struct Case
    {
        U32 opacity, alpha;
    };
    const Case cases[] = {{1, 2}, {10, 25}, {25, 63}, {50, 127}, {75, 191}, {99, 252}};
    for (const Case& c : cases)
    {
        SetUp();
        EXPECT_EQ(Draw("B", 0, kSynthPlainFont, c.opacity), 1u);
        EXPECT_EQ(back()[kRow * W() + 101], ref_blend(kBack, kInk, c.alpha)) << c.opacity;
    }
    SetUp();
    Draw("B", 0, kSynthPlainFont, 100);
    EXPECT_EQ(back()[kRow * W() + 101], kInk);
    SetUp();
    Draw("B", 0, kSynthPlainFont, 250);
    EXPECT_EQ(back()[kRow * W() + 101], kInk);
}

TEST_F(Render, CoverageGradientBlendsPerPixel)
{
    // '#': rows 106..107, columns 100..102: 0 64 128 / 255 1 0.
    Draw("#", 0, kSynthPlainFont, 100);
    const U16* row0 = &back()[106 * W() + 100];
    const U16* row1 = &back()[107 * W() + 100];
    EXPECT_EQ(row0[0], kBack); // coverage 0 leaves the pixel
    EXPECT_EQ(row0[1], ref_blend(kBack, kInk, 64));
    EXPECT_EQ(row0[2], ref_blend(kBack, kInk, 128));
    EXPECT_EQ(row1[0], kInk);
    EXPECT_EQ(row1[1], ref_blend(kBack, kInk, 1));
    EXPECT_EQ(row1[2], kBack);
    // At opacity 50 coverage 64 becomes (32768 * 64) >> 16 = 32, coverage 1 becomes 0.
    SetUp();
    Draw("#", 0, kSynthPlainFont, 50);
    EXPECT_EQ(back()[106 * W() + 101], ref_blend(kBack, kInk, 32));
    EXPECT_EQ(back()[107 * W() + 101], kBack);
}

TEST_F(Render, FrontLayerBlendsOverTheBackWhereTransparent)
{
    for (S32 i = 0; i < 2 * W() * H(); ++i)
        front()[i] = 0xFFFF;
    const S32 opaque = 107 * W() + 100; // one front pixel already opaque
    front()[opaque] = 0x07E0;
    FTF_TEXTBOX_T box = MakeBox(100, 100, 700, 300, kSynthPlainFont, HORIZONTAL_ALIGNMENT_LEFT,
                                VERTICAL_ALIGNMENT_TOP, 0, LAYER2);
    FTFBlitTextBoxExEle(kId, &box, "#", 50);
    // Coverage 128 at opacity 50: alpha 64, mixed with the back pixel; the front pixel is
    // opaque afterwards.
    EXPECT_EQ(front()[106 * W() + 102], ref_blend(kBack, kInk, 64));
    EXPECT_NE(front()[106 * W() + 102], 0xFFFF);
    // Over an opaque front pixel the blend uses that pixel.
    EXPECT_EQ(front()[opaque], ref_blend(0x07E0, kInk, 127));
    // Coverage 0 leaves the front pixel transparent; the back layer is untouched.
    EXPECT_EQ(front()[106 * W() + 100], 0xFFFF);
    EXPECT_EQ(Changed(back(), kBack).right, -1);
    // Full alpha stores the colour into the front layer as it is.
    SetUp();
    for (S32 i = 0; i < 2 * W() * H(); ++i)
        front()[i] = 0xFFFF;
    FTFBlitTextBoxExEle(kId, &box, "B", 100);
    EXPECT_EQ(front()[kRow * W() + 101], kInk);
}

TEST_F(Render, AnyLayerValueOtherThanOneIsTheFrontLayer)
{
    FTF_TEXTBOX_T box = MakeBox(100, 100, 700, 300, kSynthPlainFont, HORIZONTAL_ALIGNMENT_LEFT,
                                VERTICAL_ALIGNMENT_TOP, 0, (LAYER_T)0);
    FTFBlitTextBoxExEle(kId, &box, "B", 100);
    EXPECT_EQ(front()[kRow * W() + 101], kInk);
    EXPECT_EQ(Changed(back(), kBack).right, -1);
}
