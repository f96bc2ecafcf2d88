/* The road of a touch on a button, end to end over the test platform: the main thread
 * runs the passes (screen manager and composition), a second thread plays the signal
 * thread and drives the timer service, whose 10 ms task sees the button's status flag
 * fall and changes the screen. Press, release inside, the 100 ms click beep, the clicked
 * callback, the screen change from the other thread, and the next pass creating the new
 * screen. Also: a key held across a screen change made on that thread is blocked. */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "button.h"
#include "buttonbar.h"
#include "call_log.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "platform_info.h"
#include "platform_os.h"
#include "test_image.h"
#include "testplatform.h"

namespace
{
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

constexpr auto kGenerous = 20s;
constexpr U16 kButtonColour = 0x3333;

/* The application's side: a status flag set while the button is held, read by its 10 ms
 * task on the signal thread, which opens screen 2 on the flag's falling edge. */
std::atomic<U8> g_btnStatus{0};
std::atomic<U8> g_prevStatus{0}; /* the task's edge memory */
std::atomic<bool> g_created2{false};

void buttonPress()
{
    g_btnStatus = 1;
    callLog().add("press");
}
void buttonRelease()
{
    /* Logged before the flag falls: the signal thread acts on the fall at once. */
    callLog().add("release");
    g_btnStatus = 0;
}
void buttonClicked()
{
    callLog().add("clicked beep=" + std::to_string(tp_buzzer_last_timed_ms()));
}

void tenMsTask()
{
    const U8 now = g_btnStatus.load();
    if (g_prevStatus != 0 && now == 0 && MMIGetScreenIdCurrent() == 1) MMIScreenGoto(2);
    g_prevStatus = now;
}

const TestImage& buttonImage()
{
    static const TestImage image(100, 40, kButtonColour);
    return image;
}

void homeCreate()
{
    callLog().add("create1");
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    const BUTTONHANDLE_T b = ButtonCreate(100, 100, buttonImage().get(), buttonClicked);
    ButtonSetPressCallback(b, buttonPress);
    ButtonSetReleaseCallback(b, buttonRelease);
}
void homeExit()
{
    callLog().add("exit1");
}
void settingsEnter()
{
    callLog().add("enter2");
}
void settingsCreate()
{
    callLog().add("create2");
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    g_created2 = true;
}

/* The signal thread: one timer tick (10 ms of the test clock) per step, until stopped. */
class SignalThread
{
public:
    SignalThread()
        : m_thread(
              [this]
              {
                  while (!m_stop.load())
                  {
                      tp_tick(1);
                      std::this_thread::sleep_for(200us);
                  }
              })
    {
    }
    ~SignalThread()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Road : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        GfxSetScreenSize(800, 480);
        tp_set_time_ms(50000);
        DirtyRectInit();
        DirtyRectEnable(TRUE);
        MMIInit(100, 100, 10);
        ButtonBarInit();
        ButtonInit();
        g_btnStatus = 0;
        g_prevStatus = 0;
        g_created2 = false;
        MMIRegisterScreen(1, nullptr, homeCreate, nullptr, homeExit);
        MMIRegisterScreen(2, settingsEnter, settingsCreate, nullptr, nullptr);
        timer_register(tenMsTask, 10, 10);
        MMIScreenGoto(1);
        frame();
        callLog().clear();
    }
    void TearDown() override
    {
        timer_deregister(tenMsTask);
        tp_set_keys(0);
        MMIDeInit();
    }
    static void frame()
    {
        MMIProcess();
        merge_layers();
    }
    /* Runs passes until the condition holds or the generous limit passes. */
    static bool framesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kGenerous;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(Road, TouchOnAButtonChangesTheScreenThroughTheSignalThread)
{
    ASSERT_EQ(_read_pixel(120, 120, LAYER2), kButtonColour) << "the button is shown";
    {
        SignalThread signal;
        tp_touch_press(150, 120);
        /* Held until the 10 ms task has seen it, as a finger is. */
        ASSERT_TRUE(framesUntil([] { return g_prevStatus.load() == 1; }));
        tp_touch_release();
        ASSERT_TRUE(framesUntil([] { return g_created2.load(); })) << "the new screen was never created";
        ASSERT_TRUE(framesUntil([] { return tp_buzzer_events().size() >= 2; })) << "the beep never ended";
    }
    /* The signal thread may see the flag fall between the release and the clicked
     * callback, so only these orders are fixed. */
    const Log log = callLog().take();
    ASSERT_EQ(log.size(), 6u);
    auto at = [&log](const char* entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_EQ(at("press"), 0);
    EXPECT_EQ(at("release"), 1);
    EXPECT_LT(at("exit1"), at("enter2"));
    EXPECT_LT(at("clicked beep=100"), at("create2"));
    EXPECT_LT(at("enter2"), at("create2"));
    EXPECT_EQ(at("create2"), 5);
    EXPECT_EQ(MMIGetScreenIdCurrent(), 2u);

    /* The 100 ms click beep, timed by the signal thread's ticks. */
    const auto events = tp_buzzer_events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_TRUE(events[0].on);
    EXPECT_FALSE(events[1].on);
    EXPECT_EQ(events[1].timeMs - events[0].timeMs, 100u);

    /* The old screen's button went with it. */
    frame();
    EXPECT_EQ(_read_pixel(120, 120, LAYER2), ALPHA_COLOR);
    tp_touch_press(150, 120);
    frame();
    EXPECT_EQ(g_btnStatus.load(), 0);
}

/* The key bar on screen 2 has callbacks; key 1 is held while the signal thread changes
 * the screen, so its release must not reach screen 2. */
void keyRelease()
{
    callLog().add("key release");
}
void keyPress()
{
    callLog().add("key press");
}
void settingsWithKeysCreate()
{
    settingsCreate();
    ButtonBarSetMode(BUTTONBARMODE_INVISIBLE);
    ButtonBarRegisterKeyPressCallback(KEYINDEX_1, keyPress);
    ButtonBarRegisterKeyReleaseCallback(KEYINDEX_1, keyRelease);
}
std::atomic<bool> g_gotoNow{false};
void gotoTask()
{
    if (g_gotoNow.exchange(false)) MMIScreenGoto(3);
}

TEST_F(Road, KeyHeldAcrossAScreenChangeFromTheSignalThreadIsBlocked)
{
    MMIRegisterScreen(3, nullptr, settingsWithKeysCreate, nullptr, nullptr);
    timer_register(gotoTask, 10, 10);
    tp_set_keys(KEYMASK_1);
    frame();
    {
        SignalThread signal;
        g_gotoNow = true;
        ASSERT_TRUE(framesUntil([] { return g_created2.load(); }));
    }
    timer_deregister(gotoTask);
    frame();
    tp_set_keys(0);
    frame();
    frame();
    EXPECT_EQ(callLog().take(), (Log{"exit1", "create2"})) << "the held key's release is blocked";
    tp_set_keys(KEYMASK_1);
    frame();
    EXPECT_EQ(callLog().take(), (Log{"key press"}));
}
} // namespace
