/* CAN channel block 464__0004 on port 1: opened at 250000 bit/s with an empty receive
 * table; it sends nothing. */
#include "CAN_464__0004.h"
#include "CAN_block_bus.h"
#include "CAN_channel_lock.h"
#include "can_driver.h"

// The start flag lets the port be opened once, the callback discards each frame, and the bit-rate
// probes work without consulting that flag.
int started_464__0004 = 0;

void start_CAN_464__0004(void)
{
    if (started_464__0004 != 0) return;
    started_464__0004 = 1;
    // Registered before the port opens, so that a frame arriving at once already has its receiver.
    can_set_receive_callback(CAN_PORT2, rxTable_464__0004);
    CanBlock_OpenPort(CAN_PORT2);
}

void rxTable_464__0004(U32 canPort, CAN_MSG_T* pMsg)
{
    (void)canPort;
    (void)pMsg;
}

void UpdatePeriodicCanTx_464__0004(void) {}

int tryBaudRate_464__0004(CAN_PORTS_T port, U32 bitrate)
{
    return CanProbeBitRate(CAN_PORT2, port, bitrate);
}

long autoDetectBaudRate_464__0004(CAN_PORTS_T port)
{
    // Tried in this order; the first rate whose probe answers 1 is returned.
    static const U32 rates[] = {250000U, 500000U, 1000000U, 125000U};
    for (const U32 rate : rates)
    {
        if (tryBaudRate_464__0004(port, rate) == 1) return static_cast<long>(rate);
    }
    return -1;
}
