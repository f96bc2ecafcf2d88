// Text output API: the text boxes built from points and alignments, the font settings
// and their defaults, and the framed text box. The renderer is replaced here by a
// recorder of the boxes it is handed, so every box edge is checked exactly.
#include "text_output.h"

#include "freetype_api.h"
#include "gfx_fixture.h"
#include "lcd_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One recorded draw. The box and the text are copies, so they can be checked after the caller's
// own box and string are gone.
struct Call
{
    U32 elementId;
    FTF_TEXTBOX_T box;
    std::string text;
    U32 opacity;
};
// Must stay defined above m_startUp: objects of one source file are constructed in order, and the
// StartUpDraws constructor already records into this vector.
std::vector<Call> m_calls;
} // namespace

// Stands in for the renderer in this binary.
U32 FTFBlitTextBoxExEle(U32 elementId, const FTF_TEXTBOX_T* pTextBox, const char* pText, U32 opacity)
{
    m_calls.push_back({elementId, *pTextBox, pText, opacity});
    return 0;
}

namespace
{
// What the two font settings give before anything has set them, drawn while the
// program starts, so that the order in which the tests run does not matter.
struct StartUpDraws
{
    Call text;
    Call number;
    StartUpDraws()
    {
        // Runs during static initialisation, before any SetUp has called gfx_reset, so
        // DefaultsAfterStartUp compares the settings and passed-on values but not the box edges.
        outtextxyftExEle(7, 50, 60, "t", 0x1111, 80, LAYER2);
        text = m_calls.back();
        outnumxyftExEle(8, 50, 60, "12", 0x2222, 100, LAYER1);
        number = m_calls.back();
        m_calls.clear();
    }
};
const StartUpDraws m_startUp;

// Each test starts with a fresh 800 x 480 screen and an empty recorder. The text and number font
// settings are not reset here and carry over from test to test, so a test that checks them has to
// set them first.
class TextOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfx_reset(kProduct800);
        m_calls.clear();
    }
    // The box of the newest draw. The reference points into m_calls, so it must not be used after
    // another draw: the push may move the elements.
    const FTF_TEXTBOX_T& Last()
    {
        EXPECT_FALSE(m_calls.empty());
        return m_calls.back().box;
    }
};

void ExpectRect(const FTF_TEXTBOX_T& b, int l, int t, int r, int bottom, const std::string& what)
{
    EXPECT_EQ(b.Rect.Left, l) << what;
    EXPECT_EQ(b.Rect.Top, t) << what;
    EXPECT_EQ(b.Rect.Right, r) << what;
    EXPECT_EQ(b.Rect.Bottom, bottom) << what;
}
} // namespace

TEST_F(TextOutput, DefaultsAfterStartUp)
{
    const Call& t = m_startUp.text;
    EXPECT_EQ(t.elementId, 7u);
    EXPECT_EQ(t.opacity, 80u);
    EXPECT_EQ(t.text, "t");
    EXPECT_EQ(t.box.FontIndex, (unsigned)FONT_INDEX_TTARIAL);
    EXPECT_EQ(t.box.FontHeight, 10u);
    EXPECT_EQ(t.box.TextHorizontalAlignment, HORIZONTAL_ALIGNMENT_LEFT);
    EXPECT_EQ(t.box.TextVerticalAlignment, VERTICAL_ALIGNMENT_TOP);
    EXPECT_EQ(t.box.CharSpacingAdjust, 0);
    EXPECT_EQ(t.box.TextColour, 0x1111);
    EXPECT_EQ(t.box.Layer, LAYER2);
    const FTF_TEXTBOX_T& n = m_startUp.number.box;
    EXPECT_EQ(n.FontIndex, (unsigned)FONT_INDEX_TTCOURIERBDNUM);
    EXPECT_EQ(n.FontHeight, 10u);
    EXPECT_EQ(n.TextHorizontalAlignment, HORIZONTAL_ALIGNMENT_LEFT);
    EXPECT_EQ(n.TextVerticalAlignment, VERTICAL_ALIGNMENT_TOP);
    EXPECT_EQ(n.CharSpacingAdjust, 3);
}

