// Software timer table: tick arithmetic, one-shot and periodic timers, replacement on
// re-registration, a full table, due order and callbacks outside the table lock.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>
#include "platform_os.h"

namespace
{
// Drives the timer table by hand: each timer_process call is one tick of 10 ms, so results depend
// on the number of calls and not on real time. Most callbacks append a number to g_calls, which
// the fixture empties before it sets up a table of twenty entries for each test. Tests register
// callbacks, run a known number of ticks and compare the record, directly or through fire_ticks.
// g_calls has no lock, so a callback that can run on another thread must not touch it;
// concurrent_target is empty for that reason.
std::vector<int> g_calls;

// Each N instantiates a separate function with its own address, so every cb<N> counts as a
// different callback to the table.
template <int N> void cb()
{
    g_calls.push_back(N);
}

class TimerService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        // A failed assertion here keeps the test body from running. The full-table tests depend on
        // the capacity of exactly 20.
        ASSERT_TRUE(timer_init(20));
    }
    // Also runs after the test that has already called timer_deinit itself, so a second call has
    // to be harmless.
    void TearDown() override { timer_deinit(); }

    /* Ticks (1-based) at which cb<1> fired during n ticks. */
    static std::vector<int> fire_ticks(U32 n)
    {
        std::vector<int> at;
        for (U32 t = 1; t <= n; ++t)
        {
            // Only the calls of this tick are left to look at. Any callback that logs would count,
            // so cb<1> must be the only one registered, and whatever the caller had in g_calls is
            // lost.
            g_calls.clear();
            timer_process();
            if (!g_calls.empty()) at.push_back(static_cast<int>(t));
        }
        return at;
    }
};

TEST_F(TimerService, OneShotZeroFiresAtTheNextTickAndFreesItsEntry)
{
    ASSERT_TRUE(timer_register(cb<1>, 0, 0));
    EXPECT_EQ(fire_ticks(5), std::vector<int>{1});
    EXPECT_FALSE(timer_deregister(cb<1>)) << "the one-shot entry must be free after it fired";
}

struct PeriodCase
{
    // Delay to the first firing, cut down to whole 10 ms ticks but never below one.
    U32 firstMs;
    // Distance between later firings, converted the same way; 0 makes the timer one-shot.
    U32 periodMs;
    std::vector<int> expected; /* fire ticks within the first 12 */
};

