/* The 10 ms task on a second thread while the main thread runs the screens, feeds CAN
 * frames and presses buttons: the shared records, stores, flags and screen changes are
 * serialised (run under TSan). */
#include <atomic>
#include <thread>
#include "app_screens.h"
#include "model_fixture.h"

namespace
{
class ModelThreads : public ModelTest
{
};
} // namespace

TEST_F(ModelThreads, RateTaskBesideTheScreens)
{
    std::atomic<bool> stop{false};
    std::thread tick(
        [&]
        {
            while (!stop.load())
            {
                Thread_Foreground();
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 300; ++i)
    {
        CAN_MSG_T msg = tp_can_frame(0x63, {static_cast<U8>(i), 0, 0, 0, 0, 0, 0, 0});
        rxTable_463__0004(CAN_PORT1, &msg);
        if (i % 20 == 0) btn_press_settings_home_btn();
        if (i % 20 == 10) btn_release_settings_home_btn();
        if (i % 20 == 15) MMIScreenGoto(1);
        tp_touch_press(600 + i % 100, 420);
        MMIProcess();
        QuorinStep();
    }
    stop.store(true);
    tick.join();
    EXPECT_FALSE(sent(0x64).empty());
}

/* The shutdown flag is set and cleared on the main thread and read by the rate hooks on
 * the signal thread: no data race, and once it stays set the hooks do the application's
 * work no more. */
TEST_F(ModelThreads, ShutdownFlagBesideTheRateHooks)
{
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    std::thread tick(
        [&]
        {
            while (!stop.load())
            {
                Thread_Foreground();
                Thread_Second();
                runs.fetch_add(1);
                std::this_thread::yield();
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        if (i % 2 == 0)
            App_Shutdown();
        else
            App_Startup();
        std::this_thread::yield();
    }
    App_Shutdown();
    /* Two whole runs of the hooks after the flag was set for good. */
    const int seen = runs.load();
    while (runs.load() < seen + 2)
        std::this_thread::yield();
    const uint32_T ticks = KorvexOneCustomerDemo_M->Timing.clockTick0;
    tp_can_clear_sent();
    const int later = runs.load();
    while (runs.load() < later + 3)
        std::this_thread::yield();
    stop.store(true);
    tick.join();
    EXPECT_EQ(KorvexOneCustomerDemo_M->Timing.clockTick0, ticks);
    EXPECT_TRUE(sent(0x64).empty());
    App_Startup();
}
