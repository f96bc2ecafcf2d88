/* Library paths that this application's callbacks never open: programming with an
 * application that accepts, and the resume image with a non-volatile store. This binary
 * answers the programming callbacks itself, the non-volatile memory ones through the
 * in-memory store (xcp_nv_store.cpp). */
#include <cstring>
#include <string>
#include "XCP.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_callbacks.h"
#include "xcp_nv_store.h"
#include "xcp_test_support.h"

namespace
{
/* ---- An accepting programming application --------------------------------------- */
Xcp_ProgramState g_pgmResult = PROGRAM_FINISHED;
// One call of XcpApp_Program as the library made it. A refused call is recorded too, so the tests
// count attempts and not accepted writes.
struct ProgramCall
{
    Xcp_Addr_t mta;
    // A copy of the bytes, so a later comparison does not depend on the buffer the library passed
    // in.
    Bytes data;
};
std::vector<ProgramCall> g_programmed;
std::vector<std::pair<Xcp_Addr_t, U32>> g_cleared;

/* ---- An application with pages and a freeze that takes its time -------------------- */
Xcp_CalPageErr g_ecuPageResult = CALPAGE_OK;
// Kept apart from the ECU result, so that a request for both pages can have one accepted and the
// other refused.
Xcp_CalPageErr g_toolPageResult = CALPAGE_OK;
// Page requests as text in call order; one comparison checks which callbacks ran, with which
// arguments and in which sequence.
std::vector<std::string> g_pageCalls;
/* What each freeze answers on its first call, and each later request-state question. */
std::vector<Xcp_CalMemState> g_freezeResults;
std::vector<Xcp_CalMemState> g_requestStates;
// Freezes and state questions share one log, because their interleaving shows which segment a
// question was about.
std::vector<std::string> g_freezeCalls;

// Takes scripted answers from the front and falls back to CALMEM_FINISHED, so a test lists only
// the answers before that. With {BUSY, BUSY} the first two calls are busy and the third finishes.
Xcp_CalMemState _Next(std::vector<Xcp_CalMemState>& results)
{
    if (results.empty()) return CALMEM_FINISHED;
    // Copied before the erase, which would invalidate a reference to the first element.
    Xcp_CalMemState r = results.front();
    results.erase(results.begin());
    return r;
}
} // namespace

// Start, clear, program, prepare and reset all answer with the one g_pgmResult. A test that wants
// a refusal inside a session must therefore send PROGRAM_START first and change the result
// afterwards.
Xcp_ProgramState XcpApp_ProgramStart(Xcp_Addr_t)
{
    return g_pgmResult;
}
Xcp_ProgramState XcpApp_ProgramClear(Xcp_Addr_t mta, uint32 length)
{
    // Recorded whatever the answer is, as in XcpApp_Program.
    g_cleared.push_back({mta, length});
    return g_pgmResult;
}
Xcp_ProgramState XcpApp_Program(Xcp_Addr_t mta, uint8 numBytes, uint8* pBytes)
{
    g_programmed.push_back({mta, Bytes(pBytes, pBytes + numBytes)});
    return g_pgmResult;
}
Xcp_ProgramState XcpApp_ProgramReset(void)
{
    return g_pgmResult;
}
Xcp_ProgramState XcpApp_ProgramPrepare(Xcp_Addr_t, uint16)
{
    return g_pgmResult;
}
// Does not follow g_pgmResult: a question about a pending request is answered as finished even
// while the other callbacks refuse.
Xcp_ProgramState XcpApp_ProgramGetRequestState(void)
{
    return PROGRAM_FINISHED;
}

