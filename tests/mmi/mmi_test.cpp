/* Screen manager: the order of screen callbacks and hooks in a pass and at a screen
 * change, MMIInvalidate, the ring of visited screens, the registry and hook tables and
 * their limits, over recording callbacks. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "call_log.h"
#include "elements.h"
#include "gfx_types.h"
#include "hotareas.h"
#include "layer_merger.h"
#include "mmi.h"
#include "testplatform.h"

namespace
{
using Log = std::vector<std::string>;

// A screen callback takes no argument, so the id is baked into the template. Each Id gives a
// separate function, and the log entry tells whose callback ran: enter<2> adds "enter2".
template <int Id> void enter()
{
    callLog().add("enter" + std::to_string(Id));
}
template <int Id> void create()
{
    callLog().add("create" + std::to_string(Id));
}
template <int Id> void update()
{
    callLog().add("update" + std::to_string(Id));
}
// Logged as "exit", not "leave", so the expected lists below say "exit1" for leave<1>.
template <int Id> void leave()
{
    callLog().add("exit" + std::to_string(Id));
}

// Id serves both as the screen id and as the number in the log entries. A test that needs the two
// to differ calls MMIRegisterScreen directly.
template <int Id> BOOL registerScreen()
{
    return MMIRegisterScreen(Id, enter<Id>, create<Id>, update<Id>, leave<Id>);
}

// Indexed by the Kind argument of hook, so the order here must match the numbers 0 to 7 paired
// with the callback types in registerHookOfEveryKind.
const char* const kKindNames[] = {"ENTER",     "EXIT",       "PREPROCESS", "POSTPROCESS",
                                  "PRECREATE", "POSTCREATE", "PREUPDATE",  "POSTUPDATE"};

// Kind picks the name and N tells apart hooks of one kind: hook<6, 0> adds "PREUPDATE0". Kind must
// stay within 0 to 7, the range of kKindNames.
template <int Kind, int N> void hook()
{
    callLog().add(std::string(kKindNames[Kind]) + std::to_string(N));
}

/* Hook N of every kind. */
template <int N> void registerHookOfEveryKind()
{
    // The number and the callback type on each line are paired by hand. A mismatched pair would
    // still compile, but log its calls under another kind's name.
    MMIRegisterCallback(MMICALLBACKTYPE_ENTER, hook<0, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_EXIT, hook<1, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_PREPROCESS, hook<2, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_POSTPROCESS, hook<3, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_PRECREATE, hook<4, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_POSTCREATE, hook<5, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_PREUPDATE, hook<6, N>);
    MMIRegisterCallback(MMICALLBACKTYPE_POSTUPDATE, hook<7, N>);
}

// Starts each test with a freshly initialised manager, an empty hot area table and an empty log.
// Tests act through the MMI calls and then compare the whole log, so an unexpected call fails them
// just as a missing one does.
class ScreenManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        GfxSetScreenSize(800, 480);
        tp_set_time_ms(1000);
        // Hot areas outlive MMIDeInit, and some tests expect their first area to get index 0, so
        // areas left by an earlier test have to go.
        HotAreaResetAll();
        MMIInit(10, 10, 10);
        MMIProcess(); /* takes an invalidation left by an earlier test */
        // Comes last, so that whatever the setup itself or an earlier test logged is not counted
        // in the test's first comparison.
        callLog().clear();
    }
    void TearDown() override { MMIDeInit(); }

    // Runs one pass and returns the log. Entries added before the pass and not yet taken would
    // come first in the result, which is why tests clear or take the log after a goto.
    static Log pass()
    {
        MMIProcess();
        return callLog().take();
    }
};

/* ---- A screen's life -------------------------------------------------------------- */

