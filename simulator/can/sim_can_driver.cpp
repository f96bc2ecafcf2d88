/* The simulator's CAN driver under the terminal's names: frames are received from the
 * PC CAN adapter; every transmitted frame goes to the gateway, which also reports the
 * controller states and statistics. Writing the application's frames to the adapter is
 * asked for by the simulator's CAN block variant (sim_can_blocks.cpp), so that a frame
 * the driver transmits for other reasons (a bit-rate probe's zeroed frame) reaches the
 * gateway only; the frames the adapter refused are kept and offered again here. */
#include "can_driver.h"

#include "can_frame_convert.h"
#include "canlib_binding.h"
#include "gw_links.h"
#include "gw_messages.h"
#include "pelmar_net.h"
#include "sim_gateway_link.h"
#include "sim_can_adapter.h"
#include "sim_can_test.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
constexpr U32 kPorts = GW_CAN_PORTS;
std::atomic<CANLIB_BINDING_T> m_binding[kPorts];
std::atomic<CANCALLBACKFUNC_T> m_rxCallback[kPorts];
std::atomic<CANCALLBACKFUNC_T> m_txCallback[kPorts];
std::atomic<bool> m_receiveAreaMade{false};

// Reported by the gateway on the poll thread, read by the application's threads.
std::mutex m_lock;
CAN_STATUS_T m_status[kPorts] = {CAN_STATUS_BUS_OFF, CAN_STATUS_BUS_OFF};
CAN_STATISTICS_T m_statistics[kPorts] = {};

S32 status_handler(NetConnection* c, const U8* p, U32 length)
{
    gw_link_adopt(GW_LINK_CAN, c);
    CAN_STATUS_T states[kPorts];
    if (gw_decode_can_status(p, length, states))
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_status[0] = states[0];
        m_status[1] = states[1];
    }
    return 0;
}

S32 statistics_handler(NetConnection* c, const U8* p, U32 length)
{
    gw_link_adopt(GW_LINK_CAN, c);
    CAN_STATISTICS_T stats[kPorts];
    if (gw_decode_can_statistics(p, length, stats))
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_statistics[0] = stats[0];
        m_statistics[1] = stats[1];
    }
    return 0;
}

S32 frame_handler(NetConnection* c, const U8*, U32)
{
    // Frames from the gateway have no consumer: the adapter delivers what is received.
    gw_link_adopt(GW_LINK_CAN, c);
    return 0;
}
} // namespace

namespace
{
/* A frame refused by the adapter while the gateway had it, as written to the adapter. */
struct AdapterFrame
{
    CANLIB_BINDING_T binding;
    U32 id;
    U8 data[8];
    U32 length;
    U32 flags;
};

/* Kept frames per port, oldest first, and the places promised to sends in progress; the
 * lock also keeps the writes of a port in order between the senders' threads and the
 * receive pass. */
std::mutex m_adapterLock;
std::array<std::array<AdapterFrame, SIM_CAN_ADAPTER_BACKLOG>, kPorts> m_kept{};
std::array<U32, kPorts> m_keptFirst{};
std::array<std::atomic<U32>, kPorts> m_keptCount{};
std::array<U32, kPorts> m_reserved{};

bool adapter_takes(U32 port, const AdapterFrame& f)
{
    return canlib_write(f.binding, static_cast<S32>(port), f.id, f.data, f.length, f.flags) == 0;
}

/* True when nothing is kept any longer. Caller holds m_adapterLock. */
bool offer_kept_locked(U32 port)
{
    while (m_keptCount[port] != 0)
    {
        if (!adapter_takes(port, m_kept[port][m_keptFirst[port]])) return false;
        m_keptFirst[port] = (m_keptFirst[port] + 1) % SIM_CAN_ADAPTER_BACKLOG;
        --m_keptCount[port];
    }
    return true;
}

/* Promises the frame about to be sent a place at the adapter before the gateway gets it:
 * the keep has room for it should the adapter refuse. A full keep is offered to the
 * adapter first; false when it stays full, so the frame can go nowhere. Caller holds
 * m_adapterLock. */
bool reserve_locked(U32 port)
{
    const auto full = [port] { return m_keptCount[port] + m_reserved[port] >= SIM_CAN_ADAPTER_BACKLOG; };
    if (full()) (void)offer_kept_locked(port);
    if (full()) return false;
    ++m_reserved[port];
    return true;
}
} // namespace

