// Gateway payload builders and decoders: byte layouts and refusal of short payloads.
#include "gw_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Fixes the byte layouts of gateway payloads by comparing built messages with literal bytes and by
// decoding hand-packed ones. Numbers travel with the low byte first and fields are packed without
// regard to alignment, so the offsets in the tests are part of the protocol. Decoders are given
// the payload length and refuse one that is too short. Arrays are prefilled with marker values to
// reveal writes where none belong.
std::vector<U8> bytes(std::initializer_list<int> list)
{
    std::vector<U8> v;
    for (int b : list)
        v.push_back(static_cast<U8>(b));
    return v;
}

TEST(GwMessages, BuzzerOnMessageBytes)
{
    U8 msg[8];
    // The payload is built behind the space for the header, because the header needs the length
    // that the builder returns.
    const U32 n = gw_build_buzzer(msg + PELMARNET_HEADER_SIZE, TRUE);
    gw_write_header(msg, PELMARNET_TYPE_BUZZER, static_cast<U16>(n));
    // Magic 0x4767 appears as 67 47, then type 0x1A, length 2 and the two payload bytes.
    EXPECT_EQ(std::vector<U8>(msg, msg + 8), bytes({0x67, 0x47, 0x1A, 0x00, 0x02, 0x00, 0x7F, 0x00}));
    gw_build_buzzer(msg, FALSE);
    EXPECT_EQ(msg[0], 0);
    EXPECT_EQ(msg[1], 0);
}

TEST(GwMessages, FunctionMasksOfConnectSequence)
{
    // The input has its 29 low bits set, and the four masks together have 14 + 8 + 5 + 2 = 29.
    EXPECT_EQ(gw_analog_in_mask(0x1FFFFFFF), 0x3FFFu);
    EXPECT_EQ(gw_digital_out_mask(0x1FFFFFFF), 0xFFu);
    EXPECT_EQ(gw_digital_in_mask(0x1FFFFFFF), 0x1Fu);
    EXPECT_EQ(gw_can_mask(0x1FFFFFFF), 3u);
    // Only CAN bit 28 and digital output bit 14 (output 1) and analogue bit 13.
    const U32 m = (1u << 28) | (1u << 14) | (1u << 13);
    // Each group is shifted down to start at bit 0: bit 14 becomes output mask 0x01 and bit 28
    // becomes CAN mask 2.
    EXPECT_EQ(gw_analog_in_mask(m), 0x2000u);
    EXPECT_EQ(gw_digital_out_mask(m), 0x01u);
    EXPECT_EQ(gw_digital_in_mask(m), 0u);
    EXPECT_EQ(gw_can_mask(m), 2u);
}

