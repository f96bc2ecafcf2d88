/* The XCP slave's CAN transport: one slot ring per channel (commands in, events out,
 * responses out, one ring per DAQ list), frame classification on reception, lowest-id
 * arbitration per transmit object and the transport-layer commands. */
#ifndef XCP_CAN_H
#define XCP_CAN_H

#include "xcp.h"
#include "xcp_callbacks.h"

#define XCPCAN_INVALID_MSGID 0xFFFFFFFFu
#define XCPCAN_INVALID_MSGOBJID 0xFFu
#define XCPCAN_EXTENDED_ID 0x80000000u
#define XCP_CAN_MAX_TXMSGOBJID 1u
#define XCP_CAN_NUM_TXMSGOBJ (XCP_CAN_MAX_TXMSGOBJID + 1u)

/* Slot states (low nibble); the high nibble holds the frame length. */
#define XCPCAN_TXRXFREE 0u
#define XCPCAN_TXALLOC 1u
#define XCPCAN_TXNOTSENT 2u
#define XCPCAN_TXINPROGRESS 3u
#define XCPCAN_RXDATA 4u
#define XCPCAN_STATE_MASK 0x0Fu
#define XCPCAN_LEN_SHIFT 4u

/* Transport-layer sub-commands. */
#define XCPCAN_CMD_GET_SLAVE_ID 0xFFu
#define XCPCAN_CMD_GET_DAQ_ID 0xFEu
#define XCPCAN_CMD_SET_DAQ_ID 0xFDu

typedef Xcp_Packet_t XcpCan_QueueBuf_t;
typedef uint8 XcpCan_QueueBufProps_t;
typedef uint32 XcpCan_DynDaqMsgId_t;

typedef struct
{
    uint32 idxStart;
    uint32 idxEnd; /* last slot, inclusive */
    uint32 msgId;
    XcpCan_MsgObjId_t msgObjId;
} XcpCan_ChannelCfg_t;

typedef struct
{
    uint32 ctXcpPos;
    uint32 ctCanPos;
} XcpCan_QueuePos_t;

typedef struct
{
    uint8 echoRequested;
    /* Bit n: slot n of the command ring holds a frame from the broadcast id. */
    uint32 rxBroadcastSlots;
} XcpCan_Session_t;

typedef struct
{
    const XcpCan_ChannelCfg_t* pChannelCfgs;
    XcpCan_QueuePos_t* pQueuePositions;
    XcpCan_QueueBuf_t* pQueueBuffers;
    XcpCan_QueueBufProps_t* pQueueBufferStates;
    XcpCan_DynDaqMsgId_t* pDynDaqMsgIds;
    uint32 broadcastMsgId;
    uint16 numChannels;
    uint16 firstRxStimChannel;
    uint16 lastTxChannel;
} XcpCan_SessionCfg_t;

/* ---- Entries from the application binding ------------------------------------------ */
void XcpCan_Initialize(void);
void XcpCan_RxCallback(uint32 msgId, uint8 msgLen, uint8* pMsgData);
void XcpCan_TxCallback(XcpCan_MsgObjId_t msgObjId);
/* Offers frames that the CAN driver refused earlier once more; run at every pass. */
void XcpCan_TxRetry(void);

/* ---- Transport operations (session configuration) -------------------------------- */
Xcp_Packet_t* XcpCan_GetTxBuf(uint sessionId, uint channelId);
Xcp_Packet_t* XcpCan_GetRxBuf(uint sessionId, uint channelId);
Xcp_Packet_t* XcpCan_PeekRxBuf(uint sessionId, uint channelId, uint peekIdx);
uint XcpCan_GetRxLen(uint sessionId, uint channelId);
/* Non-zero when the command at the head of the command ring came on the broadcast id
 * (another node's GET_SLAVE_ID), not from this session's master. */
sint XcpCan_IsBroadcastCmd(uint sessionId);
void XcpCan_TxNext(uint sessionId, uint channelId, uint bufferLen);
void XcpCan_RxNext(uint sessionId, uint channelId);
uint XcpCan_CmdProc(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
                    uint* pTxPacketSize);
uint32 XcpCan_PrepareResume(uint sessionId, uint daqListId, uint32 nvIdx);
uint32 XcpCan_DoResume(uint sessionId, uint daqListId, uint32 nvIdx);
void XcpCan_ResetDaqList(uint sessionId, uint daqListId);
/* Can the list's channel carry its frames in that direction? Measuring needs a transmit
 * channel with a transmit object, stimulating a receive channel. */
bool XcpCan_DaqListCanRun(uint sessionId, uint daqListId, bool stim);

/* ---- Transport commands ------------------------------------------------------------ */
uint XcpCan_CmdGetSlaveId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
                          uint* pTxPacketSize);
uint XcpCan_CmdGetDaqId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
                        uint* pTxPacketSize);
uint XcpCan_CmdSetDaqId(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket, uint8 prevCmd,
                        uint* pTxPacketSize);

/* ---- Generated transport state (xcp_protocol) -------------------------------------- */
extern uint8 XcpCan_TxPendingOnMsgObj[XCP_CAN_NUM_TXMSGOBJ];

#endif /* XCP_CAN_H */
