/* Resume images written by hand: the CAN id and list mode of each stored list pass the
 * same checks as SET_DAQ_ID and SET_DAQ_LIST_MODE, no list is stored twice, and an image
 * that fails any check resumes nothing and is reported once. This binary keeps the
 * image in an in-memory store (xcp_nv_store.cpp). */
#include <algorithm>
#include <string>
#include <vector>
#include "XCP.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_nv_store.h"
#include "xcp_test_support.h"

namespace
{
struct Expected
{
    U32 id;
    bool extended;
    std::string data;
};
} // namespace

class XcpResumeTest : public XcpTest
{
protected:
    void SetUp() override
    {
        NvStoreClear();
        XcpTest::SetUp();
    }
    void TearDown() override { NvStoreClear(); }

    /* A restart with this image: what went out at start, what the start printed, and the
     * frames of the second 10 ms tick (event 1 fires from the second tick on). */
    struct Restart
    {
        std::vector<SentFrame> atStart;
        std::string printed;
        std::vector<SentFrame> measured;
    };
    Restart RestartWith(const Bytes& image)
    {
        NvStoreLoad(image);
        TakeSent();
        Restart r;
        testing::internal::CaptureStdout();
        Xcp_Initialize();
        r.printed = testing::internal::GetCapturedStdout();
        Timed_Trigger_XCP_Init();
        r.atStart = TakeSent();
        Tick();
        r.measured = Tick();
        return r;
    }
};

TEST_F(XcpResumeTest, StoredIdAndModeAreCheckedAsTheCommandsCheckThem)
{
    struct Case
    {
        const char* what;
        NvStoredList change;
        std::vector<Expected> frames; /* empty: the image must be refused */
    };
    auto list0 = [](auto change)
    {
        NvStoredList l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"no id of its own", list0([](NvStoredList&) {}), {{0x300, false, "00 01"}}},
        {"standard id 0x321", list0([](NvStoredList& l) { l.canId = 0x321; }), {{0x321, false, "00 01"}}},
        {"standard id 0x7FF", list0([](NvStoredList& l) { l.canId = 0x7FF; }), {{0x7FF, false, "00 01"}}},
        {"extended id 0x123",
         list0([](NvStoredList& l) { l.canId = 0x80000123u; }),
         {{0x123, true, "00 01"}}},
        {"extended id 0x1FFFFFFF",
         list0([](NvStoredList& l) { l.canId = 0x9FFFFFFFu; }),
         {{0x1FFFFFFF, true, "00 01"}}},
        {"running with time stamp",
         list0([](NvStoredList& l) { l.mode = 0xD0; }),
         {{0x300, false, "00 TS 01"}}},
        {"standard id 0x800", list0([](NvStoredList& l) { l.canId = 0x800; }), {}},
        {"id 0x7FFFFFFF without the extended mark",
         list0([](NvStoredList& l) { l.canId = 0x7FFFFFFFu; }),
         {}},
        {"extended mark with bit 30", list0([](NvStoredList& l) { l.canId = 0xC0000123u; }), {}},
        {"extended mark with bit 29", list0([](NvStoredList& l) { l.canId = 0xA0000123u; }), {}},
        {"PIDOFF", list0([](NvStoredList& l) { l.mode = 0xA0; }), {}},
        {"stimulation on a measuring list", list0([](NvStoredList& l) { l.mode = 0x82; }), {}},
        {"still SELECTED", list0([](NvStoredList& l) { l.mode = 0x91; }), {}},
        {"not marked RESUME", list0([](NvStoredList& l) { l.mode = 0x00; }), {}},
        {"a mode bit no command sets", list0([](NvStoredList& l) { l.mode = 0x84; }), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Restart r = RestartWith(NvImage(0x0042, 1, {c.change}));
        Connect();
        const std::string status = Hex(Command({0xFD}));
        if (!c.frames.empty())
        {
            EXPECT_EQ(r.printed, "");
            ASSERT_EQ(r.atStart.size(), 1u);
            EXPECT_EQ(Hex(Bytes(r.atStart[0].data.begin(), r.atStart[0].data.begin() + 4)), "FD 00 42 00");
            ASSERT_EQ(r.measured.size(), c.frames.size());
            for (size_t i = 0; i < c.frames.size(); ++i)
            {
                EXPECT_EQ(r.measured[i].id, c.frames[i].id);
                EXPECT_EQ(r.measured[i].extended, c.frames[i].extended);
                std::string data = c.frames[i].data;
                const std::string ts = "TS";
                if (size_t at = data.find(ts); at != std::string::npos)
                {
                    ASSERT_EQ(r.measured[i].data.size(), 6u);
                    data.replace(at, ts.size(),
                                 Hex(Bytes(r.measured[i].data.begin() + 1, r.measured[i].data.begin() + 5)));
                }
                EXPECT_EQ(Hex(r.measured[i].data), data);
            }
            EXPECT_EQ(status, "FF C0 1D 00 42 00");
        }
        else
        {
            EXPECT_TRUE(r.atStart.empty()) << "no resume event";
            EXPECT_TRUE(r.measured.empty()) << "no list runs";
            EXPECT_EQ(status, "FF 00 1D 00 00 00") << "neither resumed nor the image's configuration id";
            EXPECT_EQ(std::count(r.printed.begin(), r.printed.end(), '\n'), 1) << "said once: " << r.printed;
            ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
            EXPECT_EQ(Hex(Command({0xDF, 0x00, 0x00, 0x00})), "FE 22") << "no list allocated";
            /* A configuration made now measures on the default id: the refused id is gone. */
            RunSteps({
                {"ALLOC_DAQ 1", {0xD5, 0x00, 0x01, 0x00}, {{0xFF}}},
                {"ALLOC_ODT 0 1", {0xD4, 0x00, 0x00, 0x00, 0x01}, {{0xFF}}},
                {"ALLOC_ODT_ENTRY 0 0 1", {0xD3, 0x00, 0x00, 0x00, 0x00, 0x01}, {{0xFF}}},
                {"SET_DAQ_PTR 0 0 0", {0xE2, 0x00, 0x00, 0x00, 0x00, 0x00}, {{0xFF}}},
                {"WRITE_DAQ volume", {0xE1, 0xFF, 0x01, 0x00, 203, 0x00, 0x00, 0x00}, {{0xFF}}},
                {"event 1", {0xE0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}, {{0xFF}}},
                {"start", {0xDE, 0x01, 0x00, 0x00}, {{0xFF, 0x00}}},
            });
            const std::vector<SentFrame> out = Tick();
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].id, 0x300u);
            EXPECT_FALSE(out[0].extended);
        }
        ASSERT_EQ(Hex(Command({0xFE})), "FF");
    }
}