TEST_F(ScreenManager, ScreenChangeRunsExitThenEnterAndTheNextPassCreates)
{
    registerScreen<1>();
    registerScreen<2>();
    registerHookOfEveryKind<0>();
    MMIScreenGoto(1);
    // No screen is left at the first goto, so there is no exit callback, yet the EXIT hook still
    // runs.
    EXPECT_EQ(callLog().take(), (Log{"EXIT0", "ENTER0", "enter1"}));
    EXPECT_EQ(pass(), (Log{"PREPROCESS0", "PRECREATE0", "create1", "POSTCREATE0", "PREUPDATE0", "update1",
                           "POSTUPDATE0", "POSTPROCESS0"}));
    // Creation is done once per screen change: the second pass drops the create callback together
    // with its two hooks.
    EXPECT_EQ(pass(), (Log{"PREPROCESS0", "PREUPDATE0", "update1", "POSTUPDATE0", "POSTPROCESS0"}));
    MMIScreenGoto(2);
    // The hooks sit between the two screen callbacks: the old screen's exit precedes the EXIT
    // hook, and the new screen's enter follows the ENTER hook.
    EXPECT_EQ(callLog().take(), (Log{"exit1", "EXIT0", "ENTER0", "enter2"}));
    EXPECT_EQ(MMIGetScreenIdCurrent(), 2u);
}

void touchPressed(uintptr_t)
{
    callLog().add("touch");
}

/* The kit's erase step still finds the old screen's hot areas and element records (the
 * buttons erase themselves through them); by the pre-create hooks they are gone. */
void checkOldScreenRecords()
{
    GFX_RECT_T r{};
    callLog().add(ElementGetPrevRect(42, &r) ? "elements kept" : "elements reset");
    // Looks for the area that the test below creates at index 0, with data 7 and right edge 12345.
    // The && reads the rectangle only when the data matches, and the comma makes HotAreaGet fill r
    // before Right is compared. Element 42's box ends far short of 12345, so a value left in r by
    // the line above cannot pass for the area.
    callLog().add(HotAreaGetCallbackData(0) == 7 && (HotAreaGet(0, &r), r.Right == 12345) ? "areas kept"
                                                                                          : "areas reset");
}
void eraseOldScreen()
{
    callLog().add("erase");
    checkOldScreenRecords();
}

TEST_F(ScreenManager, InvalidatedPassRunsEveryStepInOrderAndOnlyOnce)
{
    registerScreen<1>();
    MMIScreenGoto(1);
    // Uses up the creation due after the goto, so that the create step seen later can come only
    // from MMIInvalidate.
    MMIProcess();
    registerHookOfEveryKind<0>();
    // Registered after hook 0 of the same kind, so its two entries follow "PRECREATE0" in the log.
    MMIRegisterCallback(MMICALLBACKTYPE_PRECREATE, checkOldScreenRecords);
    MMIRegisterCallback(MMICALLBACKTYPE_POSTCREATE, checkOldScreenRecords);
    MMISetScreenEraseCallback(eraseOldScreen);

    /* An element with a previous box and a hot area that the touch presses this pass. */
    ElementUpdate(42, 10, 10, 20, 20);
    // ElementUpdate records the current box, and the flip makes it the previous one, which
    // ElementGetPrevRect reads.
    ElementFlip();
    GFX_RECT_T prev{};
    // Proves the record exists beforehand; without it, "elements reset" could appear without any
    // reset having happened.
    ASSERT_TRUE(ElementGetPrevRect(42, &prev));
    ASSERT_EQ(HotAreaCreatePos(0, 0, 12345, 479, touchPressed, nullptr, 7), 0);
    tp_touch_press(5, 5);
    callLog().clear();

    MMIInvalidate();
    EXPECT_TRUE(callLog().take().empty()) << "invalidation calls nothing by itself";
    // The touch is dispatched before the PREPROCESS hook, while the old areas still exist. The
    // reset falls between the erase step and the pre-create hooks, so create1 starts with empty
    // tables, and anything it adds is not wiped afterwards.
    EXPECT_EQ(pass(), (Log{"touch", "PREPROCESS0", "erase", "elements kept", "areas kept", "PRECREATE0",
                           "elements reset", "areas reset", "create1", "POSTCREATE0", "elements reset",
                           "areas reset", "PREUPDATE0", "update1", "POSTUPDATE0", "POSTPROCESS0"}));
    // The invalidation was used up by the pass before, and the touched area went with the reset,
    // so neither shows again.
    EXPECT_EQ(pass(), (Log{"PREPROCESS0", "PREUPDATE0", "update1", "POSTUPDATE0", "POSTPROCESS0"}));
}

void eraseStep()
{
    callLog().add("erase");
}

