/* Key bar over the scripted keypad and the test clock, one screen-manager pass at a time:
 * the beep on every press, press, hold, repeat and release callbacks, chords, the block
 * after a screen change, the timeout and slide animation of the overlay, and the band's
 * drawing (pixels of the front layer below the screen, recorded caption calls). */
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "buttonbar.h"
#include "call_log.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "platform_info.h"
#include "test_image.h"
#include "testplatform.h"
#include "text_recorder.h"

namespace
{
using Log = std::vector<std::string>;

// Screen size handed to GfxSetScreenSize. The five keys share the width, so a key slot is W / 5 =
// 64 pixels wide: key 2 starts at x = 64 and key 4 at x = 192. Rows from y = H on lie below the
// visible screen.
constexpr S32 W = 320;
constexpr S32 H = 240;

// Test-clock time of the latest press, whichever key it was. One variable serves all keys, so the
// times keyHold logs are right only while the held key is also the last one pressed.
U64 g_pressTime = 0;

// Registration takes plain functions without an argument, so the key number goes in as a template
// parameter and each key gets a function of its own.
template <int K> void keyPress()
{
    g_pressTime = tp_time_ms();
    callLog().add("press" + std::to_string(K));
}
template <int K> void keyRelease()
{
    callLog().add("release" + std::to_string(K));
}
// Logs the milliseconds since the press with the name, as in "hold2@1200", so comparing the log
// checks the time of each hold as well as its order.
template <int K> void keyHold()
{
    callLog().add("hold" + std::to_string(K) + "@" + std::to_string(tp_time_ms() - g_pressTime));
}
void chord()
{
    callLog().add("chord");
}
// A second chord function, distinct from chord, because ButtonBarDeregisterKeyMaskCallback finds
// its entry by function pointer.
void chordB()
{
    callLog().add("chordB");
}

/* Press and release callbacks on every key, in a mode that shows nothing. */
void configureAllKeys()
{
    // Without a mode the bar stays disabled after a screen change and calls no key callback.
    // INVISIBLE lets callbacks run while the overlay height stays 0.
    ButtonBarSetMode(BUTTONBARMODE_INVISIBLE);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_1, keyPress<1>);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_2, keyPress<2>);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_3, keyPress<3>);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_4, keyPress<4>);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_5, keyPress<5>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_1, keyRelease<1>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_2, keyRelease<2>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_3, keyRelease<3>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_4, keyRelease<4>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_5, keyRelease<5>);
}

/* Each screen's create callback runs the configuration the test gives it. */
void (*g_configure[3])() = {nullptr, nullptr, nullptr};
template <int Id> void screenCreate()
{
    // A null entry leaves the bar as the screen change set it, which the tests of the disabled bar
    // depend on.
    if (g_configure[Id] != nullptr) g_configure[Id]();
}

class KeyBar : public ::testing::Test
{
protected:
    // Tests compare tp_buzzer_timed_calls with absolute numbers, so the count has to start at 0 in
    // each case. Nothing here uses real time: the clock moves only when a test advances it.
    void SetUp() override
    {
        tp_reset();
        tp_set_product(PLATFORM_PELMARA);
        GfxSetScreenSize(W, H);
        tp_set_time_ms(100000);
        SetButtonOverlayHeight(0);
        // Clears both the screen and the equally high area below it, 2 * H rows in all. A BLACK
        // pixel in a later check therefore means that the bar drew nothing there.
        blockfillEx(0, 0, W - 1, 2 * H - 1, BLACK, 100, LAYER2);
        MMIInit(10, 10, 10);
        ButtonBarInit();
        MMIRegisterScreen(1, nullptr, screenCreate<1>, nullptr, nullptr);
        MMIRegisterScreen(2, nullptr, screenCreate<2>, nullptr, nullptr);
        // These pointers outlive a test. One left over for screen 2 would configure the bar in a
        // case that expects it to be disabled there.
        g_configure[1] = g_configure[2] = nullptr;
        // Recorders are process-wide: what an earlier case drew or called is not this one's.
        callLog().clear();
        clearTextCalls();
    }
    void TearDown() override
    {
        tp_set_keys(0);
        MMIDeInit();
    }
    /* Enters screen 1 with the given configuration: the first pass creates the screen
     * (after the key bar's pre-process hook ran), the second is the bar's first. */
    static void start(void (*configure)())
    {
        g_configure[1] = configure;
        MMIScreenGoto(1);
        // Both passes advance the clock by 0 ms, so time-outs that begin with the screen count
        // from the moment start() returns. A following pass(5000) lands exactly on the five-second
        // limit.
        pass(0);
        pass(0);
        // Drops what entering the screen logged and drew. A test that needs the band's first
        // drawing cannot use start() and runs the two passes itself.
        callLog().clear();
        clearTextCalls();
    }
    // The clock moves before the pass, so callbacks run by the pass already see the new time.
    static void pass(U64 advanceMs)
    {
        tp_advance_ms(advanceMs);
        MMIProcess();
    }
    // The new code is first seen after advanceMs has gone by: keys(0, 100) is a release noticed
    // 100 ms after the previous pass, not at once.
    static void keys(U32 code, U64 advanceMs = 10)
    {
        tp_set_keys(code);
        pass(advanceMs);
    }
};

