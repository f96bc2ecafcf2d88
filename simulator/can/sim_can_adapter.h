/* Sends of transmitted frames to the gateway copy and the PC CAN adapter. An adapter whose
 * transmit queue is full refuses a write; a frame the gateway already has is then kept
 * here and offered to the adapter again, before any later frame of its port, at every
 * later send and every receive pass, until the adapter takes it. Its sender is not asked
 * to offer it again, so the gateway gets each frame once. A frame that can be neither
 * written nor kept (the keep is full) is refused to its sender before the gateway gets
 * it, so the sender's retry sends it once to both. */
#ifndef SIM_CAN_ADAPTER_H
#define SIM_CAN_ADAPTER_H

#include "kit_types.h"

/* Frames kept per port for an adapter that refuses; beyond them a frame is refused to its
 * sender (an adapter that refuses this long is not sending at all). */
constexpr U32 SIM_CAN_ADAPTER_BACKLOG = 32;

/* Sends the frame to the gateway (when linked), then writes it to the adapter on the port
 * with the binding (handle = port number). 0 when the adapter took it, or it is kept for a
 * later offer (only when the gateway took it); -1 when the sender is to offer it again:
 * the adapter refused it and the gateway did not take it, or it could not have been kept
 * and went nowhere. */
S32 can_adapter_send(U32 port, U32 binding, CAN_MSG_T* pMsg);
/* Offers the port's kept frames to the adapter again, in order, until it refuses one. */
void can_adapter_retry(U32 port);

#endif /* SIM_CAN_ADAPTER_H */
