/* Buttons over the screen manager and the scripted touch screen: hot-area geometry,
 * callbacks with the click beep, hold, the per-pass erase and redraw on the front layer
 * (pixels), caption positions (recorded text calls), the table and its reset. */
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>
#include "button.h"
#include "call_log.h"
#include "elements.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "test_image.h"
#include "testplatform.h"
#include "text_recorder.h"

namespace
{
using Log = std::vector<std::string>;

// The two image colours differ, so reading one pixel is enough to tell which image was drawn
// there.
constexpr U16 kNormal = 0x1234;
constexpr U16 kPressed = 0x4321;

// A function-local static lives until the program ends, so the pointer from get() stays valid for
// every button made from it. At (195, 35) the 110 x 34 pixels cover x 195 to 304 and y 35 to 68.
const TestImage& normalImage()
{
    static const TestImage image(110, 34, kNormal);
    return image;
}
const TestImage& pressedImage()
{
    static const TestImage image(110, 34, kPressed);
    return image;
}

// The entry records how many timed beeps had been started when the callback ran. "beeps=1" on a
// first click therefore proves that the beep comes before the callback, not after it.
void clicked()
{
    callLog().add("clicked beeps=" + std::to_string(tp_buzzer_timed_calls()));
}
void pressed()
{
    callLog().add("press");
}
void released()
{
    callLog().add("release");
}
void held()
{
    callLog().add("hold");
}

/* The screen under test: its create callback runs the current test's builder. */
void (*g_build)() = nullptr;
// The "create" entry lets a test see whether the screen was built again. With g_build null the
// screen is built without a button.
void screenCreate()
{
    callLog().add("create");
    if (g_build != nullptr) g_build();
}

BUTTONHANDLE_T g_button = -1;
// No pressed image is set here, so a test that wants something visible during a press has to add
// one itself.
void buildOneButton()
{
    g_button = ButtonCreate(195, 35, normalImage().get(), clicked);
    ButtonSetPressCallback(g_button, pressed);
    ButtonSetReleaseCallback(g_button, released);
}

// SetUp leaves screen 1 built, one button drawn and composed, and both logs empty. A test then
// changes the touch, the time or the button and calls frame() to see the effect.
class Buttons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        GfxSetScreenSize(800, 480);
        tp_set_time_ms(10000);
        DirtyRectInit();
        DirtyRectEnable(TRUE);
        vLcdBlankerEx(BLACK, ALPHA_COLOR);
        MMIInit(10, 10, 10);
        ButtonInit();
        MMIRegisterScreen(1, nullptr, screenCreate, nullptr, nullptr);
        // Set before the goto and the pass that follow, because building the screen calls g_build,
        // which stores the new handle in g_button.
        g_build = buildOneButton;
        g_button = -1;
        MMIScreenGoto(1);
        frame();
        // Drops the "create" entry and the text calls of this first pass, so that a later "create"
        // in a test means a rebuild.
        callLog().clear();
        clearTextCalls();
    }
    void TearDown() override
    {
        // The pointer outlives the fixture, so it is cleared to keep one test's builder out of the
        // next.
        g_build = nullptr;
        MMIDeInit();
    }

    /* One main-loop pass: the screen manager, then the composition (which turns the
     * drawn boxes into the previous boxes that the next erase uses). */
    static void frame()
    {
        MMIProcess();
        merge_layers();
    }
    // Reads the front layer itself, not the composed picture. ALPHA_COLOR here means that nothing
    // is drawn at that point.
    static U16 front(S32 x, S32 y) { return _read_pixel(x, y, LAYER2); }
};

/* ---- Geometry and touch ----------------------------------------------------------- */

TEST_F(Buttons, HotAreaIsTheImageAndOneRowBelowIt)
{
    // The screen's only button has handle 0 and its hot area is number 0. Right is 195 + 110 - 1 =
    // 304, but Bottom is 35 + 34 = 69, one row below the last image row 68, and a press on that
    // row must still count.
    ASSERT_EQ(g_button, 0);
    GFX_RECT_T r{};
    HotAreaGet(0, &r);
    EXPECT_EQ(r.Left, 195);
    EXPECT_EQ(r.Top, 35);
    EXPECT_EQ(r.Right, 304);
    EXPECT_EQ(r.Bottom, 69);
    tp_touch_press(250, 69);
    frame();
    EXPECT_EQ(callLog().take(), (Log{"press"}));
}

