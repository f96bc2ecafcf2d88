/* CAN_MSG_T <-> kernel frame: flag bits, lengths and every check on received frames. */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <vector>

#include "can_frame.h"

namespace
{
// The length is a separate argument from the bytes, so a case can state a length that its data
// does not match, such as 255 with eight bytes. The copy is capped at the content array, and the
// zero fill leaves content bytes that were not given at 0.
CAN_MSG_T message(U32 id, U8 extend, U8 remote, std::vector<U8> bytes, U8 length)
{
    CAN_MSG_T msg;
    memset(&msg, 0, sizeof(msg));
    msg.id = id;
    msg.extend = extend;
    msg.request_remote = remote;
    msg.msg_length = length;
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), sizeof(msg.msg_content)), msg.msg_content);
    return msg;
}

// One row of the transmit table: the message to convert, and the id word and length code expected
// in the kernel frame. The expected data bytes are taken from the message itself. GoogleTest finds
// PrintTo by argument lookup and prints the name in place of the raw bytes of the struct.
struct TxCase
{
    const char* name;
    CAN_MSG_T msg;
    canid_t canId;
    U8 dlc;
    friend void PrintTo(const TxCase& c, std::ostream* os) { *os << c.name; }
};

class CanFrameTx : public ::testing::TestWithParam<TxCase>
{
};

TEST_P(CanFrameTx, BuildsTheKernelFrame)
{
    const TxCase& c = GetParam();
    struct can_frame frame;
    // The fill makes a byte that the conversion leaves unwritten show up as 0xEE, which the check
    // of the bytes beyond the length depends on.
    memset(&frame, 0xEE, sizeof(frame));
    ASSERT_EQ(can_frame_from_msg(&c.msg, &frame), 1);
    EXPECT_EQ(frame.can_id, c.canId);
    EXPECT_EQ(frame.can_dlc, c.dlc);
    for (U8 i = 0; i < c.dlc; ++i)
        EXPECT_EQ(frame.data[i], c.msg.msg_content[i]) << "byte " << int(i);
    for (U8 i = c.dlc; i < 8; ++i)
        EXPECT_EQ(frame.data[i], 0) << "byte " << int(i) << " beyond the length";
}

// The expected id word is the low 29 bits of the id plus 0x80000000 for extended and 0x40000000
// for remote: 0x18FF0010 with both gives 0xD8FF0010. A standard message keeps all 29 bits and is
// not cut to 11, as CallerHighBitsMasked shows. NoDataBytes carries two content bytes with length
// 0, so all eight frame bytes must be 0. The row names become part of the test names and must
// therefore be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanFrameTx,
    ::testing::Values(TxCase{"StandardData", message(0x123, 0, 0, {1, 2, 3}, 3), 0x123, 3},
                      TxCase{"ExtendedMaxId",
                             message(0x1FFFFFFF, 1, 0, {0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4}, 8), 0x9FFFFFFF,
                             8},
                      TxCase{"StandardRemote", message(0x123, 0, 1, {}, 0), 0x40000123, 0},
                      TxCase{"ExtendedRemote", message(0x18FF0010, 1, 1, {}, 0), 0xD8FF0010, 0},
                      TxCase{"NoDataBytes", message(0x7FF, 0, 0, {9, 9}, 0), 0x7FF, 0},
                      /* Bits 29 to 31 of the caller's id must not turn into error, remote or
                       * extended flags. */
                      TxCase{"CallerHighBitsMasked", message(0xFFFFFFFF, 0, 0, {5}, 1), 0x1FFFFFFF, 1},
                      TxCase{"CallerErrorBitMasked", message(0x20000100, 0, 0, {}, 0), 0x100, 0},
                      TxCase{"AnyNonzeroFlagCounts", message(0x55, 2, 7, {}, 0), 0xC0000055, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 9 is the first length past the limit and 255 the largest a U8 holds. Only the return value is
// checked, so nothing is claimed about the frame after a refusal.
TEST(CanFrameTxRefused, LengthAboveEightBuildsNothing)
{
    for (U8 length : {U8(9), U8(15), U8(255)})
    {
        CAN_MSG_T msg = message(0x10, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}, length);
        struct can_frame frame;
        memset(&frame, 0, sizeof(frame));
        EXPECT_EQ(can_frame_from_msg(&msg, &frame), 0) << "length " << int(length);
    }
}

// The length code is stored as given, even above 8, while the copy stops at the eight bytes the
// data array holds. That lets a case pair code 15 with eight bytes.
struct can_frame frame(canid_t id, U8 dlc, std::vector<U8> bytes)
{
    struct can_frame f;
    memset(&f, 0, sizeof(f));
    f.can_id = id;
    f.can_dlc = dlc;
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 8), f.data);
    return f;
}

// Signed like the result of read, so it can stand in the same column as the -1 of a failed read.
constexpr ssize_t WHOLE = sizeof(struct can_frame);

