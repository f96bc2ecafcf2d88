/* Touch hot areas over the scripted touch screen and test clock: which area a press goes
 * to, the order of press, release, clicked and hold callbacks for the ways a touch can
 * end, the geometry operations, the table limits and the debug outline marking. */
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>
#include "call_log.h"
#include "dirtyrect.h"
#include "gfx_types.h"
#include "hotareas.h"
#include "layer_merger.h"
#include "platform_info.h"
#include "testplatform.h"

namespace
{
using Log = std::vector<std::string>;

// d is the callback data of the area, its tag in these tests, so an entry such as "press:7" names
// both the event and the area it went to.
void onPress(uintptr_t d)
{
    callLog().add("press:" + std::to_string(d));
}
void onRelease(uintptr_t d)
{
    callLog().add("release:" + std::to_string(d));
}
void onClicked(uintptr_t d)
{
    callLog().add("clicked:" + std::to_string(d));
}
void onHold(uintptr_t d)
{
    callLog().add("hold:" + std::to_string(d));
}

/* Creates an area with all four recording callbacks; data = its tag. */
HOTAREAHANDLE_T makeArea(S32 l, S32 t, S32 r, S32 b, uintptr_t tag)
{
    // Press and release callbacks go in at creation and the clicked callback after it. The hold
    // callback is left to the test, because setting it also needs a delay.
    const HOTAREAHANDLE_T h = HotAreaCreatePos(l, t, r, b, onPress, onRelease, tag);
    HotAreaSetClickedCallback(h, onClicked);
    return h;
}

// The area table, the flip setting and the debug switch are shared by the whole process, so they
// are put back to a known state before each test.
class HotAreas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        GfxSetScreenSize(800, 480);
        vSetLcdFlipped(FALSE);
        HotAreaDebugEnable(FALSE);
        tp_set_time_ms(5000);
        // The table is emptied before the pass, so a touch left over from an earlier test finds no
        // area whose callback it could run.
        HotAreaResetAll();
        HotAreaProcess(); /* the module's last touch state becomes "none" */
        callLog().clear();
    }
    void TearDown() override { vSetLcdFlipped(FALSE); }
};

/* ---- Which area gets a press ------------------------------------------------------ */

TEST_F(HotAreas, OverlappingAreasGiveTheNewPressToTheHighestSlotOnly)
{
    // Fills slots 0 to 7 and uses the slot number as tag. Only 3 and 7 cover the touched point;
    // the rest lie in a corner out of its way.
    for (int i = 0; i < 8; ++i)
    {
        const bool overlapping = i == 3 || i == 7;
        const HOTAREAHANDLE_T h =
            overlapping ? makeArea(100, 100, 200, 200, i) : makeArea(600, 0, 610, 10, i);
        // On an empty table areas take the slots in order, so the handle equals i. The expected
        // tag 7 stands for the highest slot only because of that.
        ASSERT_EQ(h, i);
    }
    tp_touch_press(150, 150);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:7"}));
    tp_touch_release();
    HotAreaProcess();
    // Slot 3 also lies under the finger but was never pressed, so the release edge calls nothing
    // for it.
    EXPECT_EQ(callLog().take(), (Log{"release:7", "clicked:7"}));
}

/* ---- Scripts of one touch --------------------------------------------------------- */

struct Step
{
    enum Kind
    {
        Press,   /* queue a press sample at (x, y) */
        Release, /* queue a release sample */
        Wait     /* only let ms pass */
    } kind;
    // Position of a Press sample; Release and Wait ignore x and y.
    S32 x = 0;
    S32 y = 0;
    U32 ms = 0;     /* advanced before the pass */
    // Compared in order and in full, so an empty list asserts that the pass calls nothing.
    Log expected{}; /* callbacks of the pass after this step */
};

struct TouchCase
{
    const char* name;
    U32 holdMs; /* 0xFFFFFFFF: no hold callback */
    std::vector<Step> steps;
};