// A left-aligned point gives a box from x to column 799, a right-aligned one from 0 to x. A
// centred point gives a box symmetric about x that reaches the farther edge of the layer: up to x
// = 399 it is 2x - 799 to 799 (x = 10 gives -779), from 400 on it is 0 to 2x (x = 790 gives 1580).
TEST_F(TextOutput, PointToBoxTable)
{
    struct Case
    {
        const char* name;
        S32 x, y;
        FTF_HORIZONTAL_ALIGNMENT_T h;
        FTF_VERTICAL_ALIGNMENT_T v;
        // Vertically, y is first clamped to 0..959. A top-aligned box ends on the last row of the
        // half that holds y: 479 for y = 479, 959 for y = 500. A bottom-aligned box runs from 0 to
        // y. Centring spans both halves as it does for x: up to row 479 it is 2y - 959 to 959 (y =
        // 100 gives -759), from 480 on it is 0 to 2y.
        int l, t, r, b;
    };
    // W = 800, H = 480: columns 0..799, rows 0..959; (W-1)/2 = 399.
    const Case cases[] = {
        {"left/top", 100, 100, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 100, 100, 799, 479},
        {"right at 300", 300, 100, HORIZONTAL_ALIGNMENT_RIGHT, VERTICAL_ALIGNMENT_TOP, 0, 100, 300, 479},
        {"centre near left edge", 10, 100, HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_TOP, -779, 100,
         799, 479},
        {"centre at 399", 399, 100, HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_TOP, -1, 100, 799, 479},
        {"centre at 400", 400, 100, HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_TOP, 0, 100, 800, 479},
        {"centre near right edge", 790, 100, HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_TOP, 0, 100,
         1580, 479},
        {"unknown h is left", 100, 100, (FTF_HORIZONTAL_ALIGNMENT_T)5, VERTICAL_ALIGNMENT_TOP, 100, 100, 799,
         479},
        {"x below 0 clamps", -5, 100, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 0, 100, 799, 479},
        {"x past the layer clamps", 900, 100, HORIZONTAL_ALIGNMENT_RIGHT, VERTICAL_ALIGNMENT_TOP, 0, 100, 799,
         479},
        {"top in the band", 10, 500, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 10, 500, 799, 959},
        {"top on the last screen row", 10, 479, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 10, 479,
         799, 479},
        {"y past the layer clamps", 10, 5000, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 10, 959, 799,
         959},
        {"y below 0 clamps", 10, -3, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_BOTTOM, 10, 0, 799, 0},
        {"bottom", 10, 100, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_BOTTOM, 10, 0, 799, 100},
        {"unknown v is bottom", 10, 100, HORIZONTAL_ALIGNMENT_LEFT, (FTF_VERTICAL_ALIGNMENT_T)7, 10, 0, 799,
         100},
        {"centre v on the screen", 10, 100, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_CENTRE, 10, -759,
         799, 959},
        {"centre v on row 479", 10, 479, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_CENTRE, 10, -1, 799,
         959},
        {"centre v in the band", 10, 480, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_CENTRE, 10, 0, 799,
         960},
    };
    for (const Case& c : cases)
    {
        outtextxyExEle(9, c.x, c.y, "s", FONT_INDEX_TTFUTURE, 18, c.h, c.v, 4, 0x3333, 55, LAYER1);
        const FTF_TEXTBOX_T& b = Last();
        ExpectRect(b, c.l, c.t, c.r, c.b, c.name);
        // Alignment values outside the enumeration are handed on unchanged, even though the box
        // was built as for left or bottom.
        EXPECT_EQ(b.TextHorizontalAlignment, c.h) << c.name;
        EXPECT_EQ(b.TextVerticalAlignment, c.v) << c.name;
        EXPECT_EQ(b.FontIndex, (unsigned)FONT_INDEX_TTFUTURE);
        EXPECT_EQ(b.FontHeight, 18u);
        EXPECT_EQ(b.CharSpacingAdjust, 4);
        EXPECT_EQ(m_calls.back().opacity, 55u);
    }
}