/* ---- Beep and the disabled bar ---------------------------------------------------- */

void registerCallbacksOnly()
{
    // Registers a press, a release and a chord but sets no mode. Silence in the test is then due
    // to the disabled mode and not to missing callbacks.
    ButtonBarRegisterKeyPressCallback(KEYINDEX_1, keyPress<1>);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_1, keyRelease<1>);
    ButtonBarRegisterKeyMaskCallback(0x01, 0, chord);
}

TEST_F(KeyBar, DisabledBarBeepsOnEveryPressAndCallsNothing)
{
    start(registerCallbacksOnly);
    // Pairs of key code and running total of beeps. Each newly set bit counts once: 0x01 to 0x03
    // adds one, 0x03 to 0x02 only releases, and 0x01 to 0x1F adds four in a single pass, taking
    // the total from 3 to 7. Holding 0x1F adds nothing.
    const std::vector<std::pair<U32, U32>> script = {{0x01, 1}, {0x03, 2}, {0x02, 2}, {0x00, 2},
                                                     {0x01, 3}, {0x1F, 7}, {0x1F, 7}, {0x00, 7}};
    for (const auto& [code, beeps] : script)
    {
        keys(code);
        EXPECT_EQ(tp_buzzer_timed_calls(), beeps) << "code " << code;
    }
    EXPECT_EQ(tp_buzzer_last_timed_ms(), 100u);
    EXPECT_TRUE(callLog().take().empty());
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
}

TEST_F(KeyBar, BeepLasts100Ms)
{
    start(nullptr);
    keys(0x04);
    EXPECT_TRUE(tp_buzzer_on());
    // No screen-manager pass runs between the two checks, so the beep has to end through the ticks
    // alone.
    tp_tick(10);
    EXPECT_FALSE(tp_buzzer_on());
}

/* ---- Press, hold, repeat, release ------------------------------------------------- */

struct HoldCase
{
    const char* name;
    // Time from the press to the first hold callback; 0 switches holding off, even with a repeat
    // time set.
    U32 holdMs;
    // Interval between later hold callbacks; 0 gives one hold per press.
    U32 repeatMs;
    // How long the key is still seen down, counted from the pass that saw the press. It must be a
    // multiple of 10, the step of the test loop; the release is seen 10 ms after it.
    U32 heldMs;
    Log expected;
};

/* Names the case in test output (instead of its bytes, which hold addresses). */
std::ostream& operator<<(std::ostream& os, const HoldCase& c)
{
    return os << c.name;
}

// In HoldThenRepeat the holds come at 1000 and then every 200 ms up to 1600, as the next would be
// due at 1800 and the key is up by 1660. In ReleasedBeforeTheHold the last pass with the key down
// is at 990 ms, and the pass at exactly 1000 ms sees the release, so no hold fires. FastRepeat
// shows that a hold due on the last held pass, at 500 ms, still counts.
const std::vector<HoldCase> kHoldCases = {
    {"HoldThenRepeat",
     1000,
     200,
     1650,
     {"press2", "hold2@1000", "hold2@1200", "hold2@1400", "hold2@1600", "release2"}},
    {"HoldWithoutRepeat", 1000, 0, 3000, {"press2", "hold2@1000", "release2"}},
    {"HoldTimeZeroNeverHolds", 0, 200, 3000, {"press2", "release2"}},
    {"ReleasedBeforeTheHold", 1000, 200, 990, {"press2", "release2"}},
    {"FastRepeat",
     300,
     50,
     500,
     {"press2", "hold2@300", "hold2@350", "hold2@400", "hold2@450", "hold2@500", "release2"}},
};

class KeyHold : public KeyBar, public ::testing::WithParamInterface<HoldCase>
{
};

// Carries the test parameter into configureHold, which as a screen callback takes no argument. It
// must be set before start(), since configureHold dereferences it without a check.
const HoldCase* g_holdCase = nullptr;
void configureHold()
{
    configureAllKeys();
    ButtonBarRegisterKeyHoldCallback(KEYINDEX_2, keyHold<2>, g_holdCase->holdMs, g_holdCase->repeatMs);
}