/* Names the case in test output (instead of its bytes, which hold addresses). */
std::ostream& operator<<(std::ostream& os, const TouchCase& c)
{
    return os << c.name;
}

// Stands for "set no hold callback". Zero cannot serve for that, as it is a valid delay that fires
// on the pass after the press.
constexpr U32 kNoHold = 0xFFFFFFFFu;

/* The area under test is (100, 100, 199, 149), tag 1. */
const std::vector<TouchCase> kTouchCases = {
    {"PressAndReleaseInsideClicks",
     kNoHold,
     {{Step::Press, 120, 120, 10, {"press:1"}}, {Step::Release, 0, 0, 10, {"release:1", "clicked:1"}}}},
    {"EdgesAreInclusive",
     kNoHold,
     {{Step::Press, 199, 149, 10, {"press:1"}}, {Step::Release, 0, 0, 10, {"release:1", "clicked:1"}}}},
    {"SlidingOffReleasesWithoutClickAndTheReleaseEdgeCallsNothing",
     kNoHold,
     {{Step::Press, 120, 120, 10, {"press:1"}},
      {Step::Press, 120, 125, 10, {}},
      {Step::Press, 200, 125, 10, {"release:1"}},
      {Step::Wait, 0, 0, 10, {}},
      {Step::Release, 0, 0, 10, {}}}},
    {"PressOutsideThenSlidingInPressesNothing",
     kNoHold,
     {{Step::Press, 50, 50, 10, {}}, {Step::Press, 120, 120, 10, {}}, {Step::Release, 0, 0, 10, {}}}},
    {"HoldFiresOnceAtTheFirstPassAfterTheDelay",
     1000,
     {{Step::Press, 120, 120, 10, {"press:1"}},
      {Step::Wait, 0, 0, 999, {}},
      {Step::Wait, 0, 0, 1, {"release:1", "hold:1"}},
      {Step::Wait, 0, 0, 2000, {}},
      {Step::Release, 0, 0, 10, {}}}},
    {"HoldTimeZeroFiresOnThePassAfterThePress",
     0,
     {{Step::Press, 120, 120, 10, {"press:1"}}, {Step::Wait, 0, 0, 0, {"release:1", "hold:1"}}}},
    {"ReleaseBeforeTheHoldDelayClicksAndStopsTheTimer",
     1000,
     {{Step::Press, 120, 120, 10, {"press:1"}},
      {Step::Release, 0, 0, 500, {"release:1", "clicked:1"}},
      {Step::Wait, 0, 0, 1000, {}}}},
    {"SlidingOffStopsTheHoldTimer",
     1000,
     {{Step::Press, 120, 120, 10, {"press:1"}},
      {Step::Press, 300, 300, 100, {"release:1"}},
      {Step::Press, 120, 120, 2000, {}}}},
    {"SecondPressAfterReleasePressesAgain",
     kNoHold,
     {{Step::Press, 120, 120, 10, {"press:1"}},
      {Step::Release, 0, 0, 10, {"release:1", "clicked:1"}},
      {Step::Press, 130, 130, 10, {"press:1"}}}},
};

class TouchScripts : public HotAreas, public ::testing::WithParamInterface<TouchCase>
{
};

