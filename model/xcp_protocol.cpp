/* The XCP slave's configuration and state records, generated with the application.
 * The seed-and-key settings are build settings (compile definitions). */
#include "xcp_protocol.h"
#include "SeednKey.h"
#include "xcp_map.h"

#if !defined(XCP_CFG_PROJECT_ID) || !defined(XCP_CFG_SECRET_CAL) || !defined(XCP_CFG_SECRET_DAQ) ||          \
    !defined(XCP_CFG_SECRET_STIM) || !defined(XCP_CFG_SECRET_PGM)
#error "The seed-and-key settings come from the build (HMI_XCP_PRODUCT_ID and HMI_XCP_SECRET_*)"
#endif

const uint Xcp_NumSessions = XCP_NUM_SESSIONS;
// Timed_Trigger_XCP raises channels 0, 1 and 2, with periods of 5, 10 and 100 ms; a further
// channel needs a higher count.
const uint Xcp_NumEvents = XCP_NUM_EVENTS;

/* ---- Seed-and-key settings --------------------------------------------------------- */
const uint16 XcpProjectId = XCP_CFG_PROJECT_ID;
// One secret for each resource named in defResourceProtection below. A build that leaves one
// undefined stops at the #error above.
const uint32 XcpCALSecret = XCP_CFG_SECRET_CAL;
const uint32 XcpDAQSecret = XCP_CFG_SECRET_DAQ;
const uint32 XcpSTIMSecret = XCP_CFG_SECRET_STIM;
const uint32 XcpPGMSecret = XCP_CFG_SECRET_PGM;

/* ---- CAN transport -------------------------------------------------------------------- */
const XcpCan_ChannelCfg_t XcpCan0_ChannelCfg[XCP0_CAN_NUM_CHANNELS] = {
    {0u, 3u, XCP0_CAN_RX_MSGID, XCPCAN_INVALID_MSGOBJID}, /* commands in */
    {4u, 4u, XCP0_CAN_TX_MSGID, 1u},                      /* events out */
    {5u, 5u, XCP0_CAN_TX_MSGID, 1u},                      /* responses out */
    {6u, 13u, XCP0_CAN_DYNDAQ_MSGID, 1u},                 /* DAQ list 0 */
    {14u, 21u, XCP0_CAN_DYNDAQ_MSGID, 1u},                /* DAQ list 1 */
    {22u, 29u, XCP0_CAN_DYNDAQ_MSGID, 1u},                /* DAQ list 2 */
};
// One entry per channel, in the order of the channel table.
XcpCan_QueuePos_t XcpCan0_QueuePositions[XCP0_CAN_NUM_CHANNELS];
// One pool shared by all channels. The first two numbers of a channel row are its first and last
// buffer, both inclusive: 4 for commands, 1 for events, 1 for responses and 3 times 8 for DAQ, 30
// in all. The ranges must neither overlap nor pass index 29.
XcpCan_QueueBuf_t XcpCan0_QueueBuffers[XCP0_CAN_QUEUEALL_NUMBUF];
// Runs parallel to the buffer pool, with the same index and the same length.
XcpCan_QueueBufProps_t XcpCan0_QueueBufferStates[XCP0_CAN_QUEUEALL_NUMBUF];
XcpCan_DynDaqMsgId_t XcpCan0_DynDaqMsgIds[XCP0_NUM_DYN_DAQ];
XcpCan_Session_t XcpCan0_Session;
uint8 XcpCan_TxPendingOnMsgObj[XCP_CAN_NUM_TXMSGOBJ];

// Filled by position, so the order must follow the struct. Channels are numbered 0 to 5: the last
// transmit channel is 5, and 6, one past the end, stands for no STIM channel. Both numbers change
// if a channel is added.
const XcpCan_SessionCfg_t XcpCan0_SessionCfg = {
    XcpCan0_ChannelCfg,
    XcpCan0_QueuePositions,
    XcpCan0_QueueBuffers,
    XcpCan0_QueueBufferStates,
    XcpCan0_DynDaqMsgIds,
    XCP0_CAN_BROADCAST_MSGID,
    XCP0_CAN_NUM_CHANNELS,
    6u, /* firstRxStimChannel: no STIM channel */
    5u, /* lastTxChannel */
};