TEST_P(KeyHold, CallbacksOverTime)
{
    g_holdCase = &GetParam();
    start(configureHold);
    keys(KEYMASK_2);
    // A pass every 10 ms meets each hold time of the table exactly, so the logged times have no
    // rounding from late passes.
    for (U32 t = 10; t <= g_holdCase->heldMs; t += 10)
    {
        pass(10);
        EXPECT_TRUE(ButtonBarIsKeyPressed(KEYINDEX_2));
    }
    keys(0);
    EXPECT_FALSE(ButtonBarIsKeyPressed(KEYINDEX_2));
    EXPECT_EQ(callLog().take(), g_holdCase->expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyHold, ::testing::ValuesIn(kHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyBar, TwoKeysChangingInOnePassCallInIndexOrder)
{
    start(configureAllKeys);
    // Both keys go down in one pass and later up in one pass, so only the index decides the order
    // in the log.
    keys(KEYMASK_5 | KEYMASK_1);
    keys(0);
    EXPECT_EQ(callLog().take(), (Log{"press1", "press5", "release1", "release5"}));
}

TEST_F(KeyBar, DeregisteredCallbacksStop)
{
    start(configureAllKeys);
    ButtonBarDeregisterKeyPressCallback(KEYINDEX_1);
    ButtonBarDeregisterKeyReleaseCallback(KEYINDEX_1);
    // Registered and removed again before the press. The pass 500 ms after the press is well
    // beyond the 100 ms hold time and would log a hold if the entry were still there.
    ButtonBarRegisterKeyHoldCallback(KEYINDEX_1, keyHold<1>, 100, 100);
    ButtonBarDeregisterKeyHoldCallback(KEYINDEX_1);
    keys(KEYMASK_1);
    pass(500);
    keys(0);
    EXPECT_TRUE(callLog().take().empty());
}

TEST_F(KeyBar, KeyIndexesOutsideTheFiveAreIgnored)
{
    start(configureAllKeys);
    // The first index past the end, one below the start and one far outside. The callbacks
    // registered here would log a 9.
    for (int bad : {5, -1, 1000})
    {
        const KEYINDEX_T k = static_cast<KEYINDEX_T>(bad);
        ButtonBarRegisterKeyPressCallback(k, keyPress<9>);
        ButtonBarRegisterKeyHoldCallback(k, keyHold<9>, 1, 1);
        ButtonBarSetKeyImages(k, nullptr, nullptr);
        ButtonBarSetKeyText(k, FONT_INDEX_TTARIAL, 10, 0, "x", "y");
        EXPECT_FALSE(ButtonBarIsKeyPressed(k));
    }
    // Pressing all five real keys shows that the calls with bad indexes neither replaced a valid
    // entry nor added one.
    keys(0x1F);
    EXPECT_EQ(callLog().take(), (Log{"press1", "press2", "press3", "press4", "press5"}));
}

/* ---- Chords ----------------------------------------------------------------------- */

struct ChordCase
{
    const char* name;
    // Compared with the whole key code, not as a subset: with mask 0x03 the code 0x07 does not
    // match, although both keys are down.
    U8 mask;
    // How long the code must stay unchanged before the chord fires; 0 fires on the first pass that
    // sees it.
    U32 holdMs;
    std::vector<std::pair<U32, U32>> steps; /* (code, ms advanced before the pass) */
    U32 expectedFires;
};

/* Names the case in test output (instead of its bytes, which hold addresses). */
std::ostream& operator<<(std::ostream& os, const ChordCase& c)
{
    return os << c.name;
}

// A chord fires once per stay on its code, and any other code arms it again, so 0x03, 0x07, 0x03
// gives two calls. With a 500 ms hold time the count starts at the pass that first sees 0x03: 400
// + 100 ms fires, 499 ms does not. The 1000 ms with only key 1 down in the last case do not count,
// which leaves 490 ms and no call.
const std::vector<ChordCase> kChordCases = {
    {"BothKeysTogether", 0x03, 0, {{0x03, 10}}, 1},
    {"SecondKeyJoins", 0x03, 0, {{0x01, 10}, {0x03, 10}}, 1},
    {"HeldChordFiresOnce", 0x03, 0, {{0x03, 10}, {0x03, 10}, {0x03, 1000}}, 1},
    {"ThirdKeyDownIsAnotherCode", 0x03, 0, {{0x07, 10}, {0x07, 10}}, 0},
    {"BackFromThreeKeysFiresAgain", 0x03, 0, {{0x03, 10}, {0x07, 10}, {0x03, 10}}, 2},
    {"ReleaseAndPressAgain", 0x03, 0, {{0x03, 10}, {0x00, 10}, {0x03, 10}}, 2},
    {"HoldChordNotBeforeItsTime", 0x03, 500, {{0x03, 10}, {0x03, 499}}, 0},
    {"HoldChordAtItsTime", 0x03, 500, {{0x03, 10}, {0x03, 400}, {0x03, 100}, {0x03, 1000}}, 1},
    {"HoldChordAgainAfterAnotherCode",
     0x03,
     500,
     {{0x03, 10}, {0x03, 500}, {0x01, 10}, {0x03, 10}, {0x03, 500}},
     2},
    {"HoldTimeCountsFromTheLastCodeChange",
     0x03,
     500,
     {{0x01, 10}, {0x01, 1000}, {0x03, 10}, {0x03, 490}},
     0},
};

class Chords : public KeyBar, public ::testing::WithParamInterface<ChordCase>
{
};

// Read by configureChord while the screen is created, so it has to be set before start().
const ChordCase* g_chordCase = nullptr;
void configureChord()
{
    ButtonBarSetMode(BUTTONBARMODE_INVISIBLE);
    ButtonBarRegisterKeyMaskCallback(g_chordCase->mask, g_chordCase->holdMs, chord);
}

TEST_P(Chords, Fires)
{
    g_chordCase = &GetParam();
    start(configureChord);
    for (const auto& [code, ms] : g_chordCase->steps)
        keys(code, ms);
    const Log log = callLog().take();
    // configureChord registers nothing but the chord, so the length of the log is the number of
    // times it fired.
    EXPECT_EQ(log.size(), g_chordCase->expectedFires);
}

INSTANTIATE_TEST_SUITE_P(Keys, Chords, ::testing::ValuesIn(kChordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyBar, ChordTableHoldsFiveAndIsClearedOnEveryScreenChange)
{
    start(nullptr);
    // Fills the table with masks 1 to 5. The third entry gets chordB, so the later removal frees a
    // slot in the middle and not at the end.
    for (int i = 0; i < BUTTONBAR_MAX_KEYMASK_HOOKS; ++i)
        EXPECT_TRUE(ButtonBarRegisterKeyMaskCallback(static_cast<U8>(i + 1), 0, i == 2 ? chordB : chord));
    EXPECT_FALSE(ButtonBarRegisterKeyMaskCallback(0x1F, 0, chord));
    EXPECT_TRUE(ButtonBarDeregisterKeyMaskCallback(chordB));
    EXPECT_FALSE(ButtonBarDeregisterKeyMaskCallback(chordB));
    EXPECT_TRUE(ButtonBarRegisterKeyMaskCallback(0x1F, 0, chordB)) << "the freed slot is taken again";
    // All five registrations succeed again only if the change to screen 2 emptied the table; one
    // entry left over would make the last of them fail.
    MMIScreenGoto(2);
    pass(10);
    for (int i = 0; i < BUTTONBAR_MAX_KEYMASK_HOOKS; ++i)
        EXPECT_TRUE(ButtonBarRegisterKeyMaskCallback(1, 0, chord));
}

TEST_F(KeyBar, ChordsAreSkippedWhileTheBarIsDisabled)
{
    start(nullptr);
    // The code matches on the first pass and the hold time is 0, so only the disabled mode can
    // keep this chord from firing.
    ButtonBarRegisterKeyMaskCallback(0x01, 0, chord);
    keys(0x01);
    EXPECT_TRUE(callLog().take().empty());
}

/* ---- Block after a screen change -------------------------------------------------- */

void configureAllKeysWithChord()
{
    configureAllKeys();
    ButtonBarRegisterKeyMaskCallback(0x03, 0, chord);
}

TEST_F(KeyBar, AfterAScreenChangeKeyCallbacksWaitUntilAllKeysAreUp)
{
    // start() sets the entry of screen 1 only, so the configuration of screen 2 is given
    // separately, before the change.
    g_configure[2] = configureAllKeysWithChord;
    start(configureAllKeys);
    keys(KEYMASK_1);
    EXPECT_EQ(callLog().take(), (Log{"press1"}));

    MMIScreenGoto(2); /* the key that changed the screen is still down */
    pass(10);
    // Code 0x03 is the chord's mask, so the chord fires, while key 2's own press callback is held
    // back because key 1 has been down since before the change.
    keys(KEYMASK_1 | KEYMASK_2);
    EXPECT_EQ(callLog().take(), (Log{"chord"})) << "chords are not held back, keys are";
    // Key 1 goes up here while key 2 stays down, so the block goes on. The pass that sees code 0
    // logs no release for key 2 either; only presses after it act.
    keys(KEYMASK_2);
    keys(0);
    EXPECT_TRUE(callLog().take().empty()) << "neither the old key's release nor any other key callback";
    // One beep for key 1 on the first screen and one for key 2 on the second. Releases and the
    // screen change add none.
    EXPECT_EQ(tp_buzzer_timed_calls(), 2u) << "the presses still beep";
    keys(KEYMASK_3);
    keys(0);
    EXPECT_EQ(callLog().take(), (Log{"press3", "release3"}));
}

TEST_F(KeyBar, ScreenChangeResetsTheBarToDisabled)
{
    start(configureAllKeys);
    MMIScreenGoto(2);
    pass(10);
    // A pass with all keys up would end the block after the screen change, so the silence of key 4
    // below comes from the disabled mode and not from the block.
    keys(0);
    keys(KEYMASK_4);
    EXPECT_TRUE(callLog().take().empty());
    EXPECT_EQ(tp_buzzer_timed_calls(), 1u);
}

/* ---- Visibility ------------------------------------------------------------------- */

bool g_slide = false;
void configureTimeout()
{
    configureAllKeys();
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_WITH_TIMEOUT);
    ButtonBarSetHeight(48);
    // Evaluated while the screen is created. g_slide keeps its value from one test to the next, so
    // a test using this configuration sets it before start().
    ButtonBarSetAnimation(g_slide ? BUTTONBARANIMATION_SLIDE : BUTTONBARANIMATION_NONE);
}

TEST_F(KeyBar, TimeoutModeHidesFiveSecondsAfterTheLastKeyChange)
{
    g_slide = false;
    start(configureTimeout);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    keys(KEYMASK_1);
    keys(0, 100); /* the last change of the code */
    EXPECT_EQ(callLog().take(), (Log{"press1", "release1"}));
    // The time-out restarts with the release, not the press. Counted from the pass that saw the
    // release, the bar is shown at 4990 ms, begins to hide at 5000 ms and, without animation, is
    // gone on the pass after that.
    pass(4990);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u) << "4990 ms after the change";
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u) << "starts hiding at 5000 ms";
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);

    /* A press on the hidden bar only shows it (and beeps): neither its press nor the
     * release that follows once the bar is shown acts. */
    keys(KEYMASK_1);
    // One pass reads the key, the next reacts to it and the one after has the bar at full height,
    // so the key stays down for three passes.
    keys(KEYMASK_1);
    keys(KEYMASK_1);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    EXPECT_TRUE(callLog().take().empty());
    // The first press and the waking press. A press that only shows the bar still beeps.
    EXPECT_EQ(tp_buzzer_timed_calls(), 2u);
    keys(0);
    EXPECT_TRUE(callLog().take().empty()) << "the waking tap only shows the bar";
    keys(KEYMASK_1);
    keys(0);
    EXPECT_EQ(callLog().take(), (Log{"press1", "release1"})) << "keys act once the bar is shown";
}

