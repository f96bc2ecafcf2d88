/* CAN channel block 463__0004 (port 0): the receive table and one-frame receive stores of
 * the gauge message (0x63) and the XCP command (0x200) and broadcast (0x100) ids, the
 * transmit stores and send operations of message 0x64, the XCP frames and message 0,
 * and the channel's start and bit-rate probes. */
#ifndef CAN_463__0004_H
#define CAN_463__0004_H

#include "kit_types.h"

extern int started_463__0004;

void start_CAN_463__0004(void);
/* The port arrives as the driver's callback type gives it. */
void rxTable_463__0004(U32 canPort, CAN_MSG_T* pMsg);
void UpdatePeriodicCanTx_463__0004(void);
int tryBaudRate_463__0004(CAN_PORTS_T port, U32 bitrate);
long autoDetectBaudRate_463__0004(CAN_PORTS_T port);

/* Gauge message store (id 0x63): keeps 8-byte frames only. */
void rxFn_405__0006(uint32_T id, uint8_T len, const uint8_T* data);
uint8_T can_get_405__0006(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length);

/* XCP command store (id 0x200) and broadcast store (id 0x100). */
void rxFn_568__0001(uint32_T id, uint8_T len, const uint8_T* data);
void rxFn_558__0001(uint32_T id, uint8_T len, const uint8_T* data);
uint8_T can_get_568__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length);
uint8_T can_get_558__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length);

/* Message 0x64 out. */
void can_update_370__0005(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
void can_send_370__0005(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
uint32_T can_set_period_370__0005(uint32_T period);

/* XCP frames out: recorded in a 20-slot ring and sent on port 0. Answers the driver's
 * result (0 sent, -1 refused) so that the XCP transport can keep a refused frame. */
void can_update_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
int32_T can_send_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
uint32_T can_set_period_581__0001(uint32_T period);

/* Message 0 (at most 2 bytes recorded); not used by this application. */
void can_update_0(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
void can_send_0(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
uint32_T can_set_period_0(uint32_T period);

/* The shared send path: records nothing, starts port 0 when needed and hands the
 * frame (8 data bytes read) to the driver under the channel lock. */
int32_T can_transmit_463__0004(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);

#endif /* CAN_463__0004_H */
