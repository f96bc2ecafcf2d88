/* The slave entered from two threads at once, as on the terminal: the main thread's
 * receive triggers and the signal thread's 10 ms event timing. Each entry holds the
 * slave's lock; every command is answered exactly once and every event pass's frames
 * arrive whole. Run under ThreadSanitizer. */
#include <atomic>
#include <thread>
#include "XCP.h"
#include "testplatform.h"
#include "xcp_test_support.h"

TEST_F(XcpTest, ReceiveTriggersAndEventTimingInterleaveSafely)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x18}));
    ASSERT_EQ(Hex(Command({0xD6})), "FF");
    ASSERT_EQ(Hex(Command({0xD5, 0x00, 0x01, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xD4, 0x00, 0x00, 0x00, 0x02})), "FF");
    ASSERT_EQ(Hex(Command({0xD3, 0x00, 0x00, 0x00, 0x00, 0x01})), "FF");
    ASSERT_EQ(Hex(Command({0xD3, 0x00, 0x00, 0x00, 0x01, 0x01})), "FF");
    ASSERT_EQ(Hex(Command({0xE2, 0x00, 0x00, 0x00, 0x00, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xE1, 0xFF, 0x04, 0x00, 183, 0x00, 0x00, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xE2, 0x00, 0x00, 0x00, 0x01, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xE1, 0xFF, 0x01, 0x00, 203, 0x00, 0x00, 0x00})), "FF");
    ASSERT_EQ(Hex(Command({0xDE, 0x01, 0x00, 0x00})), Hex({0xFF, 0x00}));
    TakeSent();

    constexpr int kCommands = 2000;
    constexpr int kTicks = 1000;
    std::atomic<bool> go{false};
    std::thread signalThread(
        [&]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kTicks; ++i)
            {
                tp_advance_ms(10);
                Timed_Trigger_XCP();
            }
        });
    go = true;
    for (int i = 0; i < kCommands; ++i)
    {
        /* Alternate a status request and a calibration write with read-back. */
        if (i % 2 == 0)
        {
            Send({0xFD});
        }
        else
        {
            Send({0xF6, 0x00, 0x00, 0x00, 163, 0x00, 0x00, 0x00});
        }
    }
    signalThread.join();

    int statusAnswers = 0, mtaAnswers = 0, odt0 = 0, odt1 = 0, other = 0;
    for (const SentFrame& f : TakeSent())
    {
        if (f.data.size() == 6 && f.data[0] == 0xFF)
            ++statusAnswers;
        else if (f.data.size() == 1 && f.data[0] == 0xFF)
            ++mtaAnswers;
        else if (f.data.size() == 5 && f.data[0] == 0x00)
            ++odt0;
        else if (f.data.size() == 2 && f.data[0] == 0x01)
            ++odt1;
        else
            ++other;
    }
    EXPECT_EQ(statusAnswers, kCommands / 2);
    EXPECT_EQ(mtaAnswers, kCommands / 2);
    EXPECT_EQ(odt0, odt1) << "both ODTs of every event pass";
    EXPECT_GE(odt0, kTicks - 1);
    EXPECT_EQ(other, 0);
}