TEST_P(TouchScripts, CallbacksPerPass)
{
    const TouchCase& c = GetParam();
    const HOTAREAHANDLE_T h = makeArea(100, 100, 199, 149, 1);
    ASSERT_GE(h, 0);
    // Set before the first step, because an area starts its hold timer at the press only if it
    // already has a hold callback.
    if (c.holdMs != kNoHold) HotAreaSetHoldCallback(h, onHold, c.holdMs);
    int n = 0;
    for (const Step& s : c.steps)
    {
        // Time moves first, then the sample is queued, then one pass runs. A Wait step queues
        // nothing, so the finger stays where it was and only timers can act. With a 1000 ms delay,
        // waits of 999 and 1 ms put the hold exactly on the second one.
        tp_advance_ms(s.ms);
        if (s.kind == Step::Press) tp_touch_press(s.x, s.y);
        if (s.kind == Step::Release) tp_touch_release();
        HotAreaProcess();
        // take() empties the log, so each step is checked on its own. A hold logs the release
        // first and ends the press, which is why lifting the finger later logs nothing. Sliding
        // off does the same without a hold, and sliding back in does not press again until the
        // finger has been lifted.
        EXPECT_EQ(callLog().take(), s.expected) << "after step " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(Touch, TouchScripts, ::testing::ValuesIn(kTouchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotAreas, HoldSurvivesTheWrapOfTheMillisecondCounter)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 99, 99, 4);
    HotAreaSetHoldCallback(h, onHold, 1000);
    tp_set_time_ms(0xFFFFFF00ull); /* 256 ms before the 32-bit counter wraps */
    tp_touch_press(10, 10);
    HotAreaProcess();
    // The counter passes 0 after 256 ms and now reads 999 - 256 = 743. The elapsed time is still
    // 999 if taken as an unsigned 32-bit difference, while comparing against a stored end time
    // could fire too early or not at all.
    tp_advance_ms(999);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:4"}));
    tp_advance_ms(1);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"release:4", "hold:4"}));
}

TEST_F(HotAreas, PressAtUptimeZeroStillStartsTheHoldTimer)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 99, 99, 4);
    HotAreaSetHoldCallback(h, onHold, 500);
    // A press time of 0 is a real time here and must not be taken for "timer not running".
    tp_set_time_ms(0x100000000ull); /* the 32-bit counter reads 0 */
    tp_touch_press(10, 10);
    HotAreaProcess();
    tp_advance_ms(600);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:4", "release:4", "hold:4"}));
}

TEST_F(HotAreas, TouchAlreadyDownWhenTheAreaIsCreatedDoesNotPressIt)
{
    tp_touch_press(120, 120);
    HotAreaProcess();
    makeArea(100, 100, 199, 149, 1);
    // The finger moves inside the new area, but it was already down on the pass before. Only the
    // change from up to down can press an area.
    tp_touch_press(121, 121);
    HotAreaProcess();
    EXPECT_TRUE(callLog().take().empty());
    tp_touch_release();
    HotAreaProcess();
    EXPECT_TRUE(callLog().take().empty());
}

TEST_F(HotAreas, HoldTimerRunsOnlyWhenTheHoldCallbackWasSetBeforeThePress)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 99, 99, 2);
    tp_touch_press(10, 10);
    HotAreaProcess();
    // Arrives after the press, so no timer is running for this touch and even 5 s later no hold is
    // called.
    HotAreaSetHoldCallback(h, onHold, 100);
    tp_advance_ms(5000);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:2"}));
}

TEST_F(HotAreas, RemovingAPressedAreaCallsNothing)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 99, 99, 2);
    tp_touch_press(10, 10);
    HotAreaProcess();
    // The area is pressed at this point. Moving to x = 500 and then lifting the finger would each
    // be a chance to log a release if the slot kept its pressed state.
    HotAreaRemove(h);
    tp_touch_press(500, 10);
    HotAreaProcess();
    tp_touch_release();
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:2"}));
}

/* A clicked callback that rebuilds the table (as a screen change does) must not make the
 * scan touch freed or new slots wrongly: the new area below is idle, so the release edge
 * passes it by. */
void rebuildOnClick(uintptr_t d)
{
    callLog().add("clicked:" + std::to_string(d));
    // Frees the very area whose callback is running, in the middle of the scan. The new area
    // covers the whole screen and so also lies under the point just released.
    HotAreaResetAll();
    HotAreaCreatePos(0, 0, 799, 479, onPress, onRelease, 9);
}

