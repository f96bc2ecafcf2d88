// Thread, mutex and event handles over POSIX: kind words, forward-only states, joins,
// sleeps on the own thread only, recursive mutexes, manual and automatic reset events.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "platform_os.h"

namespace
{
using namespace std::chrono_literals;

// Exercises the thread, mutex, event and uptime wrappers through their handles, checking return
// values, states and time bounds. Thread bodies get their own handle and a pointer to an atomic
// owned by the test: this one counts itself in, then sleeps in 1 ms steps until its state leaves
// running. Tests poll such atomics with eventually() before they act on a thread, and destroy the
// thread before the atomic goes out of scope. The mutex and event cases use plain std::thread
// where a second party is needed.
void* runs_until_shutdown(THREADHANDLE_T* self, void* arg)
{
    auto* started = static_cast<std::atomic<int>*>(arg);
    ++*started;
    while (ThreadGetState(self) == THREADSTATE_RUNNING)
        ThreadSleep(self, 1);
    return nullptr;
}

// Serves as a valid function for a creation that must be refused, so that the null handle is the
// sole wrong argument.
void* returns_at_once(THREADHANDLE_T*, void*)
{
    return nullptr;
}

// Polls the condition about every millisecond and gives up after 20 seconds, so a broken wrapper
// fails a test instead of hanging it. The condition runs many times on the calling thread and
// should have no side effects.
template <typename Pred> bool eventually(Pred pred)
{
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Threads, NullArgumentsAreRefused)
{
    THREADHANDLE_T h = nullptr;
    // Each creation has one null argument, so each check is tested by itself. The calls below use
    // both a null pointer and a valid pointer to an empty handle.
    EXPECT_FALSE(ThreadCreate(nullptr, returns_at_once, nullptr, 3));
    EXPECT_FALSE(ThreadCreate(&h, nullptr, nullptr, 3));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ThreadGetState(nullptr), 0u);
    EXPECT_EQ(ThreadGetState(&h), 0u);
    EXPECT_FALSE(ThreadJoin(&h));
    EXPECT_FALSE(ThreadDestroy(&h));
    EXPECT_FALSE(ThreadRequestShutdown(nullptr));
    EXPECT_FALSE(ThreadSleep(&h, 1));
    EXPECT_FALSE(ThreadSetPriority(&h, 3));
}

TEST(Threads, AnotherKindOfRecordIsNotAThread)
{
    MUTEXHANDLE_T m = nullptr;
    ASSERT_TRUE(MutexCreate(&m));
    // Passes a live mutex record where a thread is expected. The thread calls must refuse it by
    // its kind and leave it intact, as the mutex is still destroyed normally at the end.
    auto* asThread = reinterpret_cast<THREADHANDLE_T*>(&m);
    EXPECT_EQ(ThreadGetState(asThread), 0u);
    EXPECT_FALSE(ThreadIsRunning(asThread));
    EXPECT_FALSE(ThreadRequestShutdown(asThread));
    EXPECT_FALSE(ThreadJoin(asThread));
    EXPECT_TRUE(MutexDestroy(&m));
}

TEST(Threads, StatesMoveForwardOnly)
{
    std::atomic<int> started{0};
    THREADHANDLE_T h = nullptr;
    ASSERT_TRUE(ThreadCreate(&h, runs_until_shutdown, &started, 3));
    // Without this wait the checks below could run before the body has started.
    ASSERT_TRUE(eventually([&] { return started.load() == 1; }));
    EXPECT_EQ(ThreadGetState(&h), THREADSTATE_RUNNING);
    EXPECT_TRUE(ThreadIsRunning(&h));
    EXPECT_TRUE(ThreadRequestShutdown(&h));
    // The thread reports itself finished before anyone joins it.
    ASSERT_TRUE(eventually([&] { return ThreadGetState(&h) == THREADSTATE_FINISHED; }));
    // Asking for shutdown again must not move a finished thread back.
    EXPECT_TRUE(ThreadRequestShutdown(&h));
    EXPECT_EQ(ThreadGetState(&h), THREADSTATE_FINISHED);
    EXPECT_TRUE(ThreadJoin(&h));
    // Joining keeps the record, so the state can still be read; it is the destroy call that clears
    // the handle.
    EXPECT_EQ(ThreadGetState(&h), THREADSTATE_FINISHED);
    EXPECT_TRUE(ThreadDestroy(&h));
    EXPECT_EQ(h, nullptr);
}

TEST(Threads, JoinThenDestroyJoinsOnce)
{
    std::atomic<int> started{0};
    THREADHANDLE_T h = nullptr;
    ASSERT_TRUE(ThreadCreate(&h, runs_until_shutdown, &started, 5));
    // Nobody has asked for shutdown here, and the body loops until its state changes, so the join
    // has to make the request itself or it would wait forever.
    EXPECT_TRUE(ThreadJoin(&h));
    EXPECT_TRUE(ThreadJoin(&h)) << "a second join reports the join already made";
    EXPECT_TRUE(ThreadDestroy(&h));
    EXPECT_EQ(h, nullptr);
}

