/* DAQ list configuration: allocation, the DAQ pointer, WRITE_DAQ, modes and info. */
#include <string>
#include <vector>
#include "KorvexOneCustomerDemo_records.h"
#include "xcp_protocol.h"
#include "xcp_test_support.h"

namespace
{
// The list count travels low byte first, so AllocDaq(3) gives D5 00 03 00. It is 16 bits wide
// here, while the other helpers take an 8-bit list number and send its high byte as a fixed zero.
Bytes AllocDaq(U16 n)
{
    return {0xD5, 0x00, static_cast<U8>(n), static_cast<U8>(n >> 8)};
}
// The ODT count is a single byte after the list number: AllocOdt(0, 8) gives D4 00 00 00 08, the
// largest count the tests expect to be accepted.
Bytes AllocOdt(U8 list, U8 n)
{
    return {0xD4, 0x00, list, 0x00, n};
}
// Sets the entry count of one ODT, so a list with several ODTs needs one such request for each ODT
// that is to measure.
Bytes AllocEntry(U8 list, U8 odt, U8 n)
{
    return {0xD3, 0x00, list, 0x00, odt, n};
}
// Points at one entry. The entry must lie inside the count allocated for that ODT, so a count of 2
// allows entries 0 and 1.
Bytes SetPtr(U8 list, U8 odt, U8 entry)
{
    return {0xE2, 0x00, list, 0x00, odt, entry};
}
// A bitOffset of 0xFF asks for whole bytes, any other value for one bit counted from the address.
// The fourth byte is the address extension, fixed at 0, and the four address bytes fill the frame
// to 8. There is no list or ODT in the request: the entry written is the one the DAQ pointer
// stands on.
Bytes WriteDaq(U8 bitOffset, U8 size, U32 address)
{
    Bytes b = {0xE1, bitOffset, size, 0x00};
    Bytes a = Le32(address);
    b.insert(b.end(), a.begin(), a.end());
    return b;
}
// The event number is split low byte first. The tests have prescaler 1 and priority 0 accepted,
// and prescaler 2 or priority 1 refused with 0x22.
Bytes SetMode(U8 mode, U8 list, U16 event, U8 prescaler, U8 priority)
{
    return {0xE0, mode, list, 0x00, static_cast<U8>(event), static_cast<U8>(event >> 8), prescaler, priority};
}
} // namespace

// Starts each test connected and with DAQ unlocked, but with no list allocated, so a test has to
// send its own ALLOC_DAQ before it can name a list.
class XcpDaqTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        Connect();
        // Unlocking resource 0x04 leaves 0x19 as the mask of what is still protected; the same
        // 0x19 comes back in the GET_STATUS answers below. A failed ASSERT in SetUp keeps the test
        // body from running on a locked slave.
        ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    }
};

