/* Stimulation (STIM) in a configuration that enables it (xcp_stim_config.cpp): which
 * received frames reach a list's ring, completeness of a list's set of frames before any
 * is applied, resynchronisation on the list's first PID, byte and bit entries, time stamp
 * and overfill, the look-ahead across the ring's end, and GET_DAQ_ID of fixed lists. */
#include <cstring>
#include "KorvexOneCustomerDemo_records.h"
#include "xcp_stim_config.h"
#include "xcp_test_support.h"

namespace
{
constexpr uint kListOneChannel = 4u;
constexpr uint kListTwoChannel = 5u;
} // namespace

class XcpStimTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        Connect();
        ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    }

    struct Entry
    {
        U8 bitOffset;
        U8 size;
        U32 address;
    };
    void WriteOdt(U8 list, U8 odt, const std::vector<Entry>& entries)
    {
        ASSERT_EQ(Hex(Command({0xE2, 0x00, list, 0x00, odt, 0x00})), "FF");
        for (const Entry& e : entries)
            ASSERT_EQ(Hex(Command(Cat({{0xE1, e.bitOffset, e.size, 0x00}, Le32(e.address)}))), "FF");
    }
    void SetMode(U8 list, U8 mode, U8 event)
    {
        ASSERT_EQ(Hex(Command({0xE0, mode, list, 0x00, event, 0x00, 0x01, 0x00})), "FF");
    }
    void Start(U8 list) { ASSERT_EQ(Command({0xDE, 0x01, list, 0x00}).size(), 2u); }
    /* Stimulation applies frames only while the STIM resource is unlocked. */
    void UnlockStim()
    {
        const Bytes status = Command({0xFD});
        ASSERT_EQ(status.size(), 6u);
        if ((status[2] & 0x08) == 0) return;
        const Bytes answer = Unlock(0x08);
        ASSERT_EQ(answer.size(), 2u);
        ASSERT_EQ(answer[1] & 0x08, 0) << Hex(answer);
    }

    /* List 1 on event 1: ODT 0 stimulates CANgauge_OvrVal (4 bytes at 148) and its status
     * (152), ODT 1 bit 3 of FinalDialPosition_OvrSts (175) and Output1_DutyCycle_OvrVal
     * (2 bytes at 176); ODT 2 stays empty. */
    void ConfigureListOne()
    {
        UnlockStim();
        WriteOdt(1, 0, {{0xFF, 4, 148}, {0xFF, 1, 152}});
        WriteOdt(1, 1, {{3, 1, 175}, {0xFF, 2, 176}});
        SetMode(1, 0x02, 1);
        Start(1);
    }
    /* Frames of list 1's ODTs 0 and 1; `marker` tells the frames apart in memory. */
    static Bytes OdtZero(U8 marker, float value = 12.5F)
    {
        return Cat({{0x10}, FloatBytes(value), {marker}});
    }
    static Bytes OdtOne(U8 marker, U8 bit = 1) { return {0x11, bit, marker, 0x12}; }
    static void StimFrame(const Bytes& frame, U32 id = kStimListOneId)
    {
        Bytes copy = frame;
        XcpCan_RxCallback(id, static_cast<uint8>(copy.size()), copy.data());
    }
    static U8 PidAt(uint channel, uint peek)
    {
        const Xcp_Packet_t* p = XcpCan_PeekRxBuf(0, channel, peek);
        return p == nullptr ? 0xEE : p->pid;
    }
};

/* Which frames reach a stimulation list's ring: the list's id, a PID within its ODTs,
 * and only while the list runs in the stimulation direction. */
TEST_F(XcpStimTest, ReceivedFramesAreClassifiedIntoTheListsRing)
{
    StimFrame(OdtZero(1));
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE) << "list 1 does not run yet";
    ConfigureListOne();
    struct Case
    {
        const char* what;
        U32 id;
        U8 pid;
        bool queued;
    };
    const Case cases[] = {
        {"first PID", kStimListOneId, 0x10, true},
        {"PID of ODT 2 (configured, unused)", kStimListOneId, 0x12, true},
        {"PID beyond the list's ODTs", kStimListOneId, 0x13, false},
        {"PID below the list's first", kStimListOneId, 0x0F, false},
        {"another id", kStimListOneId + 1, 0x10, false},
        {"the same id extended", kStimListOneId | 0x80000000u, 0x10, false},
    };
    uint queued = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StimFrame({c.pid, 0, 0, 0, 0, 0}, c.id);
        if (c.queued)
        {
            EXPECT_EQ(PidAt(kListOneChannel, queued), c.pid);
            ++queued;
        }
        EXPECT_EQ(PidAt(kListOneChannel, queued), 0xEE) << "nothing more in the ring";
    }
    /* The ring holds 4 frames: a fifth is dropped. */
    StimFrame({0x11, 0, 0, 0});
    StimFrame({0x10, 0, 0, 0});
    StimFrame({0x11, 0, 0, 0});
    EXPECT_EQ(PidAt(kListOneChannel, 2), 0x11);
    EXPECT_EQ(PidAt(kListOneChannel, 3), 0x10);
    /* Resynchronisation drops the head frames up to the last 0x10: the dropped fifth
     * frame would follow it. */
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO);
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0x10);
    EXPECT_EQ(PidAt(kListOneChannel, 1), 0xEE);
}

