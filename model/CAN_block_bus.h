/* Where the CAN channel blocks' port work goes. On the terminal the driver owns the
 * ports: a start sets the bit rate and opens the port, and a frame is handed to the
 * driver. The simulator's build of the application (HMI_SIM_CAN_BLOCKS) links its own
 * variant (simulator/can/sim_can_blocks.cpp), which drives the PC CAN adapter itself:
 * a start opens the port's adapter channel at the adapter's fixed rate and asks the
 * gateway for no bit rate; a frame goes to the gateway through the driver and then to
 * the adapter. */
#ifndef CAN_BLOCK_BUS_H
#define CAN_BLOCK_BUS_H

#include "kit_types.h"

/* Opens the port for its block at 250000 bit/s. */
void CanBlock_OpenPort(CAN_PORTS_T port);
/* The binding a bit-rate probe of the block owning ownPort opens a port with (0 on the
 * terminal, whose driver ignores it). */
U32 CanBlock_Binding(CAN_PORTS_T ownPort);
/* Sends one frame on the port: 0 when it went out, -1 when nothing took it. */
int32_T CanBlock_Send(CAN_PORTS_T port, CAN_MSG_T* pFrame);

#endif /* CAN_BLOCK_BUS_H */