TEST_F(Buttons, ClickBeeps100MsBeforeTheClickedCallback)
{
    // The press and the release each need their own pass, since a touch change is seen only when
    // frame() runs the screen manager.
    tp_touch_press(200, 40);
    frame();
    tp_touch_release();
    frame();
    EXPECT_EQ(callLog().take(), (Log{"press", "release", "clicked beeps=1"}));
    EXPECT_EQ(tp_buzzer_last_timed_ms(), 100u);
    EXPECT_TRUE(tp_buzzer_on());
    // The 100 ms beep is still on after nine ticks and off after the tenth, so one tick counts for
    // 10 ms of it.
    tp_tick(9);
    EXPECT_TRUE(tp_buzzer_on());
    tp_tick(1);
    EXPECT_FALSE(tp_buzzer_on());
}

TEST_F(Buttons, ReleaseOutsideCallsReleaseOnlyWithoutBeep)
{
    tp_touch_press(200, 40);
    frame();
    // Moves the touch without lifting it. (400, 300) is outside the hot area, so the gesture ends
    // with a release callback but no click and no beep.
    tp_touch_press(400, 300);
    frame();
    tp_touch_release();
    frame();
    EXPECT_EQ(callLog().take(), (Log{"press", "release"}));
    EXPECT_EQ(tp_buzzer_timed_calls(), 0u);
}

TEST_F(Buttons, ClickWithoutClickedCallbackStillBeeps)
{
    // The beep belongs to the click itself and must not depend on a callback being set. The null
    // pointer must not be called either.
    ButtonSetClickedCallback(g_button, nullptr);
    tp_touch_press(200, 40);
    frame();
    tp_touch_release();
    frame();
    EXPECT_EQ(tp_buzzer_timed_calls(), 1u);
}

TEST_F(Buttons, HoldCallsReleaseThenHoldAndTheLaterReleaseNothing)
{
    // The limit is inclusive: after 499 ms only the press is logged, and one more millisecond
    // brings release and hold in the same pass. The hold uses up the gesture, so lifting the
    // finger later gives no second release, no click and no beep.
    ButtonSetHoldCallback(g_button, held, 500);
    tp_touch_press(200, 40);
    frame();
    tp_advance_ms(499);
    frame();
    EXPECT_EQ(callLog().take(), (Log{"press"}));
    tp_advance_ms(1);
    frame();
    EXPECT_EQ(callLog().take(), (Log{"release", "hold"}));
    tp_touch_release();
    frame();
    EXPECT_TRUE(callLog().take().empty());
    EXPECT_EQ(tp_buzzer_timed_calls(), 0u);
}

/* ---- Drawing ---------------------------------------------------------------------- */

TEST_F(Buttons, ReleasedButtonIsDrawnEveryPassOnTheFrontLayer)
{
    // SetUp's pass has already drawn the button, so its first and last image pixels are checked
    // before the points just outside them.
    EXPECT_EQ(front(195, 35), kNormal);
    EXPECT_EQ(front(304, 68), kNormal);
    EXPECT_EQ(front(305, 35), ALPHA_COLOR);
    EXPECT_EQ(front(195, 69), ALPHA_COLOR) << "the extra hot-area row is not drawn";
    // A further pass erases and redraws, and the button must still be there afterwards.
    frame();
    EXPECT_EQ(front(200, 50), kNormal);
}

TEST_F(Buttons, PressedButtonShowsThePressedImageAndColour)
{
    ButtonSetPressImage(g_button, pressedImage().get());
    ButtonSetTextLine1(g_button, "Go", 14);
    ButtonSetTextColours(g_button, 0x0001, 0x0002);
    tp_touch_press(200, 40);
    frame();
    EXPECT_EQ(front(200, 40), kPressed);
    const auto calls = textCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].colour, 0x0002);
    clearTextCalls();
    tp_touch_release();
    frame();
    EXPECT_EQ(front(200, 40), kNormal);
    ASSERT_EQ(textCalls().size(), 1u);
    EXPECT_EQ(textCalls()[0].colour, 0x0001);
}