TEST_F(ScreenManager, TheEraseStepRunsAtEveryScreenChangeUntilRemovedOrInitAgain)
{
    registerScreen<1>();
    registerScreen<2>();
    MMIScreenGoto(1);
    MMISetScreenEraseCallback(eraseStep);
    callLog().clear();
    // The goto came before the erase callback was set, and the step still runs: the callback is
    // consulted in the pass, not at the goto.
    EXPECT_EQ(pass(), (Log{"erase", "create1", "update1"}));
    EXPECT_EQ(pass(), (Log{"update1"})) << "no screen change, no erase";
    MMIScreenGoto(2);
    // Drops "exit1" and "enter2", which the goto logs at once.
    callLog().clear();
    EXPECT_EQ(pass(), (Log{"erase", "create2", "update2"}));
    MMIInvalidate();
    EXPECT_EQ(pass(), (Log{"erase", "create2", "update2"}));
    MMISetScreenEraseCallback(nullptr);
    MMIInvalidate();
    EXPECT_EQ(pass(), (Log{"create2", "update2"}));

    MMISetScreenEraseCallback(eraseStep);
    MMIInit(10, 10, 10);
    // MMIInit also emptied the registry, so the screen has to be registered again before the goto
    // can find it.
    registerScreen<1>();
    MMIScreenGoto(1);
    callLog().clear();
    EXPECT_EQ(pass(), (Log{"create1", "update1"})) << "MMIInit forgets it";
}

TEST_F(ScreenManager, GotoTheCurrentScreenLeavesEntersAndCreatesItAgain)
{
    registerScreen<1>();
    MMIScreenGoto(1);
    MMIProcess();
    callLog().clear();
    MMIScreenGoto(1);
    EXPECT_EQ(callLog().take(), (Log{"exit1", "enter1"}));
    EXPECT_EQ(pass(), (Log{"create1", "update1"}));
    // The repeated goto took a ring position of its own, so one step back is screen 1 again, not
    // an empty position.
    EXPECT_EQ(MMIGetScreenIdFromStack(1), 1u);
}

TEST_F(ScreenManager, NoScreenYetRunsOnlyHotAreasAndHooks)
{
    // Registered but never entered: registration alone does not make a screen current.
    registerScreen<1>();
    registerHookOfEveryKind<0>();
    ASSERT_EQ(HotAreaCreatePos(0, 0, 799, 479, touchPressed, nullptr, 0), 0);
    tp_touch_press(5, 5);
    EXPECT_EQ(MMIGetScreenIdCurrent(), SCREENID_INVALID);
    // The update hooks run even with no screen to update, while the create hooks stay out because
    // no creation is due.
    EXPECT_EQ(pass(), (Log{"touch", "PREPROCESS0", "PREUPDATE0", "POSTUPDATE0", "POSTPROCESS0"}));
}

TEST_F(ScreenManager, MissingScreenCallbacksAreSkipped)
{
    MMIRegisterScreen(4, nullptr, nullptr, nullptr, nullptr);
    registerScreen<5>();
    MMIScreenGoto(4);
    MMIProcess();
    MMIScreenGoto(5);
    // The log has not been emptied since the setup, so this also shows that entering screen 4, its
    // pass and leaving it added nothing.
    EXPECT_EQ(callLog().take(), (Log{"enter5"}));
    MMIScreenGoto(4);
    EXPECT_EQ(callLog().take(), (Log{"exit5"}));
}

/* A change asked for by the update callback or a pre-process hook. */
void gotoTwo()
{
    MMIScreenGoto(2);
}
// A global, since the update callback takes no argument. It is cleared after one use, so the
// change is asked for once.
bool g_updateGoesToTwo = false;
void updateThenGotoTwo()
{
    callLog().add("update1");
    if (g_updateGoesToTwo) MMIScreenGoto(2);
    g_updateGoesToTwo = false;
}

TEST_F(ScreenManager, ChangeFromTheUpdateTakesEffectOnTheNextPass)
{
    MMIRegisterScreen(1, enter<1>, create<1>, updateThenGotoTwo, leave<1>);
    registerScreen<2>();
    MMIScreenGoto(1);
    MMIProcess();
    callLog().clear();
    g_updateGoesToTwo = true;
    // The exit and enter callbacks run inside the MMIScreenGoto call, hence within this pass. The
    // create step of the pass is already over by then, so create2 waits for the next one.
    EXPECT_EQ(pass(), (Log{"update1", "exit1", "enter2"}));
    EXPECT_EQ(pass(), (Log{"create2", "update2"}));
}