/* ---- DAQ ------------------------------------------------------------------------------- */
Xcp_OdtEntryAddr_t Xcp0_OdtEntryAddrs[XCP0_ODT_LIST_SIZE];
// Parallel to Xcp0_OdtEntryAddrs: both have 168 places, shared out among the DAQ lists by the
// table below.
Xcp_OdtEntryCfg_t Xcp0_OdtEntryCfgs[XCP0_ODT_LIST_SIZE];
// Each row gives the first ODT, the ODT count, the first entry and the entries per ODT. List 1 has
// ODTs 8 to 15 and starts at entry 8 * 7 = 56; list 2 starts at 112 and ends at 167, the last
// place. Seven entries suffice because a frame of 8 bytes keeps one for the packet identifier.
const Xcp_DaqConfig_t Xcp0_DaqConfigs[XCP0_NUM_DYN_DAQ] = {
    {0u, 8u, 0u, 7u, XCP_DAQLISTPROPERTY_DAQ, 0u},
    {8u, 8u, 56u, 7u, XCP_DAQLISTPROPERTY_DAQ, 0u},
    {16u, 8u, 112u, 7u, XCP_DAQLISTPROPERTY_DAQ, 0u},
};
Xcp_DaqDynConfig_t Xcp0_DaqDynConfigs[XCP0_NUM_DYN_DAQ];
// One element per DAQ list, indexed like Xcp0_DaqConfigs.
Xcp_Daq_t Xcp0_DaqStates[XCP0_NUM_DYN_DAQ];

/* ---- Calibration segments ---------------------------------------------------------------- */
static const Xcp_PageConfig_t Xcp0_PageConfigs0[] = {{0u}, {1u}};
static const Xcp_PageConfig_t Xcp0_PageConfigs1[] = {{1u}, {1u}};
// One row per segment, so the number of rows must agree with XCP0_NUM_SEGS, which also sizes the
// state array.
const Xcp_SegConfig_t Xcp0_SegConfigs[XCP0_NUM_SEGS] = {{Xcp0_PageConfigs0, 1u}, {Xcp0_PageConfigs1, 2u}};
Xcp_SegState_t Xcp0_SegStates[XCP0_NUM_SEGS];

/* ---- Session --------------------------------------------------------------------------- */
const Xcp_SessionConfig_t Xcp_SessionConfigs[XCP_NUM_SESSIONS] = {{
    &XcpCan0_SessionCfg,
    &XcpCan0_Session,
    XcpCan_GetTxBuf,
    XcpCan_GetRxBuf,
    XcpCan_PeekRxBuf,
    XcpCan_TxNext,
    XcpCan_RxNext,
    XcpCan_CmdProc,
    XcpCan_PrepareResume,
    XcpCan_DoResume,
    XcpCan_ResetDaqList,
    Xcp0_OdtEntryAddrs,
    Xcp0_OdtEntryCfgs,
    Xcp0_DaqConfigs,
    Xcp0_DaqDynConfigs,
    Xcp0_DaqStates,
    0u,                 /* numStatDaqLists */
    XCP0_NUM_DYN_DAQ,   /* maxDynDaqLists */
    XCP0_ODT_LIST_SIZE, /* totOdtEntries */
    8u,                 /* maxDtoLen */
    8u,                 /* maxCtoLen */
    0x1Du,              /* defResourceProtection: CAL_PAG, DAQ, STIM, PGM */
    20u,                /* eventPendingTimeout */
    4u,                 /* numBytesTimestamp */
    8u,                 /* maxOdtEntryLen */
    XCP0_NUM_SEGS,
    Xcp0_SegConfigs,
    Xcp0_SegStates,
    XCP0_NV_START_IDX,
    XCP_CAN,
    XcpCan_GetRxLen,
}};
// The writable part of a session; its constant part is the entry of Xcp_SessionConfigs above,
// which ties the CAN functions to the tables of this file.
Xcp_Session_t Xcp_Sessions[XCP_NUM_SESSIONS];

/* ---- Identification ---------------------------------------------------------------------- */
const Xcp_SlaveId_t Xcp_SlaveIds[XCP_NUM_SESSIONS] = {{
    25u, /* idStringLen: SwIdTxt */
    XCP_MAP_ADDR_SWIDTXT,
    XCP_MAP_ADDR_HARDWARETYPE,
    XCP_MAP_ADDR_ECUADDR,
    0u, /* no ASAM MC2 file name */
    XCP_ADDR_NONE,
}};
// An address in the XCP map, not a C pointer: 127 is the row of IdTableRev, which takes two bytes.
const Xcp_Addr_t Xcp_IdTableRevPtr = XCP_MAP_ADDR_IDTABLEREV;
