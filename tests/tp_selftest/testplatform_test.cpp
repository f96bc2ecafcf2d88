/* The test platform's own behaviour where other tests lean on it: beep lengths follow
 * the timer ticks, injected CAN frames reach the receive callback, touch reports the
 * newest sample, and the display buffers rotate like the terminal's three. */
#include <gtest/gtest.h>
#include "buzzer.h"
#include "can_driver.h"
#include "lcd.h"
#include "platform_info.h"
#include "platform_os.h"
#include "testplatform.h"

namespace
{
// Resets the platform before each test, so event lists, counters and times start fresh. g_received
// lies outside the fixture and is not cleared here.
class TestPlatform : public ::testing::Test
{
protected:
    void SetUp() override { tp_reset(); }
};

// Filled by on_receive and kept between tests, so a test that counts frames must clear it first.
std::vector<CAN_MSG_T> g_received;
void on_receive(U32, CAN_MSG_T* msg)
{
    // Stores a copy of the frame, so later checks do not depend on the driver's message staying
    // valid.
    g_received.push_back(*msg);
}
} // namespace

TEST_F(TestPlatform, TimedBeepEndsAfterItsTicks)
{
    buzzer_out_timed(100);
    // One tick is 10 ms: after 9 ticks (90 ms) the 100 ms beep still sounds, and the tenth ends
    // it.
    tp_tick(9);
    EXPECT_TRUE(tp_buzzer_on());
    tp_tick(1);
    EXPECT_FALSE(tp_buzzer_on());
    const auto events = tp_buzzer_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].timeMs, 0u);
    EXPECT_EQ(events[1].timeMs, 100u);
}

TEST_F(TestPlatform, SecondBeepRestartsTheOffTimer)
{
    buzzer_out_timed(100);
    tp_tick(5);
    buzzer_out_timed(100);
    tp_tick(10);
    const auto events = tp_buzzer_events();
    ASSERT_EQ(events.size(), 2u);
    // The second beep starts at 50 ms and runs its full 100 ms, so the end moves from 100 to 150.
    // The buzzer never went off between, hence one on event and one off event.
    EXPECT_EQ(events[1].timeMs, 150u);
}

TEST_F(TestPlatform, MutedBeepMakesNoSound)
{
    buzzer_mute(TRUE);
    buzzer_out_timed(100);
    tp_tick(20);
    EXPECT_TRUE(tp_buzzer_events().empty());
    // Muting suppresses the sound events, but the request is still counted.
    EXPECT_EQ(tp_buzzer_timed_calls(), 1u);
}

TEST_F(TestPlatform, InjectedFrameReachesReceiveCallbackOnlyWhenOpen)
{
    g_received.clear();
    can_set_receive_callback(0, on_receive);
    tp_can_inject(0, tp_can_frame(0x63, {1, 2, 3}));
    CAN_MSG_T msg{};
    EXPECT_EQ(can_receive_message(0, &msg), -1); // closed port
    ASSERT_EQ(can_open(0, 0), 0);
    // The frame injected while the port was closed has waited and is read once; the next read
    // finds nothing.
    EXPECT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(can_receive_message(0, &msg), -1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].id, 0x63u);
    EXPECT_EQ(g_received[0].msg_length, 3);
}

TEST_F(TestPlatform, TransmitRecordsOrFailsOnRequest)
{
    ASSERT_EQ(can_open(0, 0), 0);
    CAN_MSG_T msg = tp_can_frame(0x64, {0xE8, 0x03});
    EXPECT_EQ(can_transmit_message(0, &msg), 0);
    tp_can_set_transmit_fails(0, true);
    EXPECT_EQ(can_transmit_message(0, &msg), -1);
    // A classic CAN frame carries at most 8 data bytes, so 9 must be refused even with the forced
    // failure switched off.
    msg.msg_length = 9;
    tp_can_set_transmit_fails(0, false);
    EXPECT_EQ(can_transmit_message(0, &msg), -1);
    EXPECT_EQ(can_transmit_message(1, &msg), -1); // port 1 closed
    ASSERT_EQ(tp_can_sent().size(), 1u);
    EXPECT_EQ(tp_can_sent()[0].msg.msg_content[1], 0x03);
}

TEST_F(TestPlatform, TouchReportsNewestSampleAndKeepsPositionOnRelease)
{
    TOUCHSTATE_T s{};
    touch_get_state(&s);
    EXPECT_EQ(s.state, TOUCH_NONE);
    tp_touch_press(10, 20);
    // No read happens between the two presses, so the first position is never reported.
    tp_touch_press(30, 40);
    touch_get_state(&s);
    EXPECT_EQ(s.state, TOUCH_PRESSED);
    EXPECT_EQ(s.x, 30);
    EXPECT_EQ(s.y, 40);
    tp_touch_release();
    touch_get_state(&s);
    EXPECT_EQ(s.state, TOUCH_RELEASED);
    EXPECT_EQ(s.x, 30);
}

TEST_F(TestPlatform, DisplayBuffersRotateThroughThree)
{
    EXPECT_EQ(lcd_buffer(), tp_display_buffer(0));
    lcd_swap();
    EXPECT_EQ(tp_shown_buffer(), 0);
    EXPECT_EQ(lcd_buffer(), tp_display_buffer(1));
    lcd_swap();
    lcd_swap();
    // Drawing moves through buffers 0, 1, 2 and back to 0 after three swaps.
    EXPECT_EQ(lcd_buffer(), tp_display_buffer(0));
    EXPECT_EQ(tp_swap_count(), 3u);
}

TEST_F(TestPlatform, KeypadVariantHasSmallScreen)
{
    tp_set_product(0);
    PLATFORMINFO_T info;
    GetPlatformInfo(&info);
    EXPECT_EQ(info.screenWidth, 320u);
    EXPECT_EQ(info.hasTouch, 0);
}
