/* Connection sequence of the gateway link, the status message and the buzzer message. */
#include "sim_gateway_link.h"

#include "gw_links.h"
#include "gw_messages.h"
#include "pelmar_net.h"

#include <atomic>

namespace
{
// Atomic because a new handler can be stored while the poll thread loads it in
// status_message_handler.
std::atomic<SIMGATEWAYSTATUSFUNC_T> m_statusHandler{nullptr};

S32 status_message_handler(NetConnection*, const U8* pPayload, U32 length)
{
    U32 code = 0;
    if (!gw_decode_u32(pPayload, length, &code)) return 0;
    // One load serves both the null test and the call, so a handler swapped in between cannot be
    // half seen.
    if (SIMGATEWAYSTATUSFUNC_T handler = m_statusHandler.load()) handler(code);
    return 0;
}
} // namespace

void* sim_gateway_connect(const char* address, U32 functionMask)
{
    if (net_init() != 0) return nullptr;
    NetConnection* c = net_connect(address);
    // Set before the null test, so a failed connect also replaces the runner link, with null.
    gw_link_set(GW_LINK_RUNNER, c);
    if (!c) return nullptr;
    ioboard_gateway_attach(c);
    can_gateway_attach(c);
    gw_link_set(GW_LINK_BUZZER, c);
    uart_gateway_attach(c);
    net_send_u32(c, PELMARNET_TYPE_ANALOG_IN_MASK, gw_analog_in_mask(functionMask));
    net_send_u32(c, PELMARNET_TYPE_DIGITAL_OUT_MASK, gw_digital_out_mask(functionMask));
    net_send_u32(c, PELMARNET_TYPE_DIGITAL_IN_MASK, gw_digital_in_mask(functionMask));
    net_send_u32(c, PELMARNET_TYPE_CAN_MASK, gw_can_mask(functionMask));
    // Started last, when the drivers have registered their callbacks and the masks have been
    // handed to the send calls.
    net_start_poll_thread();
    return c;
}

void sim_gateway_set_status_handler(SIMGATEWAYSTATUSFUNC_T handler)
{
    m_statusHandler.store(handler);
    // The handler is stored first, so the first message that reaches the callback already finds
    // it.
    net_set_callback(PELMARNET_TYPE_STATUS, status_message_handler);
}

void sim_gateway_send_buzzer(void* pConnection, U16 value)
{
    if (!net_is_connection(pConnection)) return;
    U8* p = net_alloc_payload(2);
    if (!p) return;
    gw_put_u16(p, value);
    net_send(static_cast<NetConnection*>(pConnection), PELMARNET_TYPE_BUZZER, p, 2);
}