TEST_F(XcpDaqTest, AllocationSequenceAndLimits)
{
    // The steps build on each other and can't be reordered. Three refusals are told apart: 0x30
    // for a count above the configured size, 0x22 for a list or ODT number that isn't allocated,
    // 0x29 for a command out of sequence. The refused ALLOC_DAQ 4 leaves no list behind, which is
    // why the ALLOC_ODT after it gets 0x29.
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 4: more than configured", AllocDaq(4), {{0xFE, 0x30}}},
        {"ALLOC_ODT before any list", AllocOdt(0, 1), {{0xFE, 0x29}}},
        {"ALLOC_DAQ 3", AllocDaq(3), {{0xFF}}},
        {"ALLOC_ODT_ENTRY on a list without ODTs", AllocEntry(0, 0, 1), {{0xFE, 0x29}}},
        {"ALLOC_ODT 0 9", AllocOdt(0, 9), {{0xFE, 0x30}}},
        {"ALLOC_ODT 3 1: no such list", AllocOdt(3, 1), {{0xFE, 0x22}}},
        {"ALLOC_ODT 0 8", AllocOdt(0, 8), {{0xFF}}},
        {"ALLOC_ODT 1 8", AllocOdt(1, 8), {{0xFF}}},
        {"ALLOC_ODT 2 8", AllocOdt(2, 8), {{0xFF}}},
        {"ALLOC_DAQ after an ALLOC_ODT", AllocDaq(2), {{0xFE, 0x29}}},
        {"ALLOC_ODT_ENTRY 0 7 7", AllocEntry(0, 7, 7), {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 8 1: no such ODT", AllocEntry(0, 8, 1), {{0xFE, 0x22}}},
        {"ALLOC_ODT_ENTRY with 8 entries", AllocEntry(0, 0, 8), {{0xFE, 0x30}}},
        {"ALLOC_ODT after an ALLOC_ODT_ENTRY", AllocOdt(1, 2), {{0xFE, 0x29}}},
        {"the same ODT may get a new count", AllocEntry(0, 7, 2), {{0xFF}}},
        {"FREE_DAQ starts over", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 1", AllocDaq(1), {{0xFF}}},
        {"list 1 is no longer in use", {0xDF, 0x00, 0x01, 0x00}, {{0xFE, 0x22}}},
    });
}

TEST_F(XcpDaqTest, PointerAndWriteDaq)
{
    // A refused SET_DAQ_PTR leaves no usable pointer, so the next WRITE_DAQ gets 0x23. A refused
    // WRITE_DAQ does not move the pointer: after the 9-byte attempt the next write still lands in
    // entry 0. Each accepted write moves it on by one, and with two entries allocated the third
    // write finds none.
    RunSteps({
        {"WRITE_DAQ without a pointer", WriteDaq(0xFF, 4, 183), {{0xFE, 0x23}}},
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 1", AllocDaq(1), {{0xFF}}},
        {"ALLOC_ODT 0 2", AllocOdt(0, 2), {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 0 2", AllocEntry(0, 0, 2), {{0xFF}}},
        {"SET_DAQ_PTR 0 0 2: past the allocated entries", SetPtr(0, 0, 2), {{0xFE, 0x22}}},
        {"the pointer became invalid", WriteDaq(0xFF, 4, 183), {{0xFE, 0x23}}},
        {"SET_DAQ_PTR 0 1 0: ODT 1 has no entries", SetPtr(0, 1, 0), {{0xFE, 0x22}}},
        {"SET_DAQ_PTR 1 0 0: list not in use", SetPtr(1, 0, 0), {{0xFE, 0x22}}},
        {"SET_DAQ_PTR 0 0 0", SetPtr(0, 0, 0), {{0xFF}}},
        {"WRITE_DAQ of 9 bytes", WriteDaq(0xFF, 9, 183), {{0xFE, 0x22}}},
        {"WRITE_DAQ 1", WriteDaq(0xFF, 4, 183), {{0xFF}}},
        {"WRITE_DAQ 2: bit 10 counted from 200", WriteDaq(10, 1, 200), {{0xFF}}},
        {"WRITE_DAQ 3: the pointer ran out", WriteDaq(0xFF, 4, 187), {{0xFE, 0x23}}},
    });
    // A whole-byte entry keeps its address as sent and its size, here 4, as the configuration
    // byte.
    EXPECT_EQ(Xcp0_OdtEntryAddrs[0], 183u);
    EXPECT_EQ(Xcp0_OdtEntryCfgs[0], 4u);
    // A bit entry is normalised to the byte that holds the bit: 10 / 8 = 1 moves address 200 to
    // 201, and 10 % 8 = 2 is stored with the flag 0x80 as 0x82.
    EXPECT_EQ(Xcp0_OdtEntryAddrs[1], 201u);
    EXPECT_EQ(Xcp0_OdtEntryCfgs[1], 0x82u);
}

TEST_F(XcpDaqTest, ListModesStartAndStop)
{
    // In the 0xDF answers the second byte is the mode: 0x10 time stamps, 0x40 running, so list 0
    // reads 0x50 once started. The request with 0x71 is accepted but stored as 0x10. The second
    // byte of a START or select answer is the list's first PID, list * 8, so 0x08 for list 1 and
    // 0x10 for list 2. List 1 is started first to show that a running list refuses changes with
    // 0x11.
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 3", AllocDaq(3), {{0xFF}}},
        {"a never configured list",
         {0xDF, 0x00, 0x02, 0x00},
         {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}}},
        {"prescaler 2", SetMode(0x10, 0, 1, 2, 0), {{0xFE, 0x22}}},
        {"priority 1", SetMode(0x10, 0, 1, 1, 1), {{0xFE, 0x22}}},
        {"event 3", SetMode(0x10, 0, 3, 1, 0), {{0xFE, 0x22}}},
        {"list 3", SetMode(0x10, 3, 1, 1, 0), {{0xFE, 0x22}}},
        {"STIM direction on a DAQ list", SetMode(0x02, 0, 1, 1, 0), {{0xFE, 0x27}}},
        {"time stamps on event 1; PIDOFF and other bits are not taken",
         SetMode(0x10 | 0x20 | 0x40 | 0x01, 0, 1, 1, 0),
         {{0xFF}}},
        {"", {0xDF, 0x00, 0x00, 0x00}, {{0xFF, 0x10, 0x00, 0x00, 0x01, 0x00, 0x01, 0xFF}}},
        {"START_STOP_DAQ_LIST 1 for list 1", {0xDE, 0x01, 0x01, 0x00}, {{0xFF, 0x08}}},
        {"START_STOP_DAQ_LIST 3: no such mode", {0xDE, 0x03, 0x01, 0x00}, {{0xFE, 0x27}}},
        {"SET_DAQ_PTR on a running list", SetPtr(1, 0, 0), {{0xFE, 0x11}}},
        {"SET_DAQ_LIST_MODE on a running list", SetMode(0x00, 1, 0, 1, 0), {{0xFE, 0x11}}},
        {"GET_STATUS shows DAQ running", {0xFD}, {{0xFF, 0x40, 0x19, 0x00, 0x00, 0x00}}},
        {"select list 0 and list 2", {0xDE, 0x02, 0x00, 0x00}, {{0xFF, 0x00}}},
        {"", {0xDE, 0x02, 0x02, 0x00}, {{0xFF, 0x10}}},
        {"START_STOP_SYNCH 3", {0xDD, 0x03}, {{0xFE, 0x27}}},
        {"START_STOP_SYNCH 1 starts the selected ones", {0xDD, 0x01}, {{0xFF}}},
        {"list 0 runs, no longer selected",
         {0xDF, 0x00, 0x00, 0x00},
         {{0xFF, 0x50, 0x00, 0x00, 0x01, 0x00, 0x01, 0xFF}}},
        {"list 2 runs", {0xDF, 0x00, 0x02, 0x00}, {{0xFF, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}}},
        {"START_STOP_SYNCH 0 stops all", {0xDD, 0x00}, {{0xFF}}},
        {"", {0xFD}, {{0xFF, 0x00, 0x19, 0x00, 0x00, 0x00}}},
        {"CLEAR_DAQ_LIST 5", {0xE3, 0x00, 0x05, 0x00}, {{0xFE, 0x22}}},
        {"CLEAR_DAQ_LIST 0 keeps the mode but stops", {0xE3, 0x00, 0x00, 0x00}, {{0xFF}}},
    });
}

