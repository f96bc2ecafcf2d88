// The text path takes any argument values: boxes reaching to the ends of the int range,
// any widths, heights, spacings, sizes, opacities and enumeration values, through the
// renderer and through the text output API, with the compiled-in fonts. Nothing is
// written outside the layers (the address sanitiser guards the layer arrays, a guard
// pattern the part of them past the small screen), no arithmetic overflows (the
// undefined-behaviour sanitiser), and edges that lie beyond the int range act as the
// exact arithmetic says: such an edge is beyond the layer.
#include "freetype_api.h"
#include "text_output.h"

#include "gfx_fixture.h"
#include "text_box.h"
#include "lcd_graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr U16 kGuard = 0xA5A5;

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    ASSERT_EQ(FTFInit(gpaFreetypeFontData, gFreetypeNumFonts), 0);
}

FTF_TEXTBOX_T Box(int l, int t, int r, int b, FTF_HORIZONTAL_ALIGNMENT_T h = HORIZONTAL_ALIGNMENT_LEFT,
                  FTF_VERTICAL_ALIGNMENT_T v = VERTICAL_ALIGNMENT_TOP, int spacing = 0)
{
    return TextBox(l, t, r, b, FONT_INDEX_TTARIAL, 20, BLACK, LAYER1, h, v, spacing);
}

// Draws of the text output API with one argument varied.
std::function<void()> PointText(const char* text, U32 spacing)
{
    return [=]
    {
        outtextxyEx(10, 10, text, FONT_INDEX_TTARIAL, 20, LEFT_TXT, VERTICAL_ALIGNMENT_TOP, spacing, BLACK,
                    100, LAYER2);
    };
}
std::function<void()> FramedBox(S32 left, S32 top, S32 width, S32 height)
{
    return [=]
    {
        DrawTextBoxEx(left, top, width, height, NOCHANGE, RED, 20, FONT_INDEX_TTARIAL, BLACK, "Text", 100,
                      LAYER1);
    };
}

// Both layers, all 2H rows, after a draw on a fresh 800 x 480 screen with a grey back
// layer and a transparent front layer.
std::vector<U16> LayersAfter(const std::function<void()>& draw)
{
    gfx_reset(kProduct800);
    std::fill(back(), back() + 2 * W() * H(), LIGHT_GRAY);
    std::fill(front(), front() + 2 * W() * H(), ALPHA_COLOR);
    draw();
    std::vector<U16> layers(back(), back() + 2 * W() * H());
    layers.insert(layers.end(), front(), front() + 2 * W() * H());
    return layers;
}

bool AnyChanged(const std::vector<U16>& layers)
{
    const size_t half = layers.size() / 2;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] != (i < half ? LIGHT_GRAY : ALPHA_COLOR)) return true;
    return false;
}

class TextRobustness : public ::testing::Test
{
protected:
    void SetUp() override { StartOnce(); }
};
} // namespace

