/* The I/O user layer over the driver and the fake board: start-up, the per-pass copy
 * that keeps the last good values, and the alarm output. */
#include "session_fixture.h"

#include "iouser.h"
#include "platform_os.h"

namespace
{
void (*s_hook)(void) = nullptr;
int s_hookKind = -1;
TIMERCALLBACKFUNC_T s_timer = nullptr;
U32 s_timerFirst = 0, s_timerPeriod = 99;
} // namespace

/* The screen manager's and timer service's entry points, as the layer calls them. */
BOOL MMIRegisterCallback(MMICALLBACKTYPE_T kind, void (*hook)(void))
{
    s_hookKind = kind;
    s_hook = hook;
    return 1;
}
BOOL timer_register(TIMERCALLBACKFUNC_T callback, U32 firstMs, U32 periodMs)
{
    s_timer = callback;
    s_timerFirst = firstMs;
    s_timerPeriod = periodMs;
    return 1;
}

class IOUser : public Session
{
protected:
    void SetUp() override
    {
        Session::SetUp();
        s_hook = nullptr;
        s_hookKind = -1;
    }
};

TEST_F(IOUser, WithoutBoardNothingIsRegistered)
{
    fakeio::Misbehaviour m;
    m.silent = true;
    board->set_misbehaviour(m);
    board->start();
    EXPECT_FALSE(IOUserInit());
    EXPECT_EQ(s_hook, nullptr);
}

TEST_F(IOUser, HookCopiesInputsAndKeepsTheLastGoodValues)
{
    board->install_application(7);
    fakeio::BoardReadings r;
    r.supply = 1000;
    r.supplyReference = 4096;
    r.output[2] = 2000;
    r.switchCount[0] = 42;
    r.switchState[0] = 'C';
    r.rpmCount = 1;
    board->set_readings(r);
    board->start();
    ASSERT_TRUE(IOUserInit());
    ASSERT_NE(s_hook, nullptr);
    EXPECT_EQ(s_hookKind, MMICALLBACKTYPE_PREPROCESS);

    IOUSERSNAPSHOT_T snap{};
    s_hook();
    IOUserGetSnapshot(&snap);
    EXPECT_EQ(snap.supplyVoltage, 0.0f); /* not complete yet: nothing copied */

    ASSERT_TRUE(wait_until(
        [&]
        {
            s_hook();
            IOUserGetSnapshot(&snap);
            return snap.switchCounts[0] == 42;
        }));
    EXPECT_NEAR(snap.supplyVoltage, 11.0f, 1e-4f);
    EXPECT_NEAR(snap.voltageReadingOutputPins[2], 22.0f, 1e-4f);
    EXPECT_EQ(snap.switchStates[0], 1);
    EXPECT_FLOAT_EQ(snap.tachInputFrequency, 312500.0f);

    /* Board lost: every read fails, the tables keep what they had. */
    fakeio::Misbehaviour m;
    m.silent = true;
    board->set_misbehaviour(m);
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; }));
    s_hook();
    IOUSERSNAPSHOT_T after{};
    IOUserGetSnapshot(&after);
    EXPECT_EQ(after.switchCounts[0], 42);
    EXPECT_NEAR(after.supplyVoltage, 11.0f, 1e-4f);
}

TEST_F(IOUser, TimedAlarmSwitchesOutputOneOnThenOff)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(IOUserInit());
    IOUserActivateAlarmTimed(500);
    EXPECT_EQ(s_timerFirst, 500u);
    EXPECT_EQ(s_timerPeriod, 0u); /* one-shot */
    U8 duty = 0;
    ASSERT_TRUE(ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, &duty));
    EXPECT_EQ(duty, 255);
    ASSERT_TRUE(wait_until([&] { return board->duty(1) == 255; }));
    ASSERT_NE(s_timer, nullptr);
    s_timer();
    ASSERT_TRUE(ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, &duty));
    EXPECT_EQ(duty, 0);
    ASSERT_TRUE(wait_until([&] { return board->duty(1) == 0; }));
}