TEST_F(XcpDaqTest, InformationCommands)
{
    // The clock answer is built apart because its last four bytes are the time, 1000 as E8 03 00
    // 00. A step that moved the test clock before this command would change the expected bytes.
    Bytes clock = {0xFF, 0x00, 0x00, 0x00};
    Bytes ts = Le32(1000);
    clock.insert(clock.end(), ts.begin(), ts.end());
    // The processor info reports 3 lists and 3 events before anything is allocated: these are the
    // configured limits, matching the refusal of ALLOC_DAQ 4 and of event 3 in the other tests.
    // List info, in contrast, needs the list to be allocated.
    RunSteps({
        {"GET_DAQ_PROCESSOR_INFO", {0xDA}, {{0xFF, 0x1D, 0x03, 0x00, 0x03, 0x00, 0x00, 0x30}}},
        {"GET_DAQ_RESOLUTION_INFO", {0xD9}, {{0xFF, 0x01, 0x08, 0x01, 0x08, 0x64, 0x01, 0x00}}},
        {"GET_DAQ_CLOCK: ticks() in milliseconds", {0xDC}, {clock}},
        {"GET_DAQ_LIST_INFO before allocation", {0xD8, 0x00, 0x00, 0x00}, {{0xFE, 0x22}}},
        {"ALLOC_DAQ 3", AllocDaq(3), {{0xFF}}},
        {"GET_DAQ_LIST_INFO 0", {0xD8, 0x00, 0x00, 0x00}, {{0xFF, 0x04, 0x00, 0x00, 0x00, 0x00}}},
    });
}

