/* The XCP slave's entry lock: every entry into the slave (a receive trigger, one pass
 * of the event timing) holds it for its whole body, so a command pass, an event pass
 * and a frame reception never interleave. Inner calls (the transmit confirmation)
 * run under the lock already held and never take it again. */
#ifndef XCP_LOCK_H
#define XCP_LOCK_H

#include "xcp_types.h"

/* Creates the lock once; called by Xcp_Initialize before any other thread enters. */
void Xcp_LockInit(void);
/* Non-zero when the lock is held; zero when the slave is not initialised (the entry
 * must then do nothing). */
sint Xcp_EnterCritical(void);
void Xcp_LeaveCritical(void);

#endif /* XCP_LOCK_H */