TEST_F(Buttons, PressedButtonWithoutPressedImageIsNotDrawn)
{
    // Both kinds of caption are set to show that a missing pressed image suppresses the texts as
    // well, including the one under the button.
    ButtonSetTextLine1(g_button, "Go", 14);
    ButtonSetUnderText(g_button, "under", 10);
    tp_touch_press(200, 40);
    frame();
    EXPECT_EQ(front(200, 40), ALPHA_COLOR) << "last pass's drawing is erased and nothing drawn";
    EXPECT_TRUE(textCalls().empty());
}

TEST_F(Buttons, SmallerImageLeavesNoStalePixels)
{
    // 20 x 10 pixels cover only x 195 to 214 and y 35 to 44. The point (250, 60) was part of the
    // old image alone, so it is clear only if the erase uses the box of the previous drawing.
    static const TestImage small(20, 10, 0x0F0F);
    ButtonSetImage(g_button, small.get());
    frame();
    EXPECT_EQ(front(195, 35), 0x0F0F);
    EXPECT_EQ(front(250, 60), ALPHA_COLOR);
}

struct CaptionCase
{
    const char* name;
    const char* line1;
    U32 size1;
    const char* line2;
    U32 size2;
    const char* under;
    U32 underSize;
    std::vector<std::pair<S32, S32>> expected; /* (x, y) of each text call */
    std::vector<U32> sizes;                    /* font size in force for each */
};

/* Names the case in test output (instead of its bytes, which hold addresses). */
std::ostream& operator<<(std::ostream& os, const CaptionCase& c)
{
    return os << c.name;
}

/* The button is (195, 35, 304, 69): cx = 195 + 109 / 2 = 249, H = 34. */
const std::vector<CaptionCase> kCaptionCases = {
    {"TwoLinesOfSize14", "A", 14, "B", 14, "", 0, {{249, 35 + 4}, {249, 35 + 15}}, {14, 14}},
    {"TwoLinesOfDifferentSizes",
     "A",
     10,
     "B",
     20,
     "",
     0,
     {{249, 35 + 11 - 5}, {249, 35 + 22 - 10}},
     {10, 20}},
    {"OneLineIsCentred", "A", 14, "", 0, "", 0, {{249, 35 + 17 - 7}}, {14}},
    {"SecondLineWithoutFirstIsNotDrawn", "", 14, "B", 14, "", 0, {}, {}},
    {"UnderTextBelowTheButton", "", 0, "", 0, "U", 12, {{249, 69 + 6}}, {12}},
    {"AllThree", "A", 14, "B", 14, "U", 12, {{249, 39}, {249, 50}, {249, 75}}, {14, 14, 12}},
};

class Captions : public Buttons, public ::testing::WithParamInterface<CaptionCase>
{
};