/* Records name lists in list order, each once. The refused images stay within the
 * record count (three lists allocated, so up to three records are allowed): only the
 * order and the repetition refuse them. Two lists each stored once resume both. */
TEST_F(XcpResumeTest, ListStoredTwiceRefusesTheImage)
{
    NvStoredList a;
    NvStoredList b;
    b.list = 1;
    b.canId = 0x222;
    /* Another record of the same list, with another entry and id, so that a second
     * record would show in what is measured. */
    auto again = [](NvStoredList l)
    {
        l.canId = 0x333;
        l.firstEntryAddr = 152;
        return l;
    };
    for (U16 numDyn : {2, 3})
    {
        SCOPED_TRACE(std::to_string(numDyn) + " lists allocated");
        const Restart r = RestartWith(NvImage(0x0007, numDyn, {a, b}));
        EXPECT_EQ(r.printed, "");
        ASSERT_EQ(r.atStart.size(), 1u) << "the resume event";
        ASSERT_EQ(r.measured.size(), 2u);
        EXPECT_EQ(r.measured[0].id, 0x300u);
        EXPECT_EQ(Hex(r.measured[0].data), "00 01");
        EXPECT_EQ(r.measured[1].id, 0x222u);
        EXPECT_EQ(Hex(r.measured[1].data), "08 01");
    }

    struct Case
    {
        const char* what;
        U16 numDyn;
        std::vector<NvStoredList> lists;
    };
    const Case cases[] = {
        {"list 0 twice", 3, {a, again(a)}},
        {"list 1 twice", 3, {b, again(b)}},
        {"list 1 twice after list 0", 3, {a, b, again(b)}},
        {"list 0 again after list 1", 3, {a, b, again(a)}},
        {"list 1 before list 0", 3, {b, a}},
        {"list 0 twice, more records than lists", 2, {a, b, again(a)}},
        {"list 1 twice, more records than lists", 2, {a, b, again(b)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Restart r = RestartWith(NvImage(0x0007, c.numDyn, c.lists));
        EXPECT_TRUE(r.atStart.empty()) << "no resume event";
        EXPECT_TRUE(r.measured.empty()) << "no list runs";
        EXPECT_EQ(std::count(r.printed.begin(), r.printed.end(), '\n'), 1) << "said once: " << r.printed;
    }
}

/* An image without the magic number is no image: nothing resumes and nothing is said. */
TEST_F(XcpResumeTest, NoImageIsNotReported)
{
    Bytes image = NvImage(0x0042, 1, {NvStoredList{}});
    image[0] = 0x00;
    const Restart r = RestartWith(image);
    EXPECT_TRUE(r.atStart.empty());
    EXPECT_TRUE(r.measured.empty());
    EXPECT_EQ(r.printed, "");
    const Restart none = RestartWith({});
    EXPECT_EQ(none.printed, "");
}
