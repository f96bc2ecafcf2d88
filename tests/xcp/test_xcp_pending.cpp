/* Pending commands. No callback of this application is ever busy, so this binary
 * answers the two request callbacks itself (in place of the application's): MODIFY_BITS
 * stays busy for a chosen number of passes. */
#include "xcp_callbacks.h"
#include "xcp_test_support.h"

namespace
{
int g_busyPasses = 0;
int g_modifyCalls = 0;
int g_stateCalls = 0;
} // namespace

Xcp_CalMemState XcpApp_CalMemModifyBits(Xcp_Addr_t, uchar8, uint16, uint16)
{
    ++g_modifyCalls;
    return g_busyPasses > 0 ? CALMEM_BUSY : CALMEM_FINISHED;
}

Xcp_CalMemState XcpApp_CalMemGetRequestState(void)
{
    ++g_stateCalls;
    return --g_busyPasses > 0 ? CALMEM_BUSY : CALMEM_FINISHED;
}

class XcpPendingTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        g_busyPasses = 0;
        g_modifyCalls = 0;
        g_stateCalls = 0;
        Connect();
        ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    }
};

TEST_F(XcpPendingTest, PendingCommandRaisesCmdPendingEveryTwentyFirstPass)
{
    g_busyPasses = 49; /* busy on the first pass and 48 re-runs: finished on the 50th pass */
    std::vector<int> eventPasses;
    int answeredOnPass = 0;
    for (int pass = 1; pass <= 60; ++pass)
    {
        std::vector<SentFrame> out = pass == 1 ? Exchange({0xEC, 0x00, 0xFF, 0xFF, 0x00, 0x00}) : Tick();
        for (const SentFrame& f : out)
        {
            if (Hex(f.data) == "FD 05")
                eventPasses.push_back(pass);
            else if (Hex(f.data) == "FF")
                answeredOnPass = pass;
            else
                ADD_FAILURE() << "unexpected frame " << Hex(f.data) << " on pass " << pass;
        }
    }
    EXPECT_EQ(eventPasses, (std::vector<int>{21, 42}));
    EXPECT_EQ(answeredOnPass, 50);
    EXPECT_EQ(g_modifyCalls, 1) << "the callback itself is called once; re-runs ask the request state";
    EXPECT_EQ(g_stateCalls, 49);
}

TEST_F(XcpPendingTest, PendingCommandHoldsTheRingHead)
{
    g_busyPasses = 10;
    EXPECT_TRUE(Exchange({0xEC, 0x00, 0xFF, 0xFF, 0x00, 0x00}).empty());
    /* Three more commands wait behind it; a fifth frame finds the ring full. */
    EXPECT_TRUE(Exchange({0xFD}).empty());
    EXPECT_TRUE(Exchange({0xFC}).empty());
    EXPECT_TRUE(Exchange({0xFB}).empty());
    EXPECT_TRUE(Exchange({0xFE}).empty()); /* dropped: the session stays connected */
    std::vector<std::string> out;
    for (int i = 0; i < 12; ++i)
    {
        for (const SentFrame& f : Tick())
            out.push_back(Hex(f.data));
    }
    EXPECT_EQ(out, (std::vector<std::string>{"FF", "FF 00 1C 00 00 00", "FE 00", "FF 00 01 00 FF 64 00 10"}));
    EXPECT_EQ(Hex(Command({0xFD})), "FF 00 1C 00 00 00");
}
