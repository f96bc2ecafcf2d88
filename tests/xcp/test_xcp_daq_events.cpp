/* DAQ event processing: measurement frames on events 0, 1 and 2 under the test clock,
 * time stamps, bit entries, dynamic CAN ids. */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "testplatform.h"
#include "xcp_test_support.h"

class XcpDaqEventTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        Connect();
        ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
        ASSERT_EQ(Hex(Command({0xD6})), "FF");
    }

    /* Configures one list: ODT o gets the entries (bitOffset, size, address). */
    struct Entry
    {
        U8 bitOffset;
        U8 size;
        U32 address;
    };
    struct ListSpec
    {
        U8 list;
        std::vector<std::vector<Entry>> odts;
        U8 mode;
        U8 event;
    };
    /* Allocation runs list by list in the order the protocol demands: every ODT, then
     * every entry count, then the entries and modes. */
    void ConfigureLists(const std::vector<ListSpec>& lists)
    {
        for (const ListSpec& l : lists)
        {
            ASSERT_EQ(Hex(Command({0xD4, 0x00, l.list, 0x00, static_cast<U8>(l.odts.size())})), "FF");
        }
        for (const ListSpec& l : lists)
        {
            for (size_t o = 0; o < l.odts.size(); ++o)
            {
                ASSERT_EQ(Hex(Command({0xD3, 0x00, l.list, 0x00, static_cast<U8>(o),
                                       static_cast<U8>(l.odts[o].size())})),
                          "FF");
            }
        }
        for (const ListSpec& l : lists)
        {
            for (size_t o = 0; o < l.odts.size(); ++o)
            {
                if (l.odts[o].empty()) continue;
                ASSERT_EQ(Hex(Command({0xE2, 0x00, l.list, 0x00, static_cast<U8>(o), 0x00})), "FF");
                for (const Entry& e : l.odts[o])
                {
                    Bytes w = {0xE1, e.bitOffset, e.size, 0x00};
                    Bytes a = Le32(e.address);
                    w.insert(w.end(), a.begin(), a.end());
                    ASSERT_EQ(Hex(Command(w)), "FF");
                }
            }
            ASSERT_EQ(Hex(Command({0xE0, l.mode, l.list, 0x00, l.event, 0x00, 0x01, 0x00})), "FF");
        }
    }
    void ConfigureList(U8 list, const std::vector<std::vector<Entry>>& odts, U8 mode, U8 event)
    {
        ConfigureLists({{list, odts, mode, event}});
    }
    void Start(U8 list) { ASSERT_EQ(Command({0xDE, 0x01, list, 0x00}).size(), 2u); }
    /* One list on event 0 with n ODTs of the volume byte, started, after the first call
     * of the event timing. */
    void StartListOfVolumeOdts(size_t n)
    {
        ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
        ConfigureList(0, std::vector<std::vector<Entry>>(n, std::vector<Entry>{{0xFF, 1, 203}}), 0x00, 0);
        Start(0);
        Tick();
    }
    static std::vector<int> Pids(const std::vector<SentFrame>& frames)
    {
        std::vector<int> out;
        for (const SentFrame& f : frames)
            out.push_back(f.data.at(0));
        return out;
    }
    static std::vector<Bytes> Data(const std::vector<SentFrame>& frames)
    {
        std::vector<Bytes> out;
        for (const SentFrame& f : frames)
            out.push_back(f.data);
        return out;
    }
};

TEST_F(XcpDaqEventTest, TwoOdtsOnEventZeroGoOutEveryTick)
{
    RAMVariables.CANgauge = 47.5F;
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{0xFF, 4, 183}}, {{0xFF, 4, 183}}}, 0x00, 0);
    Start(0);
    EXPECT_TRUE(Tick().empty()) << "the first call of the event timing raises nothing";
    const Bytes value = FloatBytes(47.5F);
    for (int tick = 0; tick < 5; ++tick)
    {
        std::vector<SentFrame> out = Tick();
        ASSERT_EQ(out.size(), 2u) << "tick " << tick;
        EXPECT_EQ(out[0].id, 0x300u);
        EXPECT_EQ(Hex(out[0].data), Hex(Cat({{0x00}, value})));
        EXPECT_EQ(Hex(out[1].data), Hex(Cat({{0x01}, value})));
    }
}

