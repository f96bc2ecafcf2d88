/* Test platform: the CAN driver of ports 0 and 1 as queues: injected frames are
 * delivered to the receive callback by can_receive_message, sent frames are recorded. */
#include <array>
#include <cstring>
#include <deque>
#include <vector>
#include "can_driver.h"
#include "testplatform.h"
#include "tp_internal.h"

namespace
{
// Keeps a Port for each CAN port and one common list of sent frames, all guarded by tp::lock(). An
// injected frame waits in its port's queue until can_receive_message copies it out and hands it to
// rx; can_transmit_message records a copy in m_sent and then calls tx. Both need an open port,
// while injecting and setting callbacks or the bit rate also work on a closed one.
struct Port
{
    bool open = false;
    bool transmitFails = false;
    U32 bitrate = 0;
    CANCALLBACKFUNC_T rx = nullptr;
    CANCALLBACKFUNC_T tx = nullptr;
    std::deque<CAN_MSG_T> queue;
};

std::array<Port, CAN_MAX_PORTS> m_ports;
std::vector<TpCanFrame> m_sent;

// Gives null from CAN_MAX_PORTS upwards, so callers test the result. The pointer leads into shared
// state and is used only while the lock is held.
Port* port_of(U32 port)
{
    return port < CAN_MAX_PORTS ? &m_ports[port] : nullptr;
}
} // namespace

void tp::reset_can()
{
    std::lock_guard guard(tp::lock());
    // This also drops the callbacks and closes the ports, so a test has to register and open again
    // after a reset.
    m_ports = {};
    m_sent.clear();
}

void tp_can_inject(U32 port, const CAN_MSG_T& msg)
{
    std::lock_guard guard(tp::lock());
    if (Port* p = port_of(port)) p->queue.push_back(msg);
}

CAN_MSG_T tp_can_frame(U32 id, std::initializer_list<U8> bytes)
{
    CAN_MSG_T m{};
    m.id = id;
    for (U8 b : bytes)
    {
        // Bytes beyond the maximum are dropped without an error, and msg_length stops at
        // CAN_CONTENT_MAX_LENGTH.
        if (m.msg_length >= CAN_CONTENT_MAX_LENGTH) break;
        m.msg_content[m.msg_length++] = b;
    }
    return m;
}

std::vector<TpCanFrame> tp_can_sent(void)
{
    std::lock_guard guard(tp::lock());
    return m_sent;
}
void tp_can_clear_sent(void)
{
    std::lock_guard guard(tp::lock());
    m_sent.clear();
}

void tp_can_set_transmit_fails(U32 port, bool fails)
{
    std::lock_guard guard(tp::lock());
    if (Port* p = port_of(port)) p->transmitFails = fails;
}

U32 tp_can_bitrate(U32 port)
{
    std::lock_guard guard(tp::lock());
    Port* p = port_of(port);
    return p == nullptr ? 0 : p->bitrate;
}

size_t tp_can_pending(U32 port)
{
    std::lock_guard guard(tp::lock());
    Port* p = port_of(port);
    return p == nullptr ? 0 : p->queue.size();
}

/* ---- Platform functions ---------------------------------------------------------- */

S32 can_open(U32 port, U32)
{
    std::lock_guard guard(tp::lock());
    Port* p = port_of(port);
    if (p == nullptr) return -1;
    p->open = true;
    return 0;
}

BOOL can_is_open(U32 port)
{
    std::lock_guard guard(tp::lock());
    Port* p = port_of(port);
    return p != nullptr && p->open;
}

S32 can_close(U32 port)
{
    std::lock_guard guard(tp::lock());
    // Only the open flag changes: queued frames, callbacks and bit rate are still there when the
    // port is opened again.
    if (Port* p = port_of(port)) p->open = false;
    return 0;
}

void can_set_receive_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    std::lock_guard guard(tp::lock());
    if (Port* p = port_of(port)) p->rx = callback;
}

void can_set_transmit_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    std::lock_guard guard(tp::lock());
    if (Port* p = port_of(port)) p->tx = callback;
}

void can_bitrate_set(U32 port, U32 bitRate)
{
    std::lock_guard guard(tp::lock());
    if (Port* p = port_of(port)) p->bitrate = bitRate;
}
S32 can_bittiming_set(U32, struct can_bittiming*)
{
    return -1;
}
S32 can_auto_restart_ms_set(U32, U32)
{
    return -1;
}
S32 can_restart(U32)
{
    return 0;
}

CAN_STATUS_T can_status_get(U32 port)
{
    // can_is_open takes the lock itself, so none is held here.
    return can_is_open(port) ? CAN_STATUS_ERROR_ACTIVE : CAN_STATUS_STOPPED;
}

/* The callbacks run without the platform lock, as on the terminal where the driver
 * takes none: a callback may send or receive in turn. */
S32 can_transmit_message(U32 port, CAN_MSG_T* pMsg)
{
    CANCALLBACKFUNC_T tx = nullptr;
    {
        std::lock_guard guard(tp::lock());
        Port* p = port_of(port);
        if (p == nullptr || !p->open || pMsg == nullptr) return -1;
        if (pMsg->msg_length > CAN_CONTENT_MAX_LENGTH || p->transmitFails) return -1;
        // Refused frames have already returned -1, so they are neither recorded nor passed to tx.
        m_sent.push_back({port, *pMsg});
        tx = p->tx;
    }
    if (tx != nullptr) tx(port, pMsg);
    return 0;
}

S32 can_receive_message(U32 port, CAN_MSG_T* pMsg)
{
    CANCALLBACKFUNC_T rx = nullptr;
    {
        std::lock_guard guard(tp::lock());
        Port* p = port_of(port);
        if (p == nullptr || !p->open || p->queue.empty() || pMsg == nullptr) return -1;
        *pMsg = p->queue.front();
        // The frame leaves the queue before rx runs. With A and B queued, a callback for A that
        // receives again gets B.
        p->queue.pop_front();
        rx = p->rx;
    }
    if (rx != nullptr) rx(port, pMsg);
    return 0;
}

BOOL can_statistics_get(U32, CAN_STATISTICS_T* pStatistics)
{
    // The port number is ignored and the counters are zero; a null pointer is accepted and still
    // answers TRUE.
    if (pStatistics != nullptr) std::memset(pStatistics, 0, sizeof(*pStatistics));
    return TRUE;
}
