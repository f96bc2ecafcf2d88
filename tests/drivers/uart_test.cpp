/* The serial driver for real over pseudo-terminals: the driver's device pattern points
 * at links to the slave sides, the test holds the master sides. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temp_dir.h"
#include "uart.h"
#include "uart_device.h"

namespace
{
using namespace std::chrono_literals;

/* Collects what a receive callback got. */
std::mutex m_rxMutex;
std::string m_rx;
void collect(U8* pBytes, U32 count)
{
    std::lock_guard guard(m_rxMutex);
    m_rx.append(reinterpret_cast<const char*>(pBytes), count);
}
std::string received()
{
    std::lock_guard guard(m_rxMutex);
    return m_rx;
}
/* What the callback got once it has `count` bytes, or after a generous 10 s. */
std::string received_at_least(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return received();
}

/* CPU time of the whole process: the test thread only sleeps while it is measured, so
 * what is spent is the driver's. */
double process_cpu_seconds()
{
    struct rusage use = {};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

class Uart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The %d stands for the port number, which matches the links ttySP0, ttySP1 and so on made
        // below. The pattern is a member because MissingDeviceLeavesThePortClosed has to restore
        // it.
        m_pattern = dir.path() + "/ttySP%d";
        uart_set_device_pattern(m_pattern.c_str());
        for (U32 port = 0; port < UART_MAX_PORTS; ++port)
        {
            int master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            // The slave side can be opened only after grantpt and unlockpt, so both come before
            // the link that the driver will open.
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            const std::string link = dir.file("ttySP" + std::to_string(port));
            ASSERT_EQ(symlink(ptsname(master), link.c_str()), 0);
            masters.push_back(master);
        }
        std::lock_guard guard(m_rxMutex);
        m_rx.clear();
    }
    // The ports are closed before the masters, so the driver lets go of the slave sides before
    // their other ends vanish. Ports that a test never opened or closed itself are closed here
    // too, which relies on closing a closed port being harmless.
    void TearDown() override
    {
        for (U32 port = 0; port < UART_MAX_PORTS; ++port)
            uart_close(port);
        for (int fd : masters)
            close(fd);
        uart_set_device_pattern(nullptr);
    }

    void send(U32 port, const std::string& text)
    {
        ASSERT_EQ(write(masters[port], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string from_port(U32 port, size_t want)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (got.size() < want && std::chrono::steady_clock::now() < deadline)
        {
            struct pollfd pfd = {masters[port], POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = read(masters[port], buffer, sizeof(buffer));
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    /* What the far end has to read now, without waiting. */
    std::string waiting_at(U32 port)
    {
        std::string got;
        struct pollfd pfd = {masters[port], POLLIN, 0};
        char buffer[256];
        ssize_t n = 0;
        while (poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) &&
               (n = read(masters[port], buffer, sizeof(buffer))) > 0)
            got.append(buffer, static_cast<size_t>(n));
        return got;
    }
    struct termios settings(U32 port)
    {
        struct termios tio = {};
        EXPECT_EQ(tcgetattr(uart_get_porthandle(port), &tio), 0);
        return tio;
    }
    /* Input written on the master side reaches the slave asynchronously. */
    void settle() { std::this_thread::sleep_for(50ms); }
    /* Closing the master side hangs the line up: the port then polls readable with
     * POLLHUP and reads 0 bytes, as a serial line whose carrier dropped. */
    void hang_up(U32 port)
    {
        close(masters[port]);
        masters[port] = -1;
    }

    /* Hangs the line up as a lost carrier does: every descriptor open on the port's
     * device then reads 0 bytes and fails to write, the line's settings are back to the
     * defaults, and the device can be opened again. False where it is refused (it
     * needs CAP_SYS_ADMIN). */
    bool hang_up_line(U32 port)
    {
        const int fd = open(dir.file("ttySP" + std::to_string(port)).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return false;
        const bool done = ioctl(fd, TIOCVHANGUP) == 0;
        close(fd);
        return done;
    }
    /* The port's settings once it works again: the speed code 8 (57600 bit/s, not the
     * line's default) and two stop bits that the tests open it with, raw. */
    void expect_settings_of_the_open(U32 port, const char* when)
    {
        const struct termios tio = settings(port);
        EXPECT_EQ(cfgetispeed(&tio), B57600) << when;
        EXPECT_EQ(cfgetospeed(&tio), B57600) << when;
        EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << when;
        EXPECT_EQ(tio.c_cflag & CLOCAL, 0u) << when;
        EXPECT_EQ(tio.c_lflag, 0u) << when;
        EXPECT_EQ(tio.c_oflag, 0u) << when;
        EXPECT_EQ(tio.c_cc[VMIN], 0) << when;
    }

    TempDir dir;
    std::string m_pattern;
    std::vector<int> masters;
};

/* A pseudo-terminal forces 8 data bits without parity (the framing table itself is
 * tested on the termios record); what it keeps shows the driver's settings. */
TEST_F(Uart, OpenSetsRawModeWithoutModemLineOverride)
{
    // Port 1 is opened again on each pass without a close in between, so each open must apply its
    // own settings: code 1 sets CSTOPB, and code 2 must clear it again.
    for (U32 stopBits : {0u, 1u, 2u})
    {
        ASSERT_EQ(uart_open(1, 9, 1, stopBits, 0, nullptr), 1);
        const struct termios tio = settings(1);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stopBits == 1) << "stop bits code " << stopBits;
        EXPECT_NE(tio.c_cflag & CREAD, 0u);
        EXPECT_EQ(tio.c_cflag & CLOCAL, 0u) << "modem lines are not ignored";
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_lflag, 0u);
        EXPECT_EQ(tio.c_oflag, 0u);
        EXPECT_EQ(tio.c_iflag & ~IUTF8, 0u); /* the pty may keep its UTF-8 flag */
        // With VMIN and VTIME both 0, a read returns at once even when no input is there, which
        // the polled reads depend on.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

/* Code 12 (921600 bit/s) is checked on the speed table only: qemu's user-mode termios
 * translation, which runs the armhf tests, loses that speed. */
TEST_F(Uart, SpeedCodesSetTheLineSpeed)
{
    // Codes 13 and 200 lie past the table and must give 1200 bit/s on the real line as well.
    const std::vector<std::pair<U32, speed_t>> cases = {
        {0, B110},   {1, B300},   {2, B1200},   {3, B2400},    {4, B4800},    {5, B9600},  {6, B19200},
        {7, B38400}, {8, B57600}, {9, B115200}, {10, B230400}, {11, B460800}, {13, B1200}, {200, B1200}};
    for (const auto& [code, speed] : cases)
    {
        ASSERT_EQ(uart_open(0, code, 1, 0, 0, nullptr), 1) << "code " << code;
        const struct termios tio = settings(0);
        EXPECT_EQ(cfgetospeed(&tio), speed) << "code " << code;
        EXPECT_EQ(cfgetispeed(&tio), speed) << "code " << code;
    }
}

TEST_F(Uart, PolledPortReadsWhatIsThereWithoutWaiting)
{
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    U8 buffer[16];
    // Starts at 99 so that the 0 expected below can come only from the call.
    U32 count = 99;
    EXPECT_EQ(uart_read_buffer(2, buffer, sizeof(buffer), &count), 0);
    EXPECT_EQ(count, 0u);
    U8 byte = 7;
    EXPECT_EQ(uart_read_byte(2, &byte), 0);

    send(2, "$T,1*");
    // A polled read does not wait, so without this pause it could run before the bytes reach the
    // slave side.
    settle();
    EXPECT_EQ(uart_read_byte(2, &byte), 1);
    EXPECT_EQ(byte, '$');
    // The five bytes are taken in three steps: '$' alone, then "T," because of the limit of 2,
    // then "1*". What a read does not take must stay queued for the next one.
    EXPECT_EQ(uart_read_buffer(2, buffer, 2, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "T,");
    EXPECT_EQ(uart_read_buffer(2, buffer, sizeof(buffer), &count), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "1*");
}

TEST_F(Uart, WritesReachTheLine)
{
    ASSERT_EQ(uart_open(3, 9, 1, 0, 0, nullptr), 1);
    EXPECT_EQ(uart_write_byte(3, '>'), 1);
    const U8 text[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(uart_write_buffer(3, text, sizeof(text)), 1);
    // One byte and a buffer of five make six, and they must come out in the order of the calls.
    EXPECT_EQ(from_port(3, 6), ">hello");
}

TEST_F(Uart, WaitWithZeroTimeAnswersAtOnceWithoutReading)
{
    ASSERT_EQ(uart_open(0, 9, 1, 0, 0, nullptr), 1);
    send(0, "x");
    settle();
    U8 buffer[4];
    U32 count = 5;
    // A time of 0 gives 0 bytes even though one is pending. The plain read that follows proves
    // that it was not consumed.
    EXPECT_EQ(uart_read_buffer_wait(0, buffer, sizeof(buffer), 0, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(uart_read_buffer(0, buffer, sizeof(buffer), &count), 1) << "the byte is still there";
    EXPECT_EQ(count, 1u);
}

TEST_F(Uart, WaitReturnsAsSoonAsInputArrives)
{
    ASSERT_EQ(uart_open(1, 9, 1, 0, 0, nullptr), 1);
    std::thread sender(
        [&]
        {
            // The delay gives the main thread time to enter its wait, so that the wait is ended by
            // arriving input and not by input already there.
            std::this_thread::sleep_for(100ms);
            send(1, "ok");
        });
    U8 buffer[8];
    U32 count = 0;
    const auto start = std::chrono::steady_clock::now();
    // The time-out of 20 s is twice the 10 s allowed below, so a wait that ignores the input and
    // runs its full time fails the test.
    EXPECT_EQ(uart_read_buffer_wait(1, buffer, sizeof(buffer), 20000, &count), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    sender.join();
    // The two bytes may be delivered separately, so a single one is enough to end the wait.
    EXPECT_GE(count, 1u);
    EXPECT_LT(took, 10s) << "the wait must end with the input, not the time-out";
}

TEST_F(Uart, WaitWithoutInputEndsAfterItsTime)
{
    ASSERT_EQ(uart_open(1, 9, 1, 0, 0, nullptr), 1);
    U8 buffer[8];
    U32 count = 3;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(uart_read_buffer_wait(1, buffer, sizeof(buffer), 120, &count), 0);
    // 5 ms less than the requested 120 allow for timer rounding. There is no upper bound, so a
    // loaded machine does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 115ms);
    EXPECT_EQ(count, 0u);
}

TEST_F(Uart, FlushOfInputDiscardsPendingBytesAndNothingFlushIsHarmless)
{
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    send(2, "stale");
    settle();
    // Selects neither direction and must still report success. The next flush, with the input flag
    // set, is the one that drops "stale".
    EXPECT_EQ(uart_flush(2, 0, 0), 1);
    U8 buffer[8];
    U32 count = 0;
    EXPECT_EQ(uart_flush(2, 1, 0), 1);
    EXPECT_EQ(uart_read_buffer(2, buffer, sizeof(buffer), &count), 0);
    EXPECT_EQ(uart_flush(2, 1, 1), 1);
    EXPECT_EQ(uart_flush(2, 0, 1), 1);
}

TEST_F(Uart, CallbackPortDeliversInputOnItsThreadAndRefusesPolledReads)
{
    ASSERT_EQ(uart_open(0, 9, 1, 0, 0, collect), 1);
    send(0, "$IO,42*");
    EXPECT_EQ(received_at_least(7), "$IO,42*");

    U8 byte = 9;
    EXPECT_EQ(uart_read_byte(0, &byte), 0);
    EXPECT_EQ(byte, 0);
    U8 buffer[4];
    U32 count = 9;
    EXPECT_EQ(uart_read_buffer(0, buffer, sizeof(buffer), &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(uart_read_buffer_wait(0, buffer, sizeof(buffer), 10, &count), 0);

    EXPECT_EQ(uart_close(0), 1);
    EXPECT_EQ(uart_get_porthandle(0), -1);
}

/* Budgets are generous: an idle driver spends next to nothing, a spinning one a whole
 * core for the time measured. */
TEST_F(Uart, CallbackPortOnAHungUpLineDoesNotSpin)
{
    ASSERT_EQ(uart_open(0, 9, 1, 0, 0, collect), 1);
    send(0, "before");
    ASSERT_EQ(received_at_least(6), "before");
    hang_up(0);
    std::this_thread::sleep_for(100ms);
    const double cpu0 = process_cpu_seconds();
    std::this_thread::sleep_for(2s);
    const double spent = process_cpu_seconds() - cpu0;
    EXPECT_LT(spent, 0.3) << "CPU seconds in 2 s with the line hung up";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(uart_close(0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << "the receive thread still stops";
    EXPECT_EQ(received(), "before");
}

/* A caller that waits again after each empty wait, as the I/O board's reader does, must
 * be paced by the wait on a hung-up line too, not spin. */
TEST_F(Uart, WaitOnAHungUpLineFailsWithoutSpinning)
{
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    hang_up(2);
    U8 buffer[16];
    const double cpu0 = process_cpu_seconds();
    const auto end = std::chrono::steady_clock::now() + 2s;
    int waits = 0, delivered = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        U32 count = 77;
        delivered += uart_read_buffer_wait(2, buffer, sizeof(buffer), 200, &count);
        EXPECT_EQ(count, 0u);
        ++waits;
    }
    const double spent = process_cpu_seconds() - cpu0;
    EXPECT_EQ(delivered, 0);
    EXPECT_LT(spent, 0.3) << "CPU seconds in 2 s of waits on a hung-up line";
    EXPECT_LE(waits, 12) << "each 200 ms wait returned early";
}

/* A line that hung up while its far end is still there (a carrier that came back): the
 * wait that meets the hang-up fails after its time, as on a silent line, and the port
 * then works again with the settings it was opened with. */
TEST_F(Uart, PolledPortOnAHungUpLineWorksAgainWithItsSettings)
{
    ASSERT_EQ(uart_open(2, 8, 1, 1, 0, nullptr), 1);
    if (!hang_up_line(2)) GTEST_SKIP() << "the line cannot be hung up here (TIOCVHANGUP)";
    U8 buffer[16];
    U32 count = 5;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(uart_read_buffer_wait(2, buffer, sizeof(buffer), 300, &count), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 295ms) << "the failed wait still takes its time";
    EXPECT_EQ(count, 0u);

    expect_settings_of_the_open(2, "after the hang-up");
    send(2, "again");
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (got.size() < 5 && std::chrono::steady_clock::now() < deadline)
        if (uart_read_buffer_wait(2, buffer, sizeof(buffer), 500, &count) == 1)
            got.append(reinterpret_cast<char*>(buffer), count);
    EXPECT_EQ(got, "again");
    const U8 back[] = {'b', 'a', 'c', 'k'};
    EXPECT_EQ(uart_write_buffer(2, back, sizeof(back)), 1);
    EXPECT_EQ(from_port(2, 4), "back");
}

/* The same for a port read by its receive thread, while the test thread writes through
 * the port: what the far end sends after the hang-up reaches the callback, and what is
 * written reaches the far end, once the port is open again. */
TEST_F(Uart, CallbackPortOnAHungUpLineWorksAgainWithItsSettings)
{
    ASSERT_EQ(uart_open(0, 8, 1, 1, 0, collect), 1);
    send(0, "before");
    ASSERT_EQ(received_at_least(6), "before");
    if (!hang_up_line(0)) GTEST_SKIP() << "the line cannot be hung up here (TIOCVHANGUP)";

    /* Sent again and again: what comes before the port is open again is lost, as on a
     * real line. */
    const U8 ping[] = {'p', 'i', 'n', 'g'};
    std::string farEnd;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           (received().find("after") == std::string::npos || farEnd.find("ping") == std::string::npos))
    {
        send(0, "after");
        uart_write_buffer(0, ping, sizeof(ping));
        std::this_thread::sleep_for(100ms);
        farEnd += waiting_at(0);
    }
    EXPECT_EQ(received().rfind("before", 0), 0u);
    EXPECT_NE(received().find("after"), std::string::npos)
        << "nothing reached the callback after the hang-up";
    EXPECT_NE(farEnd.find("ping"), std::string::npos) << "nothing written reached the far end";
    expect_settings_of_the_open(0, "after the hang-up");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(uart_close(0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << "the receive thread still stops";
}

// A receive thread left over from the first open would compete for "mine" and hand it to collect.
// Four bytes in the polled read and an empty received() together show that it has gone.
TEST_F(Uart, ReopeningWithoutCallbackStopsTheReceiveThread)
{
    ASSERT_EQ(uart_open(1, 9, 1, 0, 0, collect), 1);
    ASSERT_EQ(uart_open(1, 9, 1, 0, 0, nullptr), 1);
    send(1, "mine");
    settle();
    U8 buffer[8];
    U32 count = 0;
    EXPECT_EQ(uart_read_buffer(1, buffer, sizeof(buffer), &count), 1);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(received(), "");
}

// Closing and flushing report success even where there is nothing to act on, while reads and
// writes report 0. Ports 0 and 3 are valid but unopened; from 4 on the number itself is refused,
// so opening fails too.
TEST_F(Uart, ClosedPortsAndBadPortNumbers)
{
    U8 byte = 0;
    U8 buffer[4] = {};
    U32 count = 0;
    for (U32 port : {0u, 3u})
    {
        EXPECT_EQ(uart_get_porthandle(port), -1);
        EXPECT_EQ(uart_close(port), 1) << "closing a port that never had a thread";
        EXPECT_EQ(uart_flush(port, 1, 1), 1);
        EXPECT_EQ(uart_read_byte(port, &byte), 0);
        EXPECT_EQ(uart_write_byte(port, 1), 0);
        EXPECT_EQ(uart_write_buffer(port, buffer, 1), 0);
    }
    for (U32 port : {4u, 99u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(uart_open(port, 9, 1, 0, 0, nullptr), 0);
        EXPECT_EQ(uart_open(port, 9, 1, 0, 0, collect), 0);
        EXPECT_EQ(uart_open_custom(port, 19200, 1, 0, 0, nullptr), 0);
        EXPECT_EQ(uart_get_porthandle(port), -1);
        EXPECT_EQ(uart_close(port), 1);
        EXPECT_EQ(uart_flush(port, 1, 1), 1);
        EXPECT_EQ(uart_read_byte(port, &byte), 0);
        EXPECT_EQ(uart_read_buffer(port, buffer, sizeof(buffer), &count), 0);
        EXPECT_EQ(uart_read_buffer_wait(port, buffer, sizeof(buffer), 10, &count), 0);
        EXPECT_EQ(uart_write_byte(port, 1), 0);
        EXPECT_EQ(uart_write_buffer(port, buffer, 1), 0);
    }
}

// No link matches this pattern, so the open must fail and leave the handle at -1. The fixture's
// pattern is put back before the local string goes out of scope.
TEST_F(Uart, MissingDeviceLeavesThePortClosed)
{
    const std::string missing = dir.path() + "/none%d";
    uart_set_device_pattern(missing.c_str());
    EXPECT_EQ(uart_open(0, 9, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(uart_get_porthandle(0), -1);
    uart_set_device_pattern(m_pattern.c_str());
}

// No divisor exists for a rate of 0, so the open must fail and leave no handle behind.
TEST_F(Uart, CustomRateZeroIsRefused)
{
    EXPECT_EQ(uart_open_custom(2, 0, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(uart_get_porthandle(2), -1);
}

/* A pseudo-terminal has no serial driver settings: a custom rate cannot be set there. */
TEST_F(Uart, CustomRateOnALineWithoutSerialSettingsFails)
{
    EXPECT_EQ(uart_open_custom(2, 250000, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(uart_get_porthandle(2), -1);
}
} // namespace
