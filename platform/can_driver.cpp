/* The terminal's CAN driver for ports 0 and 1 over SocketCAN: interface configuration
 * through libsocketcan, one non-blocking raw socket per port, frames in and out through
 * per-port callbacks, controller state and interface statistics.
 *
 * The signal thread transmits (the 10 ms task) while the main thread may close the
 * socket (a new bit rate, bit timing or restart delay reopens the port): each port's
 * socket is used and closed only under the port's lock, so a frame never reaches a
 * closed descriptor or one the system has since handed to another file. The lock is
 * held for a non-blocking system call at most, never across a callback, and it is
 * priority-inheriting, since the real-time signal thread waits on it. */
#include "can_driver.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <linux/sockios.h>
#include <libsocketcan.h>

#include "can_driver_internal.h"
#include "can_frame.h"
#include "pi_mutex.h"
#include "platform.h"

namespace
{
constexpr U32 DEFAULT_BITRATE = 250000;
constexpr U32 DEFAULT_RESTART_MS = 1000;
/* Bursts between two main-loop passes and bursts of measurement frames must fit. */
constexpr int RECEIVE_BUFFER_BYTES = 32768;
constexpr int TRANSMIT_QUEUE_FRAMES = 1024;
constexpr can_err_mask_t ALL_ERROR_CLASSES = CAN_ERR_MASK;
constexpr size_t STATISTIC_TEXT_MAX = 20;

/* What the driver knows about one port. The socket and the callbacks are read by the
 * signal thread (transmit from the 10 ms task) while the main thread owns the rest. */
struct CanPort
{
    PiMutex lock;
    std::atomic<int> socket{-1}; /* used and changed under lock; read alone only to ask "open?" */
    U32 bitRate = DEFAULT_BITRATE;
    U32 autoRestartMs = DEFAULT_RESTART_MS;
    BOOL bitTimingSet = 0;
    struct can_bittiming bitTiming = {};
    std::atomic<CANCALLBACKFUNC_T> receiveCallback{nullptr};
    std::atomic<CANCALLBACKFUNC_T> transmitCallback{nullptr};
};

std::array<CanPort, CAN_MAX_PORTS> m_can;

bool valid_port(U32 port)
{
    return port < CAN_MAX_PORTS;
}

void interface_name(U32 port, char (&name)[IFNAMSIZ])
{
    snprintf(name, sizeof(name), "can%u", port);
}

/* Steps after the socket exists: a failure leaves no half-configured (possibly
 * blocking) socket behind. The socket is not the port's yet. */
S32 fail_socket(U32 port, int fd, const char* format)
{
    int err = errno;
    printf(format, port, strerror(err));
    close(fd);
    return -1;
}

/* The port's socket, -1 for none, closed under the lock. */
void close_socket(CanPort& p)
{
    std::lock_guard<PiMutex> guard(p.lock);
    const int fd = p.socket.exchange(-1);
    if (fd >= 0) close(fd);
}

S32 reopen(U32 port)
{
    can_close(port);
    return can_open(port, 0);
}
} // namespace