// One row of the receive table: a frame, the number of bytes the read returned and the expected
// verdict. The fields from id to length count only when the verdict is Deliver; the other rows
// fill them with zeros.
struct RxCase
{
    const char* name;
    struct can_frame in;
    ssize_t bytesRead;
    CanRxVerdict verdict;
    U32 id;
    U8 extend;
    U8 remote;
    U8 length;
    friend void PrintTo(const RxCase& c, std::ostream* os) { *os << c.name; }
};

class CanFrameRx : public ::testing::TestWithParam<RxCase>
{
};

TEST_P(CanFrameRx, InterpretsWhatTheSocketGave)
{
    const RxCase& c = GetParam();
    CAN_MSG_T msg;
    // With this fill, the timestamp check at the end passes only if the conversion writes the
    // field itself.
    memset(&msg, 0xEE, sizeof(msg));
    ASSERT_EQ(can_msg_from_frame(&c.in, c.bytesRead, &msg), c.verdict);
    // For a frame that is not delivered the verdict is the whole result, and the content of the
    // message is left unchecked.
    if (c.verdict != CanRxVerdict::Deliver) return;
    EXPECT_EQ(msg.id, c.id);
    EXPECT_EQ(msg.extend, c.extend);
    EXPECT_EQ(msg.request_remote, c.remote);
    EXPECT_EQ(msg.msg_length, c.length);
    for (U8 i = 0; i < c.length; ++i)
        EXPECT_EQ(msg.msg_content[i], c.in.data[i]);
    EXPECT_EQ(msg.timestampMicrosecs, 0u);
}

// In 0x9FFFFFFF the top bit is the extended flag and the rest is the id 0x1FFFFFFF; 0x20000004 has
// bit 29 set, which marks an error frame. The last three rows hold a plausible frame, so only the
// read length can make them malformed: 8 is half a classic frame and 72 is the size of a CAN FD
// frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanFrameRx,
    ::testing::Values(
        RxCase{"ExtendedMaxId", frame(0x9FFFFFFF, 2, {1, 2}), WHOLE, CanRxVerdict::Deliver, 0x1FFFFFFF, 1, 0,
               2},
        RxCase{"StandardRemote", frame(0x40000123, 0, {}), WHOLE, CanRxVerdict::Deliver, 0x123, 0, 1, 0},
        RxCase{"StandardData", frame(0x300, 8, {1, 2, 3, 4, 5, 6, 7, 8}), WHOLE, CanRxVerdict::Deliver, 0x300,
               0, 0, 8},
        /* Length codes 9 to 15 of a classic frame carry eight bytes. */
        RxCase{"LengthCodeAboveEight", frame(0x301, 15, {1, 2, 3, 4, 5, 6, 7, 8}), WHOLE,
               CanRxVerdict::Deliver, 0x301, 0, 0, 8},
        RxCase{"ErrorFrame", frame(0x20000004, 8, {}), WHOLE, CanRxVerdict::ErrorFrame, 0, 0, 0, 0},
        RxCase{"ShortRead", frame(0x123, 8, {}), 8, CanRxVerdict::Malformed, 0, 0, 0, 0},
        RxCase{"FdSizedRead", frame(0x123, 8, {}), 72, CanRxVerdict::Malformed, 0, 0, 0, 0},
        RxCase{"FailedRead", frame(0x123, 8, {}), -1, CanRxVerdict::Malformed, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame holds eight nonzero bytes but states two. Bytes 2 to 7 of the message must then be 0,
// neither the frame's 3 to 8 nor the 0xEE of the fill.
TEST(CanFrameRxCopy, BytesBeyondTheLengthAreNotCopied)
{
    struct can_frame in = frame(0x10, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    CAN_MSG_T msg;
    memset(&msg, 0xEE, sizeof(msg));
    ASSERT_EQ(can_msg_from_frame(&in, WHOLE, &msg), CanRxVerdict::Deliver);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(msg.msg_content[i], 0) << "byte " << i;
}

// 0x7FF is the largest 11-bit id and 0x800 the first that needs the extended format. Each id runs
// with both values of both flags, 20 combinations, so 0x800 without the extended flag must also
// come back unchanged.
TEST(CanFrameRoundTrip, EveryIdAndFlagCombinationSurvives)
{
    for (U32 id : {0x0u, 0x7FFu, 0x800u, 0x12345678u, 0x1FFFFFFFu})
        for (U8 ext : {0, 1})
            for (U8 rtr : {0, 1})
            {
                CAN_MSG_T out = message(id, ext, rtr, {0xDE, 0xAD}, 2);
                struct can_frame f;
                ASSERT_EQ(can_frame_from_msg(&out, &f), 1);
                CAN_MSG_T in;
                ASSERT_EQ(can_msg_from_frame(&f, WHOLE, &in), CanRxVerdict::Deliver);
                EXPECT_EQ(in.id, id);
                EXPECT_EQ(in.extend, ext);
                EXPECT_EQ(in.request_remote, rtr);
                EXPECT_EQ(in.msg_length, 2);
            }
}
} // namespace