TEST_F(ScreenManager, ChangeFromAPreProcessHookIsSeenInTheSamePass)
{
    registerScreen<1>();
    registerScreen<2>();
    MMIScreenGoto(1);
    MMIProcess();
    MMIRegisterCallback(MMICALLBACKTYPE_PREPROCESS, gotoTwo);
    callLog().clear();
    // Pre-process hooks run ahead of the create step, so the new screen is created and updated at
    // once, and screen 1 gets no further update.
    EXPECT_EQ(pass(), (Log{"exit1", "enter2", "create2", "update2"}));
}

TEST_F(ScreenManager, UnknownIdChangesNothingAndCallsNothing)
{
    registerScreen<1>();
    registerHookOfEveryKind<0>();
    MMIScreenGoto(1);
    MMIProcess();
    callLog().clear();
    MMIScreenGoto(99);
    // The id is looked up before anything is called: not even the EXIT and ENTER hooks run.
    EXPECT_TRUE(callLog().take().empty());
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    EXPECT_EQ(pass(), (Log{"PREPROCESS0", "PREUPDATE0", "update1", "POSTUPDATE0", "POSTPROCESS0"}));
}

TEST_F(ScreenManager, DuplicateIdFindsTheFirstRecordOnly)
{
    // Both records carry id 3; the suffixes 30 and 31 serve only to show in the log which of them
    // was found.
    MMIRegisterScreen(3, enter<30>, create<30>, update<30>, leave<30>);
    MMIRegisterScreen(3, enter<31>, create<31>, update<31>, leave<31>);
    MMIScreenGoto(3);
    EXPECT_EQ(callLog().take(), (Log{"enter30"}));
}

/* ---- The ring of visited screens -------------------------------------------------- */

TEST_F(ScreenManager, GoingBackKeepsTheEntriesAheadUntilAGotoOverwritesThem)
{
    registerScreen<1>();
    registerScreen<2>();
    registerScreen<3>();
    MMIScreenGoto(1);
    MMIScreenGoto(2);
    callLog().clear();
    MMIScreenGotoPrev();
    EXPECT_EQ(callLog().take(), (Log{"exit2", "enter1"}));
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    EXPECT_EQ(MMIGetScreenIdFromStack(1), SCREENID_INVALID) << "position 0 was never filled";
    // The ring has 10 positions. From position 1, going back 9 gives 1 - 9 = -8, which wraps to
    // position 2.
    EXPECT_EQ(MMIGetScreenIdFromStack(9), 2u) << "screen 2 stays one position ahead";
    EXPECT_EQ(pass(), (Log{"create1", "update1"}));
    MMIScreenGoto(3);
    EXPECT_EQ(MMIGetScreenIdCurrent(), 3u);
    EXPECT_EQ(MMIGetScreenIdFromStack(1), 1u);
    // The goto wrote screen 3 over screen 2 at position 2. Nine back from there is 2 - 9 = -7,
    // which wraps to position 3, never filled.
    EXPECT_EQ(MMIGetScreenIdFromStack(9), SCREENID_INVALID);
}

TEST_F(ScreenManager, GoingBackFromTheFirstScreenDoesNothing)
{
    registerScreen<1>();
    MMIScreenGoto(1);
    MMIProcess();
    callLog().clear();
    // The position before the first goto is empty, so there is no screen to enter, and the current
    // one is neither left nor created again.
    MMIScreenGotoPrev();
    EXPECT_TRUE(callLog().take().empty());
    EXPECT_EQ(pass(), (Log{"update1"}));
}

TEST_F(ScreenManager, GoingBackTwiceGoesBackTwoScreens)
{
    registerScreen<1>();
    registerScreen<2>();
    registerScreen<3>();
    MMIScreenGoto(1);
    MMIScreenGoto(2);
    MMIScreenGoto(3);
    MMIScreenGotoPrev();
    MMIScreenGotoPrev();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    // Steps back move the current position without adding entries. From position 1, 8 back is -7,
    // which wraps to position 3, where screen 3 still stands.
    EXPECT_EQ(MMIGetScreenIdFromStack(8), 3u);
}