// Each y is a centre line minus half the font size. One line uses H / 2: 35 + 17 - 7 = 45. Two
// lines use H / 3 and 2H / 3: 35 + 11 - 7 = 39 and 35 + 22 - 7 = 50. The under text starts half
// its size below the hot area: 69 + 6 = 75.
TEST_P(Captions, PositionsAndFonts)
{
    const CaptionCase& c = GetParam();
    ButtonSetTextFont(g_button, FONT_INDEX_TTCOURIER);
    ButtonSetOpacity(g_button, 60);
    ButtonSetTextLine1(g_button, c.line1, c.size1);
    ButtonSetTextLine2(g_button, c.line2, c.size2);
    ButtonSetUnderText(g_button, c.under, c.underSize);
    // The setters only change the stored button. The texts appear with this pass, without the
    // screen being built again.
    frame();
    const auto calls = textCalls();
    // This has to stop the test on a mismatch, because the loop uses the index of a call to read
    // the expected vectors.
    ASSERT_EQ(calls.size(), c.expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].x, c.expected[i].first) << i;
        EXPECT_EQ(calls[i].y, c.expected[i].second) << i;
        EXPECT_EQ(calls[i].fontSize, c.sizes[i]) << i;
        EXPECT_EQ(calls[i].fontIndex, FONT_INDEX_TTCOURIER);
        EXPECT_EQ(calls[i].align, HORIZONTAL_ALIGNMENT_CENTRE);
        EXPECT_EQ(calls[i].spacing, 1u);
        EXPECT_EQ(calls[i].opacity, 60u);
        EXPECT_EQ(calls[i].layer, LAYER2);
        EXPECT_EQ(calls[i].elementId, calls[0].elementId) << "all under the button's element";
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Button, Captions, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buttons, TextsHoldAtMost254Characters)
{
    // Longer than the limit on purpose: of the 300 characters, the first 254 must remain.
    const std::string longText(300, 'x');
    ButtonSetTextLine1(g_button, longText.c_str(), 10);
    ButtonSetTextLine1(g_button, nullptr, 12); /* keeps the text, takes the size */
    frame();
    ASSERT_EQ(textCalls().size(), 1u);
    EXPECT_EQ(textCalls()[0].text, std::string(254, 'x'));
    EXPECT_EQ(textCalls()[0].fontSize, 12u);
}

/* ---- Extreme positions and caption sizes ----------------------------------------- */

constexpr S32 kMax = std::numeric_limits<S32>::max();
constexpr S32 kMin = std::numeric_limits<S32>::min();

/* The hot area and the caption positions are the exact values of the rules above, held
 * at the ends of the coordinate range (as the hot areas hold theirs), never wrapped. */
struct ExtremeCase
{
    const char* name;
    S32 x, y;
    U32 size1, size2, underSize;
    GFX_RECT_T area;
    std::vector<S32> ys; /* y of each text call */
};

std::ostream& operator<<(std::ostream& os, const ExtremeCase& c)
{
    return os << c.name;
}

const std::vector<ExtremeCase> kExtremeCases = {
    /* 110 x 34 at the top end: right and bottom held at the end; H = 5, cy = Top + 2. */
    {"NearTheTopEnd",
     kMax - 5,
     kMax - 5,
     14,
     0,
     12,
     {kMax - 5, kMax - 5, kMax, kMax},
     {kMax - 5 + 2 - 7, kMax}},
    {"AtTheBottomEnd",
     kMin,
     kMin,
     14,
     0,
     12,
     {kMin, kMin, kMin + 109, kMin + 34},
     {kMin + 17 - 7, kMin + 34 + 6}},
    /* Sizes of half the range and more at (195, 35): Top + H/2 - size/2 and Bottom + size/2. */
    {"HugeSizes", 195, 35, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, {195, 35, 304, 69}, {35 + 17 - 0x7FFFFFFF, kMax}},
    {"TwoLinesOfHalfTheRange",
     195,
     35,
     0x80000000u,
     0x80000000u,
     0,
     {195, 35, 304, 69},
     {35 + 11 - 0x40000000, 35 + 22 - 0x40000000}},
};

class ExtremeButtons : public Buttons, public ::testing::WithParamInterface<ExtremeCase>
{
};

// A builder is a plain function without arguments, so the current case reaches it through this
// pointer. It must be set before the screen is built.
const ExtremeCase* g_extreme = nullptr;
void buildExtremeButton()
{
    const ExtremeCase& c = *g_extreme;
    g_button = ButtonCreate(c.x, c.y, normalImage().get(), clicked);
    ButtonSetTextLine1(g_button, "A", c.size1);
    // Size 0 stands for an absent text in the table, so the text is left empty and no call is
    // expected for it.
    ButtonSetTextLine2(g_button, c.size2 != 0 ? "B" : "", c.size2);
    ButtonSetUnderText(g_button, c.underSize != 0 ? "U" : "", c.underSize);
}

