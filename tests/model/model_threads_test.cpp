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