TEST_F(HotAreas, CallbackMayRebuildTheTableDuringTheScan)
{
    // Takes slot 0, so the clicked area sits in slot 1 while the area made by the callback goes to
    // the lowest free slot, 0.
    makeArea(600, 0, 610, 10, 0);
    const HOTAREAHANDLE_T h = makeArea(0, 0, 99, 99, 1);
    HotAreaSetClickedCallback(h, rebuildOnClick);
    tp_touch_press(10, 10);
    HotAreaProcess();
    tp_touch_release();
    HotAreaProcess();
    // No entry with tag 9: the area created during the scan was never pressed, so the same release
    // edge must not reach it.
    EXPECT_EQ(callLog().take(), (Log{"press:1", "release:1", "clicked:1"}));
    tp_touch_press(10, 10);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:9"}));
}

/* ---- Flip and platforms ----------------------------------------------------------- */

TEST_F(HotAreas, FlippedDisplayMirrorsTheTouchPoint)
{
    // The touch at (0, 0) mirrors to (799, 479), inside this area. The other area holds the point
    // as reported and would log press:6 if the flip were ignored.
    makeArea(790, 470, 799, 479, 5);
    makeArea(0, 0, 9, 9, 6);
    vSetLcdFlipped(TRUE);
    tp_touch_press(0, 0);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:5"}));
}

TEST_F(HotAreas, PlatformWithoutTouchReadsNothingAndCallsNothing)
{
    // The product set here counts as having no touch screen, so the queued samples must have no
    // effect although an area lies under them.
    tp_set_product(PLATFORM_PELMARA);
    makeArea(0, 0, 99, 99, 1);
    tp_touch_press(10, 10);
    HotAreaProcess();
    tp_touch_release();
    HotAreaProcess();
    EXPECT_TRUE(callLog().take().empty());
}

/* ---- Geometry and the table ------------------------------------------------------- */

