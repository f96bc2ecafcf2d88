/* The simulator's port work of the application's CAN channel blocks (the variant of
 * model/CAN_block_bus.cpp that the simulator's build of the application links): each
 * block's port has an adapter binding of its own, made by its first start and kept for
 * the whole run. A start opens the adapter channel at the adapter's fixed rate; the
 * gateway is asked for no bit rate. A frame goes to the gateway copy through the driver,
 * then to the adapter, also when no gateway is connected. The adapter's answer decides
 * for the adapter: a frame it refused that the gateway took is kept and offered to it
 * again until it takes it, and counts as sent, so that the XCP transport does not offer
 * it again and the gateway gets it once; a frame that neither took, or that the full
 * keep could not take, is refused (and in the latter case never sent to the gateway),
 * and its sender offers it again. */
#include "CAN_block_bus.h"

#include "can_driver.h"
#include "can_frame_convert.h"
#include "canlib_binding.h"
#include "sim_can_adapter.h"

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
    return can_adapter_send(port, block_binding(port), pFrame);
}