Xcp_CalPageErr XcpApp_SetEcuCalPage(uint8 dataSegment, uint8 calPage)
{
    g_pageCalls.push_back("ecu " + std::to_string(dataSegment) + " " + std::to_string(calPage));
    return g_ecuPageResult;
}
// Logged as "all" instead of a segment number, so a test can tell one call for all segments from a
// series of single ones.
Xcp_CalPageErr XcpApp_SetEcuCalPageAllSegs(uint8 calPage)
{
    g_pageCalls.push_back("ecu all " + std::to_string(calPage));
    return g_ecuPageResult;
}
Xcp_CalPageErr XcpApp_SetToolCalPage(uint8 dataSegment, uint8 calPage)
{
    g_pageCalls.push_back("tool " + std::to_string(dataSegment) + " " + std::to_string(calPage));
    return g_toolPageResult;
}
Xcp_CalPageErr XcpApp_SetToolCalPageAllSegs(uint8 calPage)
{
    g_pageCalls.push_back("tool all " + std::to_string(calPage));
    return g_toolPageResult;
}
// The offset keeps these values apart from the pages 0 and 1 that the tests set: segment 1 reads
// 0x11, which can only have come from this callback. The call is not logged, so reading a page
// back leaves g_pageCalls as it was.
uint8 XcpApp_GetEcuCalPage(uint8 dataSegment)
{
    return static_cast<uint8>(0x10u + dataSegment);
}
Xcp_CalMemState XcpApp_CalPageCopy(uint8, uint8, uint8, uint8)
{
    return CALMEM_REQUESTNOTVALID;
}
Xcp_CalMemState XcpApp_CalSegFreeze(uint8 segmentId, uint8 initSegmentId)
{
    g_freezeCalls.push_back("freeze " + std::to_string(segmentId) + " into " + std::to_string(initSegmentId));
    return _Next(g_freezeResults);
}
// The callback is given no segment, so the log entry names none; the freeze logged before it tells
// which one is meant.
Xcp_CalMemState XcpApp_CalMemGetRequestState(void)
{
    g_freezeCalls.push_back("state");
    return _Next(g_requestStates);
}
Xcp_CalMemState XcpApp_CalMemModifyBits(Xcp_Addr_t, uchar8, uint16, uint16)
{
    return CALMEM_REQUESTNOTVALID;
}

class XcpLibraryTest : public XcpTest
{
protected:
    // The answers and logs are globals that outlive a test. They are reset before the base set-up
    // runs, so that whatever it triggers already meets accepting answers and a cleared store.
    void SetUp() override
    {
        g_pgmResult = PROGRAM_FINISHED;
        g_programmed.clear();
        g_cleared.clear();
        NvStoreClear();
        g_ecuPageResult = CALPAGE_OK;
        g_toolPageResult = CALPAGE_OK;
        g_pageCalls.clear();
        g_freezeResults.clear();
        g_requestStates.clear();
        g_freezeCalls.clear();
        XcpTest::SetUp();
    }
};