bool sameRect(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST_F(HotAreas, CreateWithoutRectangleResizeAndMove)
{
    const HOTAREAHANDLE_T h = HotAreaCreate(nullptr, nullptr, nullptr, 0);
    // Filled with -1 so that the zeros below must have been written by HotAreaGet.
    GFX_RECT_T r{-1, -1, -1, -1};
    HotAreaGet(h, &r);
    EXPECT_TRUE(sameRect(r, {0, 0, 0, 0}));
    HotAreaMove(h, 5, 5);
    HotAreaResize(h, 10, 20);
    HotAreaGet(h, &r);
    // Edges are inclusive: left 5 with width 10 ends at 5 + 10 - 1 = 14, and top 5 with height 20
    // ends at 24.
    EXPECT_TRUE(sameRect(r, {5, 5, 14, 24}));
    HotAreaMove(h, 100, 50);
    HotAreaGet(h, &r);
    // A move keeps the size, so the right edge is 100 + (14 - 5) = 109 and the bottom edge 50 +
    // (24 - 5) = 69.
    EXPECT_TRUE(sameRect(r, {100, 50, 109, 69}));
}

/* Extreme arguments saturate at the ends of the coordinate range instead of overflowing;
 * a touch, always on the screen, meets such an area as it would the unsaturated one. */
struct GeometryCase
{
    const char* name;
    GFX_RECT_T start;
    bool move; /* else resize */
    S32 a, b;  /* x, y or width, height */
    GFX_RECT_T expected;
};

std::ostream& operator<<(std::ostream& os, const GeometryCase& c)
{
    return os << c.name;
}

constexpr S32 kMax = std::numeric_limits<S32>::max();
constexpr S32 kMin = std::numeric_limits<S32>::min();

class HotAreaGeometry : public HotAreas, public ::testing::WithParamInterface<GeometryCase>
{
};

TEST_P(HotAreaGeometry, SaturatesAtTheEndsOfTheRange)
{
    const GeometryCase& c = GetParam();
    const HOTAREAHANDLE_T h = HotAreaCreate(&c.start, nullptr, nullptr, 0);
    // Near the top end the right edge would be kMax - 5 + 99 and is held at kMax, so the area
    // becomes narrower. An area from kMin to kMax is wider than an S32 can express, so its size
    // has to be worked out in a wider type before it is added to the new position. Resizing to a
    // negative size may leave the right edge left of the left one, as in resize_below_the_range.
    if (c.move)
        HotAreaMove(h, c.a, c.b);
    else
        HotAreaResize(h, c.a, c.b);
    GFX_RECT_T r{};
    HotAreaGet(h, &r);
    EXPECT_TRUE(sameRect(r, c.expected)) << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotAreaGeometry,
    ::testing::Values(
        GeometryCase{"move_near_the_top_end",
                     {0, 0, 99, 49},
                     true,
                     kMax - 5,
                     kMax - 5,
                     {kMax - 5, kMax - 5, kMax, kMax}},
        GeometryCase{"move_to_the_bottom_end",
                     {100, 100, 199, 149},
                     true,
                     kMin,
                     kMin,
                     {kMin, kMin, kMin + 99, kMin + 49}},
        GeometryCase{"move_an_area_as_wide_as_the_range",
                     {kMin, kMin, kMax, kMax},
                     true,
                     0,
                     -10,
                     {0, -10, kMax, kMax}},
        GeometryCase{"resize_to_the_largest", {5, 5, 5, 5}, false, kMax, kMax, {5, 5, kMax, kMax}},
        GeometryCase{"resize_below_the_range",
                     {kMin + 1, kMin + 1, 0, 0},
                     false,
                     kMin,
                     kMin,
                     {kMin + 1, kMin + 1, kMin, kMin}},
        GeometryCase{"ordinary_resize_is_unchanged", {5, 5, 5, 5}, false, 10, 20, {5, 5, 14, 24}},
        GeometryCase{"ordinary_move_is_unchanged", {5, 5, 14, 24}, true, 100, 50, {100, 50, 109, 69}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

/* A calibration can map a touch far outside the screen. On the flipped display the
 * mirrored point is W - 1 - x, H - 1 - y exactly where that fits the coordinate range and
 * held at its end where it does not, as the areas' own edges are. */
struct FlippedTouchCase
{
    const char* name;
    S32 x, y;          /* as the touch screen reports it */
    // One pixel in each case, so a mirrored point that is off by one misses it.
    GFX_RECT_T target; /* an area that holds the mirrored point */
};

std::ostream& operator<<(std::ostream& os, const FlippedTouchCase& c)
{
    return os << c.name;
}

class FlippedTouches : public HotAreas, public ::testing::WithParamInterface<FlippedTouchCase>
{
};

TEST_P(FlippedTouches, PressAndClickTheAreaUnderTheMirroredPoint)
{
    const FlippedTouchCase& c = GetParam();
    // Catches a point wrongly pulled back onto the screen: that would log press:1. Where both
    // areas hold the point, the target wins because it has the higher slot.
    makeArea(0, 0, 799, 479, 1); /* the whole screen, under the target */
    makeArea(c.target.Left, c.target.Top, c.target.Right, c.target.Bottom, 2);
    // On the 800 by 480 screen x becomes 799 - x and y becomes 479 - y. For x = 799 - kMax the
    // result is exactly kMax; one less would give kMax + 1 and is held at kMax, so both cases
    // share a target, while one more gives kMax - 1. The touch at (-1, 480) mirrors to (800, -1),
    // off the screen but still exact.
    vSetLcdFlipped(TRUE);
    tp_touch_press(c.x, c.y);
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"press:2"}));
    tp_touch_release();
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"release:2", "clicked:2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Flip, FlippedTouches,
    ::testing::Values(
        FlippedTouchCase{"ScreenCornerToTheOppositeCorner", 0, 0, {799, 479, 799, 479}},
        FlippedTouchCase{"InsideTheScreen", 10, 20, {789, 459, 789, 459}},
        FlippedTouchCase{"OppositeCornerToTheOrigin", 799, 479, {0, 0, 0, 0}},
        FlippedTouchCase{"JustOffTheScreen", -1, 480, {800, -1, 800, -1}},
        /* W - 1 - INT_MAX still fits: exact. */
        FlippedTouchCase{"LargestCoordinates", kMax, kMax, {kMin + 800, kMin + 480, kMin + 800, kMin + 480}},
        /* W - 1 - INT_MIN does not: held at INT_MAX. */
        FlippedTouchCase{"SmallestCoordinates", kMin, kMin, {kMax, kMax, kMax, kMax}},
        FlippedTouchCase{"SmallestX", kMin, 0, {kMax, 479, kMax, 479}},
        FlippedTouchCase{"SmallestY", 0, kMin, {799, kMax, 799, kMax}},
        FlippedTouchCase{"FirstXThatDoesNotFit", 799 - kMax - 1, 5, {kMax, 474, kMax, 474}},
        FlippedTouchCase{"LastXThatFits", 799 - kMax, 5, {kMax, 474, kMax, 474}},
        FlippedTouchCase{"NextXAfterTheLastThatFits", 799 - kMax + 1, 5, {kMax - 1, 474, kMax - 1, 474}}),
    [](const ::testing::TestParamInfo<FlippedTouchCase>& info) { return std::string(info.param.name); });

TEST_F(HotAreas, TableHolds200AreasAndReusesTheLowestFreeSlot)
{
    // Each handle equals the number of areas made before it, so the slots fill from 0 upwards
    // without gaps.
    for (int i = 0; i < HOTAREA_MAX; ++i)
        ASSERT_EQ(HotAreaCreatePos(0, 0, 1, 1, nullptr, nullptr, 0), i);
    // A full table answers with -1 and leaves the existing areas as they are.
    EXPECT_EQ(HotAreaCreatePos(0, 0, 1, 1, nullptr, nullptr, 0), -1);
    HotAreaRemove(57);
    HotAreaRemove(12);
    // Slot 57 was freed first, yet 12 is given out, so the choice goes by the lowest number and
    // not by the order of removal.
    EXPECT_EQ(HotAreaCreatePos(0, 0, 1, 1, nullptr, nullptr, 0), 12);
}

TEST_F(HotAreas, CallbackDataOfFreeSlotsAndBadHandles)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 9, 9, 77);
    EXPECT_EQ(HotAreaGetCallbackData(300), 0u);
    EXPECT_EQ(HotAreaGetCallbackData(-1), 0u);
    HotAreaRemove(h);
    // Removing an area does not wipe its data: the freed slot still answers 77, whereas handles
    // outside the table answer 0.
    EXPECT_EQ(HotAreaGetCallbackData(h), 77u);
}

