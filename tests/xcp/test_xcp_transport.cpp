/* CAN transport: GET_SLAVE_ID, frame classification, the command ring, refused frames,
 * arbitration on one transmit object. */
#include <cstring>
#include "KorvexOneCustomerDemo_records.h"
#include "testplatform.h"
#include "xcp_can.h"
#include "xcp_lock.h"
#include "xcp_protocol.h"
#include "xcp_test_support.h"

TEST_F(XcpTest, GetSlaveIdEchoOnTheBroadcastId)
{
    RunSteps({
        {"GET_SLAVE_ID mode 0, disconnected",
         {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x00},
         {{0xFF, 0x58, 0x43, 0x50, 0x00, 0x02, 0x00, 0x00}},
         0x100},
        {"GET_SLAVE_ID mode 1 answers the complement",
         {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x01},
         {{0xFF, 0xA7, 0xBC, 0xAF, 0x00, 0x02, 0x00, 0x00}},
         0x100},
        {"a second mode-1 request gets no answer", {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x01}, {}, 0x100},
        {"wrong letters", {0xF2, 0xFF, 0x58, 0x43, 0x51, 0x00}, {}, 0x100},
        {"a short GET_SLAVE_ID stays silent", {0xF2, 0xFF, 0x58}, {}, 0x100},
        {"another broadcast", {0xF2, 0xFE, 0x00, 0x00}, {}, 0x100},
        {"CONNECT on the broadcast id is not a command", {0xFF, 0x00}, {}, 0x100},
        {"CONNECT", {0xFF, 0x00}, {{0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01}}},
        {"PID below 0xC0 on the command id", {0x50, 0x01}, {}},
        {"an empty frame on the command id", {}, {}},
        {"the session still answers", {0xFD}, {{0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}}},
    });
}

/* While the response slot is held (the driver refuses the response), commands wait in
 * the four-slot ring and further frames are dropped; the refused response goes out on
 * the next pass once the driver takes frames again. */
TEST_F(XcpTest, CommandsWaitInTheRingWhileTheResponseIsRefused)
{
    tp_can_set_transmit_fails(CAN_PORT1, true);
    EXPECT_TRUE(Exchange({0xFF, 0x00}).empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Exchange({0xFD}).empty());
    tp_can_set_transmit_fails(CAN_PORT1, false);
    std::vector<Bytes> out;
    for (int i = 0; i < 8; ++i)
    {
        for (const SentFrame& f : Tick())
            out.push_back(f.data);
    }
    ASSERT_EQ(out.size(), 5u) << "the CONNECT answer and four GET_STATUS answers; the fifth was dropped";
    EXPECT_EQ(Hex(out[0]), Hex({0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01}));
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_EQ(Hex(out[i]), Hex({0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}));
}

TEST_F(XcpTest, RefusedResponseIsSentOnTheNextReceivedFrame)
{
    Connect();
    tp_can_set_transmit_fails(CAN_PORT1, true);
    EXPECT_TRUE(Exchange({0xFD}).empty());
    tp_can_set_transmit_fails(CAN_PORT1, false);
    std::vector<SentFrame> out = Exchange({0xFC});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Hex(out[0].data), Hex({0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Hex(out[1].data), Hex({0xFE, 0x00}));
}

TEST_F(XcpTest, BindingRecordsTheLastFrameInTheBlockOutputs)
{
    Connect();
    EXPECT_EQ(KorvexOneCustomerDemo_B.quorin_xcp_tx_o3, 0x300u);
    EXPECT_EQ(KorvexOneCustomerDemo_B.quorin_xcp_tx_o2, 0);
    EXPECT_EQ(KorvexOneCustomerDemo_B.quorin_xcp_tx_o4, 8);
    EXPECT_EQ(KorvexOneCustomerDemo_B.quorin_xcp_tx_o5[1], 0x15);
}

/* With a confirmation that comes later than the send, frames queue on the object and
 * the smallest id goes first; on equal ids the lower channel. */
class XcpArbitrationTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        Connect();
        ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
        ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    }
    void Commit(uint channel, U8 marker)
    {
        Xcp_Packet_t* p = XcpCan_GetTxBuf(0, channel);
        ASSERT_NE(p, nullptr);
        p->pid = marker;
        XcpCan_TxNext(0, channel, 1);
    }
};

TEST_F(XcpArbitrationTest, SmallestIdFirst)
{
    ASSERT_EQ(Hex(Command({0xF2, 0xFD, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})), "FF"); /* list 0 on 0x100 */
    ASSERT_EQ(Xcp_EnterCritical(), 1);
    XcpCan_TxPendingOnMsgObj[1] = 1; /* a frame in flight, not yet confirmed */
    Commit(XCP_TX_CRM_CHANNEL, 0xAA);
    Commit(XCP_FIRST_DAQ_CHANNEL, 0xBB);
    EXPECT_TRUE(TakeSent().empty());
    XcpCan_TxCallback(1);
    Xcp_LeaveCritical();
    std::vector<SentFrame> out = TakeSent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, 0x100u);
    EXPECT_EQ(out[0].data.at(0), 0xBB);
    EXPECT_EQ(out[1].id, 0x300u);
    EXPECT_EQ(out[1].data.at(0), 0xAA);
    EXPECT_EQ(XcpCan_TxPendingOnMsgObj[1], 0);
}