TEST_F(XcpLibraryTest, ProgrammingSessionWithAnAcceptingApplication)
{
    ConnectAndUnlockAll();
    // The steps build on each other. PROGRAM announces 10 bytes and brings 6, so the PROGRAM_NEXT
    // that closes the block must announce the remaining 4. An empty answer list stands for no
    // response at all. After each step that leaves programming, the following step proves it:
    // PROGRAM is refused, or DISCONNECT is accepted.
    RunSteps({
        {"PROGRAM_START", {0xD2}, {{0xFF, 0x00, 0x41, 0x08, 0xFF, 0x64, 0x00}}},
        {"DISCONNECT while programming", {0xFE}, {{0xFE, 0x12}}},
        {"still connected; GET_STATUS hides the programming bit",
         {0xFD},
         {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"SET_MTA 0x1000", {0xF6, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00}, {{0xFF}}},
        {"PROGRAM_CLEAR 00 range 0x100", {0xD1, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, {{0xFF}}},
        {"PROGRAM 10 opens a block: no answer", {0xD0, 0x0A, 1, 2, 3, 4, 5, 6}, {}},
        {"PROGRAM_NEXT 4 ends it", {0xCA, 0x04, 7, 8, 9, 10}, {{0xFF}}},
        {"PROGRAM_MAX", {0xC9, 11, 12, 13, 14, 15, 16, 17}, {{0xFF}}},
        {"PROGRAM_NEXT out of sequence leaves programming", {0xCA, 0x03, 1, 2, 3}, {{0xFE, 0x29, 0x00}}},
        {"PROGRAM now refused", {0xD0, 0x01, 0x00}, {{0xFE, 0x29}}},
        {"PROGRAM_START again", {0xD2}, {{0xFF, 0x00, 0x41, 0x08, 0xFF, 0x64, 0x00}}},
        {"PROGRAM_CLEAR 01 (functional) leaves programming",
         {0xD1, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
         {{0xFE, 0x22}}},
        {"DISCONNECT works again", {0xFE}, {{0xFF}}},
    });
    // The functional clear was refused without asking the application, so only the first clear is
    // on record.
    ASSERT_EQ(g_cleared.size(), 1u);
    EXPECT_EQ(g_cleared[0].first, 0x1000u);
    EXPECT_EQ(g_cleared[0].second, 0x100u);
    // Three writes: both parts of the block and PROGRAM_MAX. The PROGRAM_NEXT out of sequence and
    // the PROGRAM after it did not reach the callback.
    ASSERT_EQ(g_programmed.size(), 3u);
    // The clear did not move the address: the first write still starts where SET_MTA put it.
    EXPECT_EQ(g_programmed[0].mta, 0x1000u);
    EXPECT_EQ(Hex(g_programmed[0].data), "01 02 03 04 05 06");
    // Each part moves the address on by its own length: 0x1000 + 6 = 0x1006, then 0x1006 + 4 =
    // 0x100A.
    EXPECT_EQ(g_programmed[1].mta, 0x1006u);
    EXPECT_EQ(Hex(g_programmed[1].data), "07 08 09 0A");
    EXPECT_EQ(g_programmed[2].mta, 0x100Au);
    // PROGRAM_MAX has no length byte, so an 8-byte frame carries 7 bytes of data.
    EXPECT_EQ(g_programmed[2].data.size(), 7u);
}

TEST_F(XcpLibraryTest, ProgramResetDisconnectsAndRefusalsAnswerTheirCodes)
{
    ConnectAndUnlockAll();
    ASSERT_EQ(Hex(Command({0xD2})), "FF 00 41 08 FF 64 00");
    // Set only after PROGRAM_START was accepted, since that callback gives the same result.
    g_pgmResult = PROGRAM_REJECTED;
    RunSteps({
        {"PROGRAM_CLEAR rejected: busy, programming kept",
         {0xD1, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00},
         {{0xFE, 0x10}}},
        {"PROGRAM rejected", {0xD0, 0x01, 0x00}, {{0xFE, 0x10}}},
        {"DISCONNECT still refused", {0xFE}, {{0xFE, 0x12}}},
    });
    // The reset callback reads this result as well, so it has to accept again before PROGRAM_RESET
    // is sent.
    g_pgmResult = PROGRAM_FINISHED;
    RunSteps({
        {"PROGRAM_RESET", {0xCF}, {{0xFF}}},
        {"disconnected", {0xFD}, {}},
    });
}

/* A part of a PROGRAM block that the application does not finish ends the block: the
 * next PROGRAM_NEXT must not write its bytes where the refused part belonged. */
TEST_F(XcpLibraryTest, UnfinishedProgramPartEndsTheBlock)
{
    // One way for the application to refuse a part, with the error response the tool must get for
    // it.
    struct Case
    {
        const char* what;
        Xcp_ProgramState result;
        Bytes answer;
    };
    const Case cases[] = {
        {"rejected: busy", PROGRAM_REJECTED, {0xFE, 0x10}},
        {"bad address: access denied", PROGRAM_BADADDRESS, {0xFE, 0x24}},
    };
    ConnectAndUnlockAll();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The refusal is tried at both places where a block can stop: in the PROGRAM that opens it
        // and in a PROGRAM_NEXT that continues it.
        for (bool firstPart : {true, false})
        {
            SCOPED_TRACE(firstPart ? "the block's first part" : "a later part");
            g_pgmResult = PROGRAM_FINISHED;
            // Needed on every round, because the PROGRAM_NEXT out of sequence at the end of the
            // round before left programming.
            ASSERT_EQ(Hex(Command({0xD2})), "FF 00 41 08 FF 64 00");
            ASSERT_EQ(Hex(Command({0xF6, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00})), "FF");
            g_programmed.clear();
            if (firstPart)
            {
                // The block announces 10 bytes and this part brings 6, so 4 would remain if it
                // stayed open.
                g_pgmResult = c.result;
                EXPECT_EQ(Hex(Command({0xD0, 0x0A, 1, 2, 3, 4, 5, 6})), Hex(c.answer));
            }
            else
            {
                // Here 16 bytes are announced. After 6 the remaining count is 10, so the following
                // PROGRAM_NEXT with 0x0A is in sequence and its error can only come from the
                // application. Another 6 bytes would again leave 4.
                EXPECT_TRUE(Exchange({0xD0, 0x10, 1, 2, 3, 4, 5, 6}).empty()) << "inside the block";
                g_pgmResult = c.result;
                EXPECT_EQ(Hex(Command({0xCA, 0x0A, 7, 8, 9, 10, 11, 12})), Hex(c.answer));
            }
            // The application accepts again, so a block wrongly left open would show: the next
            // PROGRAM_NEXT announces 4, exactly what would remain in both variants, and its bytes
            // would be written.
            g_pgmResult = PROGRAM_FINISHED;
            /* The block is over: an out-of-sequence PROGRAM_NEXT (nothing expected). */
            EXPECT_EQ(Hex(Command({0xCA, 0x04, 13, 14, 15, 16})), "FE 29 00");
            // The refused part itself was passed to the callback and counts: one call if the first
            // part was refused, two if the second was.
            const size_t calls = firstPart ? 1u : 2u;
            EXPECT_EQ(g_programmed.size(), calls) << "nothing written after the refused part";
            /* That PROGRAM_NEXT left programming, whatever the refusal kept. */
            EXPECT_EQ(Hex(Command({0xD0, 0x01, 0x00})), "FE 29");
            // The refused PROGRAM did not reach the application either.
            EXPECT_EQ(g_programmed.size(), calls);
        }
    }
}

TEST_F(XcpLibraryTest, StoredDaqListsResumeAtStartBeforeAnyConnect)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    // List 0 gets two ODTs and list 1 gets one, but only list 0 is selected before the store
    // request. The selection decides what is stored, so list 1 is there to show that an unselected
    // list does not come back.
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 2", {0xD5, 0x00, 0x02, 0x00}, {{0xFF}}},
        {"ALLOC_ODT 0 2", {0xD4, 0x00, 0x00, 0x00, 0x02}, {{0xFF}}},
        {"ALLOC_ODT 1 1", {0xD4, 0x00, 0x01, 0x00, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 0 1", {0xD3, 0x00, 0x00, 0x00, 0x00, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 1 1", {0xD3, 0x00, 0x00, 0x00, 0x01, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 1 0 1", {0xD3, 0x00, 0x01, 0x00, 0x00, 0x01}, {{0xFF}}},
        {"list 0 ODT 0: volume", {0xE2, 0x00, 0x00, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"", {0xE1, 0xFF, 0x01, 0x00, 203, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"list 0 ODT 1: CANgauge_OvrSts", {0xE2, 0x00, 0x00, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"", {0xE1, 0xFF, 0x01, 0x00, 152, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"list 1 ODT 0: volume", {0xE2, 0x00, 0x01, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"", {0xE1, 0xFF, 0x01, 0x00, 203, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"list 0 on event 1", {0xE0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"list 0 on CAN id 0x321", {0xF2, 0xFD, 0x00, 0x00, 0x21, 0x03, 0x00, 0x00}, {{0xFF}}},
        {"select list 0 only", {0xDE, 0x02, 0x00, 0x00}, {{0xFF, 0x00}}},
        {"SET_REQUEST 04, configuration 0x0042", {0xF9, 0x04, 0x42, 0x00}, {{0xFF}}},
    });

    /* A restart of the slave: the resume path restores list 0 and announces it. */
    TakeSent();
    Xcp_Initialize();
    // Restarts the event timing too, which is why the first Tick() below raises no event and its
    // frames are not looked at.
    Timed_Trigger_XCP_Init();
    std::vector<SentFrame> atStart = TakeSent();
    ASSERT_EQ(atStart.size(), 1u);
    // The resume event: 0xFD, event code 0, the configuration id 0x0042 with its low byte first,
    // then a four-byte time stamp. The stamp can be compared exactly because the test clock does
    // not move between the start and this point.
    Bytes resume = {0xFD, 0x00, 0x42, 0x00};
    Bytes ts = Le32(static_cast<U32>(tp_time_ms()));
    resume.insert(resume.end(), ts.begin(), ts.end());
    EXPECT_EQ(Hex(atStart[0].data), Hex(resume));

    Tick();
    std::vector<SentFrame> out = Tick();
    // One frame for each ODT of list 0. A resumed list 1 would have added a third.
    ASSERT_EQ(out.size(), 2u) << "list 0 runs before any CONNECT; list 1 was not stored";
    // The CAN id given with SET_DAQ_ID was stored along with the list.
    EXPECT_EQ(out[0].id, 0x321u);
    EXPECT_EQ(Hex(out[0].data), "00 01");
    EXPECT_EQ(Hex(out[1].data), "01 00");
    EXPECT_TRUE(Exchange({0xFD}).empty()) << "the session stays disconnected";
    Connect();
    // C0 is the resume bit 0x80 plus the DAQ running bit 0x40, and the last two bytes are the
    // stored configuration id. 1D shows that the restart locked the resources again, hence the
    // second unlock below.
    EXPECT_EQ(Hex(Command({0xFD})), "FF C0 1D 00 42 00");

    /* CLEAR_DAQ_REQ invalidates the image: the next start restores nothing. */
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    ASSERT_EQ(Hex(Command({0xF9, 0x08, 0x00, 0x00})), "FF");
    // List 0 is still running here, so frames sent so far are dropped; what is taken after the
    // restart then belongs to the restart alone.
    TakeSent();
    Xcp_Initialize();
    Timed_Trigger_XCP_Init();
    EXPECT_TRUE(TakeSent().empty());
    Tick();
    EXPECT_TRUE(Tick().empty());
}

TEST_F(XcpLibraryTest, ResumeImageBeyondTheLimitsIsIgnored)
{
    /* Header: magic, configuration 7, 9 dynamic lists (3 configured), 1 record. */
    const U8 header[12] = {0xEF, 0xBE, 0xAD, 0xDE, 0x07, 0x00, 0x09, 0x00, 0x01, 0x00, 0x00, 0x00};
    // The header goes to offset 0, where the slave looks for an image at its start.
    XcpApp_NvMemWrite(0, header, sizeof(header));
    Xcp_Initialize();
    EXPECT_TRUE(TakeSent().empty());
    Connect();
    // The configuration id reads 0 and not the header's 7: nothing of the refused image was taken
    // over.
    EXPECT_EQ(Hex(Command({0xFD})), "FF 00 1D 00 00 00");

    /* A record naming a list that does not exist. */
    const U8 header2[12] = {0xEF, 0xBE, 0xAD, 0xDE, 0x07, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
    const U8 state[6] = {0x00, 0x80, 0x05, 0x00, 0x00, 0x00};
    XcpApp_NvMemWrite(0, header2, sizeof(header2));
    // The record follows directly behind the 12 bytes of the header.
    XcpApp_NvMemWrite(12, state, sizeof(state));
    Xcp_Initialize();
    Timed_Trigger_XCP_Init();
    TakeSent();
    Tick();
    EXPECT_TRUE(Tick().empty()) << "no list runs";
}

/* ---- Resume images written by hand -------------------------------------------------- */

/* An image is outside input: the slave checks all of it before it applies any of it.
 * A sound image restores its lists and announces them; one unsound value anywhere (here
 * always in the second of two lists) restores nothing at all. */
TEST_F(XcpLibraryTest, ResumeImageIsCheckedWholeBeforeAnyOfItIsApplied)
{
    // One image and whether the slave must accept it; the flag selects between two complete sets
    // of expectations.
    struct Case
    {
        const char* what;
        Bytes image;
        bool sound;
    };
    const NvStoredList list0;
    NvStoredList list1;
    list1.list = 1;
    // Changes a fresh copy of list 1 and leaves list 0 sound. Each image built here thus differs
    // from the good one in a single value, and a slave that applied lists while still checking
    // would be caught with list 0 running.
    auto second = [&](auto change)
    {
        NvStoredList l = list1;
        change(l);
        return NvImage(0x0042, 2, {list0, l});
    };
    const Bytes whole = NvImage(0x0042, 2, {list0, list1});
    // The values sit right at the limits. ODT ids count from 0, so 8 is the first id beyond a list
    // of 8, while as a number of ODTs 8 would still fit and 9 is the first too many. Events 0 to 2
    // exist, so 3 is the first invalid one.
    const Case cases[] = {
        {"two sound lists", whole, true},
        {"list beyond the allocated count", second([](NvStoredList& l) { l.list = 2; }), false},
        {"ODT beyond the list's 8", second([](NvStoredList& l) { l.maxOdtIdUsed = 8; }), false},
        {"9 ODTs allocated", second([](NvStoredList& l) { l.numOdt = 9; }), false},
        {"8 entries in an ODT", second([](NvStoredList& l) { l.firstOdtEntries = 8; }), false},
        {"event 3 of 3", second([](NvStoredList& l) { l.event = 3; }), false},
        {"an entry of 9 bytes", second([](NvStoredList& l) { l.firstEntryCfg = 9; }), false},
        {"a bit entry with stray bits", second([](NvStoredList& l) { l.firstEntryCfg = 0xC1; }), false},
        {"image ends in the entries", Bytes(whole.begin(), whole.end() - 20), false},
        {"image ends in the CAN id", Bytes(whole.begin(), whole.end() - 2), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NvStoreLoad(c.image);
        TakeSent();
        Xcp_Initialize();
        Timed_Trigger_XCP_Init();
        std::vector<SentFrame> atStart = TakeSent();
        // The first call of the event timing only starts it; frames can come from the second call
        // on.
        Tick();
        std::vector<SentFrame> measured = Tick();
        // Connected only after the measurement, so the frames above prove that the lists ran
        // without a session.
        Connect();
        // Read before the unlock, which would change the protection byte from 1D to 19.
        const std::string status = Hex(Command({0xFD}));
        ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
        const std::string mode0 = Hex(Command({0xDF, 0x00, 0x00, 0x00}));
        if (c.sound)
        {
            ASSERT_EQ(atStart.size(), 1u);
            // Only the fixed part is compared; the time stamp behind it is left out.
            EXPECT_EQ(Hex(Bytes(atStart[0].data.begin(), atStart[0].data.begin() + 4)), "FD 00 42 00");
            ASSERT_EQ(measured.size(), 2u);
            EXPECT_EQ(Hex(measured[0].data), "00 01");
            // Each list owns 8 PIDs, so ODT 0 of list 1 is sent as 1 * 8 + 0 = 8.
            EXPECT_EQ(Hex(measured[1].data), "08 01");
            EXPECT_EQ(status, "FF C0 1D 00 42 00");
            // Mode C0 marks the list as resumed and running; event channel 1 and prescaler 1
            // follow.
            EXPECT_EQ(mode0, "FF C0 00 00 01 00 01 FF");
        }
        else
        {
            EXPECT_TRUE(atStart.empty()) << "no resume event";
            EXPECT_TRUE(measured.empty()) << "no list runs";
            EXPECT_EQ(status, "FF 00 1D 00 00 00") << "neither resumed nor the image's configuration id";
            EXPECT_EQ(mode0, "FE 22") << "no list allocated";
        }
    }
}

/* SET_CAL_PAGE with an application that has pages: the ECU page first, then the tool's
 * page, whose state changes only when the application agrees. */
TEST_F(XcpLibraryTest, SetCalPageAcceptedChangesTheToolPage)
{
    // A request, the application's two answers, and what must follow from them: the response, the
    // callbacks made and the tool pages afterwards.
    struct Case
    {
        const char* what;
        Bytes request;
        Xcp_CalPageErr ecu, tool;
        Bytes answer;
        std::vector<std::string> calls;
        std::string toolPages; /* GET_CAL_PAGE 02 of segments 0 and 1 afterwards */
    };
    // The order matters, because the tool pages carry over from case to case: "0 1" after the
    // first, "1 1" after the second, then unchanged until the last sets "0 0". In the mode byte 01
    // selects the ECU page, 02 the tool page and 80 all segments, so 0x83 asks for both pages
    // everywhere. For segment 2 the callback is still asked, and the library refuses although it
    // agreed.
    const std::vector<Case> cases = {
        {"tool page of segment 1",
         {0xEB, 0x02, 0x01, 0x01},
         CALPAGE_OK,
         CALPAGE_OK,
         {0xFF},
         {"tool 1 1"},
         "0 1"},
        {"ECU and tool pages of all segments",
         {0xEB, 0x83, 0x00, 0x01},
         CALPAGE_OK,
         CALPAGE_OK,
         {0xFF},
         {"ecu all 1", "tool all 1"},
         "1 1"},
        {"ECU page of segment 0 only",
         {0xEB, 0x01, 0x00, 0x00},
         CALPAGE_OK,
         CALPAGE_OK,
         {0xFF},
         {"ecu 0 0"},
         "1 1"},
        {"refused ECU page: the tool page is not asked",
         {0xEB, 0x03, 0x00, 0x00},
         CALPAGE_PAGEINVALID,
         CALPAGE_OK,
         {0xFE, 0x26},
         {"ecu 0 0"},
         "1 1"},
        {"refused tool page keeps the state",
         {0xEB, 0x02, 0x00, 0x00},
         CALPAGE_OK,
         CALPAGE_SEGINVALID,
         {0xFE, 0x28},
         {"tool 0 0"},
         "1 1"},
        {"segment beyond the table, though the application agrees",
         {0xEB, 0x02, 0x02, 0x00},
         CALPAGE_OK,
         CALPAGE_OK,
         {0xFE, 0x28},
         {"tool 2 0"},
         "1 1"},
        {"tool page of all segments back to 0",
         {0xEB, 0x82, 0x00, 0x00},
         CALPAGE_OK,
         CALPAGE_OK,
         {0xFF},
         {"tool all 0"},
         "0 0"},
    };
    ConnectAndUnlockAll();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_ecuPageResult = c.ecu;
        g_toolPageResult = c.tool;
        // Cleared just before the request, so the log holds this case's calls only.
        g_pageCalls.clear();
        EXPECT_EQ(Hex(Command(c.request)), Hex(c.answer));
        EXPECT_EQ(g_pageCalls, c.calls);
        // Mode 02 reads the tool page from the library's own state. Both segments are read after
        // every case, so a change to the wrong one shows as well.
        const Bytes page0 = Command({0xEA, 0x02, 0x00});
        const Bytes page1 = Command({0xEA, 0x02, 0x01});
        ASSERT_EQ(page0.size(), 4u);
        ASSERT_EQ(page1.size(), 4u);
        EXPECT_EQ(std::to_string(page0[3]) + " " + std::to_string(page1[3]), c.toolPages);
    }
    EXPECT_EQ(Hex(Command({0xEA, 0x01, 0x01})), "FF 00 00 11") << "the ECU page comes from the application";
}

/* SET_REQUEST 01 (store calibration data) with a freeze that takes more than one pass:
 * the busy segment is asked for its request state on the next pass, segments frozen on
 * an earlier pass are not frozen again, and the answer comes when the last one is done. */
TEST_F(XcpLibraryTest, FreezeThatTakesItsTimeIsFinishedOnLaterPasses)
{
    ConnectAndUnlockAll();
    // Sets the FREEZE mode of both segments, which makes them part of the store request.
    ASSERT_EQ(Hex(Command({0xE6, 0x01, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xE6, 0x01, 0x01})), "FF");
    /* Segment 0 busy once; segment 1 busy, then busy again on the first question. */
    g_freezeResults = {CALMEM_BUSY, CALMEM_BUSY};
    // The request itself freezes segment 0, which is busy. Pass 1 asks, gets finished and freezes
    // segment 1, busy too. Pass 2 asks and hears busy, pass 3 asks and hears finished, and then
    // the answer goes out.
    g_requestStates = {CALMEM_FINISHED, CALMEM_BUSY, CALMEM_FINISHED};
    std::vector<std::string> out;
    for (const SentFrame& f : Exchange({0xF9, 0x01, 0x00, 0x00}))
        out.push_back(Hex(f.data));
    EXPECT_TRUE(out.empty()) << "pending";
    // Read from the session directly, so that no further command is sent while the answer is still
    // pending.
    EXPECT_EQ(Xcp_Sessions[0].sessionStatus & 0x01u, 0x01u) << "storing calibration data";
    int answeredOnPass = 0;
    // Two passes more than needed: a second answer on pass 4 or 5 would overwrite answeredOnPass
    // and fail the check below.
    for (int pass = 1; pass <= 5; ++pass)
    {
        for (const SentFrame& f : Tick())
        {
            EXPECT_EQ(Hex(f.data), "FF");
            answeredOnPass = pass;
        }
    }
    EXPECT_EQ(answeredOnPass, 3);
    // Segment 0 is frozen once only, although the request went on for three more passes.
    EXPECT_EQ(g_freezeCalls,
              (std::vector<std::string>{"freeze 0 into 0", "state", "freeze 1 into 1", "state", "state"}));
    EXPECT_EQ(Hex(Command({0xFD})), "FF 00 00 00 00 00") << "store bit cleared";
    EXPECT_EQ(Hex(Command({0xE5, 0x00, 0x00})), "FF 00 01") << "FREEZE kept, pending flag gone";
    EXPECT_EQ(Hex(Command({0xE5, 0x00, 0x01})), "FF 00 01");

    /* A failure while pending answers its code and clears the store bit. */
    g_freezeCalls.clear();
    g_freezeResults = {CALMEM_BUSY};
    // The failure comes with the first question, on the pass after the request.
    g_requestStates = {CALMEM_SEGNOTVALID};
    EXPECT_TRUE(Exchange({0xF9, 0x01, 0x00, 0x00}).empty());
    std::vector<SentFrame> answer = Tick();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(Hex(answer[0].data), "FE 28");
    // The failure ends the whole request: segment 1 is not frozen any more, although its FREEZE
    // mode is still set.
    EXPECT_EQ(g_freezeCalls, (std::vector<std::string>{"freeze 0 into 0", "state"}));
    EXPECT_EQ(Hex(Command({0xFD})), "FF 00 00 00 00 00");
}
