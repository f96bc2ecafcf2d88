/* The CAN driver without CAN hardware: closed ports, port indexes, the choice between
 * bit rate and bit timing, the interface statistics over fake sysfs attributes, and a
 * reopen while another thread transmits (over a descriptor the test hands the driver).
 * Frames on a real bus are the rig's job. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <string>

#include <linux/can/netlink.h>

#include "can_driver.h"
#include "can_driver_internal.h"
#include "fake_sysfs.h"
#include "platform.h"

namespace
{
int m_callbackCalls = 0;
void count_callback(U32, CAN_MSG_T*)
{
    ++m_callbackCalls;
}

std::string stat_path(U32 port, const char* name)
{
    return "/sys/class/net/can" + std::to_string(port) + "/statistics/" + name;
}

bool host_has_can(U32 port)
{
    return std::filesystem::exists("/sys/class/net/can" + std::to_string(port));
}

class CanDriver : public ::testing::Test
{
protected:
    /* Settings of one case (bit timing stays in force once set) must not reach the next. */
    void SetUp() override
    {
        can_test_reset();
        fake_sysfs_reset();
        m_callbackCalls = 0;
    }
    void TearDown() override { can_test_reset(); }
};

TEST_F(CanDriver, ClosedPortRefusesEverything)
{
    CAN_MSG_T msg;
    memset(&msg, 0, sizeof(msg));
    msg.id = 0x123;
    msg.msg_length = 1;
    for (U32 port : {0u, 1u})
    {
        EXPECT_EQ(can_is_open(port), 0);
        EXPECT_EQ(can_transmit_message(port, &msg), -1);
        EXPECT_EQ(can_receive_message(port, &msg), -1);
        EXPECT_EQ(can_status_get(port), CAN_STATUS_STOPPED);
        EXPECT_EQ(can_close(port), 0);
    }
}

/* Ports past the table must not touch memory beyond it (the sanitizer build sees any
 * such access) and must answer as closed ports do. */
TEST_F(CanDriver, PortIndexOutsideTheTableIsRefused)
{
    CAN_MSG_T msg;
    memset(&msg, 0, sizeof(msg));
    struct can_bittiming bt = {};
    bt.bitrate = 500000;
    for (U32 port : {2u, 3u, 1000u, 0xFFFFFFFFu})
    {
        can_set_receive_callback(port, count_callback);
        can_set_transmit_callback(port, count_callback);
        can_bitrate_set(port, 125000);
        EXPECT_EQ(can_bittiming_set(port, &bt), -1);
        EXPECT_EQ(can_auto_restart_ms_set(port, 100), -1);
        EXPECT_EQ(can_open(port, 0), -1);
        EXPECT_EQ(can_is_open(port), 0);
        EXPECT_EQ(can_close(port), 0);
        EXPECT_EQ(can_restart(port), -1);
        EXPECT_EQ(can_status_get(port), CAN_STATUS_STOPPED);
        EXPECT_EQ(can_transmit_message(port, &msg), -1);
        EXPECT_EQ(can_receive_message(port, &msg), -1);
        CAN_STATISTICS_T stats;
        memset(&stats, 0xEE, sizeof(stats));
        EXPECT_EQ(can_statistics_get(port, &stats), 0);
        EXPECT_EQ(stats.rx_bytes, 0u);
    }
    EXPECT_EQ(m_callbackCalls, 0);
}

/* Without an interface the open fails at its first configuration step, which shows
 * which of the two settings the driver applies. */