/* Twelve gotos on a ring of 10: ids 1..12 at positions 1..12 mod 10. */
class FullRing : public ScreenManager
{
protected:
    void SetUp() override
    {
        ScreenManager::SetUp();
        registerScreen<1>(), registerScreen<2>(), registerScreen<3>(), registerScreen<4>();
        registerScreen<5>(), registerScreen<6>(), registerScreen<7>(), registerScreen<8>();
        registerScreen<9>(), registerScreen<10>();
        // Gotos 11 and 12 reuse ids 1 and 2 and land on positions 1 and 2, so the ring ends up
        // full, with screen 2 current at position 2.
        for (U32 id = 1; id <= 12; ++id)
            MMIScreenGoto(id > 10 ? id - 10 : id);
        // Uses up the creation due after the last goto, so a later create entry belongs to the
        // test's own call.
        MMIProcess();
        callLog().clear();
    }
};

struct BackCase
{
    U32 n;
    U32 expectedId; /* of the screen n positions back, and the one entered going there */
};

/* Current is the 12th goto (screen 2); going back n visits goto 12 - n, and n of a
 * whole ring or more wraps around it. */
const BackCase kBackCases[] = {{0, 2}, {1, 1}, {2, 10}, {9, 3}, {10, 2}, {11, 1}, {23, 9}, {0xFFFFFFFFu, 7}};

// For n = 23 the wrap leaves 23 mod 10 = 3 steps, to goto 9. For 0xFFFFFFFF, 4294967295 mod 10 = 5
// steps lead to goto 7.
TEST_F(FullRing, EveryPositionBackIsFilledAndWrapsModuloTheRing)
{
    for (const BackCase& c : kBackCases)
        EXPECT_EQ(MMIGetScreenIdFromStack(c.n), c.expectedId) << "n = " << c.n;
}

TEST_F(FullRing, GotoStackPositionEntersTheScreenThatFarBack)
{
    for (const BackCase& c : kBackCases)
    {
        SCOPED_TRACE(c.n);
        // Each case moves the current position, so the ring is rebuilt before the next one, in
        // addition to the set-up and tear-down that the framework does around the test.
        SetUp();
        MMIScreenGotoStackPositon(c.n);
        // For n = 0 this is "exit2" and "enter2": going back no steps still leaves and enters the
        // current screen.
        const Log expected{"exit2", "enter" + std::to_string(c.expectedId)};
        EXPECT_EQ(callLog().take(), expected);
        EXPECT_EQ(MMIGetScreenIdCurrent(), c.expectedId);
        TearDown();
    }
}

TEST_F(FullRing, GoingBackAWholeRingReentersTheCurrentScreen)
{
    MMIScreenGotoStackPositon(10);
    EXPECT_EQ(callLog().take(), (Log{"exit2", "enter2"}));
    EXPECT_EQ(pass(), (Log{"create2", "update2"}));
}

/* ---- Tables and their limits ------------------------------------------------------ */

TEST_F(ScreenManager, SizesBelowTenBecomeTen)
{
    MMIInit(5, 5, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(MMIRegisterScreen(static_cast<U32>(i), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(MMIRegisterScreen(10, nullptr, nullptr, nullptr, nullptr));
    /* A ring of 10: going back 10 lands on the current screen. */
    for (U32 id = 0; id < 10; ++id)
        MMIScreenGoto(id);
    EXPECT_EQ(MMIGetScreenIdFromStack(10), 9u);
    // This check tells the sizes apart. A ring of 5 would also give 9 for ten back, but nine back
    // would be four steps, to screen 5; with 10 positions it is the first goto, screen 0.
    EXPECT_EQ(MMIGetScreenIdFromStack(9), 0u);
}

TEST_F(ScreenManager, RegistryOf100IsFullAfter100Screens)
{
    MMIInit(100, 100, 10);
    for (U32 i = 0; i < 100; ++i)
        ASSERT_TRUE(MMIRegisterScreen(i, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(MMIRegisterScreen(100, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(ScreenManager, InitAgainForgetsScreensAndTheRing)
{
    registerScreen<1>();
    MMIScreenGoto(1);
    MMIInit(10, 10, 10);
    EXPECT_EQ(MMIGetScreenIdCurrent(), SCREENID_INVALID);
    callLog().clear();
    MMIScreenGoto(1);
    // Screen 1 is no longer in the registry, so the goto finds nothing to enter and calls nothing.
    EXPECT_TRUE(callLog().take().empty());
}

// Each N gives a function with its own address, which is what the manager can compare to tell
// whether a hook is already held.
template <int N> void plainHook()
{
    callLog().add("h" + std::to_string(N));
}

TEST_F(ScreenManager, HookIsHeldOncePerKindAndARowHoldsTen)
{
    const MMICALLBACKTYPE_T k = MMICALLBACKTYPE_PREUPDATE;
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<0>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<0>));
    // The second registration returned TRUE but added no second call.
    EXPECT_EQ(pass(), (Log{"h0"}));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<1>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<2>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<3>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<4>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<5>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<6>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<7>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<8>));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<9>));
    EXPECT_FALSE(MMIRegisterCallback(k, plainHook<10>)) << "the eleventh in a row of 10";
    // A full row refuses only new hooks: a hook it already holds is still accepted.
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<9>)) << "one already held is moved, not added";
    EXPECT_TRUE(MMIRegisterCallback(MMICALLBACKTYPE_POSTUPDATE, plainHook<10>)) << "other rows are apart";
}