TEST_P(ExtremeButtons, SaturateInsteadOfOverflowing)
{
    g_extreme = &GetParam();
    g_build = buildExtremeButton;
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    // SetUp has already built the ordinary button. Invalidating makes the next pass build the
    // screen again, this time with the extreme one, whose hot area is again number 0.
    MMIInvalidate();
    frame();
    // Throws away the texts of the building pass, so that the count below covers exactly one
    // ordinary redraw.
    clearTextCalls();
    frame();
    GFX_RECT_T r{};
    HotAreaGet(0, &r);
    EXPECT_EQ(r.Left, g_extreme->area.Left);
    EXPECT_EQ(r.Top, g_extreme->area.Top);
    EXPECT_EQ(r.Right, g_extreme->area.Right);
    EXPECT_EQ(r.Bottom, g_extreme->area.Bottom);
    const auto calls = textCalls();
    ASSERT_EQ(calls.size(), g_extreme->ys.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].y, g_extreme->ys[i]) << i;
    g_extreme = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Button, ExtremeButtons, ::testing::ValuesIn(kExtremeCases),
                         [](const auto& info) { return std::string(info.param.name); });

/* ---- Table ------------------------------------------------------------------------ */

TEST_F(Buttons, CreateRefusesANullImageAndAFullTable)
{
    // The refused call must not use up a slot: SetUp's button holds 0, and the next successful
    // create has to return 1. A null clicked callback, unlike a null image, is accepted.
    EXPECT_EQ(ButtonCreate(0, 0, nullptr, clicked), -1);
    for (int i = 1; i < MAX_BUTTONS; ++i)
        ASSERT_EQ(ButtonCreate(0, 0, normalImage().get(), nullptr), i);
    EXPECT_EQ(ButtonCreate(0, 0, normalImage().get(), nullptr), -1) << "the 201st button";
}

/* A screen whose own hot areas fill the table: its button gets none. */
void buildAfterFullHotAreaTable()
{
    // Creates small areas far from the button until the table refuses one with a negative result.
    while (HotAreaCreatePos(700, 400, 701, 401, nullptr, nullptr, 0) >= 0)
    {
    }
    g_button = ButtonCreate(195, 35, normalImage().get(), clicked);
}

TEST_F(Buttons, ButtonWithoutAHotAreaIsNeitherTouchedNorDrawn)
{
    g_build = buildAfterFullHotAreaTable;
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    MMIInvalidate();
    frame();
    EXPECT_EQ(g_button, 0) << "the slot is still taken";
    EXPECT_EQ(front(200, 40), ALPHA_COLOR);
    tp_touch_press(200, 40);
    frame();
    tp_touch_release();
    frame();
    // Only the rebuild is logged. Without a hot area the button gets neither press nor release,
    // and so no beep.
    EXPECT_EQ(callLog().take(), (Log{"create"}));
    EXPECT_EQ(tp_buzzer_timed_calls(), 0u);
}

TEST_F(Buttons, DestroyInvalidatesTheScreenAndIgnoresPresses)
{
    // The screen is rebuilt in the pass after the destroy, which shows as "create". That pass also
    // sees a touch where the button was, and no "press" may come of it.
    ButtonDestory(g_button);
    tp_touch_press(200, 40);
    frame();
    EXPECT_EQ(callLog().take(), (Log{"create"})) << "the press on the stale hot area is ignored";
    // An unused slot, a negative handle and one past the end of the table: each must be ignored
    // without a rebuild.
    ButtonDestory(5);
    ButtonDestory(-1);
    ButtonDestory(200);
    frame();
    EXPECT_TRUE(callLog().take().empty()) << "destroying a freed slot invalidates nothing";
}

TEST_F(Buttons, SettersIgnoreBadHandlesAndFreedSlots)
{
    // Handles -1 and 200 are outside the table and 7 is a slot with no button. Button 0 must keep
    // its image and stay without text.
    for (BUTTONHANDLE_T bad : {-1, 200, 7})
    {
        ButtonSetImage(bad, pressedImage().get());
        ButtonSetTextLine1(bad, "x", 10);
        ButtonSetClickedCallback(bad, held);
        ButtonSetHoldCallback(bad, held, 0);
    }
    frame();
    EXPECT_EQ(front(200, 40), kNormal);
    EXPECT_TRUE(textCalls().empty());
}