/* On the command id, a PID below the command range goes to a list stimulating there;
 * commands stay commands. A list in the measuring direction takes no frames. */
TEST_F(XcpStimTest, ListOnTheCommandIdTakesFramesBelowTheCommandRange)
{
    UnlockStim();
    WriteOdt(2, 0, {{0xFF, 1, 157}});
    SetMode(2, 0x00, 2);
    ASSERT_EQ(Hex(Command({0xDE, 0x01, 0x02, 0x00})), "FE 27") << "no transmit object to measure on";
    EXPECT_TRUE(Exchange({0x20, 0x01}).empty());
    EXPECT_EQ(PidAt(kListTwoChannel, 0), 0xEE) << "measuring list: the frame is dropped";
    ASSERT_EQ(Hex(Command({0xDE, 0x00, 0x02, 0x00})), "FF 20");
    SetMode(2, 0x02, 2);
    Start(2);
    EXPECT_TRUE(Exchange({0x20, 0x01}).empty());
    EXPECT_EQ(PidAt(kListTwoChannel, 0), 0x20);
    EXPECT_EQ(Hex(Command({0xFD})), "FF 40 11 00 00 00") << "a command on the same id is answered";
    EXPECT_EQ(PidAt(kListTwoChannel, 1), 0xEE);
}

/* Nothing is applied before every used ODT's frame is there; then all are applied in
 * order and released. Bit entries set and clear their bit only. */
TEST_F(XcpStimTest, CompleteSetIsAppliedAndAnIncompleteOneWaits)
{
    ConfigureListOne();
    RAMEditVariables.FinalDialPosition_OvrSts = 0x41;
    StimFrame(OdtZero(7));
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 0.0F) << "nothing applied";
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0x10) << "nothing consumed";
    StimFrame(OdtOne(0x34));
    EXPECT_EQ(Xcp_DoDaqForEvent(1), XCPEVENT_DAQSTIM_NOT_EXECUTED)
        << "a measuring pass leaves the list alone";
    EXPECT_EQ(Xcp_DoStimForEvent(0), XCPEVENT_DAQSTIM_NOT_EXECUTED) << "another event";
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 12.5F);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 7);
    EXPECT_EQ(RAMEditVariables.FinalDialPosition_OvrSts, 0x49) << "bit 3 set, the others kept";
    EXPECT_EQ(RAMEditVariables.Output1_DutyCycle_OvrVal, 0x1234);
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE) << "both frames released";
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO) << "an empty ring";
    EXPECT_TRUE(TakeSent().empty()) << "stimulation sends nothing";

    StimFrame(OdtZero(8, -1.0F));
    StimFrame(OdtOne(0x35, 0));
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, -1.0F);
    EXPECT_EQ(RAMEditVariables.FinalDialPosition_OvrSts, 0x41) << "bit 3 cleared, the others kept";
    EXPECT_EQ(RAMEditVariables.Output1_DutyCycle_OvrVal, 0x1235);
}

/* A frame out of order makes the set incomplete: the ring is resynchronised, dropping
 * frames until the list's first PID is at its head, and the next event starts there. */
TEST_F(XcpStimTest, PidMismatchResynchronisesOnTheListsFirstPid)
{
    struct Case
    {
        const char* what;
        std::vector<Bytes> frames;
        U8 headAfter;                /* PID at the ring's head after the first event (0xEE: empty) */
        int appliedZero, appliedOne; /* markers applied by the second event, 0: none */
    };
    const Case cases[] = {
        {"ODT 1 first", {OdtOne(1), OdtZero(2), OdtOne(3)}, 0x10, 2, 3},
        {"an unused ODT's frame between", {OdtZero(1), {0x12, 0}, OdtZero(3), OdtOne(4)}, 0x10, 3, 4},
        {"no first PID at all", {OdtOne(1), OdtOne(2)}, 0xEE, 0, 0},
    };
    ConfigureListOne();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RAMEditVariables.CANgauge_OvrSts = 0;
        RAMEditVariables.Output1_DutyCycle_OvrVal = 0;
        for (const Bytes& f : c.frames)
            StimFrame(f);
        EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 0) << "nothing applied";
        EXPECT_EQ(PidAt(kListOneChannel, 0), c.headAfter);
        const uint flags = Xcp_DoStimForEvent(1);
        EXPECT_EQ(flags, c.appliedZero != 0 ? XCPEVENT_DAQSTIM_EXECUTED : XCPEVENT_MISSING_DTO);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, c.appliedZero);
        EXPECT_EQ(RAMEditVariables.Output1_DutyCycle_OvrVal, c.appliedOne == 0 ? 0 : 0x1200 + c.appliedOne);
        EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE) << "the ring is empty again";
    }
}

