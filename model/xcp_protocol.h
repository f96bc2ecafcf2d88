/* The XCP slave's configuration generated with the application: one session on CAN,
 * its channels and rings, DAQ limits, calibration segments, identification and the
 * seed-and-key settings. */
#ifndef XCP_PROTOCOL_H
#define XCP_PROTOCOL_H

#include "xcp.h"
#include "xcp_can.h"

/* Sizes the session tables in xcp_protocol.cpp, which hold one initialiser; a second session needs
   its own configuration and identification rows. */
#define XCP_NUM_SESSIONS 1u
#define XCP_ON_CAN 1
#define XCP_ENABLE_SEEDNKEY 1
#define XCP_ENABLE_PGM 1
#define XCP_ENABLE_CALPAG 1
#define XCP_ENABLE_RESUME 1
#define XCP_ENABLE_OPTIONAL_CMDS 1
#define XCP_ENABLE_STIM 1
#define XCP_ENABLE_DYNDAQ 1
#define XCP_ENABLE_PAGEFREEZE 1

#define XCP_NUM_EVENTS 3u
#define XCP0_NUM_DYN_DAQ 3u
#define XCP0_NUM_ODT_DYNDAQ 8u
/* 3 lists * 8 ODTs * 7 entries = 168. It is a plain number, so it must be worked out again when
   one of these factors changes. */
#define XCP0_ODT_LIST_SIZE 168u
#define XCP0_NUM_SEGS 2u
#define XCP0_NV_START_IDX 0u

#define XCP0_CAN_RX_MSGID 0x200u
#define XCP0_CAN_TX_MSGID 0x300u
/* Equal to the transmit identifier, so DAQ frames, events and responses all leave under 0x300,
   while commands arrive under 0x200. */
#define XCP0_CAN_DYNDAQ_MSGID 0x300u
#define XCP0_CAN_BROADCAST_MSGID 0x100u
#define XCP0_CAN_NUM_CHANNELS 6u
/* 4 + 1 + 1 + 3 * 8 = 30, the sum of the channel ranges in XcpCan0_ChannelCfg. */
#define XCP0_CAN_QUEUEALL_NUMBUF 30u

/* A const object at namespace scope is private to its source file unless declared extern first, so
   xcp_protocol.cpp must include these declarations before its definitions. */
extern const XcpCan_ChannelCfg_t XcpCan0_ChannelCfg[XCP0_CAN_NUM_CHANNELS];
extern XcpCan_QueuePos_t XcpCan0_QueuePositions[XCP0_CAN_NUM_CHANNELS];
extern XcpCan_QueueBuf_t XcpCan0_QueueBuffers[XCP0_CAN_QUEUEALL_NUMBUF];
extern XcpCan_QueueBufProps_t XcpCan0_QueueBufferStates[XCP0_CAN_QUEUEALL_NUMBUF];
extern XcpCan_DynDaqMsgId_t XcpCan0_DynDaqMsgIds[XCP0_NUM_DYN_DAQ];
extern const XcpCan_SessionCfg_t XcpCan0_SessionCfg;
extern XcpCan_Session_t XcpCan0_Session;

extern Xcp_OdtEntryAddr_t Xcp0_OdtEntryAddrs[XCP0_ODT_LIST_SIZE];
extern Xcp_OdtEntryCfg_t Xcp0_OdtEntryCfgs[XCP0_ODT_LIST_SIZE];
extern const Xcp_DaqConfig_t Xcp0_DaqConfigs[XCP0_NUM_DYN_DAQ];
extern Xcp_DaqDynConfig_t Xcp0_DaqDynConfigs[XCP0_NUM_DYN_DAQ];
extern Xcp_Daq_t Xcp0_DaqStates[XCP0_NUM_DYN_DAQ];
extern const Xcp_SegConfig_t Xcp0_SegConfigs[XCP0_NUM_SEGS];
extern Xcp_SegState_t Xcp0_SegStates[XCP0_NUM_SEGS];

#endif /* XCP_PROTOCOL_H */