TEST_F(XcpArbitrationTest, EqualIdsLowerChannelFirst)
{
    ASSERT_EQ(Xcp_EnterCritical(), 1);
    XcpCan_TxPendingOnMsgObj[1] = 1;
    Commit(XCP_FIRST_DAQ_CHANNEL, 0xBB);
    Commit(XCP_TX_EVENT_CHANNEL, 0xCC);
    Commit(XCP_TX_CRM_CHANNEL, 0xAA);
    XcpCan_TxCallback(1);
    Xcp_LeaveCritical();
    std::vector<SentFrame> out = TakeSent();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].data.at(0), 0xCC);
    EXPECT_EQ(out[1].data.at(0), 0xAA);
    EXPECT_EQ(out[2].data.at(0), 0xBB);
}

/* The slot of a short frame holds only that frame: bytes beyond its length are clear,
 * and the length is kept, so a short command never runs with an earlier one's bytes. */
TEST_F(XcpTest, ReceivedSlotHoldsExactlyTheFrame)
{
    ASSERT_EQ(Xcp_EnterCritical(), 1);
    const U8 longFrame[8] = {0xF4, 0x04, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00};
    const U8 shortFrame[2] = {0xF4, 0x04};
    XcpCan_RxCallback(0x200, 8, const_cast<U8*>(longFrame));
    XcpCan_RxNext(0, 0);
    for (int i = 0; i < 3; ++i)
    {
        XcpCan_RxCallback(0x200, 1, const_cast<U8*>(shortFrame));
        XcpCan_RxNext(0, 0);
    }
    XcpCan_RxCallback(0x200, 2, const_cast<U8*>(shortFrame)); /* lands in the first slot again */
    Xcp_Packet_t* p = XcpCan_GetRxBuf(0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, &XcpCan0_QueueBuffers[0]);
    EXPECT_EQ(XcpCan_GetRxLen(0, 0), 2u);
    EXPECT_EQ(Hex(Bytes(XCP_PACKET_BYTES(p), XCP_PACKET_BYTES(p) + 8)), "F4 04 00 00 00 00 00 00");
    Xcp_LeaveCritical();
}

/* Another node's GET_SLAVE_ID on the broadcast id is not part of this master's command
 * stream: it is answered (or ignored) without ending the master's block transfer, so
 * the block's last DOWNLOAD_NEXT completes and the parameters are written whole. */
TEST_F(XcpTest, BroadcastDuringAMasterBlockDownloadLeavesTheBlockOpen)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    const Bytes gain = FloatBytes(12.5F), scale = FloatBytes(0.75F), dial = FloatBytes(33.0F);
    struct Case
    {
        const char* what;
        Bytes broadcast;
        std::vector<Bytes> answers;
    };
    const std::vector<Case> cases = {
        {"a broadcast GET_SLAVE_ID that is not for XCP", {0xF2, 0xFF, 0x00, 0x00, 0x00, 0x00}, {}},
        {"a broadcast GET_SLAVE_ID that is answered",
         {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x00},
         {{0xFF, 0x58, 0x43, 0x50, 0x00, 0x02, 0x00, 0x00}}},
        {"a short broadcast", {0xF2, 0xFF}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        initRAMEditVariables(&RAMEditVariables);
        RunSteps({
            {"SET_MTA 163", {0xF6, 0x00, 0x00, 0x00, 0xA3, 0x00, 0x00, 0x00}, {{0xFF}}},
            {"DOWNLOAD 10 opens a block", Cat({{0xF0, 10}, gain, {scale[0], scale[1]}}), {}},
            {"the broadcast", c.broadcast, c.answers, 0x100},
            {"DOWNLOAD_NEXT 4 ends the block", {0xEF, 0x04, scale[2], scale[3], dial[0], dial[1]}, {{0xFF}}},
        });
        EXPECT_EQ(RAMEditVariables.Voltage2positionGain, 12.5F);
        EXPECT_EQ(RAMEditVariables.DialPositionScaleFactor, 0.75F);
        Bytes got(4);
        std::memcpy(got.data(), &RAMEditVariables.FinalDialPosition_OvrVal, 4);
        EXPECT_EQ(Hex(Bytes(got.begin(), got.begin() + 2)), Hex(Bytes(dial.begin(), dial.begin() + 2)));
    }

    /* The same request from the master on the command id is a command of its own and
     * ends the block, as any command but DOWNLOAD_NEXT does. */
    RunSteps({
        {"SET_MTA 163", {0xF6, 0x00, 0x00, 0x00, 0xA3, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"DOWNLOAD 10 opens a block", Cat({{0xF0, 10}, gain, {scale[0], scale[1]}}), {}},
        {"GET_SLAVE_ID on the command id",
         {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x00},
         {{0xFF, 0x58, 0x43, 0x50, 0x00, 0x02, 0x00, 0x00}}},
        {"the block has ended", {0xEF, 0x04, scale[2], scale[3], dial[0], dial[1]}, {{0xFE, 0x29, 0x00}}},
    });
}
