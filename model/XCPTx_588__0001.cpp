/* XCP transmit binding (generated): puts each XCP frame into the application's block
 * outputs and sends it through the XCP frame sender on CAN port 0. A frame counts as
 * sent, and is confirmed to the transport, only when the CAN driver took it. */
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "xcp_can.h"
#include <cstring>

sint XcpApp_CanTransmit(XcpCan_MsgObjId_t msgObjId, uint32 msgId, uint8 numBytes, uint8* pBytes)
{
    const uint8_T n = numBytes > 8U ? 8U : numBytes;
    KorvexOneCustomerDemo_B.quorin_xcp_tx_o2 = (msgId & XCPCAN_EXTENDED_ID) != 0U ? 1U : 0U;
    KorvexOneCustomerDemo_B.quorin_xcp_tx_o3 = msgId & 0x1FFFFFFFU;
    KorvexOneCustomerDemo_B.quorin_xcp_tx_o4 = n;
    std::memset(KorvexOneCustomerDemo_B.quorin_xcp_tx_o5, 0,
                sizeof(KorvexOneCustomerDemo_B.quorin_xcp_tx_o5));
    if (n != 0U) std::memcpy(KorvexOneCustomerDemo_B.quorin_xcp_tx_o5, pBytes, n);
    const int32_T result = can_send_581__0001(
        KorvexOneCustomerDemo_B.quorin_xcp_tx_o3, KorvexOneCustomerDemo_B.quorin_xcp_tx_o2,
        KorvexOneCustomerDemo_B.quorin_xcp_tx_o4, KorvexOneCustomerDemo_B.quorin_xcp_tx_o5);
    if (result != 0) return XCPAPP_CANTX_REFUSED;
    XcpCan_TxCallback(msgObjId);
    return XCPAPP_CANTX_ACCEPTED;
}