TEST_F(CanDriver, OpenUsesTheStoredBitRateUntilBitTimingIsSet)
{
    if (host_has_can(1)) GTEST_SKIP() << "this host has can1";
    can_bitrate_set(1, 500000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(can_open(1, 0), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Failed to set bitrate for can1. ", 0), 0u) << out;
    EXPECT_EQ(can_is_open(1), 0);

    struct can_bittiming bt = {};
    bt.bitrate = 125000;
    bt.sample_point = 875;
    EXPECT_EQ(can_bittiming_set(1, &bt), -1) << "a closed port only stores the timing";
    testing::internal::CaptureStdout();
    EXPECT_EQ(can_open(1, 0), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Failed to set bit timing for can1. ", 0), 0u) << out;

    /* The timing stays in force: a later bit rate does not replace it. */
    can_bitrate_set(1, 250000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(can_open(1, 0), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Failed to set bit timing for can1. ", 0), 0u) << out;
}

TEST_F(CanDriver, StatisticsReadAllSixCountersAsSixtyFourBitValues)
{
    fake_sysfs_set(stat_path(1, "rx_bytes"), "5000000000\n");
    fake_sysfs_set(stat_path(1, "rx_packets"), "2\n");
    fake_sysfs_set(stat_path(1, "rx_errors"), "3\n");
    fake_sysfs_set(stat_path(1, "tx_bytes"), "18446744073\n");
    fake_sysfs_set(stat_path(1, "tx_packets"), "5\n");
    fake_sysfs_set(stat_path(1, "tx_errors"), "6\n");
    CAN_STATISTICS_T stats;
    memset(&stats, 0xEE, sizeof(stats));
    EXPECT_EQ(can_statistics_get(1, &stats), 1);
    EXPECT_EQ(stats.rx_bytes, 5000000000ull);
    EXPECT_EQ(stats.rx_packets, 2u);
    EXPECT_EQ(stats.rx_errors, 3u);
    EXPECT_EQ(stats.tx_bytes, 18446744073ull);
    EXPECT_EQ(stats.tx_packets, 5u);
    EXPECT_EQ(stats.tx_errors, 6u);
    EXPECT_EQ(stats.reserved, 0u);
}

TEST_F(CanDriver, StatisticsFieldThatCannotBeReadStaysZero)
{
    fake_sysfs_set(stat_path(0, "rx_bytes"), "10\n");
    fake_sysfs_set(stat_path(0, "tx_errors"), "7\n");
    CAN_STATISTICS_T stats;
    memset(&stats, 0xEE, sizeof(stats));
    EXPECT_EQ(can_statistics_get(0, &stats), 1);
    EXPECT_EQ(stats.rx_bytes, 10u);
    EXPECT_EQ(stats.rx_packets, 0u);
    EXPECT_EQ(stats.tx_errors, 7u);
    EXPECT_EQ(stats.reserved, 0u);
}

TEST_F(CanDriver, StatisticsWithoutAnyReadableCounterReportFailure)
{
    CAN_STATISTICS_T stats;
    memset(&stats, 0xEE, sizeof(stats));
    EXPECT_EQ(can_statistics_get(0, &stats), 0);
    CAN_STATISTICS_T zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&stats, &zero, sizeof(stats)), 0);
    EXPECT_EQ(fake_sysfs_reads().size(), 6u);
}
/* The application's 10 ms task transmits on the signal thread while the main thread
 * sets a new bit rate, which closes the port's socket (and here, without CAN, fails to
 * open it again). The descriptor number the close frees is taken at once by another
 * file, as happens in a running program: no frame may ever reach it, nor a closed
 * descriptor (the TSan build sees a write racing the close). */
TEST_F(CanDriver, TransmitDuringAReopenNeverReachesAClosedOrReusedDescriptor)
{
    if (host_has_can(0)) GTEST_SKIP() << "this host has can0";
    std::atomic<bool> done{false};
    std::atomic<long> sent{0};
    std::thread tenMsTask(
        [&]
        {
            CAN_MSG_T msg;
            memset(&msg, 0, sizeof(msg));
            msg.id = 0x64;
            msg.msg_length = 8;
            while (!done.load())
                if (can_transmit_message(0, &msg) == 0) sent.fetch_add(1);
        });

    testing::internal::CaptureStdout();
    int leaked = 0;
    for (int round = 0; round < 2000 && leaked == 0; ++round)
    {
        int port[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, port), 0);
        can_test_adopt_socket(0, port[0]);
        /* Frames flow on the socket before it is closed. */
        const long before = sent.load();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sent.load() == before && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        can_bitrate_set(0, 500000);
        /* The lowest free numbers: the one the close freed comes first. */
        int other[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, other), 0);
        std::this_thread::yield();
        char frame[64];
        if (read(other[1], frame, sizeof(frame)) > 0) leaked = round + 1;
        close(other[0]);
        close(other[1]);
        close(port[1]);
    }
    done.store(true);
    tenMsTask.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(leaked, 0) << "a frame reached another file in round " << leaked;
    EXPECT_GT(sent.load(), 0) << "the transmitter ran";
    EXPECT_EQ(can_is_open(0), 0);
}
} // namespace
