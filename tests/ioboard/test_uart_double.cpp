/* The serial port double of the I/O board tests: uart_* over a device path of the
 * test's choosing (a pseudo-terminal), with failures on request. */
#include "test_doubles.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "uart.h"

namespace
{
// Guards the path format and the descriptors, which the test and the driver's thread both use. The
// failure flags are atomics so that a test can switch them during traffic.
std::mutex s_lock;
std::string s_pathFormat = "/dev/ttySP%d";
// -1 marks a closed port. There must be one entry for each port: an element left out would start
// as 0, which is a valid descriptor and would count as open.
int s_fd[UART_MAX_PORTS] = {-1, -1, -1, -1};
std::atomic<bool> s_failOpen{false};
std::atomic<bool> s_failWrites{false};
std::atomic<int> s_openCount{0};

int fd_of(U32 port)
{
    // The lock covers the lookup alone, so a read that waits for data does not hold up a write
    // from another thread.
    std::lock_guard<std::mutex> g(s_lock);
    return port < UART_MAX_PORTS ? s_fd[port] : -1;
}
} // namespace

bool test_uart_can_fail(void)
{
    return true;
}

void test_uart_set_device(const std::string& pathFormat)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_pathFormat = pathFormat;
}
void test_uart_fail_open(bool fail)
{
    s_failOpen = fail;
}
void test_uart_fail_writes(bool fail)
{
    s_failWrites = fail;
}
int test_uart_open_count(void)
{
    return s_openCount;
}

BOOL uart_open(U32 port, U32, U32, U32, U32, UARTCALLBACKFUNC_T)
{
    if (port >= UART_MAX_PORTS) return 0;
    if (s_failOpen)
    {
        // Gives the caller the errno of a missing device, as a real failed open would.
        errno = ENOENT;
        return 0;
    }
    std::lock_guard<std::mutex> g(s_lock);
    // A port that is already open is refused, so its descriptor is not overwritten and lost.
    if (s_fd[port] >= 0) return 0;
    char path[256];
    // The port number fills the %d, so port 2 gives "/dev/ttySP2" by default. A path without %d is
    // used as it stands.
    snprintf(path, sizeof path, s_pathFormat.c_str(), static_cast<int>(port));
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test, and
    // O_NONBLOCK leaves all waiting to poll and to the write loop.
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    termios t{};
    if (tcgetattr(fd, &t) == 0)
    {
        // Without raw mode the terminal layer could turn the carriage return that ends a sentence
        // into a newline, hold input back until a line is complete, and echo it to the board.
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(fd, TCSANOW, &t);
    }
    s_fd[port] = fd;
    ++s_openCount;
    return 1;
}

BOOL uart_close(U32 port)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (port >= UART_MAX_PORTS || s_fd[port] < 0) return 0;
    close(s_fd[port]);
    s_fd[port] = -1;
    return 1;
}

BOOL uart_flush(U32 port, BOOL input, BOOL output)
{
    const int fd = fd_of(port);
    if (fd < 0) return 0;
    tcflush(fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
    return 1;
}

BOOL uart_read_buffer_wait(U32 port, U8* buffer, U32 length, U32 ms, U32* count)
{
    *count = 0;
    const int fd = fd_of(port);
    if (fd < 0) return 0;
    pollfd p{fd, POLLIN, 0};
    // A timeout gives 0 and an error gives -1; both are reported as a failed read with a count of
    // 0.
    if (poll(&p, 1, static_cast<int>(ms)) <= 0) return 0;
    // May return fewer bytes than asked for, so a sentence can be split over two reads.
    const ssize_t n = read(fd, buffer, length);
    if (n <= 0) return 0;
    *count = static_cast<U32>(n);
    return 1;
}

BOOL uart_write_buffer(U32 port, const U8* buffer, U32 length)
{
    const int fd = fd_of(port);
    if (fd < 0 || s_failWrites) return 0;
    U32 done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped. A full
    // buffer or an interrupting signal leads to a pause of 1 ms and another try; any other error
    // ends the call. Length 0 succeeds at once.
    while (done < length)
    {
        const ssize_t n = write(fd, buffer + done, length - done);
        if (n > 0)
            done += static_cast<U32>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return 0;
        else
            usleep(1000);
    }
    return 1;
}
