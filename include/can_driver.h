/* The CAN driver of ports 0 and 1: configuration, frames in and out through per-port
 * callbacks, controller state and interface statistics. */
#ifndef CAN_DRIVER_H
#define CAN_DRIVER_H

#include "kit_types.h"

/* The Linux CAN bit-timing record, eight U32 in this order. */
struct can_bittiming;

S32 can_open(U32 port, U32 binding);
BOOL can_is_open(U32 port);
S32 can_close(U32 port);
void can_set_receive_callback(U32 port, CANCALLBACKFUNC_T callback);
void can_set_transmit_callback(U32 port, CANCALLBACKFUNC_T callback);
void can_bitrate_set(U32 port, U32 bitRate);
S32 can_bittiming_set(U32 port, struct can_bittiming* pBitTiming);
S32 can_auto_restart_ms_set(U32 port, U32 ms);
S32 can_restart(U32 port);
CAN_STATUS_T can_status_get(U32 port);
S32 can_transmit_message(U32 port, CAN_MSG_T* pMsg);
S32 can_receive_message(U32 port, CAN_MSG_T* pMsg);
BOOL can_statistics_get(U32 port, CAN_STATISTICS_T* pStatistics);

#endif /* CAN_DRIVER_H */