TEST_F(HotAreas, OperationsOnFreeSlotsAndBadHandlesChangeNothing)
{
    const HOTAREAHANDLE_T h = makeArea(0, 0, 9, 9, 1);
    HotAreaRemove(h);
    // A freed slot, one below the range, the first handle past the end (200) and one far below it.
    for (HOTAREAHANDLE_T bad : {h, static_cast<HOTAREAHANDLE_T>(-1), static_cast<HOTAREAHANDLE_T>(200),
                                static_cast<HOTAREAHANDLE_T>(-200)})
    {
        HotAreaMove(bad, 50, 50);
        HotAreaResize(bad, 3, 3);
        HotAreaSetPressCallback(bad, onHold);
        HotAreaSetCallbackData(bad, 5);
        HotAreaSetHoldCallback(bad, onHold, 1);
        HotAreaRemove(bad);
        // Arbitrary values that no area here has, so any write by HotAreaGet would show.
        GFX_RECT_T r{11, 22, 33, 44};
        HotAreaGet(bad, &r);
        EXPECT_TRUE(sameRect(r, {11, 22, 33, 44}));
    }
    // Still the tag given at creation, not the 5 passed to HotAreaSetCallbackData in the loop.
    EXPECT_EQ(HotAreaGetCallbackData(h), 1u);
    /* The freed area reacts to no touch. */
    tp_touch_press(5, 5);
    HotAreaProcess();
    EXPECT_TRUE(callLog().take().empty());
}