S32 can_open(U32 port, U32 /*binding*/)
{
    if (!valid_port(port)) return -1;
    CanPort& p = m_can[port];
    if (p.socket.load() >= 0) return 0;

    char name[IFNAMSIZ];
    interface_name(port, name);

    /* The interface must be down to take a new configuration. */
    can_do_stop(name);

    if (p.bitTimingSet)
    {
        if (can_set_bittiming(name, &p.bitTiming) != 0)
        {
            printf("Failed to set bit timing for can%u. %s\n", port, strerror(errno));
            return -1;
        }
    }
    else if (can_set_bitrate(name, p.bitRate) != 0)
    {
        printf("Failed to set bitrate for can%u. %s\n", port, strerror(errno));
        return -1;
    }

    struct can_bittiming bt = {};
    if (can_get_bittiming(name, &bt) != 0)
    {
        printf("Failed to get bit timing for can%u. %s\n", port, strerror(errno));
        return -1;
    }
    printf("Bit-timing for can%u:-\n    BR:%d, SP:%d, TQ:%d, PRSEG:%d, PHSEG1:%d, PHSEG2:%d, SJW:%d, "
           "BRP:%d\n",
           port, static_cast<int>(bt.bitrate), static_cast<int>(bt.sample_point), static_cast<int>(bt.tq),
           static_cast<int>(bt.prop_seg), static_cast<int>(bt.phase_seg1), static_cast<int>(bt.phase_seg2),
           static_cast<int>(bt.sjw), static_cast<int>(bt.brp));

    if (can_set_restart_ms(name, p.autoRestartMs) != 0)
    {
        printf("Failed to set auto restart time of %ums for can%u. %s\n", p.autoRestartMs, port,
               strerror(errno));
        return -1;
    }

    /* A stopped interface takes no frames: an open reported as success on it would
     * silently lose every message. */
    if (can_do_start(name) != 0)
    {
        printf("Failed to start can%u. %s\n", port, strerror(errno));
        return -1;
    }

    int fd = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (fd < 0)
    {
        printf("Failed opening socket for can%u. %s\n", port, strerror(errno));
        return -1;
    }

    int rcvbuf = RECEIVE_BUFFER_BYTES;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf)) != 0)
        return fail_socket(port, fd, "Failed setting receive buffers for can%u. %s\n");

    struct ifreq ifr = {};
    snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "%s", name);
    ifr.ifr_qlen = TRANSMIT_QUEUE_FRAMES;
    if (ioctl(fd, SIOCSIFTXQLEN, &ifr) != 0)
        return fail_socket(port, fd, "Failed setting txqueuelen for can%u. %s\n");

    memset(&ifr, 0, sizeof(ifr));
    snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "%s", name);
    if (ioctl(fd, SIOCGIFINDEX, &ifr) != 0)
        return fail_socket(port, fd, "Failed getting canPort index for can%u. %s\n");

    struct sockaddr_can addr = {};
    addr.can_family = AF_CAN;
    addr.can_ifindex = ifr.ifr_ifindex;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0)
        return fail_socket(port, fd, "Failed binding can%u. %s\n");

    can_err_mask_t errMask = ALL_ERROR_CLASSES;
    if (setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errMask, sizeof(errMask)) != 0)
        return fail_socket(port, fd, "Failed enabling errors on can%u. %s\n");

    /* The port must not receive its own transmissions. */
    int loopback = 0;
    if (setsockopt(fd, SOL_CAN_RAW, CAN_RAW_LOOPBACK, &loopback, sizeof(loopback)) != 0)
        return fail_socket(port, fd, "Failed disabling loopback on can%u. %s\n");

    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail_socket(port, fd, "Failed setting O_NONBLOCK on can%u. %s\n");

    /* Only the whole configured, non-blocking socket becomes the port's. */
    std::lock_guard<PiMutex> guard(p.lock);
    p.socket.store(fd);
    return 0;
}

BOOL can_is_open(U32 port)
{
    return (valid_port(port) && m_can[port].socket.load() >= 0) ? 1 : 0;
}

S32 can_close(U32 port)
{
    if (!valid_port(port)) return 0;
    CanPort& p = m_can[port];
    if (p.socket.load() >= 0)
    {
        close_socket(p);
        char name[IFNAMSIZ];
        interface_name(port, name);
        can_do_stop(name);
    }
    return 0;
}

void can_set_receive_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    if (valid_port(port)) m_can[port].receiveCallback.store(callback);
}

void can_set_transmit_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    if (valid_port(port)) m_can[port].transmitCallback.store(callback);
}

void can_bitrate_set(U32 port, U32 bitRate)
{
    if (!valid_port(port)) return;
    m_can[port].bitRate = bitRate;
    if (can_is_open(port)) reopen(port);
}

S32 can_bittiming_set(U32 port, struct can_bittiming* pBitTiming)
{
    if (!valid_port(port) || pBitTiming == nullptr) return -1;
    CanPort& p = m_can[port];
    p.bitTiming = *pBitTiming;
    p.bitRate = pBitTiming->bitrate;
    p.bitTimingSet = 1;
    return can_is_open(port) ? reopen(port) : -1;
}

S32 can_auto_restart_ms_set(U32 port, U32 ms)
{
    if (!valid_port(port)) return -1;
    m_can[port].autoRestartMs = ms;
    return can_is_open(port) ? reopen(port) : -1;
}

S32 can_restart(U32 port)
{
    if (!valid_port(port)) return -1;
    char name[IFNAMSIZ];
    interface_name(port, name);
    return can_do_restart(name);
}

