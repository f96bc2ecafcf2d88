/* Shared by the XCP fuzz targets: the slave's start for each input, and the invariants
 * every target checks: the shape of every frame the slave sends, and its liveness after
 * an input (nothing stuck, nothing pending, CONNECT answered). Each check aborts the run
 * (a finding) when it fails. */
#ifndef XCP_FUZZ_CHECKS_H
#define XCP_FUZZ_CHECKS_H

#include <vector>
#include "kit_types.h"

/* The slave started afresh for one input: the test platform once per run (its display
 * buffers are large), per input only what the slave touches (clock at 1000 ms, the
 * driver accepting, no frame recorded, calibration defaults). A target's own state (a
 * resume image, measurement values, a test application) is set before the call. */
void FuzzStartSlave(void);
/* The receive path of the application binding: commands on 0x200, broadcasts on 0x100,
 * any other id (stimulation) through the command store too. */
void FuzzSendFrame(U32 id, const U8* bytes, U8 len);
/* CONNECT, then GET_SEED and UNLOCK with the tool's key for each resource in the mask. */
void FuzzConnectAndUnlock(U8 resources);
/* Every frame sent on port 0 since the last call: a valid CAN frame of at most 8 bytes;
 * on the response id, a response, error, event or measurement frame of a shape the slave
 * sends. The record is cleared. */
void FuzzCheckSent(void);
/* With the driver accepting again, command passes run until no command waits (bounded);
 * then no frame waits in a transmit ring or counts as pending on a transmit object, no
 * command is pending, and a CONNECT gets its answer. */
void FuzzCheckLiveness(void);

#endif /* XCP_FUZZ_CHECKS_H */
