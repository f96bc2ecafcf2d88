/* The 10 ms task: quantisation of analogue input 1, the 0x64 scaling, the dial position
 * and duty byte, the overrides (NaN included), the buzzer mute and the screen changes on
 * button releases. Expected values are worked from the rules by hand. */
#include <array>
#include <cmath>
#include <limits>
#include "model_fixture.h"

namespace
{
class RateTask : public ModelTest
{
protected:
    /* The last 0x64 frame sent. */
    CAN_MSG_T last64()
    {
        // A missing frame fails the test without ending it, as ASSERT cannot be used in a function
        // that returns a value. The empty message keeps back() from being called on an empty
        // vector.
        const auto frames = sent(0x64);
        EXPECT_FALSE(frames.empty());
        return frames.empty() ? CAN_MSG_T{} : frames.back();
    }
    // Joins bytes i and i + 1, low byte first: 0xE8, 0x03 gives 0x03E8 = 1000.
    static U16 word(const CAN_MSG_T& m, int i)
    {
        return static_cast<U16>(m.msg_content[i] | (m.msg_content[i + 1] << 8));
    }
};

struct AnalogueCase
{
    float reading;
    // Expected volts after the reading has been cut to whole counts of 1/409.6 V and limited to 0
    // to 10 V.
    double saturation;
    U16 sent; /* bytes 0-1 of 0x64 */
};

struct SupplyCase
{
    float reading;
    U16 sent; /* bytes 2-3 of 0x64 */
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(RateTask, AnalogueInputIsQuantisedClampedAndSentInHundredths)
{
    const AnalogueCase cases[] = {
        {10.0F, 10.0, 1000},       // count 4096 exactly
        {12.0F, 10.0, 1000},       // limited
        {-1.0F, 0.0, 0},           // no data
        {5.0F, 5.0, 500},          // 2048 counts
        {1.0F, 409.0 / 409.6, 99}, // 409.6 counts truncate to 409: 0.99853... V
        {0.001F, 0.0, 0},          // below one count
        {kNaN, 0.0, 0},
        // From the simulator's gateway a reading may be anything: infinities convert to 0,
        // and so does a reading whose count overflows to infinity.
        {kInf, 0.0, 0},
        {-kInf, 0.0, 0},
        {1e38F, 0.0, 0},
        // A huge finite count wraps modulo 2^16: 4096 V gives 1677721.6 counts, floor
        // 1677721 = 25 x 65536 + 39321, which is 96 V and so limited to 10 V.
        {4096.0F, 10.0, 1000},
    };
    for (const AnalogueCase& c : cases)
    {
        // The reading must be set before the task runs, because the run samples the board and
        // sends the frame. Frames pile up over the loop, so last64() picks the one of this case.
        fake_board().analogue1 = c.reading;
        Timer_7Je7r();
        EXPECT_DOUBLE_EQ(KorvexOneCustomerDemo_B.Saturation, c.saturation) << c.reading;
        EXPECT_FLOAT_EQ(RAMVariables.V_Analog1, static_cast<float>(c.saturation)) << c.reading;
        EXPECT_EQ(word(last64(), 0), c.sent) << c.reading;
    }
}

TEST_F(RateTask, SupplyVoltageScaling)
{
    // The scaled value is cut, not rounded: 12.345 V is 1234.5 hundredths and goes out as 1234.
    // Above the range it stays at 65535 instead of wrapping: 700 V is 70000 hundredths, which
    // would wrap to 4464.
    const SupplyCase cases[] = {
        {12.345F, 1234},  // 0xD2 0x04
        {-1.0F, 0},       // unavailable
        {655.35F, 65534}, // float 655.35 is 655.34998: 65534.998 truncates
        {655.36F, 65535}, {655.0F, 65500}, {700.0F, 65535}, {0.0F, 0},
    };
    for (const SupplyCase& c : cases)
    {
        fake_board().supply = c.reading;
        Timer_7Je7r();
        const CAN_MSG_T m = last64();
        EXPECT_EQ(word(m, 2), c.sent) << c.reading;
        EXPECT_EQ(m.msg_length, 8);
        EXPECT_EQ(m.extend, 0);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(m.msg_content[i], 0) << i;
    }
}

TEST_F(RateTask, TheFakeBoardsTenAndTwelveVoltsGiveTheDocumentedFrame)
{
    fake_board().analogue1 = 10.0F;
    fake_board().supply = 12.345F;
    Timer_7Je7r();
    const CAN_MSG_T m = last64();
    // Two little-endian words: 0x03E8 = 1000 for 10.00 V and 0x04D2 = 1234 for 12.34 V. The other
    // four bytes stay zero.
    const U8 expected[8] = {0xE8, 0x03, 0xD2, 0x04, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.msg_content[i], expected[i]) << i;
}

TEST_F(RateTask, WithoutABoardEveryByteIsZero)
{
    // The fixture has reset both readings to the no-data marker, yet the frame is still sent, with
    // zeros.
    Timer_7Je7r();
    const CAN_MSG_T m = last64();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.msg_content[i], 0) << i;
    // The marker itself is kept in the signal and in the measured value; only the word in the
    // frame is limited to 0.
    EXPECT_DOUBLE_EQ(KorvexOneCustomerDemo_B.V_PowerSupply, -1.0);
    EXPECT_FLOAT_EQ(RAMVariables.V_PowerSupply, -1.0F);
}

TEST_F(RateTask, DialPositionAndDutyByte)
{
    struct Case
    {
        float volts;
        float dial;
        U8 duty;
        U16 command;
    };
    // The limit of 9983 keeps the quotient inside one byte: 9983 / 39 is 255, while 10000 / 39
    // would be 256 and become 0 as a U8.
    const Case cases[] = {
        {10.0F, 100.0F, 255, 9983}, // 10000 limited to 9983, / 39 = 255
        {0.0F, 0.0F, 0, 0},
        {5.0F, 50.0F, 128, 5000},   // 5000 / 39 = 128
        {1.0F, 9.985352F, 25, 998}, // 409 counts: 9.98535 x 100 = 998.5 -> 998, / 39 = 25
    };
    for (const Case& c : cases)
    {
        fake_board().analogue1 = c.volts;
        Timer_7Je7r();
        EXPECT_NEAR(KorvexOneCustomerDemo_B.FinalDialPosition, c.dial, 1e-4) << c.volts;
        EXPECT_EQ(KorvexOneCustomerDemo_B.Saturation_m, c.command) << c.volts;
        EXPECT_EQ(fake_board().duty, c.duty) << c.volts;
        EXPECT_EQ(fake_board().dutyChannel, DIG_OUT_CHANNEL_1);
    }
    EXPECT_EQ(fake_board().frequency, 232); // the default frequency setting
}

TEST_F(RateTask, DialOverrideMovesTheKnobButNotTheMeasuredValue)
{
    fake_board().analogue1 = 2.0F;
    // The override acts on the position that drives the output: 50 x 100 = 5000, and 5000 / 39 =
    // 128. The measured values still follow the input, where 2 V is cut to 819 counts or 1.9995 V,
    // hence the tolerance of 0.01 around 20.
    RAMEditVariables.FinalDialPosition_OvrVal = 50.0F;
    RAMEditVariables.FinalDialPosition_OvrSts = 1;
    Timer_7Je7r();
    EXPECT_FLOAT_EQ(KorvexOneCustomerDemo_B.FinalDialPosition, 50.0F);
    EXPECT_EQ(fake_board().duty, 128);
    EXPECT_NEAR(RAMVariables.FinalDialPosition, 20.0F, 0.01F); // 2 V x 10
    EXPECT_NEAR(RAMVariables.DialPosition, 20.0F, 0.01F);
}

TEST_F(RateTask, OverridesReplaceTheirSignals)
{
    // 3 V is 1228.8 counts, cut to 1228, which is 2.998 V. The measured value is therefore
    // compared with a tolerance of 0.003 below.
    fake_board().analogue1 = 3.0F;
    fake_board().supply = 24.0F;
    RAMEditVariables.V_Analog1_OvrVal = 7.5F;
    RAMEditVariables.V_Analog1_OvrSts = 2; // any nonzero status
    RAMEditVariables.V_PowerSupply_OvrVal = 13.5F;
    RAMEditVariables.V_PowerSupply_OvrSts = 1;
    RAMEditVariables.CANgauge_OvrVal = 42.0F;
    RAMEditVariables.CANgauge_OvrSts = 1;
    // 0x0A is 10 hundredths, so the received value 0.1 can be told apart from the override of 42.
    CAN_MSG_T msg = tp_can_frame(0x63, {0x0A, 0, 0, 0, 0, 0, 0, 0});
    rxTable_463__0004(CAN_PORT1, &msg);
    Timer_7Je7r();
    const CAN_MSG_T m = last64();
    EXPECT_EQ(word(m, 0), 750);
    EXPECT_EQ(word(m, 2), 1350);
    EXPECT_DOUBLE_EQ(KorvexOneCustomerDemo_B.CANgauge_n, 42.0);
    // The analogue override is applied ahead of the dial calculation: 7.5 V x 10 gives 75, not the
    // 30 that the input would give.
    EXPECT_FLOAT_EQ(KorvexOneCustomerDemo_B.FinalDialPosition, 75.0F);
    // The measured values stay the raw ones.
    EXPECT_NEAR(RAMVariables.V_Analog1, 3.0F, 0.003F);
    EXPECT_FLOAT_EQ(RAMVariables.V_PowerSupply, 24.0F);
    EXPECT_FLOAT_EQ(RAMVariables.CANgauge, 0.1F);
}

TEST_F(RateTask, DutyOverrideIsPassedUnbounded)
{
    // The limit of 9983 does not apply to an override. 65535 / 39 is 1680 = 0x690, so the driver
    // receives 0x90 = 144.
    RAMEditVariables.Output1_DutyCycle_OvrVal = 65535;
    RAMEditVariables.Output1_DutyCycle_OvrSts = 1;
    Timer_7Je7r();
    EXPECT_EQ(fake_board().duty, static_cast<U8>(65535 / 39)); // low byte of 1680
}

TEST_F(RateTask, FrequencyByteWrapsIn32Bits)
{
    // The setting is multiplied by 100 and divided by 100 again in 32 bits, then cut to a byte.
    // 300 gives 300 - 256 = 44. 42949672 x 100 = 4294967200 still fits in 32 bits, so its low byte
    // 0x28 comes through.
    const std::pair<U32, U8> cases[] = {{232, 232}, {300, 44}, {0, 0}, {42949672, 0x28}, {42949673, 0}};
    for (auto [setting, byte] : cases)
    {
        RAMEditVariables.Output1_Frequency = setting;
        Timer_7Je7r();
        // 42949673 x 100 wraps to 4 in 32 bits, and 4 / 100 is 0, not the low byte 0x29.
        EXPECT_EQ(fake_board().frequency, byte) << setting;
    }
}

TEST_F(RateTask, NaNWrittenOverXcpGivesZeroAndTheGaugeMinimum)
{
    // A NaN gain makes the dial position NaN, and the conversion to an integer command turns that
    // into 0, so the output is off.
    RAMEditVariables.Voltage2positionGain = kNaN;
    fake_board().analogue1 = 5.0F;
    Timer_7Je7r();
    EXPECT_EQ(KorvexOneCustomerDemo_B.Saturation_m, 0);
    EXPECT_EQ(fake_board().duty, 0);

    // Restores the default gain, so that the second half depends on the two NaN overrides alone.
    initRAMEditVariables(&RAMEditVariables);
    RAMEditVariables.FinalDialPosition_OvrVal = kNaN;
    RAMEditVariables.FinalDialPosition_OvrSts = 1;
    RAMEditVariables.V_PowerSupply_OvrVal = kNaN;
    RAMEditVariables.V_PowerSupply_OvrSts = 1;
    Timer_7Je7r();
    EXPECT_EQ(fake_board().duty, 0);
    EXPECT_EQ(word(last64(), 2), 0);

    /* The Home screen shows both as their gauge minimum: knob (330, 175) and battery
     * (150, 300) needles at -135 degrees, none toward the middle or the end. */
    ASSERT_EQ(MMIGetScreenIdCurrent(), 1u);
    // The pass draws the values left by the task run above; frame() then composes the layers that
    // the probes read.
    MMIProcess();
    const U16* f = frame();
    // The ray from 15 to 35 samples 21 points, and more than 10 must be red. The margin allows for
    // pixels lost to rounding, while the zero checks on the other rays show that there is no
    // second needle.
    EXPECT_GT(red_on_ray(f, 330, 175, -135.0, 15, 35), 10);
    EXPECT_EQ(red_on_ray(f, 330, 175, 0.0, 15, 35), 0);
    EXPECT_EQ(red_on_ray(f, 330, 175, 135.0, 15, 35), 0);
    EXPECT_GT(red_on_ray(f, 150, 300, -135.0, 20, 60), 15);
    EXPECT_EQ(red_on_ray(f, 150, 300, 0.0, 20, 60), 0);
    EXPECT_EQ(red_on_ray(f, 150, 300, 135.0, 20, 60), 0);
}

TEST_F(RateTask, CanGaugeValueInHundredths)
{
    // Little-endian hundredths: 0x10, 0x27 is 0x2710 = 10000, or 100.00. The top value 0xFFFF is
    // 655.35, so the word is taken as unsigned.
    const std::pair<std::array<U8, 2>, double> cases[] = {
        {{0x10, 0x27}, 100.0}, {{0xFF, 0xFF}, 655.35}, {{0x01, 0x00}, 0.01}, {{0x00, 0x00}, 0.0}};
    for (const auto& [bytes, value] : cases)
    {
        // The other six bytes are 0xFF, so a decoder that took in more than the first two would
        // give a wrong value.
        CAN_MSG_T msg = tp_can_frame(0x63, {bytes[0], bytes[1], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        rxTable_463__0004(CAN_PORT1, &msg);
        Timer_7Je7r();
        EXPECT_DOUBLE_EQ(KorvexOneCustomerDemo_B.CANgauge, value);
        EXPECT_FLOAT_EQ(RAMVariables.CANgauge, static_cast<float>(value));
    }
}

TEST_F(RateTask, VolumeDrivesTheBuzzerMuteEveryRun)
{
    RAMVariables.volume = 0;
    // The volume setting reaches the buzzer only through a run of the task, so each change needs
    // one before the check.
    Timer_7Je7r();
    EXPECT_TRUE(buzzer_is_muted());
    RAMVariables.volume = 1;
    Timer_7Je7r();
    EXPECT_FALSE(buzzer_is_muted());
}

TEST(ConversionRule, FloorNaNInfinityAndWrap)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The value is floored first and then wrapped modulo 65536: -0.5 becomes -1 and so 65535, and
    // 65537.7 becomes 65537 and so 1. NaN and both infinities give 0.
    const std::pair<double, uint16_T> u16[] = {{-1.0, 65535}, {65536.0, 0}, {1.9, 1},  {-0.5, 65535},
                                               {NAN, 0},      {inf, 0},     {-inf, 0}, {65537.7, 1}};
    for (auto [in, out] : u16)
        EXPECT_EQ(rt_real_to_uint16(in), out) << in;
    // The same rule modulo 2^32: 2147483648 wraps to the smallest int32, written as -2147483647 -
    // 1 because its magnitude does not fit in an int.
    const std::pair<double, int32_T> i32[] = {
        {-1.5, -2}, {2147483648.0, -2147483647 - 1}, {4294967296.0 + 5.2, 5}, {NAN, 0}, {12.999, 12}};
    for (auto [in, out] : i32)
        EXPECT_EQ(rt_real_to_int32(in), out) << in;
}

/* ---- Screen navigation -------------------------------------------------------------- */
namespace
{
class Navigation : public ModelTest
{
protected:
    void SetUp() override
    {
        // The base start must come first, as it creates the screens and records that the run and
        // the pass below work on. With the start request used up here, later screen changes in a
        // test come from its own actions.
        ModelTest::SetUp();
        Timer_7Je7r(); // the first run asks for Home once more
        pass();
    }
};
} // namespace

TEST_F(Navigation, FirstRunOpensHome)
{
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    // The start request is cleared by the first run; were it still set, the next run would ask for
    // Home again.
    EXPECT_EQ(KorvexOneCustomerDemo_DWork.StartEnabled_DSTATE, 0);
}

TEST_F(Navigation, HoldingChangesNothingReleaseOpensSettings)
{
    // The flag is set directly, without a touch. A change of screen needs a run that sees 1
    // followed by a run that sees 0, so two runs with the flag held leave Home in place.
    btn_status_settings_home_btn = 1;
    Timer_7Je7r();
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    btn_status_settings_home_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 2u);
}

TEST_F(Navigation, ReleaseWhileNotCalibratedPutsTheCalibrationScreenOnTop)
{
    tp_set_touch_calibrated(0);
    btn_status_settings_home_btn = 1;
    Timer_7Je7r();
    btn_status_settings_home_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 0u);
    // Settings lies directly under the calibration screen, so leaving calibration leads to
    // Settings and not back to Home.
    EXPECT_EQ(MMIGetScreenIdFromStack(1), 2u);
}

