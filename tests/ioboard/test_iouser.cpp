/* The I/O user layer over the driver and the fake board: start-up, the per-pass copy
 * that keeps the last good values, and the alarm output. */
#include "session_fixture.h"

#include <cmath>
#include <cstring>

#include "iouser.h"
#include "platform_info.h"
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

    /* Not complete yet: nothing copied. (Supply and tach values are what an earlier
     * test left: start-up does not clear them.) */
    IOUSERSNAPSHOT_T before{};
    IOUserGetSnapshot(&before);
    s_hook();
    IOUSERSNAPSHOT_T snap{};
    IOUserGetSnapshot(&snap);
    EXPECT_EQ(memcmp(&snap, &before, sizeof snap), 0);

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

/* Every input lands in its own entry: distinct values in all fourteen channels, the eight
 * outputs, the three switches, supply and both RPM values (stream set 2 for channels 8 to
 * 14, outputs 5 to 8 and switch 3). */
TEST_F(IOUser, EveryInputIsCopiedIntoItsOwnEntryAndClearKeepsSupplyAndTach)
{
    test_os_set_product_id(PLATFORM_PELMARB);
    board->install_application(7);
    fakeio::BoardReadings r;
    for (int i = 0; i < 14; ++i)
        r.adc[i] = static_cast<uint16_t>(100 + 50 * i);
    for (int i = 0; i < 8; ++i)
        r.output[i] = static_cast<uint16_t>(300 + 100 * i);
    r.supply = 1000;
    r.supplyReference = 4096;
    r.switchCount[0] = 0x0101;
    r.switchCount[1] = 0x0202;
    r.switchCount[2] = 0x0303;
    r.switchState[0] = 'C';
    r.switchState[1] = 'c';
    r.switchState[2] = 'C';
    r.rpmCount = 250;
    board->set_readings(r);
    board->start();
    ASSERT_TRUE(IOUserInit());
    ASSERT_TRUE(ioboard_enable_third_connector(1));
    for (int ch = ANALOG_CHANNEL_1; ch <= ANALOG_CHANNEL_14; ++ch)
        ASSERT_TRUE(ioboard_set_adc_mux_filter_rate(static_cast<ANALOG_CHANNEL_T>(ch), 1.0f));

    /* Low gain, reference reading 1 of 1000 once its filter has settled:
     * raw x 2.048 x 4.05 / 1000 V. Outputs: raw / 4096 x 4.096 x 11 = raw x 0.011 V. */
    float adc[14], out[8];
    for (int i = 0; i < 14; ++i)
        adc[i] = r.adc[i] * 2.048f * 4.05f / 1000.0f;
    for (int i = 0; i < 8; ++i)
        out[i] = r.output[i] * 0.011f;
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::fabs(b); };
    IOUSERSNAPSHOT_T snap{};
    ASSERT_TRUE(wait_until(
        [&]
        {
            s_hook();
            IOUserGetSnapshot(&snap);
            bool all = snap.switchCounts[2] == 0x0303;
            for (int i = 0; i < 14; ++i)
                all = all && near(snap.analogueReadings[i], adc[i]);
            for (int i = 0; i < 8; ++i)
                all = all && near(snap.voltageReadingOutputPins[i], out[i]);
            return all;
        }));
    EXPECT_NEAR(snap.supplyVoltage, 11.0f, 1e-4f);
    EXPECT_NEAR(snap.tachInputFrequency, 1250.0f, 1e-2f);
    EXPECT_NEAR(snap.tachInputPeriod, 796.175f, 1e-2f);
    EXPECT_EQ(snap.switchCounts[0], 0x0101);
    EXPECT_EQ(snap.switchCounts[1], 0x0202);
    EXPECT_EQ(snap.switchStates[0], 1);
    EXPECT_EQ(snap.switchStates[1], 0);
    EXPECT_EQ(snap.switchStates[2], 1);

    /* Clearing empties channels, switches and outputs, and keeps supply and tach. */
    _ClearIOUserData();
    IOUSERSNAPSHOT_T cleared{};
    IOUserGetSnapshot(&cleared);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(cleared.analogueReadings[i], 0.0f) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cleared.voltageReadingOutputPins[i], 0.0f) << i;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cleared.switchStates[i], 0) << i;
        EXPECT_EQ(cleared.switchCounts[i], 0) << i;
    }
    EXPECT_EQ(cleared.supplyVoltage, snap.supplyVoltage);
    EXPECT_EQ(cleared.tachInputFrequency, snap.tachInputFrequency);
    EXPECT_EQ(cleared.tachInputPeriod, snap.tachInputPeriod);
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
