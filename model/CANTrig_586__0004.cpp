/* XCP receive trigger of the XCP command id 0x200: called by the receive store right after it
 * stored a frame; hands the frame to the XCP transport and runs a command pass, all
 * under the slave's entry lock. */
#include "CANTrig_586__0004.h"
#include "CAN_463__0004.h"
#include "xcp.h"
#include "xcp_can.h"
#include "xcp_lock.h"

void CANTrig_586__0004(void)
{
    if (Xcp_EnterCritical() == 0) return;
    uint16_T age = 0U;
    uint32_T id = 0U;
    uint8_T extended = 0U;
    uint8_T data[8] = {0U};
    const uint8_T length = can_get_568__0001(&age, &id, &extended, data, 8U);
    if (extended != 0U) id |= XCPCAN_EXTENDED_ID;
    XcpCan_RxCallback(id, length, data);
    Xcp_CmdProcessor();
    Xcp_LeaveCritical();
}