/* FREE_DAQ ends the configuration the pointer pointed into: a WRITE_DAQ after it must be
 * refused as without a pointer, or the next configuration measures an entry that it
 * never wrote. */
TEST_F(XcpDaqTest, FreeDaqForgetsTheDaqPointer)
{
    RAMVariables.CANgauge = 1.0F;
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 1", AllocDaq(1), {{0xFF}}},
        {"ALLOC_ODT 0 1", AllocOdt(0, 1), {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 0 2", AllocEntry(0, 0, 2), {{0xFF}}},
        {"SET_DAQ_PTR 0 0 0", SetPtr(0, 0, 0), {{0xFF}}},
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"WRITE_DAQ after FREE_DAQ: no pointer", WriteDaq(0xFF, 4, 183), {{0xFE, 0x23}}},
        {"a new configuration writes no entry", AllocDaq(1), {{0xFF}}},
        {"", AllocOdt(0, 1), {{0xFF}}},
        {"", AllocEntry(0, 0, 2), {{0xFF}}},
        {"WRITE_DAQ before SET_DAQ_PTR", WriteDaq(0xFF, 4, 183), {{0xFE, 0x23}}},
        {"event 0", SetMode(0x00, 0, 0, 1, 0), {{0xFF}}},
        {"START list 0", {0xDE, 0x01, 0x00, 0x00}, {{0xFF, 0x00}}},
    });
    // Configuration 0 marks an entry as unwritten. Had the late WRITE_DAQ been taken, a size of 4
    // would stand here.
    EXPECT_EQ(Xcp0_OdtEntryCfgs[0], 0u);
    EXPECT_TRUE(Tick().empty()) << "the first call of the event timing raises nothing";
    // List 0 is running on event 0, which is raised on each of these ticks, so a stale entry would
    // show up as a frame.
    for (int tick = 0; tick < 3; ++tick)
    {
        std::vector<SentFrame> out = Tick();
        for (const SentFrame& f : out)
            ADD_FAILURE() << "tick " << tick << " measured " << Hex(f.data) << " from an entry never written";
    }
}

/* A list that ALLOC_DAQ makes is a new list: stopped, with the default mode, event and
 * CAN id, whatever the list of that number did before a shrink (or a repeated ALLOC_DAQ). */
TEST_F(XcpDaqTest, EveryListAllocDaqMakesStartsStoppedWithItsDefaults)
{
    // Mode 0, event 0 and prescaler 1, as a list answers that has never been configured.
    const Bytes defaultMode = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF};
    // The id follows low byte first from the fifth byte on: 00 03 00 00 is 0x300.
    const Bytes defaultId = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00};
    // The lists are first given something to lose: list 2 a CAN id, a mode, an event and a running
    // state, list 1 a selection. Without that the default checks after the shrink would pass even
    // if ALLOC_DAQ reset nothing. The last three steps repeat the check for list 0, which stays
    // allocated throughout and is running when ALLOC_DAQ 3 comes again.
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 3", AllocDaq(3), {{0xFF}}},
        {"SET_DAQ_ID 2 0x123", {0xF2, 0xFD, 0x02, 0x00, 0x23, 0x01, 0x00, 0x00}, {{0xFF}}},
        {"time stamps on event 2 for list 2", SetMode(0x10, 2, 2, 1, 0), {{0xFF}}},
        {"START list 2", {0xDE, 0x01, 0x02, 0x00}, {{0xFF, 0x10}}},
        {"select list 1", {0xDE, 0x02, 0x01, 0x00}, {{0xFF, 0x08}}},
        {"ALLOC_DAQ 1: a shrink", AllocDaq(1), {{0xFF}}},
        {"ALLOC_DAQ 3 again", AllocDaq(3), {{0xFF}}},
        {"list 2 is stopped with the default mode and event", {0xDF, 0x00, 0x02, 0x00}, {defaultMode}},
        {"list 1 is not selected", {0xDF, 0x00, 0x01, 0x00}, {defaultMode}},
        {"list 2 has the channel's id", {0xF2, 0xFE, 0x02, 0x00}, {defaultId}},
        {"no list runs", {0xFD}, {{0xFF, 0x00, 0x19, 0x00, 0x00, 0x00}}},
        {"START list 0", {0xDE, 0x01, 0x00, 0x00}, {{0xFF, 0x00}}},
        {"ALLOC_DAQ 3 without a shrink", AllocDaq(3), {{0xFF}}},
        {"list 0 is stopped", {0xDF, 0x00, 0x00, 0x00}, {defaultMode}},
    });
    /* List 2 measured after the new allocation goes out on the channel's id. */
    RunSteps({
        {"ALLOC_ODT 2 1", AllocOdt(2, 1), {{0xFF}}},
        {"ALLOC_ODT_ENTRY 2 0 1", AllocEntry(2, 0, 1), {{0xFF}}},
        {"SET_DAQ_PTR 2 0 0", SetPtr(2, 0, 0), {{0xFF}}},
        {"WRITE_DAQ volume", WriteDaq(0xFF, 1, 203), {{0xFF}}},
        {"event 0", SetMode(0x00, 2, 0, 1, 0), {{0xFF}}},
        {"START list 2", {0xDE, 0x01, 0x02, 0x00}, {{0xFF, 0x10}}},
    });
    // The first call of the event timing raises no event, so its result is dropped and the second
    // tick gives the sample.
    Tick();
    std::vector<SentFrame> out = Tick();
    // An ASSERT, since the lines below index the first frame.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, 0x300u);
    EXPECT_FALSE(out[0].extended);
    // Here 0x10 is the PID, 2 * 8 for ODT 0 of list 2, not the time stamp mode. A mode surviving
    // from the first allocation would add time stamp bytes to the frame.
    EXPECT_EQ(Hex(out[0].data), Hex({0x10, 0x01})) << "PID 0x10, no time stamp, the volume byte";
}

