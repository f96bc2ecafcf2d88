/* Commands whose application callback answers "busy": the command comes back on later
 * passes and must then finish exactly as it would have without the wait. This binary's
 * application (xcp_busy_app.cpp) can answer busy on its next request. */
#include "xcp_busy_app.h"
#include "xcp_test_support.h"

class XcpBusyTest : public XcpTest
{
protected:
    void SetUp() override
    {
        XcpTest::SetUp();
        BusyAppReset();
        ConnectAndUnlockAll();
    }

    /* Sends a request whose callback answers busy and stays busy for `polls` questions:
     * no answer until then, and the answer comes on the pass after the last busy poll. */
    std::vector<Bytes> SendBusy(const Bytes& request, int polls)
    {
        BusyAppArm(polls);
        std::vector<Bytes> out;
        for (const SentFrame& f : Exchange(request))
            out.push_back(f.data);
        EXPECT_TRUE(out.empty()) << "answered while busy: " << Hex(request);
        for (int pass = 0; pass < polls; ++pass)
            EXPECT_TRUE(Tick().empty()) << "answered while busy on re-run " << pass + 1;
        for (const SentFrame& f : Tick())
            out.push_back(f.data);
        EXPECT_FALSE(g_busyApp.nextBusy) << "the callback was never asked";
        EXPECT_LT(g_busyApp.busyPolls, 0) << "the request state was not asked to the end";
        return out;
    }
    /* Sends a block of two parts, part `busyPart` (0 the first, 1 the next) busy for
     * `polls` polls: the first part gets no answer, the last one FF. */
    void SendBlockWithBusyPart(const Bytes& first, const Bytes& next, int busyPart, int polls)
    {
        if (busyPart == 0)
        {
            EXPECT_TRUE(SendBusy(first, polls).empty()) << "inside the block: no answer";
            EXPECT_EQ(Hex(Command(next)), "FF");
        }
        else
        {
            EXPECT_TRUE(Exchange(first).empty());
            EXPECT_EQ(Hexes(SendBusy(next, polls)), std::vector<std::string>{"FF"});
        }
    }
    static std::vector<std::string> Hexes(const std::vector<Bytes>& frames)
    {
        std::vector<std::string> out;
        for (const Bytes& f : frames)
            out.push_back(Hex(f));
        return out;
    }
};

/* A master block whose first or last part waits for the application: the block goes on,
 * every byte lands once at its address, and the MTA ends behind the block. */