TEST_F(Navigation, BackReturnsHomeAndRecalibrateOpensCalibrationEvenWhenCalibrated)
{
    btn_status_settings_home_btn = 1;
    Timer_7Je7r();
    btn_status_settings_home_btn = 0;
    Timer_7Je7r();
    ASSERT_EQ(MMIGetScreenIdCurrent(), 2u);
    btn_status_recal_btn = 1;
    Timer_7Je7r();
    btn_status_recal_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 0u);
    // Stands in for the end of a calibration: the screen on top is left and Settings is current
    // again, which the watch on the back button needs.
    MMIScreenGotoPrev();
    ASSERT_EQ(MMIGetScreenIdCurrent(), 2u);
    btn_status_back_settings_btn = 1;
    Timer_7Je7r();
    btn_status_back_settings_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
}

TEST_F(Navigation, AReleaseOnAnotherScreenIsNotSeen)
{
    // The Settings flag falls while the Settings screen is current: its memory is not
    // updated there, so nothing happens.
    MMIScreenGoto(2);
    // Home is where this flag is watched, so both the rise and the fall go by unnoticed here.
    btn_status_settings_home_btn = 1;
    Timer_7Je7r();
    btn_status_settings_home_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 2u);
    // While the calibration screen is current no flag is watched.
    MMIScreenGoto(0);
    btn_status_back_settings_btn = 1;
    Timer_7Je7r();
    btn_status_back_settings_btn = 0;
    Timer_7Je7r();
    EXPECT_EQ(MMIGetScreenIdCurrent(), 0u);
}

TEST_F(Navigation, AtStartWithoutCalibrationTheCalibrationScreenIsOverHome)
{
    // Starts the application again without calibration. No task run follows, so the stack checked
    // here is the one that the start itself built.
    start(false);
    EXPECT_EQ(MMIGetScreenIdCurrent(), 0u);
    EXPECT_EQ(MMIGetScreenIdFromStack(1), 1u);
}

TEST_F(Navigation, KeypadVariantCountsAsCalibrated)
{
    // Product 0 is the 320 x 240 variant. It opens Home although the touch panel reports no
    // calibration.
    start(false, 0);
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
}
