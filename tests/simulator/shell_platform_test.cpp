/* The simulated platform layer under Wine: display rotation, touch, keys, watchdog, outside
 * events, the Win32 thread/mutex/event services with the portable timer table, and the
 * fixed platform answers. */
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include "events.h"
#include "gfx_types.h"
#include "keypad.h"
#include "lcd.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "sim_display.h"
#include "sim_platform.h"
#include "watchdog.h"

namespace
{
// Drives the platform layer from both sides: the sim calls play the window or the passing of time,
// and the application's getters show the effect. The state belongs to the process and not to a
// fixture, so tests initialise what they use, and some put a start value back at the end. Event,
// timer and shutdown callbacks report through atomics in this file. Timer ticks are made by
// calling timer_process directly, so those counts do not depend on real time.
TEST(ShellDisplay, ThreeSwapsComeBackAndTheFinishedFrameIsTheOneLeft)
{
    lcd_init();
    EXPECT_EQ(gScreenWidth, 800);
    EXPECT_EQ(gScreenHeight, 480);
    EXPECT_EQ(lcd_get_backlight_level(), 255);
    U16* const first = lcd_buffer();
    ASSERT_NE(first, nullptr);
    lcd_swap();
    U16* const second = lcd_buffer();
    EXPECT_NE(second, first);
    EXPECT_EQ(sim_display_finished_frame(), first);
    lcd_swap();
    EXPECT_NE(lcd_buffer(), first);
    EXPECT_NE(lcd_buffer(), second);
    EXPECT_EQ(sim_display_finished_frame(), second);
    // The third swap closes the ring: first, second, third, then first again.
    lcd_swap();
    EXPECT_EQ(lcd_buffer(), first);
}

TEST(ShellTouch, PressAndReleaseBetweenFramesLeaveTheRelease)
{
    lcd_init();
    TOUCHSTATE_T state{};
    touch_get_state(&state);
    EXPECT_EQ(state.state, TOUCH_NONE);
    touch_sim_move(10, 10); /* no press: unchanged */
    touch_get_state(&state);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    touch_sim_press(100, 200);
    touch_sim_move(110, 210);
    touch_get_state(&state);
    EXPECT_EQ(state.state, TOUCH_PRESSED);
    EXPECT_EQ(state.x, 110);
    EXPECT_EQ(state.y, 210);
    // The release brings its own position, which replaces the 110, 210 of the last move.
    touch_sim_release(300, 400);
    touch_sim_move(5, 5); /* released: a move changes nothing */
    touch_get_state(&state);
    EXPECT_EQ(state.state, TOUCH_RELEASED);
    EXPECT_EQ(state.x, 300);
    EXPECT_EQ(state.y, 400);
    EXPECT_EQ(touch_is_calibrated(), 1);
}

TEST(ShellKeypad, KeyByteIsWhatTheWindowStored)
{
    keypad_init();
    EXPECT_EQ(keypad_get_backlight_level(), 255);
    keypad_sim_set_code(0x05);
    EXPECT_EQ(keypad_read(), 0x05u);
    keypad_sim_set_code(0x00);
    EXPECT_EQ(keypad_read(), 0x00u);
}

TEST(ShellWatchdog, ExpiresOnlyWhenEnabledAndNotRefreshedBeyondTheTimeout)
{
    watchdog_init();
    EXPECT_EQ(watchdog_get_timeout_seconds(), 3u);
    watchdog_sim_advance(3000);
    EXPECT_EQ(watchdog_sim_has_expired(), 0); /* exactly the timeout is not above it */
    // Time counts from the last refresh: 3000 + 1 = 3001 ms is above 3 * 1000.
    watchdog_sim_advance(1);
    EXPECT_EQ(watchdog_sim_has_expired(), 1);
    watchdog_refresh();
    EXPECT_EQ(watchdog_sim_has_expired(), 0);
    watchdog_sim_advance(100000);
    // Disabling hides the overrun but keeps the elapsed 100000 ms, so enabling again reports it at
    // once.
    watchdog_enable(0);
    EXPECT_EQ(watchdog_sim_has_expired(), 0);
    watchdog_enable(1);
    EXPECT_EQ(watchdog_sim_has_expired(), 1);
    /* a refresh every 13 ms frame keeps it quiet with a 1 s timeout */
    watchdog_set_timeout_seconds(1);
    watchdog_refresh();
    // The loop covers 13000 ms in total. Without the refresh it would fail at i = 76, where 77 *
    // 13 = 1001 ms passes the limit of 1000.
    for (int i = 0; i < 1000; ++i)
    {
        watchdog_sim_advance(13);
        watchdog_refresh();
        ASSERT_EQ(watchdog_sim_has_expired(), 0);
    }
    watchdog_deinit();
    EXPECT_EQ(watchdog_is_enabled(), 0);
    watchdog_set_timeout_seconds(3); /* the start value, for the next test */
}

// -1 is no event index, so it means the callback has not run.
std::atomic<int> m_eventSeen{-1};
void on_event(EVENTID_T id)
{
    m_eventSeen = static_cast<int>(id);
}

TEST(ShellEvents, TriggerCallsTheOneCallbackForIndexesBelowTwo)
{
    event_register(nullptr);
    event_trigger(EVENTID_EVENT1); /* nothing registered: nothing happens */
    event_register(on_event);
    event_trigger(EVENTID_EVENT2);
    EXPECT_EQ(m_eventSeen, 1);
    m_eventSeen = -1;
    // The callback is still registered here, so an unchanged -1 shows that the index was refused.
    event_trigger(static_cast<EVENTID_T>(2));
    EXPECT_EQ(m_eventSeen, -1);
    // The registration outlasts the test, so it is taken back here.
    event_register(nullptr);
}

std::atomic<int> m_oneShot{0};
std::atomic<int> m_periodic{0};
void one_shot(void)
{
    ++m_oneShot;
}
void periodic(void)
{
    ++m_periodic;
}

TEST(ShellTimers, TicksOfThePortableTableOverWin32Mutexes)
{
    // The counters outlive the test, and a repeated run must start from 0 again.
    m_oneShot = 0;
    m_periodic = 0;
    ASSERT_EQ(timer_init(20), 1);
    ASSERT_EQ(timer_register(one_shot, 5, 0), 1);
    // The delay to the first call comes first, then the period, where 0 means a single call. A
    // tick is 10 ms and fractions are dropped, but at least one tick remains: 25 gives 2, 15 gives
    // 1 and 5 gives 1. So this timer runs on ticks 2, 3 and 4, three calls in all.
    ASSERT_EQ(timer_register(periodic, 25, 15), 1);
    timer_process();
    EXPECT_EQ(m_oneShot, 1); /* 5 ms is one tick */
    EXPECT_EQ(m_periodic, 0);
    timer_process();
    EXPECT_EQ(m_periodic, 1); /* 25 ms is two ticks */
    timer_process();
    timer_process();
    EXPECT_EQ(m_periodic, 3); /* 15 ms is one tick */
    EXPECT_EQ(m_oneShot, 1);
    timer_deinit();
}

// Runs on the new thread and passes the answer of ThreadSleep back through pArg, which must stay
// valid until the thread has been joined.
void* sleeper(THREADHANDLE_T* pHandle, void* pArg)
{
    auto* pResult = static_cast<std::atomic<int>*>(pArg);
    *pResult = ThreadSleep(pHandle, 1);
    return nullptr;
}

TEST(ShellThreads, SleepOnlyOnTheOwnThreadAndJoinEnds)
{
    std::atomic<int> result{-1};
    THREADHANDLE_T handle = nullptr;
    ASSERT_EQ(ThreadCreate(&handle, sleeper, &result, 3), 1);
    EXPECT_EQ(ThreadSleep(&handle, 1), 0); /* called from another thread */
    // Waits for the thread to end, so result is final when it is read below, and then clears the
    // handle.
    ASSERT_EQ(ThreadDestroy(&handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ThreadCreate(nullptr, sleeper, nullptr, 3), 0);
    EXPECT_EQ(ThreadCreate(&handle, nullptr, nullptr, 3), 0);
}

TEST(ShellThreads, PriorityOutsideTheTableIsNormal)
{
    std::atomic<int> result{-1};
    THREADHANDLE_T handle = nullptr;
    // 99 must not make the creation fail; the thread starts and ends like any other.
    ASSERT_EQ(ThreadCreate(&handle, sleeper, &result, 99), 1);
    ASSERT_EQ(ThreadDestroy(&handle), 1);
}

TEST(ShellMutexes, RecursiveAndEventsTimeOut)
{
    MUTEXHANDLE_T mutex = nullptr;
    ASSERT_EQ(MutexCreate(&mutex), 1);
    EXPECT_EQ(MutexLock(&mutex), 1);
    EXPECT_EQ(MutexTryLock(&mutex), 1); /* the holder may take it again */
    // Two successful locks need two unlocks before the mutex is free.
    EXPECT_EQ(MutexUnlock(&mutex), 1);
    EXPECT_EQ(MutexUnlock(&mutex), 1);
    EXPECT_EQ(MutexDestroy(&mutex), 1);
    EXPECT_EQ(MutexLock(nullptr), 0);

    EVENTHANDLE_T event = nullptr;
    // The second argument 1 asks for manual reset: one signal satisfies both waits below, until
    // EventReset.
    ASSERT_EQ(EventCreate(&event, 1), 1);
    EXPECT_EQ(EventTimedWait(&event, 10), 0);
    EXPECT_NE(EventSignal(&event), 0);
    EXPECT_EQ(EventTimedWait(&event, 10), 1);
    EXPECT_EQ(EventTimedWait(&event, 10), 1); /* manual reset stays set */
    EXPECT_NE(EventReset(&event), 0);
    EXPECT_EQ(EventTimedWait(&event, 10), 0);
    EXPECT_EQ(EventDestroy(&event), 1);
}

TEST(ShellUptime, FollowsTheTickCount)
{
    // The milliseconds are read first, so the later microsecond value cannot be smaller. The upper
    // bound leaves 5 s for a delay between the two reads.
    const U32 ms = get_uptime_milliseconds();
    const U64 us = get_uptime_microseconds();
    EXPECT_GE(us, static_cast<U64>(ms) * 1000u);
    EXPECT_LE(us, static_cast<U64>(ms) * 1000u + 5000000u);
}

TEST(ShellPlatformInfo, TheTouchVariant)
{
    PLATFORMINFO_T info{};
    GetPlatformInfo(&info);
    EXPECT_EQ(info.productId, 256u);
    EXPECT_EQ(info.hasTouch, 1);
    EXPECT_EQ(info.screenWidth, 800u);
    EXPECT_EQ(info.screenHeight, 480u);
    EXPECT_EQ(info.reserved, 0x0208020Eu);
    EXPECT_EQ(GetPlatformProductId(), 256u);
    EXPECT_EQ(GetPlatformBootloaderVersion(), 11u);
    EXPECT_EQ(GetPlatformOSVersion(), 22);
    EXPECT_EQ(GetPlatformRootFSVersion(), 33u);
    const char* name = GetPlatformAppName();
    // The name keeps its extension and carries no folder.
    EXPECT_STREQ(name, "shell_platform_tests.exe");
}

std::atomic<int> m_shutdownCalls{0};
void on_shutdown(void)
{
    ++m_shutdownCalls;
}

TEST(ShellProcess, TwentyShutdownSlotsAndTheExitFlag)
{
    /* Slots and the exit flag are never cleared in a process: a repeated run finds them
     * as the first run left them. */
    static bool s_ran = false;
    if (s_ran)
    {
        EXPECT_EQ(PlatformShutdownRegisterCallback(on_shutdown), 0);
        // The count goes on from earlier runs, so only the increase of 20 can be checked.
        const int before = m_shutdownCalls;
        DoPlatformShutdownCallbacks();
        EXPECT_EQ(m_shutdownCalls, before + 20);
        EXPECT_EQ(IsPlatformExitSignaled(), 1);
        EXPECT_EQ(GetPlatformExitCode(), 7);
        return;
    }
    s_ran = true;
    for (int i = 0; i < 20; ++i)
    {
        // The same function is accepted 20 times: duplicates are not merged, and each slot gives
        // its own call.
        ASSERT_EQ(PlatformShutdownRegisterCallback(on_shutdown), 1) << i;
    }
    EXPECT_EQ(PlatformShutdownRegisterCallback(on_shutdown), 0);
    DoPlatformShutdownCallbacks();
    EXPECT_EQ(m_shutdownCalls, 20);
    DoPlatformShutdownCallbacks(); /* the slots stay set */
    EXPECT_EQ(m_shutdownCalls, 40);
    EXPECT_EQ(IsPlatformExitSignaled(), 0);
    // Setting the code also raises the exit flag, so the check for 0 has to come before it.
    SetPlatformExitCode(7);
    EXPECT_EQ(IsPlatformExitSignaled(), 1);
    EXPECT_EQ(GetPlatformExitCode(), 7);
}
} // namespace
