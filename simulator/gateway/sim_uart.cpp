/* The serial ports of the simulator: no device is opened; writes and opens become gateway
 * messages, and data from the gateway reaches the port's receive callback. */
#include "uart.h"

#include "gw_links.h"
#include "gw_messages.h"
#include "pelmar_net.h"
#include "sim_gateway_link.h"

#include <mutex>

namespace
{
constexpr U32 kPorts = 4;
// One entry per port, numbered from 0, unlike the I/O board's channels. The settings are kept as
// the codes given to uart_open, so uart_get_config returns codes too.
struct UARTPORT_T
{
    BOOL inUse;
    U32 speed, dataBits, stopBits, parity;
    UARTCALLBACKFUNC_T callback;
};
std::mutex m_lock;
UARTPORT_T m_ports[kPorts];

S32 data_handler(NetConnection*, const U8* p, U32 length)
{
    U32 port, count;
    const U8* bytes;
    // The port is tested only after decoding has succeeded, because it has no value before that.
    if (!gw_decode_uart_data(p, length, &port, &bytes, &count) || port >= kPorts) return 0;
    UARTCALLBACKFUNC_T cb;
    {
        // The callback is copied under the lock and called after its release, so it may itself
        // call uart functions that take this lock.
        std::lock_guard<std::mutex> lock(m_lock);
        cb = m_ports[port].callback;
    }
    if (cb) cb(const_cast<U8*>(bytes), count);
    return 0;
}
} // namespace

void uart_gateway_attach(NetConnection* pConn)
{
    gw_link_set(GW_LINK_UART, pConn);
    net_set_callback(PELMARNET_TYPE_UART_DATA, data_handler);
}

BOOL uart_open(U32 port, U32 speedCode, U32 dataBitsCode, U32 stopBitsCode, U32 parityCode,
               UARTCALLBACKFUNC_T callback)
{
    if (port >= kPorts) return 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Recorded before the open message is sent, so data that the gateway returns at once
        // already finds the callback. Opening a port again replaces its settings and callback.
        m_ports[port] = {1, speedCode, dataBitsCode, stopBitsCode, parityCode, callback};
    }
    U8* p = net_alloc_payload(20);
    if (p)
        net_send(gw_link_get(GW_LINK_UART), PELMARNET_TYPE_UART_OPEN, p,
                 gw_build_uart_open(p, port, speedCode, dataBitsCode, stopBitsCode, parityCode));
    return 1;
}

BOOL uart_open_custom(U32, U32, U32, U32, U32, UARTCALLBACKFUNC_T)
{
    return 0;
}

BOOL uart_close(U32 port)
{
    if (port >= kPorts) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_ports[port].inUse = 0;
    return 1;
}

BOOL uart_flush(U32, BOOL, BOOL)
{
    return 1;
}
BOOL uart_read_byte(U32, U8*)
{
    return 0;
}

// Received bytes go to the port's callback and are not buffered, so polling reads report zero
// bytes and fail.
BOOL uart_read_buffer(U32, U8*, U32, U32* pCount)
{
    if (pCount) *pCount = 0;
    return 0;
}

BOOL uart_read_buffer_wait(U32, U8*, U32, U32, U32* pCount)
{
    if (pCount) *pCount = 0;
    return 0;
}

BOOL uart_write_byte(U32 port, U8 byte)
{
    return uart_write_buffer(port, &byte, 1);
}

BOOL uart_write_buffer(U32 port, const U8* pBuffer, U32 length)
{
    // A null buffer is accepted only with length 0.
    if (port >= kPorts || (!pBuffer && length)) return 0;
    // A receiver holds one message of at most GW_UART_DATA_MAX data bytes: a longer
    // write goes out as several messages, in order.
    U32 done = 0;
    // The body runs at least once, so a write of length 0 still sends one message without data.
    do
    {
        const U32 left = length - done;
        // With a limit of M, a write of 2M + 1 bytes goes out as M, M and 1.
        const U32 count = left < GW_UART_DATA_MAX ? left : GW_UART_DATA_MAX;
        U8* p = net_alloc_payload(GW_UART_DATA_HEADER + count);
        // Pieces sent earlier in the loop are not taken back, so 0 can also mean a partly sent
        // write.
        if (!p) return 0;
        net_send(gw_link_get(GW_LINK_UART), PELMARNET_TYPE_UART_DATA, p,
                 gw_build_uart_data(p, port, pBuffer + done, count));
        done += count;
    } while (done < length);
    return 1;
}

int uart_get_porthandle(U32)
{
    return -1;
}

// Each output pointer may be null. For a port that is not open the outputs stay untouched.
BOOL uart_get_config(U32 port, U32* speed, U32* dataBits, U32* stopBits, U32* parity, UARTCALLBACKFUNC_T* cb)
{
    if (port >= kPorts) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    const UARTPORT_T& u = m_ports[port];
    if (!u.inUse) return 0;
    if (speed) *speed = u.speed;
    if (dataBits) *dataBits = u.dataBits;
    if (stopBits) *stopBits = u.stopBits;
    if (parity) *parity = u.parity;
    if (cb) *cb = u.callback;
    return 1;
}
