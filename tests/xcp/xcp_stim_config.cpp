/* A slave configuration with stimulation, in place of the application's generated one
 * (this binary defines every record of it, so the application's is not linked): three
 * static lists, list 0 measuring, list 1 stimulating on its own CAN id and list 2 able to
 * do both on the command id; time stamps of 2 bytes. */
#include "xcp_stim_config.h"
#include "SeednKey.h"
#include "xcp_map.h"

const uint Xcp_NumSessions = 1u;
const uint Xcp_NumEvents = 3u;

const uint16 XcpProjectId = HMI_TEST_PRODUCT_ID;
const uint32 XcpCALSecret = HMI_TEST_SECRET_CAL;
const uint32 XcpDAQSecret = HMI_TEST_SECRET_DAQ;
const uint32 XcpSTIMSecret = HMI_TEST_SECRET_STIM;
const uint32 XcpPGMSecret = HMI_TEST_SECRET_PGM;

namespace
{
constexpr uint kNumChannels = 6u;
constexpr uint kNumSlots = 22u;
constexpr uint kNumLists = 3u;
constexpr uint kNumEntries = 21u;

const XcpCan_ChannelCfg_t kChannels[kNumChannels] = {
    {0u, 3u, 0x200u, XCPCAN_INVALID_MSGOBJID},                 /* commands in */
    {4u, 4u, 0x300u, 1u},                                      /* events out */
    {5u, 5u, 0x300u, 1u},                                      /* responses out */
    {6u, 13u, XCPCAN_INVALID_MSGID, 1u},                       /* list 0 out, on the response id */
    {14u, 17u, kStimListOneId, XCPCAN_INVALID_MSGOBJID},       /* list 1 in */
    {18u, 21u, XCPCAN_INVALID_MSGID, XCPCAN_INVALID_MSGOBJID}, /* list 2 in, on the command id */
};
XcpCan_QueuePos_t m_positions[kNumChannels];
XcpCan_QueueBuf_t m_buffers[kNumSlots];
XcpCan_QueueBufProps_t m_bufferStates[kNumSlots];
XcpCan_DynDaqMsgId_t m_dynIds[1];
XcpCan_Session_t m_canSession;

const XcpCan_SessionCfg_t kCanCfg = {
    kChannels, m_positions, m_buffers,    m_bufferStates,
    m_dynIds,  0x100u,      kNumChannels, 4u, /* firstRxStimChannel */
    3u,                                       /* lastTxChannel */
};

Xcp_OdtEntryAddr_t m_entryAddrs[kNumEntries];
Xcp_OdtEntryCfg_t m_entryCfgs[kNumEntries];
const Xcp_DaqConfig_t kDaqConfigs[kNumLists] = {
    {0x00u, 2u, 0u, 3u, XCP_DAQLISTPROPERTY_DAQ, 0u},
    {0x10u, 3u, 6u, 3u, XCP_DAQLISTPROPERTY_STIM, 1u},
    {0x20u, 2u, 15u, 3u, XCP_DAQLISTPROPERTY_DAQ_STIM, 2u},
};
Xcp_Daq_t m_daqStates[kNumLists];

const Xcp_PageConfig_t kPages[] = {{0u}};
const Xcp_SegConfig_t kSegs[] = {{kPages, 1u}};
Xcp_SegState_t m_segStates[1];
} // namespace

uint8 XcpCan_TxPendingOnMsgObj[XCP_CAN_NUM_TXMSGOBJ];

const Xcp_SessionConfig_t Xcp_SessionConfigs[1] = {{
    &kCanCfg,
    &m_canSession,
    XcpCan_GetTxBuf,
    XcpCan_GetRxBuf,
    XcpCan_PeekRxBuf,
    XcpCan_TxNext,
    XcpCan_RxNext,
    XcpCan_CmdProc,
    XcpCan_PrepareResume,
    XcpCan_DoResume,
    XcpCan_ResetDaqList,
    m_entryAddrs,
    m_entryCfgs,
    kDaqConfigs,
    nullptr, /* no dynamic lists */
    m_daqStates,
    kNumLists, /* numStatDaqLists */
    0u,        /* maxDynDaqLists */
    kNumEntries,
    8u,    /* maxDtoLen */
    8u,    /* maxCtoLen */
    0x1Du, /* defResourceProtection */
    20u,   /* eventPendingTimeout */
    2u,    /* numBytesTimestamp */
    8u,    /* maxOdtEntryLen */
    1u,
    kSegs,
    m_segStates,
    XCP_INVALID_NV_IDX,
    XCP_CAN,
    XcpCan_GetRxLen,
}};
Xcp_Session_t Xcp_Sessions[1];

const Xcp_SlaveId_t Xcp_SlaveIds[1] = {{
    25u,
    XCP_MAP_ADDR_SWIDTXT,
    XCP_MAP_ADDR_HARDWARETYPE,
    XCP_MAP_ADDR_ECUADDR,
    0u,
    XCP_ADDR_NONE,
}};
const Xcp_Addr_t Xcp_IdTableRevPtr = XCP_MAP_ADDR_IDTABLEREV;