TEST_F(TextRobustness, EdgesBeyondTheIntRangeActAsTheExactArithmeticSays)
{
    // Each extreme call draws exactly what an in-range call with the same visible
    // geometry draws. The centre of a box from -(k + 1) to k lies on -1 for every k (the
    // half width truncates), and its centred baseline does not depend on k either.
    struct Case
    {
        const char* what;
        std::function<void()> extreme;
        std::function<void()> equivalent;
        bool visible; // the equivalent draws something
    };
    const Case cases[] = {
        {"centred in a box over the whole int range",
         []
         {
             FTF_TEXTBOX_T b = Box(INT_MIN, INT_MIN, INT_MAX, INT_MAX, HORIZONTAL_ALIGNMENT_CENTRE,
                                   VERTICAL_ALIGNMENT_CENTRE);
             EXPECT_EQ(FTFBlitTextBox(&b, "Centre WW"), 9u);
         },
         []
         {
             FTF_TEXTBOX_T b =
                 Box(-1000, -1000, 999, 999, HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_CENTRE);
             FTFBlitTextBox(&b, "Centre WW");
         },
         true},
        {"right-aligned line whose spacing makes its width about INT_MIN",
         []
         {
             FTF_TEXTBOX_T b =
                 Box(0, 0, 799, 100, HORIZONTAL_ALIGNMENT_RIGHT, VERTICAL_ALIGNMENT_TOP, INT_MIN);
             EXPECT_EQ(FTFBlitTextBox(&b, "AB"), 2u);
         },
         [] // 'A' lies 2^31 columns right of the layer; 'B' still ends on column 799
         {
             FTF_TEXTBOX_T b = Box(0, 0, 799, 100, HORIZONTAL_ALIGNMENT_RIGHT);
             FTFBlitTextBox(&b, "B");
         },
         true},
        {"left-aligned line with spacing INT_MAX",
         []
         {
             FTF_TEXTBOX_T b =
                 Box(10, 10, 799, 100, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, INT_MAX);
             EXPECT_EQ(FTFBlitTextBox(&b, "ABC"), 3u);
         },
         [] // the first glyph gets no spacing; the others lie 2^31 columns further right
         {
             FTF_TEXTBOX_T b = Box(10, 10, 799, 100);
             FTFBlitTextBox(&b, "A");
         },
         true},
        {"point text with spacing 0x7FFFFFFF", PointText("ABC", 0x7FFFFFFFu), PointText("A", 0), true},
        {"point text with spacing 0x80000000", PointText("ABC", 0x80000000u), PointText("A", 0), true},
        {"top-aligned line in a box whose top is INT_MAX",
         []
         {
             FTF_TEXTBOX_T b = Box(10, INT_MAX, 799, INT_MAX);
             FTFBlitTextBox(&b, "Top");
         },
         [] {}, false},
        // The right edge INT_MAX exactly: the clear collapses onto column W - 1.
        {"framed box whose right edge passes INT_MAX", FramedBox(INT_MAX - 5, 10, 100, 50),
         FramedBox(INT_MAX - 5, 10, 6, 50), true},
        {"framed box whose bottom edge passes INT_MAX", FramedBox(10, INT_MAX - 5, 100, 50),
         FramedBox(10, INT_MAX - 5, 100, 6), true},
        // A right edge below INT_MIN, like INT_MIN itself, is beyond column 0.
        {"framed box of negative width at INT_MIN", FramedBox(INT_MIN, 10, -10, 50),
         FramedBox(INT_MIN, 10, 1, 50), true},
    };
    for (const Case& c : cases)
    {
        const std::vector<U16> extreme = LayersAfter(c.extreme);
        const std::vector<U16> equivalent = LayersAfter(c.equivalent);
        EXPECT_EQ(AnyChanged(equivalent), c.visible) << c.what;
        EXPECT_TRUE(extreme == equivalent) << c.what;
    }
}