// Unlike centred text, a centred number gets the widest symmetric box that fits in columns 0..799,
// so its half width is the smaller of x and 799 - x. At 500 that is 299, giving 201..799; at 10 it
// is 10, giving 0..20, where text would get -779..799.
TEST_F(TextOutput, CentredNumberStaysInsideTheScreenWidth)
{
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 16, HORIZONTAL_ALIGNMENT_CENTRE, 1);
    outnumxyftExEle(ELEMENTID_INVALID, 10, 100, "40", 0, 100, LAYER1);
    ExpectRect(Last(), 0, 100, 20, 479, "number at 10");
    outnumxyftExEle(ELEMENTID_INVALID, 399, 100, "40", 0, 100, LAYER1);
    ExpectRect(Last(), 0, 100, 798, 479, "number at 399");
    outnumxyftExEle(ELEMENTID_INVALID, 500, 100, "40", 0, 100, LAYER1);
    ExpectRect(Last(), 201, 100, 799, 479, "number at 500");
    // Other alignments use the text table.
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 16, HORIZONTAL_ALIGNMENT_RIGHT, 1);
    // Row 600 is in the second half of the layer, so the box runs down to 959 and not to 479.
    outnumxyftExEle(ELEMENTID_INVALID, 300, 600, "40", 0, 100, LAYER1);
    ExpectRect(Last(), 0, 600, 300, 959, "right-aligned number");
}

TEST_F(TextOutput, FontIndexOutOfRangeKeepsTheFontAndAppliesTheRest)
{
    // Sets a known valid font first; otherwise the font kept by the next call would be whatever an
    // earlier test had left.
    TextSetFont(FONT_INDEX_TTCOMIC, 12, HORIZONTAL_ALIGNMENT_LEFT, 0);
    TextSetFont((FONT_INDEX_T)7, 20, HORIZONTAL_ALIGNMENT_CENTRE, 2);
    outtextxyftExEle(ELEMENTID_INVALID, 100, 100, "x", 0, 100, LAYER1);
    EXPECT_EQ(Last().FontIndex, (unsigned)FONT_INDEX_TTCOMIC);
    EXPECT_EQ(Last().FontHeight, 20u);
    EXPECT_EQ(Last().TextHorizontalAlignment, HORIZONTAL_ALIGNMENT_CENTRE);
    EXPECT_EQ(Last().CharSpacingAdjust, 2);
    // The end marker itself is refused as well: the upper bound is exclusive.
    TextSetFont(FONT_INDEX_END, 14, HORIZONTAL_ALIGNMENT_RIGHT, 0);
    outtextxyftExEle(ELEMENTID_INVALID, 100, 100, "x", 0, 100, LAYER1);
    EXPECT_EQ(Last().FontIndex, (unsigned)FONT_INDEX_TTCOMIC);
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 10, HORIZONTAL_ALIGNMENT_LEFT, 3);
    // The same check at the lower end, for the number setting: the font stays, while the height
    // changes from 10 to 22.
    NumSetFont((FONT_INDEX_T)-1, 22, HORIZONTAL_ALIGNMENT_LEFT, 0);
    outnumxyftExEle(ELEMENTID_INVALID, 100, 100, "1", 0, 100, LAYER1);
    EXPECT_EQ(Last().FontIndex, (unsigned)FONT_INDEX_TTCOURIERBDNUM);
    EXPECT_EQ(Last().FontHeight, 22u);
    // The text settings are untouched by the number setter and the other way round.
    NumSetFont(FONT_INDEX_TTMICRO, 30, HORIZONTAL_ALIGNMENT_RIGHT, 5);
    outtextxyftExEle(ELEMENTID_INVALID, 100, 100, "x", 0, 100, LAYER1);
    EXPECT_EQ(Last().FontIndex, (unsigned)FONT_INDEX_TTCOMIC);
    // 14 comes from the TextSetFont call with FONT_INDEX_END, whose height was taken although its
    // font was refused.
    EXPECT_EQ(Last().FontHeight, 14u);
}

