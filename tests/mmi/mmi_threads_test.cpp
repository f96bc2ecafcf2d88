/* Screen changes made on another thread (as the application's 10 ms task makes them on
 * the signal thread) while the main thread runs MMIProcess: no create step is lost, a
 * create never runs before its screen's enter callback has finished, and no lock of the
 * manager is held across an update callback (the touch calibration screen blocks in its
 * update while the other thread changes the screen). Run under TSan as well. */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include "gfx_types.h"
#include "hotareas.h"
#include "mmi.h"
#include "testplatform.h"

namespace
{
using namespace std::chrono_literals;

constexpr auto kGenerous = 20s;

std::atomic<U32> g_entered{SCREENID_INVALID}; /* screen whose enter callback ran last */
std::atomic<U32> g_created{SCREENID_INVALID}; /* screen whose create callback ran last */
std::atomic<U32> g_createCount{0};
std::atomic<U32> g_createBeforeEnter{0};
std::atomic<bool> g_enterSlow{false};

template <U32 Id> void enter()
{
    /* A slow enter callback widens the window in which the main thread may see the ring
     * already moved but the change not finished. */
    if (g_enterSlow.load()) std::this_thread::yield();
    g_entered.store(Id);
}

template <U32 Id> void create()
{
    if (g_entered.load() != Id) g_createBeforeEnter.fetch_add(1);
    g_created.store(Id);
    g_createCount.fetch_add(1);
}

class ScreenChangeFromAnotherThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        GfxSetScreenSize(800, 480);
        HotAreaResetAll();
        MMIInit(10, 10, 10);
        MMIProcess();
        g_entered = g_created = SCREENID_INVALID;
        g_createCount = 0;
        g_createBeforeEnter = 0;
    }
    void TearDown() override { MMIDeInit(); }
};

/* Each goto of the other thread waits until the main thread has created that screen;
 * a lost create step leaves it waiting until the generous limit and fails. */
TEST_F(ScreenChangeFromAnotherThread, EveryGotoIsFollowedByItsCreateStep)
{
    MMIRegisterScreen(1, enter<1>, create<1>, nullptr, nullptr);
    MMIRegisterScreen(2, enter<2>, create<2>, nullptr, nullptr);
    g_enterSlow = true;

    constexpr int kChanges = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    std::thread signalThread(
        [&]
        {
            for (int i = 0; i < kChanges && lost.load() == 0; ++i)
            {
                const U32 id = (i % 2 == 0) ? 1u : 2u;
                const U32 before = g_createCount.load();
                MMIScreenGoto(id);
                const auto deadline = std::chrono::steady_clock::now() + kGenerous;
                while (!(g_createCount.load() > before && g_created.load() == id &&
                         MMIGetScreenIdCurrent() == id))
                {
                    if (std::chrono::steady_clock::now() > deadline)
                    {
                        lost.fetch_add(1);
                        break;
                    }
                    std::this_thread::yield();
                }
            }
            done = true;
        });
    while (!done.load())
        MMIProcess();
    signalThread.join();
    g_enterSlow = false;

    EXPECT_EQ(lost.load(), 0) << "a screen change lost its create step";
    EXPECT_EQ(g_createBeforeEnter.load(), 0u) << "a create ran before its enter callback had finished";
}

/* Gotos in a tight loop without waiting: after the other thread stops, one pass creates
 * the screen it left current, and the ring is whole. */
TEST_F(ScreenChangeFromAnotherThread, BurstOfGotosEndsOnTheLastScreenCreated)
{
    MMIRegisterScreen(1, enter<1>, create<1>, nullptr, nullptr);
    MMIRegisterScreen(2, enter<2>, create<2>, nullptr, nullptr);
    MMIRegisterScreen(3, enter<3>, create<3>, nullptr, nullptr);
    std::atomic<bool> done{false};
    std::thread signalThread(
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                MMIScreenGoto(static_cast<U32>(1 + i % 3));
                if (i % 7 == 0) MMIScreenGotoPrev();
            }
            MMIScreenGoto(3);
            done = true;
        });
    while (!done.load())
        MMIProcess();
    signalThread.join();
    MMIProcess();
    EXPECT_EQ(g_created.load(), 3u);
    EXPECT_EQ(MMIGetScreenIdCurrent(), 3u);
}

/* The update of the calibration screen waits for a touch; meanwhile the 10 ms task changes
 * the screen. That goto must complete while the update still blocks. */
std::promise<void>* g_gotoDone = nullptr;
std::atomic<bool> g_gotoCompletedInsideUpdate{false};

void blockingUpdate()
{
    if (g_gotoDone == nullptr) return;
    std::promise<void>* p = g_gotoDone;
    g_gotoDone = nullptr;
    std::future<void> finished = p->get_future();
    std::thread signalThread(
        [p]
        {
            MMIScreenGoto(2);
            p->set_value();
        });
    g_gotoCompletedInsideUpdate = finished.wait_for(kGenerous) == std::future_status::ready;
    signalThread.join();
}

TEST_F(ScreenChangeFromAnotherThread, NoLockIsHeldAcrossAnUpdateCallback)
{
    MMIRegisterScreen(0, enter<0>, create<0>, blockingUpdate, nullptr);
    MMIRegisterScreen(2, enter<2>, create<2>, nullptr, nullptr);
    MMIScreenGoto(0);
    std::promise<void> gotoDone;
    g_gotoDone = &gotoDone;
    MMIProcess();
    EXPECT_TRUE(g_gotoCompletedInsideUpdate.load());
    MMIProcess();
    EXPECT_EQ(g_created.load(), 2u);
}
} // namespace