TEST(Threads, SleepOnlyOnTheOwnThread)
{
    std::atomic<int> started{0};
    THREADHANDLE_T h = nullptr;
    ASSERT_TRUE(ThreadCreate(&h, runs_until_shutdown, &started, 3));
    ASSERT_TRUE(eventually([&] { return started.load() == 1; }));
    const auto t0 = std::chrono::steady_clock::now();
    // The 5 s sleep against the 2 s limit leaves a wide gap, so a refusal and a real sleep cannot
    // be confused even on a slow machine.
    EXPECT_FALSE(ThreadSleep(&h, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << "returns at once from another thread";
    // The body is still looping here; the destroy has to stop it and wait for it, since it uses a
    // counter on this stack.
    EXPECT_TRUE(ThreadDestroy(&h));
}

// Carries a wrapper's return value out of a thread body: -1 means the body has not stored a
// result, 0 a refusal and 1 success.
struct SleepProbe
{
    std::atomic<int> result{-1};
};

void* sleeps_on_itself(THREADHANDLE_T* self, void* arg)
{
    static_cast<SleepProbe*>(arg)->result = ThreadSleep(self, 20);
    return nullptr;
}

TEST(Threads, SleepOnTheOwnThreadSucceeds)
{
    SleepProbe probe;
    THREADHANDLE_T h = nullptr;
    ASSERT_TRUE(ThreadCreate(&h, sleeps_on_itself, &probe, 99));
    // The destroy waits for the body to end, so the result is final when it is read on the next
    // line.
    EXPECT_TRUE(ThreadDestroy(&h));
    EXPECT_EQ(probe.result.load(), 1);
}

void* sets_own_priority(THREADHANDLE_T* self, void* arg)
{
    static_cast<SleepProbe*>(arg)->result = ThreadSetPriority(self, 0); // nice 19: always allowed
    return nullptr;
}

TEST(Threads, LoweringTheOwnPriorityIsAccepted)
{
    SleepProbe probe;
    THREADHANDLE_T h = nullptr;
    ASSERT_TRUE(ThreadCreate(&h, sets_own_priority, &probe, 4));
    EXPECT_TRUE(ThreadDestroy(&h));
    EXPECT_EQ(probe.result.load(), 1);
}

// ---- mutexes ------------------------------------------------------------------------

TEST(Mutexes, RecursiveLockNeedsAsManyUnlocks)
{
    MUTEXHANDLE_T m = nullptr;
    ASSERT_TRUE(MutexCreate(&m));
    ASSERT_TRUE(MutexLock(&m));
    ASSERT_TRUE(MutexLock(&m));
    // This is the third hold by the same thread, which is why three unlocks follow.
    EXPECT_TRUE(MutexTryLock(&m)) << "the holder may lock again";
    // The try has to come from another thread, because the holder itself would get in at any time.
    // A successful try is undone at once, so the probe leaves the mutex as it found it.
    auto tryFromOther = [&]
    {
        bool got = false;
        std::thread(
            [&]
            {
                got = MutexTryLock(&m);
                if (got) MutexUnlock(&m);
            })
            .join();
        return got;
    };
    EXPECT_FALSE(tryFromOther());
    // Two of the three holds are given back here, so the other thread must still be kept out.
    MutexUnlock(&m);
    MutexUnlock(&m);
    EXPECT_FALSE(tryFromOther()) << "still held once";
    MutexUnlock(&m);
    EXPECT_TRUE(tryFromOther());
    EXPECT_TRUE(MutexDestroy(&m));
    EXPECT_EQ(m, nullptr);
}

TEST(Mutexes, NullHandlesAreRefused)
{
    MUTEXHANDLE_T m = nullptr;
    EXPECT_FALSE(MutexCreate(nullptr));
    EXPECT_FALSE(MutexLock(&m));
    EXPECT_FALSE(MutexTryLock(nullptr));
    EXPECT_FALSE(MutexUnlock(&m));
    EXPECT_FALSE(MutexDestroy(&m));
}

// ---- events -------------------------------------------------------------------------

TEST(Events, AutomaticResetTimedWaitTakesTheSignal)
{
    EVENTHANDLE_T e = nullptr;
    // The second argument selects the kind: 0 resets automatically when a wait succeeds, 1 stays
    // set until EventReset.
    ASSERT_TRUE(EventCreate(&e, 0));
    // Nobody is waiting yet, so the signal has to be remembered for the wait that follows.
    EXPECT_TRUE(EventSignal(&e));
    EXPECT_TRUE(EventTimedWait(&e, 1000));
    EXPECT_FALSE(EventTimedWait(&e, 0)) << "left cleared";
    EXPECT_TRUE(EventDestroy(&e));
    EXPECT_EQ(e, nullptr);
}

TEST(Events, ZeroTimeoutWithoutSignalReturnsAtOnce)
{
    EVENTHANDLE_T e = nullptr;
    ASSERT_TRUE(EventCreate(&e, 0));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(EventTimedWait(&e, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_TRUE(EventDestroy(&e));
}

TEST(Events, TimedWaitTimesOut)
{
    EVENTHANDLE_T e = nullptr;
    ASSERT_TRUE(EventCreate(&e, 1));
    const auto t0 = std::chrono::steady_clock::now();
    // If the clock stands at 0.7 s within a second, adding 1.5 s makes the fraction 1.2, which
    // must become one more second and 0.2.
    EXPECT_FALSE(EventTimedWait(&e, 1500)); // crosses a whole second: deadline carry
    // The bound is 100 ms below the timeout, leaving room for small differences between clocks.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1400ms);
    EXPECT_TRUE(EventDestroy(&e));
}

TEST(Events, ManualResetStaysSetUntilReset)
{
    EVENTHANDLE_T e = nullptr;
    ASSERT_TRUE(EventCreate(&e, 1));
    EventSignal(&e);
    EXPECT_TRUE(EventWait(&e));
    // The wait above did not use up the signal, so a zero timeout succeeds as well.
    EXPECT_TRUE(EventTimedWait(&e, 0));
    EXPECT_TRUE(EventReset(&e));
    EXPECT_FALSE(EventTimedWait(&e, 0));
    EXPECT_TRUE(EventDestroy(&e));
}

TEST(Events, SignalWakesAWaiterOnAnotherThread)
{
    EVENTHANDLE_T e = nullptr;
    ASSERT_TRUE(EventCreate(&e, 0));
    std::atomic<int> woke{0};
    // The two values tell a successful wait from a failed one, and 0 would mean the wait never
    // returned.
    std::thread waiter([&] { woke = EventWait(&e) ? 1 : 2; });
    // Gives the waiter time to block. If it comes late the test still passes, because the event
    // keeps the signal.
    std::this_thread::sleep_for(20ms);
    EventSignal(&e);
    waiter.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_FALSE(EventTimedWait(&e, 0)) << "the waiter took the automatic-reset signal";
    EXPECT_TRUE(EventDestroy(&e));
}

TEST(Events, DestroyReleasesWaitersBeforeFreeingTheRecord)
{
    // Several waiters on an automatic-reset event: all must leave before the record goes
    // (ASan reports a use after free otherwise).
    EVENTHANDLE_T e = nullptr;
    ASSERT_TRUE(EventCreate(&e, 0));
    // EventDestroy clears the handle it is given, so the waiters work from a copy that still
    // refers to the same record.
    EVENTHANDLE_T copy = e;
    std::atomic<int> inside{0};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
    {
        waiters.emplace_back(
            [&]
            {
                EVENTHANDLE_T mine = copy;
                // Counted just before the wait, so a count of 4 shows that all have arrived but
                // not yet that they are blocked; the short sleep below covers the rest.
                ++inside;
                if (EventWait(&mine)) ++released;
            });
    }
    ASSERT_TRUE(eventually([&] { return inside.load() == 4; }));
    std::this_thread::sleep_for(50ms); // let them reach the wait
    EXPECT_TRUE(EventDestroy(&e));
    for (auto& t : waiters)
        t.join();
    // No signal was sent, so all four were let go by the destroy, and their waits reported
    // success. A single automatic-reset signal would have released one.
    EXPECT_EQ(released.load(), 4);
    EXPECT_EQ(e, nullptr);
}

TEST(Events, NullHandlesAreRefused)
{
    EVENTHANDLE_T e = nullptr;
    // Covers a null pointer as well as a pointer to an empty handle, as for the mutexes.
    EXPECT_FALSE(EventCreate(nullptr, 0));
    EXPECT_FALSE(EventSignal(&e));
    EXPECT_FALSE(EventReset(&e));
    EXPECT_FALSE(EventWait(&e));
    EXPECT_FALSE(EventTimedWait(&e, 0));
    EXPECT_FALSE(EventDestroy(nullptr));
}

// ---- clock ---------------------------------------------------------------------------

TEST(Uptime, MillisecondsFollowTheMicrosecondClockModulo2To32)
{
    // The millisecond reading is taken between two microsecond readings, which bound it from both
    // sides.
    const U64 us1 = get_uptime_microseconds();
    const U32 ms = get_uptime_milliseconds();
    const U64 us2 = get_uptime_microseconds();
    const S32 s = get_uptime_seconds();
    const U32 lo = static_cast<U32>(us1 / 1000);
    const U32 span = static_cast<U32>(us2 / 1000 - us1 / 1000);
    // The unsigned difference stays right when the 32-bit counter wraps: with lo at 0xFFFFFFFF and
    // ms at 1 it gives 2.
    EXPECT_LE(static_cast<U32>(ms - lo), span);
    EXPECT_GE(static_cast<U64>(s), us1 / 1000000);
    // The seconds are read after us2, so a second may have begun in between; the extra 1 allows
    // for that.
    EXPECT_LE(static_cast<U64>(s), us2 / 1000000 + 1);
}
} // namespace