TEST_F(XcpDaqEventTest, OdtZeroThatCannotHoldTheTimeStampIsNotSent)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{0xFF, 4, 183}}, {{0xFF, 4, 183}}}, 0x10, 0);
    Start(0);
    Tick();
    std::vector<Bytes> out = Data(Tick());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Hex(out[0]), Hex(Cat({{0x01}, FloatBytes(0.0F)})));
}

TEST_F(XcpDaqEventTest, TimeStampOfOdtZeroIsTicks)
{
    RAMEditVariables.Output1_DutyCycle_OvrVal = 0x1234;
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{0xFF, 2, 176}, {0xFF, 1, 203}}, {{0xFF, 1, 203}}}, 0x10, 0);
    Start(0);
    Tick();
    std::vector<Bytes> out = Data(Tick());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Hex(out[0]), Hex(Cat({{0x00}, Le32(static_cast<U32>(tp_time_ms())), {0x34, 0x12, 0x01}})));
    EXPECT_EQ(Hex(out[1]), Hex({0x01, 0x01}));
}

TEST_F(XcpDaqEventTest, EmptyOdtZeroIsSkippedAndOdtOneCarriesNoTimeStamp)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{}, {{0xFF, 1, 203}}}, 0x10, 0);
    Start(0);
    Tick();
    std::vector<Bytes> out = Data(Tick());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Hex(out[0]), Hex({0x01, 0x01}));
}

TEST_F(XcpDaqEventTest, BitEntrySendsTheBitValue)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{3, 1, 203}}}, 0x00, 1);
    Start(0);
    Tick();
    RAMVariables.volume = 0x01;
    EXPECT_EQ(Hex(Data(Tick()).at(0)), Hex({0x00, 0x00}));
    RAMVariables.volume = 0x08;
    EXPECT_EQ(Hex(Data(Tick()).at(0)), Hex({0x00, 0x01}));
    RAMVariables.volume = 1;
}

TEST_F(XcpDaqEventTest, EventTwoFiresEveryHundredMilliseconds)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x02, 0x00})), "FF");
    ConfigureLists({{0, {{{0xFF, 1, 203}}}, 0x00, 0}, {1, {{{0xFF, 1, 203}}}, 0x00, 2}});
    Start(0);
    Start(1);
    std::vector<int> event2Ticks;
    int event0Frames = 0;
    for (int tick = 0; tick < 31; ++tick)
    {
        for (const SentFrame& f : Tick())
        {
            if (f.data[0] == 0x00) ++event0Frames;
            if (f.data[0] == 0x08) event2Ticks.push_back(tick);
        }
    }
    EXPECT_EQ(event0Frames, 30) << "every call but the first";
    EXPECT_EQ(event2Ticks, (std::vector<int>{10, 20, 30}));
}

TEST_F(XcpDaqEventTest, StoppedListsAndFreeDaqSendNothing)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{0xFF, 1, 203}}}, 0x00, 0);
    Tick();
    EXPECT_TRUE(Tick().empty()) << "configured but not started";
    Start(0);
    EXPECT_EQ(Tick().size(), 1u);
    ASSERT_EQ(Hex(Command({0xD6})), "FF");
    EXPECT_TRUE(Tick().empty());
}

TEST_F(XcpDaqEventTest, DaqIdCommands)
{
    RunSteps({
        {"SET_DAQ_ID before ALLOC_DAQ", {0xF2, 0xFD, 0x00, 0x00, 0x23, 0x01, 0x00, 0x80}, {{0xFE, 0x22}}},
        {"ALLOC_DAQ 1", {0xD5, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"GET_DAQ_ID 0: the channel's id",
         {0xF2, 0xFE, 0x00, 0x00},
         {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}}},
        {"GET_DAQ_ID 5", {0xF2, 0xFE, 0x05, 0x00}, {{0xFE, 0x22}}},
        {"SET_DAQ_ID 0 0x800: not an 11-bit id",
         {0xF2, 0xFD, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00},
         {{0xFE, 0x22}}},
        {"SET_DAQ_ID 0 with bits 29-31 set",
         {0xF2, 0xFD, 0x00, 0x00, 0x23, 0x01, 0x00, 0xE0},
         {{0xFE, 0x22}}},
        {"SET_DAQ_ID 0 extended 0x123", {0xF2, 0xFD, 0x00, 0x00, 0x23, 0x01, 0x00, 0x80}, {{0xFF}}},
        {"GET_DAQ_ID 0", {0xF2, 0xFE, 0x00, 0x00}, {{0xFF, 0x00, 0x00, 0x00, 0x23, 0x01, 0x00, 0x80}}},
    });
    ConfigureList(0, {{{0xFF, 1, 203}}}, 0x00, 0);
    Start(0);
    Tick();
    std::vector<SentFrame> out = Tick();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].extended);
    EXPECT_EQ(out[0].id, 0x123u);
    EXPECT_EQ(Hex(out[0].data), Hex({0x00, 0x01}));
    /* Responses keep the response id. */
    EXPECT_EQ(Exchange({0xFD}).at(0).id, 0x300u);
    /* FREE_DAQ forgets the dynamic id. */
    ASSERT_EQ(Hex(Command({0xD6})), "FF");
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    EXPECT_EQ(Hex(Command({0xF2, 0xFE, 0x00, 0x00})), Hex({0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}));
}