TEST(GwMessages, CanFrameOutLayout)
{
    CAN_MSG_T msg{};
    msg.id = 0x18FF1234;
    msg.extend = 1;
    msg.request_remote = 0;
    msg.msg_length = 3;
    for (int i = 0; i < 8; ++i)
        msg.msg_content[i] = static_cast<U8>(0xA0 + i);
    msg.timestampMicrosecs = 0x0102030405060708ull;
    U8 out[GW_CAN_FRAME_OUT_SIZE + 4];
    std::memset(out, 0xEE, sizeof out);
    // Port 4, id 4, three single bytes, content 8, one zero byte and time 8 make 28. The eight
    // content bytes are sent although the length is 3.
    ASSERT_EQ(gw_build_can_frame(out, 1, &msg), 28u);
    EXPECT_EQ(std::vector<U8>(out, out + 28),
              bytes({0x01, 0,    0,    0,    0x34, 0x12, 0xFF, 0x18, 1,    0,    3,    0xA0, 0xA1, 0xA2,
                     0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(out[28], 0xEE); // nothing written beyond
}

TEST(GwMessages, FixedLayoutsOfSettings)
{
    U8 out[32];
    ASSERT_EQ(gw_build_analog_in_config(out, 14, 2, 3, 1.5f), 16u);
    // 1.5f is 0x3FC00000, which gives the last four bytes 00 00 C0 3F.
    EXPECT_EQ(std::vector<U8>(out, out + 16), bytes({14, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0xC0, 0x3F}));
    ASSERT_EQ(gw_build_uart_open(out, 3, 7, 8, 1, 2), 20u);
    EXPECT_EQ(std::vector<U8>(out, out + 20),
              bytes({3, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    const U32 timing[8] = {1, 2, 3, 4, 5, 6, 7, 0x01020304};
    ASSERT_EQ(gw_build_bittiming(out, timing), 32u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[24], 7);
    // The eighth word starts at 7 x 4 = 28; its four different bytes make the order visible.
    EXPECT_EQ(std::vector<U8>(out + 28, out + 32), bytes({4, 3, 2, 1}));
    ASSERT_EQ(gw_build_u32_pair(out, 1, 250000), 8u);
    // 250000 is 0x0003D090.
    EXPECT_EQ(std::vector<U8>(out, out + 8), bytes({1, 0, 0, 0, 0x90, 0xD0, 0x03, 0x00}));
}

TEST(GwMessages, UartDataIsCutToWhatAReceiverHolds)
{
    std::vector<U8> data(2000, 0x5A);
    std::vector<U8> out(PELMARNET_MAX_PAYLOAD + 16, 0);
    const U32 n = gw_build_uart_data(out.data(), 2, data.data(), 2000);
    EXPECT_EQ(n, PELMARNET_MAX_PAYLOAD);
    // Port and count take 8 of the 994 payload bytes, which leaves 986 for data. The count must
    // state the shortened number, not 2000.
    EXPECT_EQ(gw_get_u32(out.data() + 4), 986u);
    EXPECT_EQ(out[PELMARNET_MAX_PAYLOAD], 0);
}

TEST(GwMessages, AnalogueDataSetsOnlyTheChannelsOfTheMask)
{
    U8 p[12];
    // Bits 0 and 2 are set. Readings are sent for set bits alone, so the second float belongs to
    // channel 2, not channel 1.
    gw_put_u32(p, 0x0005);
    gw_put_f32(p + 4, 12.5f);
    gw_put_f32(p + 8, 3.25f);
    float readings[GW_ANALOG_CHANNELS];
    for (float& r : readings)
        r = -7.0f;
    U32 mask = 0;
    ASSERT_TRUE(gw_decode_analog_in_data(p, sizeof p, &mask, readings));
    EXPECT_EQ(mask, 5u);
    EXPECT_FLOAT_EQ(readings[0], 12.5f);
    EXPECT_FLOAT_EQ(readings[1], -7.0f);
    EXPECT_FLOAT_EQ(readings[2], 3.25f);
    EXPECT_FLOAT_EQ(readings[13], -7.0f);
}

TEST(GwMessages, ShortPayloadsAreRefusedAndChangeNothing)
{
    U8 p[128] = {};
    gw_put_u32(p, 0x0007); // three analogue readings announced
    float readings[GW_ANALOG_CHANNELS] = {};
    readings[2] = 9.0f;
    U32 mask = 99;
    // The mask announces 4 + 3 x 4 = 16 bytes. At 15 the decoder must refuse before storing
    // anything, the mask included.
    EXPECT_FALSE(gw_decode_analog_in_data(p, 15, &mask, readings));
    EXPECT_EQ(mask, 99u);
    EXPECT_FLOAT_EQ(readings[2], 9.0f);
    EXPECT_TRUE(gw_decode_analog_in_data(p, 16, &mask, readings));

    U32 states[3] = {}, port = 0, v = 0;
    U16 counts[3] = {};
    EXPECT_FALSE(gw_decode_switch_in_data(p, 21, &mask, states, counts)); // 4 + 3 x 6 = 22
    EXPECT_TRUE(gw_decode_switch_in_data(p, 22, &mask, states, counts));
    CAN_MSG_T msg{};
    EXPECT_FALSE(gw_decode_can_frame(p, 19, &port, &msg));
    CAN_STATUS_T cs[2];
    EXPECT_FALSE(gw_decode_can_status(p, 7, cs));
    CAN_STATISTICS_T st[2];
    // Two ports with seven 8-byte counters each need 112 bytes.
    EXPECT_FALSE(gw_decode_can_statistics(p, 111, st));
    float f1, f2;
    EXPECT_FALSE(gw_decode_rpm(p, 7, &f1, &f2));
    EXPECT_FALSE(gw_decode_u32(p, 3, &v));
    const U8* data;
    U32 count;
    EXPECT_FALSE(gw_decode_uart_data(p, 7, &port, &data, &count));
    // An empty payload lacks even the mask and is refused as well.
    EXPECT_FALSE(gw_decode_analog_in_data(p, 0, &mask, readings));
}

TEST(GwMessages, SwitchDataIsPackedSixBytesPerSwitch)
{
    U8 p[16];
    gw_put_u32(p, 0x5); // switches 1 and 3
    gw_put_u32(p + 4, 1);
    gw_put_u16(p + 8, 300);
    // The second entry, at 4 + 6 = 10, is for switch 3, because switch 2 is not in the mask and
    // takes no space.
    gw_put_u32(p + 10, 0);
    gw_put_u16(p + 14, 7);
    U32 states[3] = {9, 9, 9}, mask = 0;
    U16 counts[3] = {9, 9, 9};
    ASSERT_TRUE(gw_decode_switch_in_data(p, sizeof p, &mask, states, counts));
    EXPECT_EQ(states[0], 1u);
    EXPECT_EQ(counts[0], 300);
    // Switch 2 keeps its marker, so callers can hold earlier states across messages.
    EXPECT_EQ(states[1], 9u);
    EXPECT_EQ(states[2], 0u);
    EXPECT_EQ(counts[2], 7);
}

TEST(GwMessages, CanFrameInReadsSixteenBytesAndBoundsTheLength)
{
    U8 p[20];
    gw_put_u32(p, 1);
    gw_put_u32(p + 4, 0x63);
    p[8] = 0;
    p[9] = 0;
    // The length is cut to 8 and the frame still accepted, so code that loops over msg_length
    // stays within the content.
    p[10] = 200; // a length no frame can have
    for (int i = 0; i < 8; ++i)
        p[11 + i] = static_cast<U8>(i + 1);
    // The content fills offsets 11 to 18; this last byte completes the 20 that the decoder
    // requires.
    p[19] = 0;
    U32 port = 9;
    CAN_MSG_T msg{};
    ASSERT_TRUE(gw_decode_can_frame(p, 20, &port, &msg));
    EXPECT_EQ(port, 1u);
    EXPECT_EQ(msg.id, 0x63u);
    EXPECT_EQ(msg.msg_length, 8);
    EXPECT_EQ(msg.msg_content[7], 8);
}

TEST(GwMessages, StatusAndStatisticsOfBothPorts)
{
    U8 p[112] = {};
    gw_put_u32(p, CAN_STATUS_ERROR_PASSIVE);
    gw_put_u32(p + 4, CAN_STATUS_BUS_OFF);
    CAN_STATUS_T cs[2];
    ASSERT_TRUE(gw_decode_can_status(p, 8, cs));
    EXPECT_EQ(cs[0], CAN_STATUS_ERROR_PASSIVE);
    EXPECT_EQ(cs[1], CAN_STATUS_BUS_OFF);
    gw_put_u64(p, 11);                      // port 0 rx_bytes
    gw_put_u64(p + 40, 12);                 // port 0 tx_errors
    // Port 1 starts after the 7 x 8 = 56 bytes of port 0. The value needs 33 bits, so a counter
    // cut to 32 bits would read 0.
    gw_put_u64(p + 56 + 8, 0x100000000ull); // port 1 rx_packets
    CAN_STATISTICS_T st[2];
    ASSERT_TRUE(gw_decode_can_statistics(p, 112, st));
    EXPECT_EQ(st[0].rx_bytes, 11u);
    EXPECT_EQ(st[0].tx_errors, 12u);
    EXPECT_EQ(st[1].rx_packets, 0x100000000ull);
    EXPECT_EQ(st[1].rx_bytes, 0u);
}

TEST(GwMessages, UartDataCountIsCutToTheMessage)
{
    U8 p[12];
    gw_put_u32(p, 2);
    gw_put_u32(p + 4, 1000);
    const U8* data = nullptr;
    U32 port = 0, count = 0;
    ASSERT_TRUE(gw_decode_uart_data(p, sizeof p, &port, &data, &count));
    EXPECT_EQ(port, 2u);
    // The message claims 1000 bytes but has 12 - 8 = 4 after port and count, so 4 is reported.
    EXPECT_EQ(count, 4u);
    // The data is not copied: the pointer leads into the payload and is valid no longer than that
    // buffer.
    EXPECT_EQ(data, p + 8);
}
} // namespace