void configureTimeoutWithHold()
{
    configureTimeout();
    ButtonBarRegisterKeyHoldCallback(KEYINDEX_2, keyHold<2>, 1000, 200);
}

TEST_F(KeyBar, AHeldKeyKeepsTheTimedBarShownAndItsCallbacksGoing)
{
    g_slide = false;
    start(configureTimeoutWithHold);
    keys(KEYMASK_2);
    /* Held for 8 s, a pass every 10 ms: the bar stays under the finger. */
    for (int t = 10; t <= 8000; t += 10)
    {
        // The loop runs past the 5 s time-out, so the bar would vanish midway if the time counted
        // from the press.
        pass(10);
        ASSERT_EQ(GetButtonOverlayHeight(), 48u) << "held for " << t << " ms";
    }
    keys(0);
    Log expected = {"press2"};
    // Holds at 1000, 1200 and so on up to 8000 ms, 36 entries in all. The last is due on the final
    // pass with the key down.
    for (int t = 1000; t <= 8000; t += 200)
        expected.push_back("hold2@" + std::to_string(t));
    expected.push_back("release2");
    EXPECT_EQ(callLog().take(), expected);
    /* The time-out counts from the release. */
    pass(4980);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    // 4980 + 20 = 5000 ms after the release starts the hiding, and the following pass brings the
    // height to 0.
    pass(20);
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
}

