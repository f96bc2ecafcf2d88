/* Start-up: the calibration values return to their defaults, the identification texts
 * keep their widths, the 10 ms hook sends 0x64 on every tick and the 1 s hook is
 * registered; the shutdown flag stops the application's work but not the XCP timing. */
#include "model_fixture.h"

namespace
{
class Start : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        touch_cal_screen_added = 0;
        started_463__0004 = 0;
        started_464__0004 = 0;
    }
    void TearDown() override
    {
        App_Startup();
        ModelTest::TearDown();
    }
};
} // namespace

TEST_F(Start, EveryStartBeginsWithTheDefaults)
{
    RAMEditVariables.Voltage2positionGain = 3.0F;
    RAMEditVariables.Output1_Frequency = 7;
    RAMEditVariables.FinalDialPosition_OvrSts = 1;
    fake_board_reset();
    QuorinInit();
    EXPECT_EQ(std::memcmp(&RAMEditVariables, &RAMEditVariables_DEFAULT, sizeof(RAMEditVariables)), 0);
    EXPECT_FLOAT_EQ(RAMEditVariables.Voltage2positionGain, 10.0F);
    EXPECT_EQ(RAMEditVariables.INIT_RAM_Variables, 0x37);
    EXPECT_EQ(RAMEditVariables.Output1_Frequency, 232u);
    EXPECT_EQ(fake_board().configCalls, 1);
    EXPECT_FLOAT_EQ(fake_board().filterRate, 0.75F);
    EXPECT_EQ(KorvexOneCustomerDemo_M->Timing.clockTick0, 1u); // the step at the end of start-up
}

TEST_F(Start, IdentificationTextsHaveTheirWidthsWithoutTerminators)
{
    EXPECT_EQ(sizeof(CONSTVariables.ModelName), 21u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CONSTVariables.SwIdTxt), 25),
              "KorvexOneCustomerDemo_023");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CONSTVariables.CalIdTxt), 29),
              "KorvexOneCustomerDemo_023_000");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CONSTVariables.DateStamp), 11), "07-Oct-2015");
}

TEST_F(Start, MessageSixtyFourLeavesOnEveryTick)
{
    QuorinInit();
    tp_can_clear_sent();
    tp_tick(10);
    EXPECT_EQ(sent(0x64).size(), 10u);
    // The step runs once per tick and once per main-loop pass.
    const uint32_T before = KorvexOneCustomerDemo_M->Timing.clockTick0;
    QuorinStep();
    tp_tick(1);
    EXPECT_EQ(KorvexOneCustomerDemo_M->Timing.clockTick0, before + 2u);
}

TEST_F(Start, ShutdownFlagStopsTheApplicationsWork)
{
    QuorinInit();
    App_Shutdown();
    tp_can_clear_sent();
    const uint32_T before = KorvexOneCustomerDemo_M->Timing.clockTick0;
    tp_tick(5);
    EXPECT_TRUE(sent(0x64).empty());
    EXPECT_EQ(KorvexOneCustomerDemo_M->Timing.clockTick0, before);
    App_Startup();
    tp_tick(1);
    EXPECT_EQ(sent(0x64).size(), 1u);
}

TEST_F(Start, BothPortsOpenAt250kBitPerSecond)
{
    // What the fixture's start left behind must not count.
    for (U32 port : {CAN_PORT1, CAN_PORT2})
    {
        can_bitrate_set(port, 125000U);
        (void)can_close(port);
    }
    QuorinInit();
    EXPECT_EQ(tp_can_bitrate(CAN_PORT1), 250000u);
    EXPECT_EQ(tp_can_bitrate(CAN_PORT2), 250000u);
    EXPECT_TRUE(can_is_open(CAN_PORT1));
    EXPECT_TRUE(can_is_open(CAN_PORT2));
    EXPECT_EQ(started_463__0004, 1);
    EXPECT_EQ(started_464__0004, 1);
}