TEST_F(ScreenManager, ReregisteringAfterARemovalMovesAHookEarlier)
{
    const MMICALLBACKTYPE_T k = MMICALLBACKTYPE_POSTPROCESS;
    MMIRegisterCallback(k, plainHook<0>);
    MMIRegisterCallback(k, plainHook<1>);
    MMIRegisterCallback(k, plainHook<2>);
    EXPECT_EQ(pass(), (Log{"h0", "h1", "h2"}));
    EXPECT_TRUE(MMIDeregisterCallback(k, plainHook<0>));
    // The hook is no longer held, so a second removal reports FALSE.
    EXPECT_FALSE(MMIDeregisterCallback(k, plainHook<0>));
    EXPECT_EQ(pass(), (Log{"h1", "h2"}));
    EXPECT_TRUE(MMIRegisterCallback(k, plainHook<2>));
    // Removing h0 left its place free at the front while h1 and h2 stayed where they were.
    // Registering h2 again moves it into that first free place, ahead of h1.
    EXPECT_EQ(pass(), (Log{"h2", "h1"}));
}

TEST_F(ScreenManager, HookKindsOutsideTheEightAreRefused)
{
    // 8 is the first value past the eight kinds; -1 covers a negative value and 1000 one far
    // beyond the table.
    for (int kind : {8, 9, -1, 1000})
    {
        EXPECT_FALSE(MMIRegisterCallback(static_cast<MMICALLBACKTYPE_T>(kind), plainHook<0>));
        EXPECT_FALSE(MMIDeregisterCallback(static_cast<MMICALLBACKTYPE_T>(kind), plainHook<0>));
    }
}

TEST_F(ScreenManager, UninitialisedManagerDoesNothing)
{
    registerScreen<1>();
    MMIScreenGoto(1);
    MMIDeInit();
    callLog().clear();
    // The hot area table works without the manager, so an area and a press are ready here. The
    // empty log at the end then shows that MMIProcess returned before dispatching touches.
    ASSERT_EQ(HotAreaCreatePos(0, 0, 799, 479, touchPressed, nullptr, 0), 0);
    tp_touch_press(5, 5);

    EXPECT_FALSE(MMIRegisterScreen(2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(MMIRegisterCallback(MMICALLBACKTYPE_PREUPDATE, plainHook<0>));
    EXPECT_FALSE(MMIDeregisterCallback(MMICALLBACKTYPE_PREUPDATE, plainHook<0>));
    EXPECT_EQ(MMIGetScreenIdCurrent(), SCREENID_INVALID);
    EXPECT_EQ(MMIGetScreenIdFromStack(1), SCREENID_INVALID);
    // Screen 1 was registered and current before MMIDeInit, so calls that still reached the old
    // registry or ring would log its exit or enter callback.
    MMIScreenGoto(1);
    MMIScreenGotoPrev();
    MMIScreenGotoStackPositon(3);
    MMIInvalidate();
    MMIProcess();
    EXPECT_TRUE(callLog().take().empty()) << "not even the hot areas";
}
} // namespace