/* A key pressed on the very pass on which the time-out runs out finds the bar shown, so
 * it acts: its press, and then its release, whether tapped or held. The bar stays shown
 * under it and times out 5 s after the release. */
struct TimeoutEdgeCase
{
    const char* name;
    bool slide;
    U64 lateMs;     /* how long after the 5 s that pass comes */
    int heldPasses; /* 10 ms passes between press and release */
};

std::ostream& operator<<(std::ostream& os, const TimeoutEdgeCase& c)
{
    return os << c.name;
}

class KeyBarTimeoutEdge : public KeyBar, public ::testing::WithParamInterface<TimeoutEdgeCase>
{
};

TEST_P(KeyBarTimeoutEdge, AKeyPressedAsTheTimeOutRunsOutActsAndKeepsTheBarShown)
{
    const TimeoutEdgeCase& c = GetParam();
    g_slide = c.slide;
    start(configureTimeout);
    keys(KEYMASK_1);
    keys(0, 100); /* the last change of the code */
    callLog().clear();
    pass(4990);
    ASSERT_EQ(GetButtonOverlayHeight(), 48u);

    // The press is first seen on the pass that would otherwise start hiding, at 5000 ms or, with
    // lateMs = 300, at 5300 ms after the last change.
    keys(KEYMASK_1, 10 + c.lateMs); /* 5000 ms or more after the change */
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    EXPECT_EQ(callLog().take(), (Log{"press1"}));
    // 300 passes hold the key for 3 s; with 0 passes the loop is skipped and the key goes up on
    // the next pass.
    for (int i = 1; i <= c.heldPasses; ++i)
    {
        pass(10);
        ASSERT_EQ(GetButtonOverlayHeight(), 48u) << "held for " << 10 * i << " ms";
    }
    keys(0);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    EXPECT_EQ(callLog().take(), (Log{"release1"})) << "a press that acted is released";

    pass(4990);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u) << "4990 ms after the release";
    pass(10);
    pass(10);
    // Checks for less than full height instead of 0, because with the slide one pass takes off
    // only 2 pixels and leaves 46.
    EXPECT_LT(GetButtonOverlayHeight(), 48u) << "hiding 5000 ms after the release";
}

