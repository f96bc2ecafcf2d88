/* Serial ports "/dev/ttySP0" to "/dev/ttySP3": raw termios framing, polled reads and
 * writes, and an optional receive thread per port that hands input to a callback.
 *
 * A line that hangs up (its carrier lost, CLOCAL being off) leaves the descriptor dead
 * for good, though the device can be opened again once the far end is back. So the
 * reader of a hung-up port opens it again with the settings it was opened with, in place
 * of the dead descriptor (same number), no more often than HUNG_UP_REOPEN_MS.
 * Locking: each port's lock guards its descriptor and settings against that reopen; it
 * is a leaf (taken under the I/O board's lock by a settings push) and never held across
 * a wait. */
#include "uart.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <linux/serial.h>

#include "pi_mutex.h"
#include "uart_device.h"
#include "uart_settings.h"

namespace
{
constexpr const char* DEFAULT_DEVICE_PATTERN = "/dev/ttySP%d";
/* Bounds how long uart_close waits for a receive thread to notice its stop flag. */
constexpr int RECEIVE_POLL_MS = 50;
constexpr size_t RECEIVE_CHUNK = 255;
/* The serial driver's speed mask and its custom-divisor selection. */
constexpr int SERIAL_SPEED_MASK = 0x1030;
constexpr int SERIAL_SPEED_CUSTOM = 0x0030;
/* A hung-up port is opened again at most this often: a line that stays dead (its device
 * gone) costs one open a second, and the I/O board's retries, a silent board's pace of
 * about 1.26 s, each find the port open anew. */
constexpr U64 HUNG_UP_REOPEN_MS = 1000;

/* What uart_open set, to set it again on a reopened port. */
struct UartSettings
{
    char path[128] = {};
    struct termios tio = {};
    U32 customRate = 0; /* 0: the termios speed applies */
};

struct UartPort
{
    std::atomic<int> handle{-1};
    UARTCALLBACKFUNC_T callback = nullptr;
    std::atomic<bool> runThread{false};
    bool hasThread = false;
    pthread_t thread{};
    /* Priority-inheriting: the real-time I/O board thread takes it. */
    PiMutex lock;
    UartSettings settings; /* under the lock */
    U64 nextReopenMs = 0;  /* under the lock */
};

class PortLock
{
public:
    explicit PortLock(UartPort& p) : m_port(p) { m_port.lock.lock(); }
    ~PortLock() { m_port.lock.unlock(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

private:
    UartPort& m_port;
};

std::array<UartPort, UART_MAX_PORTS> m_ports;
const char* m_devicePattern = DEFAULT_DEVICE_PATTERN;

UartPort* port_of(U32 port)
{
    return port < UART_MAX_PORTS ? &m_ports[port] : nullptr;
}

/* A hung-up line (carrier lost, the peer gone) stays readable for ever: poll reports it
 * with POLLHUP or POLLERR and read() gives 0 bytes or an error. Such a read is a failed
 * read, not "no data yet"; retrying it at once would spin. */
bool read_failed(ssize_t got, short revents)
{
    if (got > 0) return false;
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return true;
}

U64 monotonic_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<U64>(ts.tv_sec) * 1000u + static_cast<U64>(ts.tv_nsec) / 1000000u;
}

void pause_ms(U64 ms)
{
    struct timespec ts = {static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

/* Custom bit rate through the serial driver's divisor; the terminal speed 38400 is then
 * replaced by it. False when the driver cannot take a custom rate. A rate that misses by
 * more than 2 % is said when `report` is set (by the caller's own open, not a reopen). */
bool set_custom_rate(int fd, U32 rate, bool report)
{
    struct serial_struct serial;
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return false;
    U32 divisor = 0;
    U32 actual = 0;
    UartCustomRate verdict = uart_custom_divisor(static_cast<U32>(serial.baud_base), rate, &divisor, &actual);
    if (verdict == UartCustomRate::Impossible) return false;
    if (verdict == UartCustomRate::Off && report)
        printf("uart_drv: Cannot set serial port speed to %d. Closest possible is %d\n",
               static_cast<int>(rate), static_cast<int>(actual));
    serial.flags &= ~SERIAL_SPEED_MASK;
    serial.flags |= SERIAL_SPEED_CUSTOM;
    serial.custom_divisor = static_cast<int>(divisor);
    return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

/* Applies the settings at once and discards pending input. */
bool configure(int fd, const UartSettings& settings, bool report)
{
    if (settings.customRate != 0 && !set_custom_rate(fd, settings.customRate, report)) return false;
    if (tcsetattr(fd, TCSANOW, &settings.tio) != 0) return false;
    tcflush(fd, TCIFLUSH);
    return true;
}

/* After a failed read of deadFd: opens the port's device again with its settings and puts
 * the new line in the dead descriptor's place, so that the port's descriptor stays the
 * same for its other users. Nothing when the port was closed or renewed meanwhile, or
 * when the last try was less than HUNG_UP_REOPEN_MS ago; a device that cannot be opened
 * (yet) leaves the dead descriptor for the next try. */
void reopen_if_due(UartPort& p, int deadFd)
{
    PortLock lock(p);
    if (p.handle.load() != deadFd) return;
    const U64 now = monotonic_ms();
    if (now < p.nextReopenMs) return;
    p.nextReopenMs = now + HUNG_UP_REOPEN_MS;
    const int fd = open(p.settings.path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    if (configure(fd, p.settings, false)) dup2(fd, deadFd);
    close(fd);
}

void* receive_thread(void* pArg)
{
    UartPort* p = static_cast<UartPort*>(pArg);
    U8 buffer[RECEIVE_CHUNK];
    while (p->runThread.load())
    {
        const int fd = p->handle.load();
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, RECEIVE_POLL_MS) <= 0) continue;
        if (pfd.revents & POLLIN)
        {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got > 0)
            {
                p->callback(buffer, static_cast<U32>(got));
                continue;
            }
            if (!read_failed(got, pfd.revents)) continue;
        }
        /* Hung up or in error: wait as long as a quiet line would, then try the line
         * anew. */
        pause_ms(RECEIVE_POLL_MS);
        reopen_if_due(*p, fd);
    }
    return nullptr;
}

void stop_and_close(UartPort& p)
{
    if (p.hasThread)
    {
        p.runThread.store(false);
        pthread_join(p.thread, nullptr);
        p.hasThread = false;
    }
    p.runThread.store(false);
    p.callback = nullptr;
    PortLock lock(p);
    const int fd = p.handle.exchange(-1);
    if (fd >= 0) close(fd);
}

/* customRate 0: the speed code applies. */
BOOL open_port(U32 port, U32 speedCode, U32 customRate, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
               UARTCALLBACKFUNC_T callback)
{
    UartPort* p = port_of(port);
    if (p == nullptr) return 0;
    stop_and_close(*p);

    UartSettings settings;
    snprintf(settings.path, sizeof(settings.path), m_devicePattern, static_cast<int>(port));
    const int fd = open(settings.path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    bool ok = tcgetattr(fd, &settings.tio) == 0;
    if (ok)
    {
        speed_t speed = customRate ? B38400 : uart_speed_from_code(speedCode);
        uart_build_termios(&settings.tio, speed, dataBitsCode, stopBitsCode, parityCode);
        settings.customRate = customRate;
        ok = configure(fd, settings, true);
    }
    if (!ok)
    {
        close(fd);
        return 0;
    }
    {
        PortLock lock(*p);
        p->settings = settings;
        p->nextReopenMs = 0;
        p->handle.store(fd);
    }

    if (callback == nullptr) return 1;
    p->callback = callback;
    p->runThread.store(true);
    if (pthread_create(&p->thread, nullptr, receive_thread, p) != 0)
    {
        stop_and_close(*p);
        return 0;
    }
    p->hasThread = true;
    return 1;
}

/* An open port that no receive thread owns, and its descriptor. */
UartPort* polled_port(U32 port, int* pFd)
{
    UartPort* p = port_of(port);
    if (p == nullptr || p->callback != nullptr) return nullptr;
    *pFd = p->handle.load();
    return *pFd >= 0 ? p : nullptr;
}

/* A read of a polled port that brought nothing: a hung-up line is tried anew. */
void after_empty_read(UartPort& p, int fd, ssize_t got)
{
    if (read_failed(got, 0)) reopen_if_due(p, fd);
}
} // namespace

void uart_set_device_pattern(const char* pattern)
{
    m_devicePattern = pattern != nullptr ? pattern : DEFAULT_DEVICE_PATTERN;
}

BOOL uart_open(U32 port, U32 speedCode, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
               UARTCALLBACKFUNC_T callback)
{
    return open_port(port, speedCode, 0, dataBitsCode, stopBitsCode, parityCode, callback);
}

BOOL uart_open_custom(U32 port, U32 bitRate, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
                      UARTCALLBACKFUNC_T callback)
{
    /* Rate 0 has no divisor; refused before anything is opened. */
    if (bitRate == 0) return 0;
    return open_port(port, 0, bitRate, dataBitsCode, stopBitsCode, parityCode, callback);
}

BOOL uart_close(U32 port)
{
    UartPort* p = port_of(port);
    if (p != nullptr) stop_and_close(*p);
    return 1;
}

BOOL uart_flush(U32 port, BOOL input, BOOL output)
{
    UartPort* p = port_of(port);
    if (p == nullptr) return 1;
    PortLock lock(*p);
    const int fd = p->handle.load();
    if (fd < 0) return 1;
    if (input && output)
        tcflush(fd, TCIOFLUSH);
    else if (input)
        tcflush(fd, TCIFLUSH);
    else if (output)
        tcflush(fd, TCOFLUSH);
    return 1;
}

BOOL uart_read_byte(U32 port, U8* pByte)
{
    if (pByte == nullptr) return 0;
    *pByte = 0;
    int fd = -1;
    UartPort* p = polled_port(port, &fd);
    if (p == nullptr) return 0;
    const ssize_t got = read(fd, pByte, 1);
    if (got == 1) return 1;
    after_empty_read(*p, fd, got);
    return 0;
}

BOOL uart_read_buffer(U32 port, U8* pBuffer, U32 length, U32* pCount)
{
    if (pCount != nullptr) *pCount = 0;
    int fd = -1;
    UartPort* p = polled_port(port, &fd);
    if (p == nullptr || pBuffer == nullptr || pCount == nullptr || length == 0) return 0;
    const ssize_t got = read(fd, pBuffer, length);
    if (got <= 0)
    {
        after_empty_read(*p, fd, got);
        return 0;
    }
    *pCount = static_cast<U32>(got);
    return 1;
}

BOOL uart_read_buffer_wait(U32 port, U8* pBuffer, U32 length, U32 ms, U32* pCount)
{
    if (pCount != nullptr) *pCount = 0;
    int fd = -1;
    UartPort* p = polled_port(port, &fd);
    if (p == nullptr || pBuffer == nullptr || pCount == nullptr || length == 0) return 0;

    const U64 deadline = monotonic_ms() + ms;
    for (;;)
    {
        const U64 now = monotonic_ms();
        if (now >= deadline) return 0;
        struct pollfd pfd = {fd, POLLIN, 0};
        int ready = poll(&pfd, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno != EINTR) return 0;
        if (ready <= 0) continue;
        ssize_t got = read(fd, pBuffer, length);
        if (got > 0)
        {
            *pCount = static_cast<U32>(got);
            return 1;
        }
        if (read_failed(got, pfd.revents))
        {
            /* The wait fails, but only after its time: a caller that waits again at
             * once (the I/O board's reader) is then paced as on a silent line, and
             * finds the line opened anew. */
            pause_ms(deadline - std::min(monotonic_ms(), deadline));
            reopen_if_due(*p, fd);
            return 0;
        }
    }
}

BOOL uart_write_byte(U32 port, U8 byte)
{
    return uart_write_buffer(port, &byte, 1);
}

BOOL uart_write_buffer(U32 port, const U8* pBuffer, U32 length)
{
    UartPort* p = port_of(port);
    if (p == nullptr || pBuffer == nullptr) return 0;
    /* Locked against a receive thread putting a reopened line in the descriptor's place. */
    PortLock lock(*p);
    const int fd = p->handle.load();
    return fd >= 0 && write(fd, pBuffer, length) == static_cast<ssize_t>(length) ? 1 : 0;
}

int uart_get_porthandle(U32 port)
{
    UartPort* p = port_of(port);
    return p != nullptr ? p->handle.load() : -1;
}