TEST_F(TimerService, MillisecondsBecomeWholeTicksOfAtLeastOne)
{
    // In the row {30, 40} the first firing comes after 3 ticks and the next ones 4 ticks apart: 3,
    // 7, 11, with 15 beyond the 12 ticks observed. In {100, 50} the second firing would be tick
    // 15, so only 10 is seen.
    const PeriodCase cases[] = {
        {5, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},   // 5 ms -> one tick
        {15, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, // 15 ms -> one tick (truncated)
        {30, 40, {3, 7, 11}},
        {29, 0, {2}}, // 29 ms -> 2 ticks, one-shot
        {100, 50, {10}},
    };
    for (const auto& c : cases)
    {
        // Initialises again on top of the previous row's table, with no timer_deinit between.
        timer_init(20);
        ASSERT_TRUE(timer_register(cb<1>, c.firstMs, c.periodMs));
        EXPECT_EQ(fire_ticks(12), c.expected) << "first " << c.firstMs << " period " << c.periodMs;
    }
}

TEST_F(TimerService, OneSecondPeriodIsOneHundredTicks)
{
    ASSERT_TRUE(timer_register(cb<1>, 1000, 1000));
    // 1000 ms / 10 ms = 100 ticks. Three full periods show that the count reloads to the same
    // value each time.
    EXPECT_EQ(fire_ticks(300), (std::vector<int>{100, 200, 300}));
}

TEST_F(TimerService, ReRegistrationReplacesAndRestartsTheCount)
{
    ASSERT_TRUE(timer_register(cb<1>, 50, 0));
    for (int i = 0; i < 4; ++i)
        timer_process(); // one tick before it would fire
    // 30 ms is 3 ticks counted from this call. Had the old 50 ms entry survived, its fifth tick
    // would be the next one and the result would be 1 and 3.
    ASSERT_TRUE(timer_register(cb<1>, 30, 0));
    EXPECT_EQ(fire_ticks(10), std::vector<int>{3}) << "restarted from the new first time, fired once";
}

TEST_F(TimerService, FullTableRefusesANewCallbackAndChangesNothing)
{
    // Twenty distinct callbacks fill the table.
    TIMERCALLBACKFUNC_T fillers[] = {cb<100>, cb<101>, cb<102>, cb<103>, cb<104>, cb<105>, cb<106>,
                                     cb<107>, cb<108>, cb<109>, cb<110>, cb<111>, cb<112>, cb<113>,
                                     cb<114>, cb<115>, cb<116>, cb<117>, cb<118>, cb<119>};
    for (auto f : fillers)
        ASSERT_TRUE(timer_register(f, 10, 10));
    EXPECT_FALSE(timer_register(cb<1>, 10, 10));
    timer_process();
    std::vector<int> expected;
    for (int i = 100; i < 120; ++i)
        expected.push_back(i);
    // Comparing the whole sequence shows that no filler was lost or moved, and that the refused
    // cb<1>, which would log a 1, did not get in.
    EXPECT_EQ(g_calls, expected);
    // A callback that already has an entry always finds room again.
    EXPECT_TRUE(timer_register(cb<105>, 20, 0));
}

TEST_F(TimerService, DueCallbacksRunInEntryIndexOrder)
{
    ASSERT_TRUE(timer_register(cb<3>, 10, 10)); // entry 0
    ASSERT_TRUE(timer_register(cb<1>, 20, 10)); // entry 1
    ASSERT_TRUE(timer_register(cb<2>, 10, 10)); // entry 2
    timer_process();
    // On tick 1 only the 10 ms entries 0 and 2 are due, which gives 3, 2. On tick 2 entry 1
    // reaches its 20 ms and runs between them, giving 3, 1, 2. Sorting by callback number or by
    // first due time would give another order.
    EXPECT_EQ(g_calls, (std::vector<int>{3, 2}));
    g_calls.clear();
    timer_process();
    EXPECT_EQ(g_calls, (std::vector<int>{3, 1, 2}));
}

TEST_F(TimerService, NotInitialisedRefusesAndProcessDoesNothing)
{
    timer_deinit();
    EXPECT_FALSE(timer_register(cb<1>, 10, 10));
    EXPECT_FALSE(timer_deregister(cb<1>));
    timer_process();
    EXPECT_TRUE(g_calls.empty());
}

/* No callback, nothing to run: refused, and no entry is taken for it. */
TEST_F(TimerService, NullCallbackIsRefusedAndTakesNoEntry)
{
    EXPECT_FALSE(timer_register(nullptr, 10, 10));
    EXPECT_FALSE(timer_register(nullptr, 0, 0));
    TIMERCALLBACKFUNC_T fillers[] = {cb<100>, cb<101>, cb<102>, cb<103>, cb<104>, cb<105>, cb<106>,
                                     cb<107>, cb<108>, cb<109>, cb<110>, cb<111>, cb<112>, cb<113>,
                                     cb<114>, cb<115>, cb<116>, cb<117>, cb<118>, cb<119>};
    // All twenty registrations succeed only if neither null call above, periodic or one-shot, used
    // up an entry.
    for (auto f : fillers)
        EXPECT_TRUE(timer_register(f, 10, 10)) << "all twenty entries are still free";
    timer_process();
    EXPECT_EQ(g_calls.size(), 20u);
}

TEST_F(TimerService, DeregisterFreesEveryEntryOfTheCallback)
{
    ASSERT_TRUE(timer_register(cb<1>, 10, 10));
    EXPECT_TRUE(timer_deregister(cb<1>));
    EXPECT_FALSE(timer_deregister(cb<1>));
    timer_process();
    EXPECT_TRUE(g_calls.empty());
}

// ---- callbacks that change the table ------------------------------------------------

void self_rearming()
{
    g_calls.push_back(7);
    // Runs inside timer_process, while the one-shot that called it is being served. The new 20 ms
    // start counting with the next tick, not the current one.
    timer_register(self_rearming, 20, 0);
}

TEST_F(TimerService, OneShotCallbackMayReRegisterItself)
{
    ASSERT_TRUE(timer_register(self_rearming, 10, 0));
    std::vector<int> at;
    for (int t = 1; t <= 7; ++t)
    {
        const size_t before = g_calls.size();
        timer_process();
        if (g_calls.size() != before) at.push_back(t);
    }
    // The first firing is at tick 1, and each firing sets up the next one 2 ticks later: 3, 5, 7.
    EXPECT_EQ(at, (std::vector<int>{1, 3, 5, 7}));
}

void deregisters_cb2()
{
    g_calls.push_back(1);
    timer_deregister(cb<2>);
}

TEST_F(TimerService, ACallbackDeregisteredByAnEarlierOneOfTheSameTickStillRuns)
{
    ASSERT_TRUE(timer_register(deregisters_cb2, 10, 10));
    ASSERT_TRUE(timer_register(cb<2>, 10, 10));
    timer_process();
    // Both are due in the same tick and entry 0 removes cb<2> first, yet the 2 is still logged:
    // the due callbacks are collected before the first one is called. Code that deregisters a
    // callback must therefore expect one more call within that tick.
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));
    g_calls.clear();
    timer_process();
    EXPECT_EQ(g_calls, std::vector<int>{1}) << "gone from the next tick on";
}