/* An element of the application with id 0, drawn on the front layer. */
void drawApplicationElementZero()
{
    blockfillExEle(0, 600, 400, 609, 409, RED, 100, LAYER2);
}

TEST_F(Buttons, ResetAllErasesUsedSlotsAndSparesTheApplicationsElementZero)
{
    drawApplicationElementZero();
    merge_layers(); /* element 0 now has a previous box */
    // No pass runs between this call and the pixel checks, so the erasing has to happen inside the
    // call.
    ButtonResetAll();
    EXPECT_EQ(front(605, 405), RED) << "never-used slots must not erase element 0";
    EXPECT_EQ(front(200, 40), ALPHA_COLOR) << "the button's drawing is erased";
    GFX_RECT_T r{};
    HotAreaGet(0, &r);
    tp_touch_press(200, 40);
    frame();
    // An empty log also shows that the reset does not make the screen manager build the screen
    // again, as there is no "create".
    EXPECT_TRUE(callLog().take().empty()) << "hot areas freed too";
}

void blankScreen()
{
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
}

TEST_F(Buttons, ScreenChangeThrowsTheButtonsAway)
{
    MMIRegisterScreen(2, nullptr, blankScreen, nullptr, nullptr);
    MMIScreenGoto(2);
    frame();
    EXPECT_EQ(front(200, 40), ALPHA_COLOR);
    tp_touch_press(200, 40);
    frame();
    // This screen's create callback logs nothing, so any entry could only come from the old
    // button's hot area.
    EXPECT_TRUE(callLog().take().empty());
}

/* A screen of an application that draws over what is there, without blanking the front
 * layer first: the buttons of the screen before must still be gone from it. */
void drawOnlyAMark()
{
    // The mark is far from the old button, so it cannot cover up pixels that were left behind.
    blockfillEx(700, 400, 709, 409, RED, 100, LAYER2);
}

TEST_F(Buttons, ScreenChangeErasesTheOldButtonsOnAScreenThatDoesNotBlank)
{
    ButtonSetTextLine1(g_button, "Go", 14);
    frame();
    ASSERT_EQ(front(200, 40), kNormal);
    MMIRegisterScreen(2, nullptr, drawOnlyAMark, nullptr, nullptr);
    MMIScreenGoto(2);
    frame();
    EXPECT_EQ(front(195, 35), ALPHA_COLOR) << "the old button's image is erased";
    EXPECT_EQ(front(304, 68), ALPHA_COLOR);
    EXPECT_EQ(front(705, 405), RED) << "the new screen's drawing stays";
    /* Three display buffers: each must be composed without the button. */
    for (int i = 0; i < 3; ++i)
    {
        frame();
        // The index is row * width + column, 40 * 800 + 200, for the point (200, 40). Checking the
        // shown buffer over several passes catches an image that survives in a buffer that was not
        // on display at first.
        EXPECT_EQ(tp_display_buffer(tp_shown_buffer())[40 * 800 + 200], BLACK) << "shown buffer " << i;
    }
}

/* A button that destroys itself when clicked, on a screen that makes it only once. */
bool g_destroyed = false;
void destroyMyself()
{
    // Set before the destroy, so that whenever the screen is built again the builder already knows
    // not to make the button.
    g_destroyed = true;
    ButtonDestory(g_button);
}
void buildSelfDestroyingButton()
{
    // On the second build the handle is -1, which the setter below ignores. If the button were
    // made again, it would hide whether the old one had been erased.
    g_button = g_destroyed ? -1 : ButtonCreate(195, 35, normalImage().get(), destroyMyself);
    ButtonSetPressImage(g_button, pressedImage().get());
}