/* The look-ahead runs across the end of the ring's slots to its start. */
TEST_F(XcpStimTest, CompletenessLooksAheadAcrossTheRingsEnd)
{
    ConfigureListOne();
    StimFrame(OdtOne(1)); /* dropped by resynchronisation: the head moves on one slot */
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO);
    for (U8 marker : {2, 3})
    {
        /* Slots 15 and 16, then 17 and (wrapped) 14. */
        StimFrame(OdtZero(marker));
        StimFrame(OdtOne(marker));
        EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, marker);
        EXPECT_EQ(RAMEditVariables.Output1_DutyCycle_OvrVal, 0x1200 + marker);
    }
}

/* Data of ODT 0 start after the time stamp when the list has TIMESTAMP; an entry that
 * would reach beyond the frame's 8 bytes is not applied. */
TEST_F(XcpStimTest, TimeStampIsSkippedAndOverfillStopsTheOdt)
{
    UnlockStim();
    WriteOdt(2, 0, {{0xFF, 4, 163}, {0xFF, 4, 167}});
    WriteOdt(2, 1, {{0xFF, 1, 157}});
    SetMode(2, 0x12, 2); /* stimulation with time stamp */
    Start(2);
    EXPECT_TRUE(Exchange(Cat({{0x20, 0xAA, 0xBB}, FloatBytes(3.25F)})).empty());
    EXPECT_TRUE(Exchange({0x21, 0x05}).empty());
    EXPECT_EQ(Xcp_DoStimForEvent(2), XCPEVENT_DAQSTIM_EXECUTED | XCPEVENT_DTO_OVERFILL);
    EXPECT_EQ(RAMEditVariables.Voltage2positionGain, 3.25F);
    EXPECT_EQ(RAMEditVariables.DialPositionScaleFactor, 1.0F) << "the entry beyond the frame";
    EXPECT_EQ(RAMEditVariables.V_Analog1_OvrSts, 5) << "ODT 1 has no time stamp";
}

/* A list's reset empties its stimulation ring: frames of an earlier session are never
 * applied to a new one. */
TEST_F(XcpStimTest, DisconnectEmptiesTheStimulationRing)
{
    ConfigureListOne();
    StimFrame(OdtZero(9));
    ASSERT_EQ(Hex(Command({0xFE})), "FF");
    Connect();
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    ConfigureListOne();
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE);
    StimFrame(OdtOne(1));
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 0) << "the old frame was not applied";
}

/* GET_DAQ_ID of lists with fixed ids: a channel without an id of its own answers the
 * response id for a measuring list and the command id for a stimulating one; with
 * static lists only, every id is fixed. */
TEST_F(XcpStimTest, GetDaqIdOfFixedLists)
{
    RunSteps({
        {"list 0: response id", {0xF2, 0xFE, 0x00, 0x00}, {{0xFF, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}}},
        {"list 1: its own id", {0xF2, 0xFE, 0x01, 0x00}, {{0xFF, 0x01, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00}}},
        {"list 2 measuring: response id",
         {0xF2, 0xFE, 0x02, 0x00},
         {{0xFF, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}}},
        {"list 3 does not exist", {0xF2, 0xFE, 0x03, 0x00}, {{0xFE, 0x22}}},
        {"SET_DAQ_ID without dynamic lists",
         {0xF2, 0xFD, 0x00, 0x00, 0x23, 0x01, 0x00, 0x00},
         {{0xFE, 0x22}}},
        {"list 2 to stimulation", {0xE0, 0x02, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"list 2 stimulating: command id",
         {0xF2, 0xFE, 0x02, 0x00},
         {{0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}}},
    });
}

/* A frame shorter than its ODT carries no value for the entries it lacks: none of its
 * entries is applied, and the frame does not stay in the ring. */
TEST_F(XcpStimTest, ShortFrameIsNotApplied)
{
    struct Case
    {
        const char* what;
        Bytes odtZero;
    };
    const Case cases[] = {
        {"two data bytes of five", {0x10, 0x00, 0x00}},
        {"PID only", {0x10}},
        {"one byte short", {0x10, 0x00, 0x00, 0xC6, 0x42}},
    };
    ConfigureListOne();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RAMEditVariables.CANgauge_OvrVal = 5.0F;
        RAMEditVariables.CANgauge_OvrSts = 9;
        StimFrame(c.odtZero);
        StimFrame(OdtOne(0x40));
        (void)Xcp_DoStimForEvent(1);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 5.0F);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 9);
        EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE) << "the short frame does not stay";
        /* A whole set afterwards is applied as ever. */
        StimFrame(Cat({{0x10}, FloatBytes(99.0F), {0x77}}));
        StimFrame(OdtOne(0x41));
        EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 99.0F);
        EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 0x77);
    }
}

