/* Serial ports "/dev/ttySP0" to "/dev/ttySP3": raw termios framing, polled reads and
 * writes, and an optional receive thread per port that hands input to a callback. */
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

struct UartPort
{
    int handle = -1;
    UARTCALLBACKFUNC_T callback = nullptr;
    std::atomic<bool> runThread{false};
    bool hasThread = false;
    pthread_t thread{};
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

void pause_ms(U64 ms)
{
    struct timespec ts = {static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

void* receive_thread(void* pArg)
{
    UartPort* p = static_cast<UartPort*>(pArg);
    U8 buffer[RECEIVE_CHUNK];
    while (p->runThread.load())
    {
        struct pollfd pfd = {p->handle, POLLIN, 0};
        if (poll(&pfd, 1, RECEIVE_POLL_MS) <= 0) continue;
        if (pfd.revents & POLLIN)
        {
            const ssize_t got = read(p->handle, buffer, sizeof(buffer));
            if (got > 0)
            {
                p->callback(buffer, static_cast<U32>(got));
                continue;
            }
            if (!read_failed(got, pfd.revents)) continue;
        }
        /* Hung up or in error: wait as long as a quiet line would before looking again. */
        pause_ms(RECEIVE_POLL_MS);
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
    if (p.handle >= 0) close(p.handle);
    p.handle = -1;
}

/* Custom bit rate through the serial driver's divisor; the terminal speed 38400 is then
 * replaced by it. False when the driver cannot take a custom rate. */
bool set_custom_rate(int fd, U32 rate)
{
    struct serial_struct serial;
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return false;
    U32 divisor = 0;
    U32 actual = 0;
    UartCustomRate verdict = uart_custom_divisor(static_cast<U32>(serial.baud_base), rate, &divisor, &actual);
    if (verdict == UartCustomRate::Impossible) return false;
    if (verdict == UartCustomRate::Off)
        printf("uart_drv: Cannot set serial port speed to %d. Closest possible is %d\n",
               static_cast<int>(rate), static_cast<int>(actual));
    serial.flags &= ~SERIAL_SPEED_MASK;
    serial.flags |= SERIAL_SPEED_CUSTOM;
    serial.custom_divisor = static_cast<int>(divisor);
    return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

/* customRate 0: the speed code applies. */
BOOL open_port(U32 port, U32 speedCode, U32 customRate, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
               UARTCALLBACKFUNC_T callback)
{
    UartPort* p = port_of(port);
    if (p == nullptr) return 0;
    stop_and_close(*p);

    char path[128];
    snprintf(path, sizeof(path), m_devicePattern, static_cast<int>(port));
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;

    struct termios tio;
    bool ok = tcgetattr(fd, &tio) == 0;
    if (ok)
    {
        speed_t speed = customRate ? B38400 : uart_speed_from_code(speedCode);
        uart_build_termios(&tio, speed, dataBitsCode, stopBitsCode, parityCode);
        if (customRate) ok = set_custom_rate(fd, customRate);
    }
    if (ok) ok = tcsetattr(fd, TCSANOW, &tio) == 0;
    if (!ok)
    {
        close(fd);
        return 0;
    }
    tcflush(fd, TCIFLUSH);
    p->handle = fd;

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

/* An open port that no receive thread owns. */
UartPort* polled_port(U32 port)
{
    UartPort* p = port_of(port);
    if (p == nullptr || p->handle < 0 || p->callback != nullptr) return nullptr;
    return p;
}

U64 monotonic_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<U64>(ts.tv_sec) * 1000u + static_cast<U64>(ts.tv_nsec) / 1000000u;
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
    if (p == nullptr || p->handle < 0) return 1;
    if (input && output)
        tcflush(p->handle, TCIOFLUSH);
    else if (input)
        tcflush(p->handle, TCIFLUSH);
    else if (output)
        tcflush(p->handle, TCOFLUSH);
    return 1;
}

BOOL uart_read_byte(U32 port, U8* pByte)
{
    if (pByte == nullptr) return 0;
    *pByte = 0;
    UartPort* p = polled_port(port);
    if (p == nullptr) return 0;
    return read(p->handle, pByte, 1) == 1 ? 1 : 0;
}

BOOL uart_read_buffer(U32 port, U8* pBuffer, U32 length, U32* pCount)
{
    if (pCount != nullptr) *pCount = 0;
    UartPort* p = polled_port(port);
    if (p == nullptr || pBuffer == nullptr || pCount == nullptr || length == 0) return 0;
    ssize_t got = read(p->handle, pBuffer, length);
    if (got <= 0) return 0;
    *pCount = static_cast<U32>(got);
    return 1;
}

BOOL uart_read_buffer_wait(U32 port, U8* pBuffer, U32 length, U32 ms, U32* pCount)
{
    if (pCount != nullptr) *pCount = 0;
    UartPort* p = polled_port(port);
    if (p == nullptr || pBuffer == nullptr || pCount == nullptr || length == 0) return 0;

    const U64 deadline = monotonic_ms() + ms;
    for (;;)
    {
        const U64 now = monotonic_ms();
        if (now >= deadline) return 0;
        struct pollfd pfd = {p->handle, POLLIN, 0};
        int ready = poll(&pfd, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno != EINTR) return 0;
        if (ready <= 0) continue;
        ssize_t got = read(p->handle, pBuffer, length);
        if (got > 0)
        {
            *pCount = static_cast<U32>(got);
            return 1;
        }
        if (read_failed(got, pfd.revents))
        {
            /* The wait fails, but only after its time: a caller that waits again at
             * once (the I/O board's reader) is then paced as on a silent line. */
            pause_ms(deadline - std::min(monotonic_ms(), deadline));
            return 0;
        }
    }
}

BOOL uart_write_byte(U32 port, U8 byte)
{
    UartPort* p = port_of(port);
    if (p == nullptr || p->handle < 0) return 0;
    return write(p->handle, &byte, 1) == 1 ? 1 : 0;
}

BOOL uart_write_buffer(U32 port, const U8* pBuffer, U32 length)
{
    UartPort* p = port_of(port);
    if (p == nullptr || p->handle < 0 || pBuffer == nullptr) return 0;
    return write(p->handle, pBuffer, length) == static_cast<ssize_t>(length) ? 1 : 0;
}

int uart_get_porthandle(U32 port)
{
    UartPort* p = port_of(port);
    return p != nullptr ? p->handle : -1;
}
