/* The application's CAN channels: the port-0 receive filter, the gauge store's length
 * rule and age, the XCP transmit ring, port 1's empty table and the start on first send. */
#include "model_fixture.h"

extern uint8_T txQHead_581__0001;
extern uint8_T txQTail_581__0001;
extern uint32_T txID_581__0001[20];

namespace
{
class CanChannels : public ModelTest
{
protected:
    static uint8_T gauge(uint8_T* data, uint16_T* age = nullptr)
    {
        return can_get_405__0006(age, nullptr, nullptr, data, 8U);
    }
    static void deliver(U32 port, const CAN_MSG_T& msg)
    {
        tp_can_inject(port, msg);
        CAN_MSG_T out{};
        while (can_receive_message(port, &out) > 0)
        {
        }
    }
};

struct FilterCase
{
    U32 id;
    U8 extended;
    U8 length;
    bool stored;
};
} // namespace

TEST_F(CanChannels, BeforeTheFirstFrameNothingIsReadAndTheAgeIsNone)
{
    uint8_T data[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    uint16_T age = 0;
    EXPECT_EQ(gauge(data, &age), 0);
    EXPECT_EQ(age, 65535);
    EXPECT_EQ(data[0], 0xAA); // the caller's bytes are left alone
}

TEST_F(CanChannels, ReceiveFilterOfPortZero)
{
    const FilterCase cases[] = {
        {0x63, 0, 8, true},       // the gauge message
        {0x63, 0, 7, false},      // too short
        {0x63, 1, 8, false},      // extended id
        {0x64, 0, 8, false},      // another id
        {0x20000063, 0, 8, true}, // bits above the 29-bit id are masked off
        {0x163, 0, 8, false},
    };
    for (const FilterCase& c : cases)
    {
        start(true);
        CAN_MSG_T msg = tp_can_frame(0x63, {0x10, 0x27, 0, 0, 0, 0, 0, 0});
        msg.id = c.id;
        msg.extend = c.extended;
        msg.msg_length = c.length;
        rxTable_463__0004(CAN_PORT1, &msg);
        uint8_T data[8] = {};
        uint16_T age = 0;
        gauge(data, &age); // the start marks the store as holding nothing new
        EXPECT_EQ(age == 0, c.stored)
            << std::hex << c.id << " ext " << int(c.extended) << " len " << int(c.length);
    }
}

TEST_F(CanChannels, AShortFrameKeepsTheLastGoodValueAndANewOneReplacesItUnread)
{
    deliver(CAN_PORT1, tp_can_frame(0x63, {0x34, 0x12, 0, 0, 0, 0, 0, 0}));
    deliver(CAN_PORT1, tp_can_frame(0x63, {0xFF, 0xFF, 0, 0, 0, 0, 0}));
    uint8_T data[8] = {};
    uint16_T age = 99;
    EXPECT_EQ(gauge(data, &age), 8);
    EXPECT_EQ(data[0], 0x34);
    EXPECT_EQ(data[1], 0x12);
    EXPECT_EQ(age, 0);
    deliver(CAN_PORT1, tp_can_frame(0x63, {0x01, 0x00, 0, 0, 0, 0, 0, 0}));
    deliver(CAN_PORT1, tp_can_frame(0x63, {0x02, 0x00, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(gauge(data, &age), 8);
    EXPECT_EQ(data[0], 0x02);
}

TEST_F(CanChannels, AgeCountsReadsAndStopsAtNone)
{
    deliver(CAN_PORT1, tp_can_frame(0x63, {1, 0, 0, 0, 0, 0, 0, 0}));
    uint8_T data[8];
    uint16_T age = 0;
    for (int i = 0; i < 3; ++i)
        gauge(data, &age);
    EXPECT_EQ(age, 2);
    for (int i = 0; i < 65536; ++i)
        gauge(data);
    gauge(data, &age);
    EXPECT_EQ(age, 65535);
    // A short length asked for gives only that many bytes.
    EXPECT_EQ(can_get_405__0006(nullptr, nullptr, nullptr, data, 3U), 3);
}

TEST_F(CanChannels, FramesOnPortOneNeverReachTheApplication)
{
    deliver(CAN_PORT2, tp_can_frame(0x63, {1, 2, 3, 4, 5, 6, 7, 8}));
    uint8_T data[8] = {};
    uint16_T age = 0;
    gauge(data, &age);
    EXPECT_EQ(age, 65535);
    EXPECT_TRUE(can_is_open(CAN_PORT2));
}

TEST_F(CanChannels, TheTwentyFirstXcpRecordOverwritesTheOldest)
{
    txQHead_581__0001 = 0;
    txQTail_581__0001 = 0;
    const uint8_T data[8] = {};
    for (U32 i = 0; i < 21; ++i)
        can_update_581__0001(0x300 + i, 0, 8, data);
    // The ring keeps 19 readable records behind its write index; the first was dropped.
    EXPECT_EQ(txQHead_581__0001, 1);
    EXPECT_EQ(txQTail_581__0001, 2);
    EXPECT_EQ(txID_581__0001[0], 0x300u + 20u);
}

TEST_F(CanChannels, ASendBeforeInitialiseStartsPortZero)
{
    tp_reset();
    started_463__0004 = 0;
    ASSERT_FALSE(can_is_open(CAN_PORT1));
    const uint8_T data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    can_send_370__0005(0x64, 0, 8, data);
    EXPECT_TRUE(can_is_open(CAN_PORT1));
    const auto frames = sent(0x64);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].msg_length, 8);
    EXPECT_EQ(frames[0].msg_content[7], 8);
    // Its receive table is in place: a gauge frame now reaches the store.
    deliver(CAN_PORT1, tp_can_frame(0x63, {9, 0, 0, 0, 0, 0, 0, 0}));
    uint8_T got[8] = {};
    EXPECT_EQ(gauge(got), 8);
    EXPECT_EQ(got[0], 9);
}

TEST_F(CanChannels, PeriodsAreLimitedTo16Bits)
{
    EXPECT_EQ(can_set_period_370__0005(10), 10u);
    EXPECT_EQ(can_set_period_370__0005(70000), 65535u);
    EXPECT_EQ(can_set_period_0(65536), 65535u);
}