S32 can_adapter_send(U32 port, U32 binding, CAN_MSG_T* pMsg)
{
    if (port >= kPorts || pMsg == nullptr) return -1;
    // A port its block never opened has no adapter channel: the frame is the gateway's
    // alone. (Without the adapter library the write itself does nothing and reports 0.)
    if (binding == CANLIB_BINDING_NONE) return can_transmit_message(port, pMsg) == 0 ? 0 : -1;
    {
        std::lock_guard<std::mutex> lock(m_adapterLock);
        if (!reserve_locked(port)) return -1;
    }
    // The gateway send may wait for a slow gateway: not under the lock, so a receive
    // pass is not held up by it.
    const bool gatewayTook = can_transmit_message(port, pMsg) == 0;
    AdapterFrame f{binding, pMsg->id, {}, pMsg->msg_length, can_adapter_write_flags(pMsg->extend)};
    if (f.length > CAN_CONTENT_MAX_LENGTH) f.length = CAN_CONTENT_MAX_LENGTH;
    std::memcpy(f.data, pMsg->msg_content, sizeof f.data);
    std::lock_guard<std::mutex> lock(m_adapterLock);
    --m_reserved[port];
    if (offer_kept_locked(port) && adapter_takes(port, f)) return 0;
    if (!gatewayTook) return -1;
    // The promised place: kept and reserved frames never exceed the keep.
    const U32 count = m_keptCount[port];
    m_kept[port][(m_keptFirst[port] + count) % SIM_CAN_ADAPTER_BACKLOG] = f;
    m_keptCount[port] = count + 1;
    return 0;
}

void can_adapter_retry(U32 port)
{
    if (port >= kPorts || m_keptCount[port] == 0) return;
    std::lock_guard<std::mutex> lock(m_adapterLock);
    (void)offer_kept_locked(port);
}

void can_gateway_attach(NetConnection* pConn)
{
    gw_link_set(GW_LINK_CAN, pConn);
    net_set_callback(PELMARNET_TYPE_CAN_FRAME, frame_handler);
    net_set_callback(PELMARNET_TYPE_CAN_STATUS, status_handler);
    net_set_callback(PELMARNET_TYPE_CAN_STATISTICS, statistics_handler);
}

namespace
{
// The adapter's handle is the port number: the two channels are the first two opened.
CANLIB_BINDING_T make_port_binding(U32 port)
{
    const CANLIB_BINDING_T b = canlib_create();
    canlib_open_channel(b, static_cast<S32>(port));
    canlib_set_bus_params(b, static_cast<S32>(port), CANLIB_BITRATE);
    canlib_bus_on(b, static_cast<S32>(port));
    return b;
}
} // namespace

S32 can_open(U32 port, U32 binding)
{
    m_receiveAreaMade = true;
    if (port >= kPorts) return 0;
    if (binding != CANLIB_BINDING_NONE)
    {
        m_binding[port] = binding;
    }
    else if (m_binding[port] == CANLIB_BINDING_NONE)
    {
        // A caller that makes no binding of its own: the port gets one, so it receives.
        m_binding[port] = make_port_binding(port);
    }
    return 0;
}

BOOL can_is_open(U32 port)
{
    return port < kPorts && m_binding[port] != CANLIB_BINDING_NONE ? 1 : 0;
}

S32 can_close(U32)
{
    return 0;
}

void can_set_receive_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    if (port < kPorts) m_rxCallback[port] = callback;
}