/* A frame the CAN driver refuses is kept and sent on the next pass: nothing is lost
 * while the driver's queue is full, and the order stays. */
TEST_F(XcpDaqEventTest, RefusedMeasurementFramesAreSentLater)
{
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ConfigureList(0, {{{0xFF, 1, 203}}, {{0xFF, 1, 152}}}, 0x00, 0);
    Start(0);
    Tick();
    tp_can_set_transmit_fails(CAN_PORT1, true);
    EXPECT_TRUE(Tick().empty());
    tp_can_set_transmit_fails(CAN_PORT1, false);
    /* This pass: the two frames kept from the last one go first, then this event's. */
    std::vector<Bytes> out = Data(Tick());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(Hex(out[0]), "00 01");
    EXPECT_EQ(Hex(out[1]), "01 00");
    EXPECT_EQ(Hex(out[2]), "00 01");
    EXPECT_EQ(Hex(out[3]), "01 00");
}

TEST_F(XcpDaqEventTest, FullRingSkipsTheRestOfTheListUntilSlotsFree)
{
    StartListOfVolumeOdts(8);
    tp_can_set_transmit_fails(CAN_PORT1, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Tick().empty());
    tp_can_set_transmit_fails(CAN_PORT1, false);
    /* Eight frames were kept (the ring's size): the first event's. The later events,
     * this one too (its ODT 0 still found the ring full), were not sampled. */
    EXPECT_EQ(Pids(Tick()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Pids(Tick()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}))
        << "the next event samples the whole list";
}

/* An ODT that finds no free slot ends the list's sampling for that event: the ODTs after
 * it are skipped, and the next event starts again with the list's first ODT. */
TEST_F(XcpDaqEventTest, OverloadSkipsTheRestOfTheListAndTheNextEventStartsAtOdtZero)
{
    StartListOfVolumeOdts(5);
    tp_can_set_transmit_fails(CAN_PORT1, true);
    /* Two events into the ring of 8: all of the first, ODTs 0-2 of the second. */
    EXPECT_TRUE(Tick().empty());
    EXPECT_TRUE(Tick().empty());
    tp_can_set_transmit_fails(CAN_PORT1, false);
    /* This event finds the ring still full and is skipped whole; then the kept frames go. */
    EXPECT_EQ(Pids(Tick()), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2}));
    EXPECT_EQ(Pids(Tick()), (std::vector<int>{0, 1, 2, 3, 4}));
}

/* Event timing against the clock: one list per event channel, each one ODT with the
 * volume byte, so a frame's PID tells its event (0: event 0, 8: event 1, 16: event 2). */
class XcpEventTimingTest : public XcpDaqEventTest
{
protected:
    void SetUp() override
    {
        XcpDaqEventTest::SetUp();
        ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x03, 0x00})), "FF");
        ConfigureLists({{0, {{{0xFF, 1, 203}}}, 0x00, 0},
                        {1, {{{0xFF, 1, 203}}}, 0x00, 1},
                        {2, {{{0xFF, 1, 203}}}, 0x00, 2}});
        Start(0);
        Start(1);
        Start(2);
        ASSERT_TRUE(Tick().empty()) << "the first call raises nothing";
    }
    /* The events one call of the event timing raised, after `ms` of the clock. */
    std::vector<int> EventsOfCall(U32 ms)
    {
        std::vector<int> events;
        for (const SentFrame& f : Tick(ms))
        {
            EXPECT_EQ(f.data.size(), 2u);
            events.push_back(f.data.at(0) / 8);
        }
        return events;
    }
};