INSTANTIATE_TEST_SUITE_P(KeyBar, KeyBarTimeoutEdge,
                         ::testing::Values(TimeoutEdgeCase{"Tap", false, 0, 0},
                                           TimeoutEdgeCase{"TapWithSlide", true, 0, 0},
                                           TimeoutEdgeCase{"TapOnALatePass", false, 300, 0},
                                           TimeoutEdgeCase{"Held", false, 0, 300},
                                           TimeoutEdgeCase{"HeldWithSlide", true, 0, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyBar, AKeyHeldOnTheHiddenBarOnlyShowsIt)
{
    g_slide = false;
    start(configureTimeoutWithHold);
    // No key was touched since start(), so the time-out runs from there: this pass starts the
    // hiding and the next ends it.
    pass(5000);
    pass(10);
    ASSERT_EQ(GetButtonOverlayHeight(), 0u);
    keys(KEYMASK_2);
    // Three seconds are well past the 1000 ms hold time, so a waking press that counted as a real
    // one would log several holds.
    for (int t = 10; t <= 3000; t += 10)
        pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 48u);
    keys(0);
    EXPECT_TRUE(callLog().take().empty()) << "the waking press neither holds nor releases";
    EXPECT_EQ(tp_buzzer_timed_calls(), 1u);
    // The same key pressed again, now on a shown bar, goes through press, hold and release as
    // usual.
    keys(KEYMASK_2);
    pass(1000);
    keys(0);
    EXPECT_EQ(callLog().take(), (Log{"press2", "hold2@1000", "release2"}));
}

TEST_F(KeyBar, SlideTakes24PassesToHideAnd24ToShow)
{
    g_slide = true;
    start(configureTimeout);
    pass(5000);
    ASSERT_EQ(GetButtonOverlayHeight(), 48u) << "the pass that starts hiding";
    std::vector<U32> hiding;
    // Gathers one height per pass until the bar is gone. The limit of 30 is above the 24 passes
    // expected, so a bar that never reaches 0 fails the comparison and does not hang the test.
    for (int i = 0; i < 30 && (hiding.empty() || hiding.back() != 0); ++i)
    {
        pass(10);
        hiding.push_back(GetButtonOverlayHeight());
    }
    std::vector<U32> expectedHiding;
    // Yields the 23 heights from 46 down to 2; the final 0 is added by hand. Letting the unsigned
    // h count down past 0 would wrap it round and the loop would not end.
    for (U32 h = 46; h >= 2; h -= 2)
        expectedHiding.push_back(h);
    expectedHiding.push_back(0);
    EXPECT_EQ(hiding, expectedHiding);

    keys(KEYMASK_3); /* seen by the visibility step on the next pass */
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
    std::vector<U32> showing;
    for (int i = 0; i < 30 && (showing.empty() || showing.back() != 48); ++i)
    {
        pass(10);
        showing.push_back(GetButtonOverlayHeight());
    }
    std::vector<U32> expectedShowing;
    for (U32 h = 2; h <= 48; h += 2)
        expectedShowing.push_back(h);
    EXPECT_EQ(showing, expectedShowing);
}

void configureAlways()
{
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    ButtonBarSetHeight(40);
}

TEST_F(KeyBar, OverlayHeightPerMode)
{
    start(configureAlways);
    EXPECT_EQ(GetButtonOverlayHeight(), 40u);
    pass(60000);
    EXPECT_EQ(GetButtonOverlayHeight(), 40u) << "always shown";
    ButtonBarSetMode(BUTTONBARMODE_INVISIBLE);
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
    // Shows the bar again first. Otherwise the height of 0 after DISABLED could be the one left by
    // INVISIBLE.
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    pass(10);
    ButtonBarSetMode(BUTTONBARMODE_DISABLED);
    pass(10);
    EXPECT_EQ(GetButtonOverlayHeight(), 0u);
}

/* ---- Band drawing ----------------------------------------------------------------- */

constexpr U16 kBackground = 0x00F0;
// Three different colours for background, up image and down image let a single pixel tell which of
// them was drawn last.
constexpr U16 kUp = 0x0A0A;
constexpr U16 kDown = 0x0B0B;

const TestImage& upImage()
{
    // Static, so the pixels stay valid after the configuration returns: the bar draws from the
    // pointer on later passes.
    static const TestImage image(20, 20, kUp);
    return image;
}
const TestImage& downImage()
{
    static const TestImage image(20, 20, kDown);
    return image;
}

void configureBand()
{
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    ButtonBarSetHeight(40);
    ButtonBarSetBackgroundColour(kBackground);
    // Key 2 has both images and key 4 only the up image. Key 1 has two caption lines and key 3
    // one, so each drawing of the band makes three text calls, in key order.
    ButtonBarSetKeyImages(KEYINDEX_2, upImage().get(), downImage().get());
    ButtonBarSetKeyImages(KEYINDEX_4, upImage().get(), nullptr);
    ButtonBarSetKeyText(KEYINDEX_1, FONT_INDEX_TTCOMIC, 12, 0x1111, "Two", "lines");
    ButtonBarSetKeyText(KEYINDEX_3, FONT_INDEX_TTFUTURE, 14, 0x2222, "One", nullptr);
}

U16 front(S32 x, S32 y)
{
    return _read_pixel(x, y, LAYER2);
}

TEST_F(KeyBar, BandIsDrawnBelowTheScreenWithImagesAndCaptions)
{
    // start() would clear the recorded calls of the first drawing, which are what this test looks
    // at.
    g_configure[1] = configureBand;
    MMIScreenGoto(1);
    pass(0);
    EXPECT_TRUE(textCalls().empty()) << "configured in the create step, after the key bar's hook";
    pass(0);
    EXPECT_EQ(front(300, H), kBackground);
    EXPECT_EQ(front(300, H + 40), kBackground) << "the fill covers height + 1 rows";
    EXPECT_EQ(front(300, H + 41), BLACK);
    EXPECT_EQ(front(300, H - 1), BLACK) << "nothing on the visible screen";
    // The image is 20 by 20 and is placed at the slot's top left corner, so it covers x 64 to 83
    // and the background begins again at 84.
    EXPECT_EQ(front(64, H), kUp) << "key 2 at x = W / 5";
    EXPECT_EQ(front(83, H + 19), kUp);
    EXPECT_EQ(front(84, H), kBackground);

    const auto calls = textCalls();
    ASSERT_EQ(calls.size(), 3u);
    /* cx = x + W / 10, cy = H + height / 2 = 260. */
    EXPECT_EQ(std::make_pair(calls[0].x, calls[0].y), std::make_pair(32, 260 - 12));
    // Two lines meet at the centre: the first starts one font size above it, at 260 - 12 = 248,
    // the second at 260. A single line starts half its size above, at 260 - 7 = 253.
    EXPECT_EQ(std::make_pair(calls[1].x, calls[1].y), std::make_pair(32, 260));
    EXPECT_EQ(std::make_pair(calls[2].x, calls[2].y), std::make_pair(128 + 32, 260 - 7));
    EXPECT_EQ(calls[0].text, "Two");
    EXPECT_EQ(calls[1].text, "lines");
    EXPECT_EQ(calls[2].text, "One");
    EXPECT_EQ(calls[0].fontIndex, FONT_INDEX_TTCOMIC);
    EXPECT_EQ(calls[2].fontIndex, FONT_INDEX_TTFUTURE);
    EXPECT_EQ(calls[2].fontSize, 14u);
    EXPECT_EQ(calls[0].colour, 0x1111);
    EXPECT_EQ(calls[0].align, HORIZONTAL_ALIGNMENT_CENTRE);
    EXPECT_EQ(calls[0].layer, LAYER2);
    EXPECT_EQ(calls[0].elementId, ELEMENTID_INVALID);
}

TEST_F(KeyBar, BandIsDrawnAgainOnlyWhenSomethingChanged)
{
    start(configureBand);
    pass(10);
    EXPECT_TRUE(textCalls().empty()) << "nothing changed";

    keys(KEYMASK_2 | KEYMASK_4);
    // One changed key redraws the whole band, so all three captions are drawn again although keys
    // 2 and 4 have none.
    EXPECT_EQ(textCalls().size(), 3u) << "the key code changed";
    EXPECT_EQ(front(64, H), kDown);
    EXPECT_EQ(front(192, H), kUp) << "a key without a down image keeps its up image";
    clearTextCalls();
    keys(KEYMASK_2 | KEYMASK_4);
    EXPECT_TRUE(textCalls().empty()) << "held keys change nothing";

    keys(0);
    EXPECT_EQ(front(64, H), kUp);
    clearTextCalls();
    ButtonBarSetBackgroundColour(RED);
    pass(10);
    EXPECT_EQ(textCalls().size(), 3u);
    EXPECT_EQ(front(300, H), RED);
}

TEST_F(KeyBar, InvisibleBarDrawsNothing)
{
    // The band is first drawn in kBackground while the bar is visible. RED at the end would mean
    // that the invisible bar was drawn; the old colour also shows that hiding does not wipe the
    // pixels.
    start(configureBand);
    ButtonBarSetMode(BUTTONBARMODE_INVISIBLE);
    ButtonBarSetBackgroundColour(RED);
    keys(KEYMASK_2);
    EXPECT_TRUE(textCalls().empty());
    EXPECT_EQ(front(300, H), kBackground);
}

/* Caption sizes and band heights at the ends of their range: positions are the exact
 * values of the placement rules, held at the ends of the coordinate range. */
constexpr S32 kMax = std::numeric_limits<S32>::max();
// 2147483648, one more than the largest S32, so a size of this value cannot be converted to a
// coordinate before the subtraction without going wrong.
constexpr U32 kHalfRange = 0x80000000u;

void configureExtremeBand()
{
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    ButtonBarSetHeight(0xFFFFFFFFu);
    ButtonBarSetKeyText(KEYINDEX_1, FONT_INDEX_TTARIAL, kHalfRange, 0x1111, "Two", "lines");
    ButtonBarSetKeyText(KEYINDEX_2, FONT_INDEX_TTARIAL, 0xFFFFFFFFu, 0x1111, "One", nullptr);
}

TEST_F(KeyBar, ExtremeCaptionSizesAndHeightSaturate)
{
    start(configureExtremeBand);
    // start() dropped the calls of the first drawing, and the changed key code makes the band draw
    // again.
    keys(KEYMASK_1);
    const auto calls = textCalls();
    ASSERT_EQ(calls.size(), 3u);
    /* cy = H + height / 2 = 240 + 2147483647, beyond the range. */
    const S64 cy = H + 0x7FFFFFFFll;
    // cy is 2147483887. Minus 2147483648 that is 239, and the single line gives 2147483887 -
    // 2147483647 = 240. Both fit only if cy is kept wide until the size is taken off; holding cy
    // at kMax first would give -1 and 0.
    EXPECT_EQ(calls[0].y, static_cast<S32>(cy - kHalfRange)) << "first of two lines: cy - size";
    EXPECT_EQ(calls[1].y, kMax) << "second line at cy";
    EXPECT_EQ(calls[2].y, static_cast<S32>(cy - 0xFFFFFFFFll / 2)) << "one line: cy - size / 2";
    EXPECT_EQ(calls[0].fontSize, kHalfRange);
    EXPECT_EQ(calls[2].fontSize, 0xFFFFFFFFu);
    EXPECT_EQ(GetButtonOverlayHeight(), static_cast<U32>(H)) << "the overlay is at most the screen";
    EXPECT_EQ(front(300, 2 * H - 1), 0xFFFF) << "the band's default background fills to the layer's end";
}

TEST_F(KeyBar, KeyTextsHoldAtMost254Characters)
{
    start(configureBand);
    const std::string longText(400, 'k');
    ButtonBarSetKeyText(KEYINDEX_5, FONT_INDEX_TTARIAL, 10, 0, longText.c_str(), nullptr);
    pass(10);
    const auto calls = textCalls();
    // Key 5's caption joins the three of configureBand and comes last, since captions are drawn in
    // key order.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].text, std::string(254, 'k'));
}
} // namespace