TEST_F(TextRobustness, AnEmptyBoxDrawsNothing)
{
    // Right below Left or Bottom below Top: the glyphs are collected and counted, and
    // clipped away whole, with every alignment.
    struct Case
    {
        int l, t, r, b;
    };
    const Case cases[] = {{400, 10, 399, 100},
                          {10, 200, 700, 199},
                          {INT_MAX, 0, INT_MIN, 100},
                          {0, INT_MAX, 799, INT_MIN},
                          {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    for (const Case& c : cases)
        for (S32 h = 0; h < 3; ++h)
            for (S32 v = 0; v < 3; ++v)
            {
                const std::vector<U16> layers = LayersAfter(
                    [&]
                    {
                        FTF_TEXTBOX_T box =
                            Box(c.l, c.t, c.r, c.b, static_cast<FTF_HORIZONTAL_ALIGNMENT_T>(h),
                                static_cast<FTF_VERTICAL_ALIGNMENT_T>(v));
                        EXPECT_EQ(FTFBlitTextBox(&box, "Empty"), 5u);
                    });
                EXPECT_FALSE(AnyChanged(layers))
                    << c.l << " " << c.t << " " << c.r << " " << c.b << " h " << h << " v " << v;
            }
}

namespace
{
struct Args
{
    Lcg rng;
    S32 coord()
    {
        const S32 picks[] = {INT_MIN, INT_MIN + 1, -1000000, -700, -5,  -1,      0,           1,      239,
                             240,     319,         320,      479,  480, 1000000, INT_MAX - 1, INT_MAX};
        const U32 n = sizeof(picks) / sizeof(picks[0]);
        const U32 k = rng.next() % (n + 4);
        return k < n ? picks[k] : static_cast<S32>(rng.next() % 1200) - 200;
    }
    U32 spacing()
    {
        const U32 picks[] = {0, 1, 3, 0xFFFFFFFDu, 1000, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        return picks[rng.next() % 8];
    }
    U32 size()
    {
        // Up to what FreeType takes (it limits pixel sizes to 0xFFFF); 255 and 300 give
        // glyphs too big for the small-bitmap cache.
        const U32 picks[] = {0, 1, 2, 7, 13, 30, 64, 255, 300, 0x7FFFFFFFu, 0xFFFFFFFFu};
        return picks[rng.next() % 11];
    }
    U32 font()
    {
        const U32 picks[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFFu};
        return picks[rng.next() % 9];
    }
    U32 opacity()
    {
        const U32 picks[] = {0, 1, 50, 99, 100, 250, 0xFFFFFFFFu};
        return picks[rng.next() % 7];
    }
    const char* text()
    {
        static const std::string longText(254, 'M');
        static const char* const picks[] = {"",
                                            "A",
                                            "Hello AVAWAY",
                                            longText.c_str(),
                                            "A\xC3(",
                                            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                                            "-12.5",
                                            "gjpq",
                                            "\xF4\x8F\xBF\xBF"};
        return picks[rng.next() % 9];
    }
    template <typename E> E any(S32 lo, S32 hi)
    {
        return static_cast<E>(lo + static_cast<S32>(rng.next() % (hi - lo + 1)));
    }
    LAYER_T layer() { return any<LAYER_T>(-1, 3); }
    U16 colour() { return static_cast<U16>(rng.next()); }
};

bool TailsUntouched(S32 used)
{
    for (S32 i = used; i < LAYER_SIZE_PIXELS; ++i)
        if (Layer1Buffer[i] != kGuard || Layer2Buffer[i] != kGuard) return false;
    return true;
}
} // namespace

TEST_F(TextRobustness, AnyArgumentsStayInsideTheLayers)
{
    gfx_reset(kProduct320);
    const S32 used = W() * 2 * H();
    std::fill(Layer1Buffer + used, Layer1Buffer + LAYER_SIZE_PIXELS, kGuard);
    std::fill(Layer2Buffer + used, Layer2Buffer + LAYER_SIZE_PIXELS, kGuard);
    Args a{{2025}};
    std::vector<U16> before(2 * used);
    for (int round = 0; round < 2000; ++round)
    {
        const U32 id = a.rng.next() % 3 == 0 ? ELEMENTID_INVALID : a.rng.next() % 50;
        switch (round % 6)
        {
            case 0:
            {
                FTF_TEXTBOX_T box;
                box.Rect = {a.coord(), a.coord(), a.coord(), a.coord()};
                box.FontIndex = a.font();
                box.FontHeight = a.size();
                box.Layer = a.layer();
                box.TextColour = a.colour();
                box.TextHorizontalAlignment = a.any<FTF_HORIZONTAL_ALIGNMENT_T>(-1, 3);
                box.TextVerticalAlignment = a.any<FTF_VERTICAL_ALIGNMENT_T>(-1, 3);
                box.CharSpacingAdjust = static_cast<int>(a.spacing());
                const bool empty = box.Rect.Right < box.Rect.Left || box.Rect.Bottom < box.Rect.Top;
                if (empty)
                {
                    std::memcpy(before.data(), Layer1Buffer, used * sizeof(U16));
                    std::memcpy(before.data() + used, Layer2Buffer, used * sizeof(U16));
                }
                FTFBlitTextBoxExEle(id, &box, a.text(), a.opacity());
                if (empty)
                {
                    ASSERT_EQ(std::memcmp(before.data(), Layer1Buffer, used * sizeof(U16)), 0) << round;
                    ASSERT_EQ(std::memcmp(before.data() + used, Layer2Buffer, used * sizeof(U16)), 0)
                        << round;
                }
                break;
            }
            case 1:
                outtextxyExEle(id, a.coord(), a.coord(), a.text(), static_cast<FONT_INDEX_T>(a.font()),
                               a.size(), a.any<FTF_HORIZONTAL_ALIGNMENT_T>(-1, 3),
                               a.any<FTF_VERTICAL_ALIGNMENT_T>(-1, 3), a.spacing(), a.colour(), a.opacity(),
                               a.layer());
                break;
            case 2:
                TextSetFont(static_cast<FONT_INDEX_T>(a.font()), a.size(),
                            a.any<FTF_HORIZONTAL_ALIGNMENT_T>(-1, 3), a.spacing());
                outtextxyftExEle(id, a.coord(), a.coord(), a.text(), a.colour(), a.opacity(), a.layer());
                break;
            case 3:
                NumSetFont(static_cast<FONT_INDEX_T>(a.font()), a.size(),
                           a.any<FTF_HORIZONTAL_ALIGNMENT_T>(-1, 3), a.spacing());
                outnumxyftExEle(id, a.coord(), a.coord(), a.text(), a.colour(), a.opacity(), a.layer());
                break;
            case 4:
                DrawTextBoxExEle(id, a.coord(), a.coord(), a.coord(), a.coord(), a.any<THICKNESS_T>(-1, 5),
                                 a.colour(), a.size(), a.font(), a.colour(), a.text(), a.opacity(),
                                 a.layer());
                break;
            default:
                ElementFillPrevRect(id, a.colour(), a.layer());
                if (a.rng.next() % 8 == 0) merge_layers();
                break;
        }
    }
    EXPECT_TRUE(TailsUntouched(used));
    // The settings are shared by every later caller: back to the defaults.
    TextSetFont(FONT_INDEX_TTARIAL, 10, HORIZONTAL_ALIGNMENT_LEFT, 0);
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 10, HORIZONTAL_ALIGNMENT_LEFT, 3);
}