void can_set_transmit_callback(U32 port, CANCALLBACKFUNC_T callback)
{
    if (port < kPorts) m_txCallback[port] = callback;
}

S32 can_transmit_message(U32 port, CAN_MSG_T* pMsg)
{
    if (!pMsg || port >= kPorts) return -1;
    NetConnection* c = gw_link_get(GW_LINK_CAN);
    if (!c) return -1;
    U8* p = net_alloc_payload(GW_CAN_FRAME_OUT_SIZE);
    if (p) net_send(c, PELMARNET_TYPE_CAN_FRAME, p, gw_build_can_frame(p, port, pMsg));
    if (CANCALLBACKFUNC_T cb = m_txCallback[port]) cb(port, pMsg);
    return 0;
}

S32 can_receive_message(U32 port, CAN_MSG_T* pMsg)
{
    if (!m_receiveAreaMade || port >= kPorts || !pMsg) return -1;
    const CANLIB_BINDING_T binding = m_binding[port];
    if (binding == CANLIB_BINDING_NONE) return -1;
    // Every receive pass also offers the adapter what it refused before.
    can_adapter_retry(port);
    U32 id = 0, length = 0, flags = 0, time = 0;
    U8 data[8] = {};
    if (canlib_read(binding, static_cast<S32>(port), &id, data, &length, &flags, &time) != 0) return -1;
    can_frame_from_adapter(id, data, length, flags, time, pMsg);
    if (CANCALLBACKFUNC_T cb = m_rxCallback[port]) cb(port, pMsg);
    return 0;
}

CAN_STATUS_T can_status_get(U32 port)
{
    if (port >= kPorts) return CAN_STATUS_BUS_OFF;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_status[port];
}

BOOL can_statistics_get(U32 port, CAN_STATISTICS_T* pStatistics)
{
    if (port >= kPorts || !pStatistics) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *pStatistics = m_statistics[port];
    return 1;
}

S32 can_auto_restart_ms_set(U32 port, U32 ms)
{
    net_send_u32_pair(gw_link_get(GW_LINK_CAN), PELMARNET_TYPE_CAN_AUTO_RESTART, port, ms);
    return 0;
}

S32 can_restart(U32 port)
{
    net_send_u32(gw_link_get(GW_LINK_CAN), PELMARNET_TYPE_CAN_RESTART, port);
    return 0;
}

void can_bitrate_set(U32 port, U32 bitRate)
{
    net_send_u32_pair(gw_link_get(GW_LINK_CAN), PELMARNET_TYPE_CAN_BITRATE, port, bitRate);
}

S32 can_bittiming_set(U32, struct can_bittiming* pBitTiming)
{
    if (!pBitTiming) return 0;
    U32 words[8];
    std::memcpy(words, pBitTiming, sizeof words); // eight U32 in their order
    U8* p = net_alloc_payload(32);
    if (p) net_send(gw_link_get(GW_LINK_CAN), PELMARNET_TYPE_CAN_BITTIMING, p, gw_build_bittiming(p, words));
    return 0;
}

void can_sim_test_reset(void)
{
    for (U32 port = 0; port < kPorts; ++port)
    {
        const CANLIB_BINDING_T binding = m_binding[port].exchange(CANLIB_BINDING_NONE);
        bool shared = false;
        for (U32 other = port + 1; other < kPorts; ++other)
            shared = shared || m_binding[other] == binding;
        if (!shared) canlib_destroy(binding);
        m_rxCallback[port] = nullptr;
        m_txCallback[port] = nullptr;
    }
    m_receiveAreaMade = false;
    {
        std::lock_guard<std::mutex> lock(m_adapterLock);
        for (U32 port = 0; port < kPorts; ++port)
        {
            m_keptFirst[port] = 0;
            m_keptCount[port] = 0;
            m_reserved[port] = 0;
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (U32 port = 0; port < kPorts; ++port)
    {
        m_status[port] = CAN_STATUS_BUS_OFF;
        m_statistics[port] = {};
    }
}
