// Conversions between the kit's CAN frame and the CAN adapter library's arguments.
#include "can_frame_convert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Pins down how frames cross between the adapter's arguments and CAN_MSG_T in both directions.
// Receiving copies as many bytes as the frame has, while sending copies eight whatever the length.
// Messages prefilled with 0xCC show which fields a conversion leaves alone.
TEST(CanConvert, ExtendedOnlyWhenFlagsAreExactlyFour)
{
    // The whole flags word is compared, not one bit: 6 and 0x104 both contain bit value 4 and
    // still count as not extended.
    const struct
    {
        U32 flags;
        U8 extend;
    } cases[] = {{4, 1}, {6, 0}, {2, 0}, {0, 0}, {0x104, 0}};
    const U8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& c : cases)
    {
        CAN_MSG_T msg{};
        can_frame_from_adapter(0x123, data, 8, c.flags, 0, &msg);
        EXPECT_EQ(msg.extend, c.extend) << "flags " << c.flags;
    }
}

TEST(CanConvert, ReceivedFrameFields)
{
    const U8 data[8] = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0};
    CAN_MSG_T msg;
    std::memset(&msg, 0xCC, sizeof msg);
    can_frame_from_adapter(0x18FEF100, data, 3, 4, 0xFFFFFFFFu, &msg);
    EXPECT_EQ(msg.id, 0x18FEF100u);
    EXPECT_EQ(msg.msg_length, 3);
    EXPECT_EQ(msg.msg_content[0], 0x11);
    EXPECT_EQ(msg.msg_content[2], 0x33);
    EXPECT_EQ(msg.msg_content[3], 0xCC) << "only the frame's bytes are copied";
    EXPECT_EQ(msg.timestampMicrosecs, 0xFFFFFFFFull) << "time word in the low 32 bits";
    EXPECT_EQ(msg.request_remote, 0xCC) << "left as the caller had it";
}

TEST(CanConvert, OverlongAdapterLengthNeverReachesBeyondTheContent)
{
    U8 data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    CAN_MSG_T msg{};
    // 0x10F is 271 and its low byte is 15, so narrowing the length to a byte would not bring it
    // into range; it has to be limited.
    can_frame_from_adapter(1, data, 0x10F, 2, 0, &msg);
    EXPECT_LE(msg.msg_length, CAN_CONTENT_MAX_LENGTH);
    EXPECT_EQ(msg.msg_content[7], 9);
}

TEST(CanConvert, WriteFlagsAndSentFrame)
{
    EXPECT_EQ(can_adapter_write_flags(0), 2u);
    EXPECT_EQ(can_adapter_write_flags(1), 4u);
    const U8 data[8] = {0xE2, 0x04, 0, 0, 0, 0, 0, 0x7F};
    CAN_MSG_T msg;
    std::memset(&msg, 0xCC, sizeof msg);
    // The length is 2, yet data[7] must arrive too, so callers have to supply eight readable
    // bytes.
    can_frame_for_send(0x64, 0, 2, data, &msg);
    EXPECT_EQ(msg.id, 0x64u);
    EXPECT_EQ(msg.extend, 0);
    EXPECT_EQ(msg.request_remote, 0);
    EXPECT_EQ(msg.msg_length, 2);
    EXPECT_EQ(msg.msg_content[0], 0xE2);
    EXPECT_EQ(msg.msg_content[7], 0x7F) << "all eight bytes at the data pointer";
    EXPECT_EQ(msg.timestampMicrosecs, 0u);
}
} // namespace
