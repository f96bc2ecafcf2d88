/* The terminal's port work of the CAN channel blocks: the driver sets the rate, opens
 * the port and sends. The simulator's build links its own (see CAN_block_bus.h). */
#include "CAN_block_bus.h"
#include "can_driver.h"

#ifndef HMI_SIM_CAN_BLOCKS

void CanBlock_OpenPort(CAN_PORTS_T port)
{
    can_bitrate_set(port, 250000U);
    (void)can_open(port, 0U);
}

U32 CanBlock_Binding(CAN_PORTS_T ownPort)
{
    (void)ownPort;
    return 0U;
}

int32_T CanBlock_Send(CAN_PORTS_T port, CAN_MSG_T* pFrame)
{
    return can_transmit_message(port, pFrame);
}

#endif /* HMI_SIM_CAN_BLOCKS */
