/* The simulator's port work of the application's CAN channel blocks (the variant of
 * model/CAN_block_bus.cpp that the simulator's build of the application links): each
 * block's port has an adapter binding of its own, made by its first start and kept for
 * the whole run. A start opens the adapter channel at the adapter's fixed rate; the
 * gateway is asked for no bit rate. A frame goes to the gateway copy through the driver,
 * then to the adapter, also when no gateway is connected. A frame that either took
 * counts as sent, so the XCP transport never offers an answer again that already went
 * out; only a frame that neither took is refused. */
#include "CAN_block_bus.h"

#include "can_driver.h"
#include "can_frame_convert.h"
#include "canlib_binding.h"

#include <atomic>

namespace
{
constexpr U32 kPorts = 2;
std::atomic<CANLIB_BINDING_T> m_blockBinding[kPorts];

CANLIB_BINDING_T block_binding(CAN_PORTS_T port)
{
    return static_cast<U32>(port) < kPorts ? m_blockBinding[port].load() : CANLIB_BINDING_NONE;
}
} // namespace

void CanBlock_OpenPort(CAN_PORTS_T port)
{
    if (static_cast<U32>(port) >= kPorts) return;
    CANLIB_BINDING_T binding = m_blockBinding[port];
    if (binding == CANLIB_BINDING_NONE)
    {
        binding = canlib_create();
        m_blockBinding[port] = binding;
    }
    // The adapter's handle is the port number: the two channels are the first two opened.
    const S32 handle = static_cast<S32>(port);
    (void)canlib_open_channel(binding, handle);
    canlib_set_bus_params(binding, handle, CANLIB_BITRATE);
    (void)can_open(port, binding);
    canlib_bus_on(binding, handle);
}

U32 CanBlock_Binding(CAN_PORTS_T ownPort)
{
    return block_binding(ownPort);
}

int32_T CanBlock_Send(CAN_PORTS_T port, CAN_MSG_T* pFrame)
{
    if (pFrame == nullptr) return -1;
    const bool toGateway = can_transmit_message(port, pFrame) == 0;
    const CANLIB_BINDING_T binding = block_binding(port);
    const U32 length =
        pFrame->msg_length > CAN_CONTENT_MAX_LENGTH ? CAN_CONTENT_MAX_LENGTH : pFrame->msg_length;
    // Without the adapter library the write does nothing and reports 0: the frame is
    // lost as on a port that failed to open, not kept for ever.
    const bool toAdapter = binding != CANLIB_BINDING_NONE &&
                           canlib_write(binding, static_cast<S32>(port), pFrame->id, pFrame->msg_content,
                                        length, can_adapter_write_flags(pFrame->extend)) == 0;
    return toGateway || toAdapter ? 0 : -1;
}