/* The 10 ms task reads a clock of whole milliseconds, so the time between its calls
 * reads 9 and 11 as often as 10. Each event still fires once per its period of elapsed
 * time: events 0 and 1 on every call, event 2 on every tenth. */
TEST_F(XcpEventTimingTest, JitteringMillisecondDeltasFireEveryEventOnItsPeriod)
{
    const std::vector<std::vector<U32>> patterns = {{9, 11}, {11, 9}, {10}, {10, 9, 11}};
    for (const std::vector<U32>& pattern : patterns)
    {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        Timed_Trigger_XCP_Init();
        ASSERT_TRUE(EventsOfCall(10).empty()) << "the first call raises nothing";
        for (int call = 1; call <= 40; ++call)
        {
            std::vector<int> want = {0, 1};
            if (call % 10 == 0) want.push_back(2);
            EXPECT_EQ(EventsOfCall(pattern[(call - 1) % pattern.size()]), want) << "call " << call;
        }
    }
}

/* A call that comes late, followed by one on the 10 ms grid again (19 then 1 ms, as a
 * loaded board's signal thread gives), or a coalesced call after the signal thread was
 * held up for more than a period (25 then 5 ms): the next call makes up what is still
 * overdue, so event 1 keeps pace with the task's own 10 ms messages. */
TEST_F(XcpEventTimingTest, LateOrCoalescedCallThenOnTimeCallFireTheTenMillisecondEventOnBoth)
{
    const std::vector<std::vector<U32>> patterns = {{19, 1}, {18, 2}, {10, 19, 1}, {25, 5}, {10, 25, 5}};
    for (const std::vector<U32>& pattern : patterns)
    {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        Timed_Trigger_XCP_Init();
        ASSERT_TRUE(EventsOfCall(10).empty()) << "the first call raises nothing";
        for (int call = 1; call <= 30; ++call)
        {
            const std::vector<int> events = EventsOfCall(pattern[(call - 1) % pattern.size()]);
            EXPECT_TRUE(std::find(events.begin(), events.end(), 1) != events.end()) << "call " << call;
        }
    }
}

/* After a stall the task does not fire a burst: the stall's call fires each event once,
 * and what is still overdue is bounded to one firing. 200 ms are two periods of event 2:
 * it fires in the stall's call, makes up the one firing on the next call, and then fires
 * every tenth call from there. */
TEST_F(XcpEventTimingTest, StallFiresEachEventOnceAndMakesUpOneFiringAtMost)
{
    for (int call = 1; call <= 25; ++call)
        EventsOfCall(10);
    EXPECT_EQ(EventsOfCall(200), (std::vector<int>{0, 1, 2}));
    for (int call = 1; call <= 21; ++call)
    {
        std::vector<int> want = {0, 1};
        if (call == 1 || call == 10 || call == 20) want.push_back(2);
        EXPECT_EQ(EventsOfCall(10), want) << "call " << call << " after the stall";
    }
}

/* ticks() wraps to 0 after 2^32 ms. The time between two calls is still the difference
 * of the two readings, and a reading of 0 is a reading like any other: every event keeps
 * its firings across the wrap, whether a call reads exactly 0 or steps over it, and a
 * first call that reads 0 starts the timing as any first call does. */
TEST_F(XcpEventTimingTest, EveryEventKeepsItsFiringsAcrossTheWrapOfTheMillisecondClock)
{
    constexpr U64 kWrap = U64{1} << 32;
    /* Milliseconds before the wrap at the first call of the timing. */
    const std::vector<U64> firstCallBefore = {50, 45, 10, 1, 0, 95};
    for (U64 before : firstCallBefore)
    {
        SCOPED_TRACE("first call " + std::to_string(before) + " ms before the wrap");
        Timed_Trigger_XCP_Init();
        tp_set_time_ms(kWrap - before - 10);
        ASSERT_TRUE(EventsOfCall(10).empty()) << "the first call raises nothing";
        for (int call = 1; call <= 20; ++call)
        {
            std::vector<int> want = {0, 1};
            if (call % 10 == 0) want.push_back(2);
            EXPECT_EQ(EventsOfCall(10), want)
                << "call " << call << ", clock " << static_cast<U32>(tp_time_ms());
        }
    }
}
