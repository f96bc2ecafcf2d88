/* CAN channel block 464__0004 (port 1): opened, but its receive table is empty and it
 * sends nothing. */
#ifndef CAN_464__0004_H
#define CAN_464__0004_H

#include "kit_types.h"

extern int started_464__0004;

void start_CAN_464__0004(void);
void rxTable_464__0004(U32 canPort, CAN_MSG_T* pMsg);
void UpdatePeriodicCanTx_464__0004(void);
int tryBaudRate_464__0004(CAN_PORTS_T port, U32 bitrate);
long autoDetectBaudRate_464__0004(CAN_PORTS_T port);

#endif /* CAN_464__0004_H */