CAN_STATUS_T can_status_get(U32 port)
{
    if (!can_is_open(port)) return CAN_STATUS_STOPPED;
    char name[IFNAMSIZ];
    interface_name(port, name);
    int state = CAN_STATUS_STOPPED;
    can_get_state(name, &state);
    if (state < CAN_STATUS_ERROR_ACTIVE || state > CAN_STATUS_SLEEPING) return CAN_STATUS_STOPPED;
    return static_cast<CAN_STATUS_T>(state);
}

S32 can_transmit_message(U32 port, CAN_MSG_T* pMsg)
{
    if (!valid_port(port) || pMsg == nullptr) return -1;
    CanPort& p = m_can[port];

    struct can_frame frame;
    if (!can_frame_from_msg(pMsg, &frame)) return -1;
    {
        /* One write of the whole frame is atomic for the kernel, so the main and signal
         * threads may send on the same socket. A full transmit queue loses the message. */
        std::lock_guard<PiMutex> guard(p.lock);
        const int fd = p.socket.load();
        if (fd < 0) return -1;
        const ssize_t written = write(fd, &frame, sizeof(frame));
        if (written != static_cast<ssize_t>(sizeof(frame))) return -1;
    }

    CANCALLBACKFUNC_T callback = p.transmitCallback.load();
    if (callback != nullptr) callback(port, pMsg);
    return 0;
}

S32 can_receive_message(U32 port, CAN_MSG_T* pMsg)
{
    if (!valid_port(port) || pMsg == nullptr) return -1;
    CanPort& p = m_can[port];

    {
        std::lock_guard<PiMutex> guard(p.lock);
        const int fd = p.socket.load();
        if (fd < 0) return -1;
        for (;;)
        {
            struct can_frame frame;
            ssize_t got = read(fd, &frame, sizeof(frame));
            if (got <= 0) return -1; /* nothing waiting, or an error */

            if (can_msg_from_frame(&frame, got, pMsg) != CanRxVerdict::Deliver) continue;

            struct timeval tv;
            if (ioctl(fd, SIOCGSTAMP, &tv) == 0)
                pMsg->timestampMicrosecs =
                    static_cast<U64>(tv.tv_sec) * 1000000u + static_cast<U64>(tv.tv_usec);
            break;
        }
    }

    /* Outside the lock: the receive path of the XCP slave transmits its answer. */
    CANCALLBACKFUNC_T callback = p.receiveCallback.load();
    if (callback != nullptr) callback(port, pMsg);
    return 0;
}

BOOL can_statistics_get(U32 port, CAN_STATISTICS_T* pStatistics)
{
    if (pStatistics == nullptr) return 0;
    memset(pStatistics, 0, sizeof(*pStatistics));
    if (!valid_port(port)) return 0;

    static constexpr std::array<const char*, 6> NAMES = {"rx_bytes", "rx_packets", "rx_errors",
                                                         "tx_bytes", "tx_packets", "tx_errors"};
    U64* fields[NAMES.size()] = {&pStatistics->rx_bytes, &pStatistics->rx_packets, &pStatistics->rx_errors,
                                 &pStatistics->tx_bytes, &pStatistics->tx_packets, &pStatistics->tx_errors};
    bool anyRead = false;
    for (size_t i = 0; i < NAMES.size(); ++i)
    {
        char path[96];
        snprintf(path, sizeof(path), "/sys/class/net/can%u/statistics/%s", port, NAMES[i]);
        char text[STATISTIC_TEXT_MAX + 1];
        if (read_attribute(path, text, sizeof(text)))
        {
            *fields[i] = static_cast<U64>(strtoll(text, nullptr, 10));
            anyRead = true;
        }
    }
    /* No interface at all is not a set of zero counters. */
    return anyRead ? 1 : 0;
}

void can_test_adopt_socket(U32 port, int fd)
{
    if (!valid_port(port)) return;
    std::lock_guard<PiMutex> guard(m_can[port].lock);
    m_can[port].socket.store(fd);
}

void can_test_reset(void)
{
    for (U32 port = 0; port < CAN_MAX_PORTS; ++port)
    {
        CanPort& p = m_can[port];
        close_socket(p);
        p.bitRate = DEFAULT_BITRATE;
        p.autoRestartMs = DEFAULT_RESTART_MS;
        p.bitTimingSet = 0;
        p.bitTiming = {};
        p.receiveCallback.store(nullptr);
        p.transmitCallback.store(nullptr);
    }
}
