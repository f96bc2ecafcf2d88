/* Writes of transmitted frames to the PC CAN adapter. An adapter whose transmit queue is
 * full refuses a write; a frame the gateway already has is then kept here and offered
 * to the adapter again, before any later frame of its port, at every later write and
 * every receive pass, until the adapter takes it. Its sender is not asked to offer it
 * again, so the gateway gets each frame once. */
#ifndef SIM_CAN_ADAPTER_H
#define SIM_CAN_ADAPTER_H

#include "kit_types.h"

/* Frames kept per port for an adapter that refuses; beyond them a frame the gateway has
 * is lost at the adapter (one that refuses this long is not sending at all). */
constexpr U32 SIM_CAN_ADAPTER_BACKLOG = 32;

/* Writes the frame on the port with the binding (handle = port number). 0 when the
 * adapter took it, or it is kept for a later offer (only when gatewayTook); -1 when it
 * did not and the sender is to offer it again (the gateway did not take it either). */
S32 can_adapter_write(U32 port, U32 binding, const CAN_MSG_T* pMsg, BOOL gatewayTook);
/* Offers the port's kept frames to the adapter again, in order, until it refuses one. */
void can_adapter_retry(U32 port);

#endif /* SIM_CAN_ADAPTER_H */