TEST_F(Buttons, AButtonDestroyedByItsOwnClickIsErased)
{
    // The flag is a global and keeps its value between runs of the test, so it has to be reset
    // before the builder uses it.
    g_destroyed = false;
    g_build = buildSelfDestroyingButton;
    MMIInvalidate();
    frame();
    ASSERT_EQ(front(200, 40), kNormal);
    tp_touch_press(200, 40);
    frame();
    ASSERT_EQ(front(200, 40), kPressed);
    tp_touch_release();
    // This one pass handles the click, runs the callback that destroys the button, and must
    // already leave its place clear.
    frame();
    ASSERT_TRUE(g_destroyed);
    EXPECT_EQ(front(200, 40), ALPHA_COLOR) << "the destroyed button is not left on the display";
    frame();
    EXPECT_EQ(front(200, 40), ALPHA_COLOR);
    EXPECT_EQ(tp_display_buffer(tp_shown_buffer())[40 * 800 + 200], BLACK);
}

/* A kit user's button on every screen: a pre-create hook, registered after ButtonInit,
 * that makes it each time a screen is built. */
constexpr U16 kEveryScreen = 0x5A5A;
// 40 x 20 pixels at (600, 300) reach to (639, 319), the far corner the test reads, and overlap
// neither screen 1's button nor the mark.
const TestImage& everyScreenImage()
{
    static const TestImage image(40, 20, kEveryScreen);
    return image;
}
void everyScreenClicked()
{
    callLog().add("every screen clicked");
}
// The handle is not kept, because buttons are thrown away at a screen change and the hook makes a
// new one for the next screen.
void makeTheEveryScreenButton()
{
    ButtonCreate(600, 300, everyScreenImage().get(), everyScreenClicked);
}

struct PreCreateButtonCase
{
    const char* name;
    void (*secondScreenCreate)();
};

std::ostream& operator<<(std::ostream& os, const PreCreateButtonCase& c)
{
    return os << c.name;
}

class PreCreateButtons : public Buttons, public ::testing::WithParamInterface<PreCreateButtonCase>
{
};

TEST_P(PreCreateButtons, AreDrawnAndClickOnEveryScreen)
{
    MMIRegisterCallback(MMICALLBACKTYPE_PRECREATE, makeTheEveryScreenButton);
    MMIRegisterScreen(2, nullptr, GetParam().secondScreenCreate, nullptr, nullptr);
    // Screen 2 comes first because screen 1 was built before the hook was registered. Going back
    // to it builds it again, now with the hook's button.
    for (U32 screen : {2u, 1u})
    {
        MMIScreenGoto(screen);
        frame();
        // Removes the "create" entry that screen 1 writes, so the same expected log fits both
        // screens.
        callLog().clear();
        EXPECT_EQ(front(605, 305), kEveryScreen) << "screen " << screen << ": the hook's button is drawn";
        EXPECT_EQ(front(639, 319), kEveryScreen) << "screen " << screen;
        tp_touch_press(605, 305);
        frame();
        tp_touch_release();
        frame();
        EXPECT_EQ(callLog().take(), (Log{"every screen clicked"})) << "screen " << screen;
    }
    /* Screen 1's own button beside it: drawn at its place, its clicks its own. */
    EXPECT_EQ(front(200, 40), kNormal);
    tp_touch_press(200, 40);
    frame();
    tp_touch_release();
    frame();
    // The third beep: the hook's button was clicked once on each of the two screens before this
    // click.
    EXPECT_EQ(callLog().take(), (Log{"press", "release", "clicked beeps=3"}));
    frame();
    EXPECT_EQ(tp_display_buffer(tp_shown_buffer())[305 * 800 + 605], kEveryScreen);
}

INSTANTIATE_TEST_SUITE_P(Button, PreCreateButtons,
                         ::testing::Values(PreCreateButtonCase{"OnAScreenThatBlanks", blankScreen},
                                           PreCreateButtonCase{"OnAScreenThatDoesNotBlank", drawOnlyAMark}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buttons, InitAgainIsHarmless)
{
    // Repeated calls must not double anything. The rebuild still logs a single "create" and the
    // button is drawn as before.
    ButtonInit();
    ButtonInit();
    MMIInvalidate();
    frame();
    EXPECT_EQ(front(200, 40), kNormal);
    EXPECT_EQ(callLog().take(), (Log{"create"}));
}
} // namespace