// Carries the result out of the callback, which has no argument or return value to pass it
// through.
std::atomic<bool> g_otherThreadRegistered{false};

void registers_from_another_thread()
{
    // If the table lock were still held here, this other thread would block for ever.
    auto done = std::async(std::launch::async, [] { return timer_register(cb<9>, 10, 0); });
    // The && lets get() run only once the result is ready; the flag then also shows whether the
    // registration itself was accepted.
    g_otherThreadRegistered =
        done.wait_for(std::chrono::seconds(20)) == std::future_status::ready && done.get();
}

TEST_F(TimerService, CallbacksRunWithoutTheTableLock)
{
    g_otherThreadRegistered = false;
    ASSERT_TRUE(timer_register(registers_from_another_thread, 10, 0));
    timer_process();
    EXPECT_TRUE(g_otherThreadRegistered);
}

// ---- concurrency ------------------------------------------------------------------

void concurrent_target() {}

TEST_F(TimerService, ConcurrentRegistrationOfOneCallbackLeavesOneEntry)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
    {
        // Four threads register the same callback 2000 times each. Searching for an existing entry
        // and taking a free one must be a single locked step, otherwise two threads could both
        // find none and each add one.
        threads.emplace_back(
            [&go]
            {
                while (!go)
                    std::this_thread::yield();
                for (int k = 0; k < 2000; ++k)
                    timer_register(concurrent_target, 10, 10);
            });
    }
    // Released only after all four threads exist, so that their loops overlap instead of running
    // one after another.
    go = true;
    // Ticks while registrations are going on, so the table is also read and counted down under
    // contention.
    std::thread ticker(
        []
        {
            for (int k = 0; k < 500; ++k)
                timer_process();
        });
    for (auto& t : threads)
        t.join();
    ticker.join();
    // The entry is periodic, so the ticks never free it and it must still be there after the
    // joins.
    EXPECT_TRUE(timer_deregister(concurrent_target));
    // A second entry left behind would still be found.
    EXPECT_FALSE(timer_deregister(concurrent_target));
}
} // namespace