TEST_F(XcpBusyTest, BusyPartOfADownloadBlockFinishesTheBlock)
{
    const Bytes setMta = {0xF6, 0x00, 0x00, 0x00, 0xA3, 0x00, 0x00, 0x00};
    const Bytes first = {0xF0, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const Bytes next = {0xEF, 0x04, 0x07, 0x08, 0x09, 0x0A};
    for (int busyPart : {0, 1})
    {
        for (int polls : {0, 3})
        {
            SCOPED_TRACE(std::string(busyPart == 0 ? "DOWNLOAD" : "DOWNLOAD_NEXT") + " busy, " +
                         std::to_string(polls) + " busy polls");
            SetUp();
            ASSERT_EQ(Hex(Command(setMta)), "FF");
            SendBlockWithBusyPart(first, next, busyPart, polls);
            EXPECT_EQ(Hex(Bytes(g_busyApp.mem.begin() + 163, g_busyApp.mem.begin() + 173)),
                      "01 02 03 04 05 06 07 08 09 0A");
            EXPECT_EQ(Hex(Command({0xF5, 0x01})), "FF 2D") << "MTA behind the block (173 holds 0x2D)";
        }
    }
}

/* The same for a single DOWNLOAD and DOWNLOAD_MAX: the answer is FF and the MTA moves. */
TEST_F(XcpBusyTest, BusyDownloadAdvancesTheMta)
{
    struct Case
    {
        const char* what;
        Bytes request;
        size_t written;
        const char* bytes;
    };
    const Case cases[] = {
        {"DOWNLOAD 4", {0xF0, 0x04, 0x11, 0x12, 0x13, 0x14}, 4, "11 12 13 14"},
        {"DOWNLOAD_MAX", {0xEE, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 7, "21 22 23 24 25 26 27"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(Hex(Command({0xF6, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00})), "FF");
        EXPECT_EQ(Hexes(SendBusy(c.request, 2)), std::vector<std::string>{"FF"});
        EXPECT_EQ(Hex(Bytes(g_busyApp.mem.begin() + 148,
                            g_busyApp.mem.begin() + 148 + static_cast<long>(c.written))),
                  c.bytes);
        const U8 behind = static_cast<U8>(0x80u + 148u + c.written);
        EXPECT_EQ(Hex(Command({0xF5, 0x01})), Hex({0xFF, behind}));
    }
}

/* A checksum that the application answers busy: the answer carries the checksum the
 * application delivered, and the MTA moves behind the block. */
TEST_F(XcpBusyTest, BusyChecksumAnswersTheApplicationsChecksum)
{
    for (int polls : {0, 4})
    {
        SCOPED_TRACE(std::to_string(polls) + " busy polls");
        SetUp();
        g_busyApp.mem[183] = 0x00;
        g_busyApp.mem[184] = 0x00;
        g_busyApp.mem[185] = 0x80;
        g_busyApp.mem[186] = 0x3F; /* 1.0F: byte sum 0xBF */
        ASSERT_EQ(Hex(Command({0xF6, 0x00, 0x00, 0x00, 0xB7, 0x00, 0x00, 0x00})), "FF");
        EXPECT_EQ(Hexes(SendBusy({0xF3, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, polls)),
                  std::vector<std::string>{"FF 01 00 00 BF 00 00 00"});
        EXPECT_EQ(g_busyApp.memRequests, 1) << "the checksum is asked for once";
        EXPECT_EQ(Hex(Command({0xF5, 0x01})), Hex({0xFF, static_cast<U8>(0x80u + 187u)}));
    }
}

/* An UPLOAD whose read waits answers the bytes read, once. */
TEST_F(XcpBusyTest, BusyUploadAnswersTheBytesRead)
{
    ASSERT_EQ(Hex(Command({0xF6, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00})), "FF");
    EXPECT_EQ(Hexes(SendBusy({0xF5, 0x03}, 2)), std::vector<std::string>{"FF 14 15 16"});
    EXPECT_EQ(Hex(Command({0xF5, 0x01})), "FF 17");
}

/* A PROGRAM block whose first or last part waits: the block goes on, the session stays
 * in programming, and the MTA ends behind the block. */
TEST_F(XcpBusyTest, BusyPartOfAProgramBlockFinishesTheBlock)
{
    const Bytes first = {0xD0, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const Bytes next = {0xCA, 0x04, 0x07, 0x08, 0x09, 0x0A};
    for (int busyPart : {0, 1})
    {
        for (int polls : {0, 3})
        {
            SCOPED_TRACE(std::string(busyPart == 0 ? "PROGRAM" : "PROGRAM_NEXT") + " busy, " +
                         std::to_string(polls) + " busy polls");
            SetUp();
            ASSERT_EQ(Hex(Command({0xD2})), "FF 00 41 08 FF 64 00");
            ASSERT_EQ(Hex(Command({0xF6, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00})), "FF");
            SendBlockWithBusyPart(first, next, busyPart, polls);
            EXPECT_EQ(Hex(Command({0xD0, 0x01, 0x0B})), "FF") << "still programming";
            ASSERT_EQ(g_busyApp.programmed.size(), 3u);
            EXPECT_EQ(g_busyApp.programmed[0].mta, 0x1000u);
            EXPECT_EQ(Hex(g_busyApp.programmed[0].data), "01 02 03 04 05 06");
            EXPECT_EQ(g_busyApp.programmed[1].mta, 0x1006u);
            EXPECT_EQ(Hex(g_busyApp.programmed[1].data), "07 08 09 0A");
            EXPECT_EQ(g_busyApp.programmed[2].mta, 0x100Au) << "MTA behind the block";
            EXPECT_EQ(Hex(Command({0xFE})), "FE 12") << "DISCONNECT refused while programming";
        }
    }
}