TEST_F(TextOutput, SpacingIsPassedOnAsASignedAdjust)
{
    // The API takes the spacing as unsigned, so -2 travels as 0xFFFFFFFE and has to arrive in the
    // box as -2 again.
    outtextxyExEle(ELEMENTID_INVALID, 100, 100, "x", FONT_INDEX_TTARIAL, 10, HORIZONTAL_ALIGNMENT_LEFT,
                   VERTICAL_ALIGNMENT_TOP, (U32)-2, 0, 100, LAYER1);
    EXPECT_EQ(Last().CharSpacingAdjust, -2);
}

TEST_F(TextOutput, FramedTextBox)
{
    struct Case
    {
        THICKNESS_T border;
        int frame; // pixels of frame
    };
    for (const Case& c : {Case{NOCHANGE, 0}, Case{NORMAL, 1}, Case{THICK, 3}, Case{VERY_THICK, 4}})
    {
        // Repeated for each border so that the recorder is empty and the frame of the case before
        // is gone.
        SetUp();
        // A layer holds two screens of rows. The fill differs from both the frame and the inside
        // colour, so a pixel drawn outside the box shows.
        for (S32 i = 0; i < 2 * W() * H(); ++i)
            back()[i] = 0x1234;
        // Right alignment and spacing 6 differ from the defaults, so the checks below can tell
        // which settings a framed box takes over: the alignment is used, while the spacing, font
        // and height are not.
        TextSetFont(FONT_INDEX_TTARIAL, 10, HORIZONTAL_ALIGNMENT_RIGHT, 6);
        DrawTextBoxExEle(ELEMENTID_INVALID, 100, 50, 40, 20, c.border, 0x0F0F, 16, FONT_INDEX_TTCOURIER,
                         0x4444, "box", 70, LAYER1);
        // Box 100..139 x 50..69: frame pixels on the edges, 0xFFFF inside, nothing outside.
        const S32 row = 60;
        // Row 60 is clear of the top and bottom frame even at 4 pixels (rows 50..53 and 66..69),
        // so only the side frames are met. The scan starts and ends one column outside the box.
        // With a frame of 3, columns 100..102 and 137..139 are frame.
        for (S32 x = 99; x <= 140; ++x)
        {
            U16 expected = 0xFFFF;
            if (x < 100 || x > 139)
                expected = 0x1234;
            else if (x < 100 + c.frame || x > 139 - c.frame)
                expected = 0x0F0F;
            EXPECT_EQ(back()[row * W() + x], expected) << "border " << c.border << " x " << x;
        }
        // Rows 49 and 70 are the first ones above and below the box.
        EXPECT_EQ(back()[49 * W() + 120], 0x1234);
        EXPECT_EQ(back()[70 * W() + 120], 0x1234);
        const Call& call = m_calls.back();
        ExpectRect(call.box, 100, 50, 139, 69, "text box");
        EXPECT_EQ(call.box.FontIndex, (unsigned)FONT_INDEX_TTCOURIER);
        EXPECT_EQ(call.box.FontHeight, 16u);
        EXPECT_EQ(call.box.TextColour, 0x4444);
        EXPECT_EQ(call.box.TextHorizontalAlignment, HORIZONTAL_ALIGNMENT_RIGHT); // the text setting's
        EXPECT_EQ(call.box.TextVerticalAlignment, VERTICAL_ALIGNMENT_TOP);
        EXPECT_EQ(call.box.CharSpacingAdjust, 0);
        EXPECT_EQ(call.opacity, 70u);
    }
}

TEST_F(TextOutput, FramedTextBoxInTheFrontLayerClearsToTransparent)
{
    for (S32 i = 0; i < 2 * W() * H(); ++i)
        front()[i] = 0x1234;
    // The box covers 10..14 both ways, so the pixel checked at 12, 12 is its centre.
    DrawTextBoxExEle(ELEMENTID_INVALID, 10, 10, 5, 5, NOCHANGE, 0, 10, FONT_INDEX_END, 0, "x", 100, LAYER2);
    EXPECT_EQ(front()[12 * W() + 12], 0xFFFF);
    // An unknown font row still clears the box; the renderer refuses it.
    EXPECT_EQ(Last().FontIndex, (unsigned)FONT_INDEX_END);
}