/* A list allocated again is configured from nothing: an entry written under an earlier
 * allocation must not be measured by the new one. Each case writes the volume byte into
 * the list's first entry, gives the allocation up in the way the case names, allocates
 * the list again with one ODT of one entry and starts it without a WRITE_DAQ. */
class XcpDaqRenewTest : public XcpDaqTest
{
protected:
    void SetUp() override
    {
        XcpDaqTest::SetUp();
        // 0x5A makes the two kinds of entry distinguishable: a left-over whole-byte entry would
        // send 5A, the later bit entry sends 01.
        RAMVariables.volume = 0x5A;
        /* The event timing's first call raises nothing: made here, before any list runs,
         * so that every later tick samples the running list once. */
        ASSERT_TRUE(Tick().empty());
    }

    // `lists` must be greater than `list`. The leading FREE_DAQ makes the steps usable after an
    // earlier case that left a list running. The list is not started here.
    static std::vector<Step> WriteVolumeEntry(U8 list, U16 lists)
    {
        return {
            {"FREE_DAQ", {0xD6}, {{0xFF}}},
            {"ALLOC_DAQ", AllocDaq(lists), {{0xFF}}},
            {"ALLOC_ODT: one ODT", AllocOdt(list, 1), {{0xFF}}},
            {"ALLOC_ODT_ENTRY: one entry in ODT 0", AllocEntry(list, 0, 1), {{0xFF}}},
            {"SET_DAQ_PTR to ODT 0 entry 0", SetPtr(list, 0, 0), {{0xFF}}},
            {"WRITE_DAQ volume", WriteDaq(0xFF, 1, 203), {{0xFF}}},
        };
    }
    // Expects the list to come fresh from an ALLOC_DAQ, as ALLOC_ODT is refused once entries are
    // allocated. No SET_DAQ_PTR or WRITE_DAQ is sent, so whatever the list then measures must stem
    // from an earlier allocation.
    static std::vector<Step> AllocateAndStartWithoutWriting(U8 list)
    {
        return {
            {"ALLOC_ODT: one ODT again", AllocOdt(list, 1), {{0xFF}}},
            {"ALLOC_ODT_ENTRY: one entry in ODT 0 again", AllocEntry(list, 0, 1), {{0xFF}}},
            {"event 0", SetMode(0x00, list, 0, 1, 0), {{0xFF}}},
            {"START", {0xDE, 0x01, list, 0x00}, {{0xFF, static_cast<U8>(list * 8)}}},
        };
    }
    /* What the running list sends in three ticks. */
    std::vector<std::string> Measured()
    {
        // One string per frame, in sending order, with the ticks not told apart: a list of one ODT
        // that measures gives three strings, one without a written entry gives none.
        std::vector<std::string> out;
        for (int tick = 0; tick < 3; ++tick)
        {
            for (const SentFrame& f : Tick())
                out.push_back(Hex(f.data));
        }
        return out;
    }
    /* The list stopped, its first entry written now (bit 3 of the volume byte, set in
     * 0x5A), and started again: only that entry is measured. */
    void WriteBitEntryAndMeasure(U8 list)
    {
        const U8 pid = static_cast<U8>(list * 8);
        // The list has to stop first because SET_DAQ_PTR on a running list is refused. No
        // allocation command is sent, so the entry goes into the very allocation that has just
        // measured nothing.
        RunSteps({
            {"STOP", {0xDE, 0x00, list, 0x00}, {{0xFF, pid}}},
            {"SET_DAQ_PTR to ODT 0 entry 0", SetPtr(list, 0, 0), {{0xFF}}},
            {"WRITE_DAQ bit 3 of volume", WriteDaq(3, 1, 203), {{0xFF}}},
            {"START", {0xDE, 0x01, list, 0x00}, {{0xFF, pid}}},
        });
        const std::string frame = Hex({pid, 0x01});
        // This also gives the empty result before it its meaning: the list, its event and the
        // transmit path work, and just the entry was missing.
        EXPECT_EQ(Measured(), (std::vector<std::string>{frame, frame, frame}));
    }
};