/* While the STIM resource is locked, stimulation frames change no memory; they are
 * dropped, so that none of them is applied later once the tool has unlocked. */
TEST_F(XcpStimTest, StimulationIsIgnoredWhileStimIsLocked)
{
    WriteOdt(1, 0, {{0xFF, 4, 148}, {0xFF, 1, 152}});
    WriteOdt(1, 1, {{3, 1, 175}, {0xFF, 2, 176}});
    SetMode(1, 0x02, 1);
    Start(1);
    ASSERT_EQ(Hex(Command({0xFD})), "FF 40 19 00 00 00") << "STIM locked";
    RAMEditVariables.CANgauge_OvrVal = 5.0F;
    RAMEditVariables.CANgauge_OvrSts = 9;
    StimFrame(Cat({{0x10}, FloatBytes(99.0F), {0x77}}));
    StimFrame(OdtOne(0x42));
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_NOT_EXECUTED);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 5.0F);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 9);
    EXPECT_EQ(PidAt(kListOneChannel, 0), 0xEE) << "dropped, not kept for later";

    UnlockStim();
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO) << "nothing left over";
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 5.0F);
    StimFrame(Cat({{0x10}, FloatBytes(99.0F), {0x77}}));
    StimFrame(OdtOne(0x42));
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrVal, 99.0F);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 0x77);
}

/* A frame that arrives while STIM is locked is dropped when it arrives: it does not wait
 * in the ring for the unlock and is never applied at a later event. Frames received
 * after the unlock are applied at the next event. */
TEST_F(XcpStimTest, FrameReceivedWhileStimIsLockedIsNotAppliedAfterTheUnlock)
{
    WriteOdt(1, 0, {{0xFF, 1, 152}});
    SetMode(1, 0x02, 1);
    Start(1);
    ASSERT_EQ(Hex(Command({0xFD})), "FF 40 19 00 00 00") << "STIM locked";
    RAMEditVariables.CANgauge_OvrSts = 9;
    StimFrame({0x10, 0x66});
    UnlockStim();
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_MISSING_DTO) << "no frame waits";
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 9);

    StimFrame({0x10, 0x67});
    EXPECT_EQ(Xcp_DoStimForEvent(1), XCPEVENT_DAQSTIM_EXECUTED);
    EXPECT_EQ(RAMEditVariables.CANgauge_OvrSts, 0x67) << "received after the unlock";
}

/* List 2's channel receives and has no transmit object: measuring there would send
 * nothing and fill the ring its stimulation needs. Starting it measuring is refused,
 * alone and by START_STOP_SYNCH; stimulating it starts. */
TEST_F(XcpStimTest, MeasuringListWithoutTransmitObjectIsRefusedAtStart)
{
    UnlockStim();
    WriteOdt(2, 0, {{0xFF, 1, 157}});
    SetMode(2, 0x00, 2);
    RunSteps({
        {"start measuring", {0xDE, 0x01, 0x02, 0x00}, {{0xFE, 0x27}}},
        {"not running", {0xDF, 0x00, 0x02, 0x00}, {{0xFF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0xFF}}},
        {"select", {0xDE, 0x02, 0x02, 0x00}, {{0xFF, 0x20}}},
        {"select list 0 too", {0xDE, 0x02, 0x00, 0x00}, {{0xFF, 0x00}}},
        {"start the selected", {0xDD, 0x01}, {{0xFE, 0x27}}},
        {"neither runs, both still selected",
         {0xDF, 0x00, 0x02, 0x00},
         {{0xFF, 0x01, 0x00, 0x00, 0x02, 0x00, 0x01, 0xFF}}},
        {"", {0xDF, 0x00, 0x00, 0x00}, {{0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}}},
        {"stop the selected is no start", {0xDD, 0x02}, {{0xFF}}},
        {"stimulating", {0xE0, 0x02, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"starts", {0xDE, 0x01, 0x02, 0x00}, {{0xFF, 0x20}}},
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Tick(100).empty()) << "nothing is measured";
    for (U8 v : {0x31, 0x32})
    {
        EXPECT_TRUE(Exchange({0x20, v}).empty());
        EXPECT_EQ(Xcp_DoStimForEvent(2), XCPEVENT_DAQSTIM_EXECUTED);
        EXPECT_EQ(RAMEditVariables.V_Analog1_OvrSts, v) << "its ring takes every frame";
    }
}
