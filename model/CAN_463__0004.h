/* CAN channel block 463__0004 (port 0): the receive stores and the transmit store that
 * the XCP binding reads and sends through. The gauge message and the channel's start,
 * receive table and probes belong to the same block. */
#ifndef CAN_463__0004_H
#define CAN_463__0004_H

#include "kit_types.h"

/* XCP command store (id 0x200) and broadcast store (id 0x100). */
void rxFn_568__0001(uint32_T id, uint8_T len, const uint8_T* data);
void rxFn_558__0001(uint32_T id, uint8_T len, const uint8_T* data);
uint8_T can_get_568__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length);
uint8_T can_get_558__0001(uint16_T* age, uint32_T* id, uint8_T* extended, uint8_T* data, uint8_T length);

/* XCP frames out: recorded in a 20-slot ring and sent on port 0. Answers the driver's
 * result (0 sent, -1 refused) so that the XCP transport can keep a refused frame. */
void can_update_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);
int32_T can_send_581__0001(uint32_T id, uint8_T extended, uint8_T length, const uint8_T* data);

#endif /* CAN_463__0004_H */