TEST_F(XcpDaqRenewTest, FreeDaqThenANewConfigurationMeasuresOnlyWhatWasWritten)
{
    // Leaves a written entry in list 0 for the FREE_DAQ below to give up.
    RunSteps(WriteVolumeEntry(0, 1));
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 1", AllocDaq(1), {{0xFF}}},
    });
    RunSteps(AllocateAndStartWithoutWriting(0));
    EXPECT_EQ(Measured(), std::vector<std::string>{}) << "no entry was written";
    WriteBitEntryAndMeasure(0);
}

// Covers the ways to a new allocation that avoid FREE_DAQ. ALLOC_DAQ is refused while a list has
// ODTs, and ALLOC_ODT while an ODT has entries, so each case takes the entry count to 0, then the
// ODT count, and then allocates lists.
TEST_F(XcpDaqRenewTest, AllocDaqClearsTheEntriesOfTheListsItMakes)
{
    struct Case
    {
        const char* what;
        // The list whose entry is written and measured; `lists` is how many are allocated at
        // first.
        U8 list;
        U16 lists;
        std::vector<Step> renew;
    };
    // In the first case list 0 exists before and after the repeated ALLOC_DAQ. In the second, list
    // 1 drops out at ALLOC_DAQ 1 and is made anew by ALLOC_DAQ 2, so clearing has to work both for
    // kept and for returning lists.
    const Case cases[] = {
        {"ALLOC_DAQ 1 again",
         0,
         1,
         {{"ALLOC_ODT_ENTRY 0 0 0", AllocEntry(0, 0, 0), {{0xFF}}},
          {"ALLOC_ODT 0 0: no list has ODTs", AllocOdt(0, 0), {{0xFF}}},
          {"ALLOC_DAQ 1", AllocDaq(1), {{0xFF}}}}},
        {"ALLOC_DAQ 2, 1, 2",
         1,
         2,
         {{"ALLOC_ODT_ENTRY 1 0 0", AllocEntry(1, 0, 0), {{0xFF}}},
          {"ALLOC_ODT 1 0: no list has ODTs", AllocOdt(1, 0), {{0xFF}}},
          {"ALLOC_DAQ 1: a shrink", AllocDaq(1), {{0xFF}}},
          {"ALLOC_DAQ 2", AllocDaq(2), {{0xFF}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts with FREE_DAQ, so the second case does not depend on list 0, which the first one
        // leaves running.
        RunSteps(WriteVolumeEntry(c.list, c.lists));
        RunSteps(c.renew);
        RunSteps(AllocateAndStartWithoutWriting(c.list));
        EXPECT_EQ(Measured(), std::vector<std::string>{}) << "no entry was written under this allocation";
        // Run for each case, so that an empty measurement can't come from a list that was unable
        // to send.
        WriteBitEntryAndMeasure(c.list);
    }
}