TEST_F(HotAreas, SettersReplaceTheCallbacksAndData)
{
    const HOTAREAHANDLE_T h = HotAreaCreatePos(0, 0, 99, 99, nullptr, nullptr, 0);
    // The callbacks are crossed on purpose: the press event logs "hold", the release "clicked" and
    // the click "press". Each name in the expected log then proves that its setter filled the
    // right event, replacing the null given at creation.
    HotAreaSetPressCallback(h, onHold);
    HotAreaSetReleaseCallback(h, onClicked);
    HotAreaSetClickedCallback(h, onPress);
    HotAreaSetCallbackData(h, 3);
    tp_touch_press(1, 1);
    HotAreaProcess();
    tp_touch_release();
    HotAreaProcess();
    EXPECT_EQ(callLog().take(), (Log{"hold:3", "clicked:3", "press:3"}));
}

/* ---- Debug outlines --------------------------------------------------------------- */

size_t dirtyCount()
{
    // Counts the entries of the current dirty list only; a flip moves on to another list.
    size_t n = 0;
    for (DIRTYRECT_T* d = DirtyRectGetFirst(); d != nullptr; d = d->next)
        ++n;
    return n;
}

TEST_F(HotAreas, DebugOutlinesMarkTheWholeScreenOnEveryTableChange)
{
    DirtyRectInit();
    DirtyRectEnable(TRUE);
    // One flip per list goes round all of them, so marks from earlier drawing or tests cannot be
    // counted below.
    for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
        DirtyRectFlip(); /* empty every list */
    const HOTAREAHANDLE_T h = makeArea(0, 0, 9, 9, 1);
    EXPECT_EQ(dirtyCount(), 0u) << "no marking while the outlines are off";

    HotAreaDebugEnable(TRUE);
    EXPECT_TRUE(HotAreaIsDebugEnabled());
    EXPECT_EQ(dirtyCount(), 0u) << "switching on marks nothing";
    // With the outlines on, the mark covers the whole 800 by 480 screen, although the area itself
    // is only 10 by 10.
    HotAreaMove(h, 20, 20);
    DIRTYRECT_T* d = DirtyRectGetFirst();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(sameRect(d->rect, {0, 0, 799, 479}));

    // Clears the mark left by the move, so the single one counted next comes from switching the
    // outlines off.
    for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
        DirtyRectFlip();
    HotAreaDebugEnable(FALSE);
    EXPECT_FALSE(HotAreaIsDebugEnabled());
    ASSERT_EQ(dirtyCount(), 1u) << "switching off marks the screen once, so the outlines go";
    EXPECT_TRUE(sameRect(DirtyRectGetFirst()->rect, {0, 0, 799, 479}));
    DirtyRectEnable(FALSE);
}

/* While the outlines are on, each change of the table marks exactly the whole screen. */
TEST_F(HotAreas, DebugOutlinesMarkOneWholeScreenPerTableChange)
{
    DirtyRectInit();
    DirtyRectEnable(TRUE);
    const HOTAREAHANDLE_T h = makeArea(0, 0, 9, 9, 1);
    HotAreaDebugEnable(TRUE);
    struct Change
    {
        const char* name;
        // A plain function pointer, which the lambdas below can convert to because they capture
        // nothing; the handle is passed in for that reason.
        void (*run)(HOTAREAHANDLE_T);
    };
    // The order matters: move and resize need the area behind h alive, so remove comes after them.
    // The area added by "create" remains for reset_all to clear.
    const Change changes[] = {
        {"create", [](HOTAREAHANDLE_T) { HotAreaCreatePos(1, 1, 2, 2, nullptr, nullptr, 0); }},
        {"move", [](HOTAREAHANDLE_T a) { HotAreaMove(a, 30, 30); }},
        {"resize", [](HOTAREAHANDLE_T a) { HotAreaResize(a, 3, 4); }},
        {"remove", [](HOTAREAHANDLE_T a) { HotAreaRemove(a); }},
        {"reset_all", [](HOTAREAHANDLE_T) { HotAreaResetAll(); }},
    };
    for (const Change& c : changes)
    {
        // Empties the lists before each change, so the count of 1 belongs to that change alone.
        for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
            DirtyRectFlip();
        c.run(h);
        ASSERT_EQ(dirtyCount(), 1u) << c.name;
        EXPECT_TRUE(sameRect(DirtyRectGetFirst()->rect, {0, 0, 799, 479})) << c.name;
    }
    HotAreaDebugEnable(FALSE);
    DirtyRectEnable(FALSE);
}

TEST_F(HotAreas, DebugOutlinesAreDrawnInGreenOnlyWhileSwitchedOn)
{
    // Laid out row by row with 800 pixels to a row, matching the screen size set in SetUp, since
    // the drawing function gets only a pointer.
    std::vector<U16> frame(800 * 480, 0);
    auto at = [&frame](S32 x, S32 y) { return frame[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; };
    makeArea(10, 10, 20, 30, 1);
    const HOTAREAHANDLE_T removed = makeArea(100, 100, 120, 120, 2);
    // The slot keeps its old contents after removal, so drawing has to skip it by its state and
    // not by an empty rectangle.
    HotAreaRemove(removed);
    // Only its left edge at x = 790 and its top edge at y = 470 cross the frame. The right and
    // bottom edges at 900 are left out and not moved to the border, so (799, 475) stays 0 while
    // (790, 479) and (799, 470) are green.
    makeArea(790, 470, 900, 900, 3); /* clipped to the frame */
    HotAreaDrawDebugOutlines(frame.data());
    EXPECT_EQ(at(10, 10), 0) << "switch off: nothing drawn";

    HotAreaDebugEnable(TRUE);
    HotAreaDrawDebugOutlines(frame.data());
    EXPECT_EQ(at(10, 10), GREEN);
    EXPECT_EQ(at(20, 30), GREEN);
    EXPECT_EQ(at(15, 10), GREEN);
    EXPECT_EQ(at(10, 20), GREEN);
    EXPECT_EQ(at(15, 20), 0) << "only the edges";
    EXPECT_EQ(at(100, 100), 0) << "a removed area is not outlined";
    EXPECT_EQ(at(790, 479), GREEN);
    EXPECT_EQ(at(799, 470), GREEN);
    EXPECT_EQ(at(799, 475), 0) << "the right edge lies outside the frame";
    HotAreaDebugEnable(FALSE);
}

TEST_F(HotAreas, DebugSwitchIsLeftAloneWithoutTouchScreen)
{
    // On this product the switch does nothing in either direction: it cannot turn the outlines on
    // here, nor off further down, where they stay on.
    tp_set_product(PLATFORM_PELMARA);
    HotAreaDebugEnable(TRUE);
    EXPECT_FALSE(HotAreaIsDebugEnabled());
    tp_set_product(PLATFORM_PELMARB);
    HotAreaDebugEnable(TRUE);
    tp_set_product(PLATFORM_PELMARA);
    HotAreaDebugEnable(FALSE);
    EXPECT_TRUE(HotAreaIsDebugEnabled());
    // Back to the product with touch before switching off, as the call would be ignored on the
    // other one and leave the outlines on.
    tp_set_product(PLATFORM_PELMARB);
    HotAreaDebugEnable(FALSE);
}
} // namespace
