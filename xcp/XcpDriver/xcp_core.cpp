/* The XCP slave's protocol core: initialisation, the command pass with its connection,
 * protection and length gates, pending commands and their event, disconnect and list
 * reset, and the session commands (CONNECT, DISCONNECT, GET_STATUS, SYNCH,
 * GET_COMM_MODE_INFO, TRANSPORT_LAYER_CMD). */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"
#include "xcp_target.h"
#include "xcp_can.h"
#include "xcp_lock.h"

namespace
{
/* Shortest request of each command (PID included), indexed like the command table.
 * Commands whose length depends on a count in the request check the rest themselves. */
constexpr uint8 kMinCmdLen[XCP_NUM_CMDS] = {
    2, 1, 1, 1, 1, 2, 4, 3, 2, 8, 2, 8, 8, 1, 1, 2,    /* FF-F0 */
    2, 8, 1, 6, 4, 3, 1, 1, 1, 3, 3, 5,                /* EF-E4 */
    4, 6, 8, 8, 4, 4, 2, 1, 1, 1, 1, 4, 1, 1, 4, 5, 6, /* E3-D3 */
    1, 8, 2, 1, 1, 1, 4, 5, 2, 8, 1,                   /* D2-C8 */
};

/* Resource a command group needs; 0 = none. */
uint8 _GateResource(uint8 pid)
{
    if (pid >= 0xF1u) return 0u;
    if (pid >= 0xE4u) return XCP_RESOURCE_CAL_PAG;
    if (pid >= 0xD3u) return XCP_RESOURCE_DAQ;
    return XCP_RESOURCE_PGM;
}

/* Does this command continue an open master block transfer? A pending command's re-run
 * is the same command again: it keeps the block its first run found or opened. */
bool _ContinuesBlock(uint8 pid, uint8 prevCmd)
{
    if (prevCmd == XCP_CMD_CURR_CMD) return true;
    if (pid == XCP_CMD_DOWNLOAD_NEXT) return prevCmd == XCP_CMD_DOWNLOAD_NEXT || prevCmd == XCP_CMD_DOWNLOAD;
    if (pid == XCP_CMD_PROGRAM_NEXT) return prevCmd == XCP_CMD_PROGRAM_NEXT || prevCmd == XCP_CMD_PROGRAM;
    return false;
}

void _ProcessSession(uint sessionId)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    Xcp_Packet_t* pRx = sc.pGetRxBuf(sessionId, XCP_RX_CMD_CHANNEL);
    if (pRx == nullptr) return;
    Xcp_Packet_t* pTx = sc.pGetTxBuf(sessionId, XCP_TX_CRM_CHANNEL);
    if (pTx == nullptr) return; /* the command waits for its response slot */

    uint txSize = 0u;
    uint result = 0u;
    if (s.prevCmd != XCP_CMD_CURR_CMD) s.timeoutCounter = 0u;
    s.rxCmdLen =
        static_cast<uint8>(sc.pGetRxLen != nullptr ? sc.pGetRxLen(sessionId, XCP_RX_CMD_CHANNEL) : 8u);
    const uint8 pid = pRx->pid;
    /* Another node's broadcast is no part of this master's command stream: it is
     * answered without ending a block in progress or becoming the previous command. */
    const bool broadcast = XcpCan_IsBroadcastCmd(sessionId) != 0;

    if (s.isConnected == 0u && pid != XCP_CMD_CONNECT && pid != XCP_CMD_TRANSPORT_LAYER_CMD)
    {
        result = XCP_RX_READY; /* consumed without an answer */
    }
    else
    {
        if (s.downloadRemainBytes != 0u && !broadcast && !_ContinuesBlock(pid, s.prevCmd))
            s.downloadRemainBytes = 0u;
        if (pid < XCP_LOWEST_CMD_PID)
        {
            result = Xcp_CmdUnknown(sessionId, pRx, pTx, s.prevCmd, &txSize);
        }
        else if ((_GateResource(pid) & s.ctResourceProtection) != 0u)
        {
            result = Xcp_AnswerError(pTx, &txSize, XCP_ERR_ACCESS_LOCKED);
        }
        else if (s.rxCmdLen < kMinCmdLen[0xFFu - pid])
        {
            result = Xcp_AnswerError(pTx, &txSize, XCP_ERR_CMD_SYNTAX);
        }
        else
        {
            result = Xcp_CmdList[0xFFu - pid](sessionId, pRx, pTx, s.prevCmd, &txSize);
        }
        if (!broadcast || result == 0u) s.prevCmd = result != 0u ? pid : static_cast<uint8>(XCP_CMD_CURR_CMD);
    }

    if ((result & XCP_RX_READY) != 0u) sc.pRxNext(sessionId, XCP_RX_CMD_CHANNEL);
    if ((result & XCP_TX_READY) != 0u) sc.pTxNext(sessionId, XCP_TX_CRM_CHANNEL, txSize);

    if (s.timeoutCounter < sc.eventPendingTimeout)
    {
        ++s.timeoutCounter;
    }
    else if (Xcp_Packet_t* pEv = sc.pGetTxBuf(sessionId, XCP_TX_EVENT_CHANNEL))
    {
        pEv->pid = XCP_PID_EVENT;
        pEv->data[0] = XCP_EV_CMD_PENDING;
        sc.pTxNext(sessionId, XCP_TX_EVENT_CHANNEL, 2u);
        s.timeoutCounter = 0u;
    }
}
} // namespace

/* ---- Answers ------------------------------------------------------------------------ */

uint Xcp_AnswerOk(Xcp_Packet_t* pTx, uint* pTxSize)
{
    pTx->pid = XCP_PID_RES;
    *pTxSize = 1u;
    return XCP_RX_READY | XCP_TX_READY;
}

uint Xcp_AnswerError(Xcp_Packet_t* pTx, uint* pTxSize, uint8 code)
{
    pTx->pid = XCP_PID_ERR;
    pTx->data[0] = code;
    *pTxSize = 2u;
    return XCP_RX_READY | XCP_TX_READY;
}

uint Xcp_AnswerBlockSequence(Xcp_Packet_t* pTx, uint* pTxSize, uint8 remainBytes)
{
    uint8* t = XCP_PACKET_BYTES(pTx);
    t[0] = XCP_PID_ERR;
    t[1] = XCP_ERR_SEQUENCE;
    t[2] = remainBytes;
    *pTxSize = 3u;
    return XCP_RX_READY | XCP_TX_READY;
}

bool Xcp_CmdHasBytes(uint sessionId, uint need)
{
    return Xcp_Sessions[sessionId].rxCmdLen >= need;
}

uint Xcp_NumDaqListsInUse(uint sessionId)
{
    return static_cast<uint>(Xcp_SessionConfigs[sessionId].numStatDaqLists) +
           Xcp_Sessions[sessionId].numDynDaqLists;
}

/* ---- Entry points ------------------------------------------------------------------- */

void Xcp_Initialize(void)
{
    Xcp_LockInit();
    /* Every state record back to its start state, so that a second call (tests, a
     * restart of the slave) starts from the same place as the first. */
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[s];
        Xcp_MemZero(&Xcp_Sessions[s], sizeof(Xcp_Session_t));
        uint numLists = static_cast<uint>(sc.numStatDaqLists) + sc.maxDynDaqLists;
        Xcp_MemZero(sc.pDaqStates, numLists * sizeof(Xcp_Daq_t));
        if (sc.maxDynDaqLists != 0u)
            Xcp_MemZero(sc.pDaqDynConfigs, sc.maxDynDaqLists * sizeof(Xcp_DaqDynConfig_t));
        Xcp_MemZero(sc.pOdtEntryAddrs, sc.totOdtEntries * sizeof(Xcp_OdtEntryAddr_t));
        Xcp_MemZero(sc.pOdtEntryCfgs, sc.totOdtEntries * sizeof(Xcp_OdtEntryCfg_t));
        Xcp_MemZero(sc.pSegStates, sc.numSegs * sizeof(Xcp_SegState_t));
    }
    XcpCan_Initialize();
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[s];
        Xcp_Session_t& session = Xcp_Sessions[s];
        session.ctDaqListId = XCP_DAQLIST_UNDEF;
        session.ctResourceProtection = sc.defResourceProtection;
        XcpApp_InitSeedKey();
        for (uint d = 0u; d < sc.numStatDaqLists; ++d)
        {
            Xcp_Daq_t& daq = sc.pDaqStates[d];
            daq.daqListMode = (sc.pDaqConfigs[d].properties & XCP_DAQLISTPROPERTY_DAQ) != 0u
                                  ? 0u
                                  : static_cast<uint8>(XCP_DAQLISTMODE_DIRECTION);
            daq.maxOdtIdUsed = 0u;
            daq.daqEvent = sc.pDaqConfigs[d].defaultEvent;
        }
        if (sc.nvStartIdx != XCP_INVALID_NV_IDX) Xcp_DoResume(s, &sc, &session);
    }
}

void Xcp_CmdProcessor(void)
{
    XcpCan_TxRetry(); /* frames the CAN driver refused on an earlier pass */
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
        _ProcessSession(s);
}

void Xcp_ResetDaqList(uint sessionId, uint daqListId)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Daq_t& daq = sc.pDaqStates[daqListId];
    /* Every mode bit cleared; a list that cannot measure starts in the stimulation direction. */
    const bool canDaq = (sc.pDaqConfigs[daqListId].properties & XCP_DAQLISTPROPERTY_DAQ) != 0u;
    daq.daqListMode = static_cast<uint8>(canDaq ? 0u : XCP_DAQLISTMODE_DIRECTION);
    daq.maxOdtIdUsed = 0u;
    daq.daqEvent = sc.pDaqConfigs[daqListId].defaultEvent;
    sc.pResetDaqList(sessionId, daqListId);
}

void Xcp_FreeDaqConfig(uint sessionId)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    for (uint d = 0u; d < Xcp_NumDaqListsInUse(sessionId); ++d)
        Xcp_ResetDaqList(sessionId, d);
    if (sc.maxDynDaqLists != 0u)
        Xcp_MemZero(sc.pDaqDynConfigs, s.numDynDaqLists * sizeof(Xcp_DaqDynConfig_t));
    Xcp_MemZero(sc.pOdtEntryAddrs, sc.totOdtEntries * sizeof(Xcp_OdtEntryAddr_t));
    Xcp_MemZero(sc.pOdtEntryCfgs, sc.totOdtEntries * sizeof(Xcp_OdtEntryCfg_t));
    s.numDynDaqLists = 0u;
}

void Xcp_DoDisconnect(uint sessionId)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    XcpApp_OnDisconnect(sessionId);
    Xcp_FreeDaqConfig(sessionId);
    s.sessionStatus = 0u;
    s.isConnected = 0u;
    s.ctDaqListId = XCP_DAQLIST_UNDEF;
    s.downloadRemainBytes = 0u;
    s.ctResourceProtection = sc.defResourceProtection;
    s.unlockResource = 0u;
    s.seedRemainBytes = 0u;
    s.seedOrKey = nullptr;
    s.keyRemainBytes = 0u;
    s.sessionCfgId = 0u;
}

/* ---- Session commands ------------------------------------------------------------------ */

XCP_CMD_DECL(Xcp_CmdUnknown)
{
    (void)sessionId;
    (void)pRxPacket;
    (void)prevCmd;
    return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_UNKNOWN);
}

XCP_CMD_DECL(Xcp_CmdConnect)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    /* No session time-out, and a repeated CONNECT keeps what was unlocked: tools rely
     * on reconnecting without a new seed-and-key exchange. */
    if (pRxPacket->data[0] == 1u)
    {
        XcpApp_OnUserDefinedCxn(sessionId);
    }
    else
    {
        XcpApp_OnNormalCxn(sessionId);
    }
    Xcp_Sessions[sessionId].isConnected = 1u;
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = XCP_RESOURCE_CAL_PAG | XCP_RESOURCE_DAQ | XCP_RESOURCE_PGM;
    t[2] = 0xC0u | XCP_TARGET_BYTE_ORDER; /* slave block mode, GET_COMM_MODE_INFO, byte granularity */
    t[3] = sc.maxCtoLen;
    Xcp_Put16(pTxPacket, 4u, sc.maxDtoLen);
    t[6] = 1u; /* protocol layer version */
    t[7] = 1u; /* transport layer version */
    *pTxPacketSize = 8u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdDisconnect)
{
    (void)pRxPacket;
    (void)prevCmd;
    if ((Xcp_Sessions[sessionId].sessionStatus & XCP_SESSION_STATE_PGM) != 0u)
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_PGM_ACTIVE);
    }
    Xcp_DoDisconnect(sessionId);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdGetStatus)
{
    (void)pRxPacket;
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    bool running = false;
    for (uint d = 0u; d < Xcp_NumDaqListsInUse(sessionId); ++d)
    {
        if ((sc.pDaqStates[d].daqListMode & XCP_DAQLISTMODE_RUNNING) != 0u) running = true;
    }
    if (running)
    {
        s.sessionStatus = static_cast<uint8>(s.sessionStatus | XCP_SESSION_STATE_DAQ_RUNNING);
    }
    else
    {
        s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_DAQ_RUNNING);
    }
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = static_cast<uint8>(s.sessionStatus & XCP_SESSION_STATUS_MASK);
    t[2] = s.ctResourceProtection;
    t[3] = 0u;
    Xcp_Put16(pTxPacket, 4u, s.sessionCfgId);
    *pTxPacketSize = 6u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdSynch)
{
    (void)sessionId;
    (void)pRxPacket;
    (void)prevCmd;
    return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_SYNCH);
}

XCP_CMD_DECL(Xcp_CmdGetCommModeInfo)
{
    (void)sessionId;
    (void)pRxPacket;
    (void)prevCmd;
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = 0x00u;
    t[2] = 0x01u; /* master block mode */
    t[3] = 0x00u;
    t[4] = 0xFFu; /* MAX_BS */
    t[5] = 0x64u; /* MIN_ST, 100 x 100 us */
    t[6] = 0x00u; /* QUEUE_SIZE */
    t[7] = static_cast<uint8>((XCP_DRIVER_VERSION_MAJOR << 4) | XCP_DRIVER_VERSION_MINOR);
    *pTxPacketSize = 8u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdTransportLayer)
{
    Xcp_CmdHandler_t proc = Xcp_SessionConfigs[sessionId].pCmdProc;
    if (proc == nullptr) return Xcp_CmdUnknown(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
    return proc(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
}

/* ---- Command table: row 0xFF minus the PID -------------------------------------------- */

const Xcp_CmdHandler_t Xcp_CmdList[XCP_NUM_CMDS] = {
    Xcp_CmdConnect,          /* FF */
    Xcp_CmdDisconnect,       /* FE */
    Xcp_CmdGetStatus,        /* FD */
    Xcp_CmdSynch,            /* FC */
    Xcp_CmdGetCommModeInfo,  /* FB */
    Xcp_CmdGetId,            /* FA */
    Xcp_CmdSetRequest,       /* F9 */
    Xcp_CmdGetSeed,          /* F8 */
    Xcp_CmdUnlock,           /* F7 */
    Xcp_CmdSetMta,           /* F6 */
    Xcp_CmdUpload,           /* F5 */
    Xcp_CmdShortUpload,      /* F4 */
    Xcp_CmdBuildChecksum,    /* F3 */
    Xcp_CmdTransportLayer,   /* F2 */
    Xcp_CmdUnknown,          /* F1 USER_CMD */
    Xcp_CmdDownload,         /* F0 */
    Xcp_CmdDownloadNext,     /* EF */
    Xcp_CmdDownloadMax,      /* EE */
    Xcp_CmdUnknown,          /* ED SHORT_DOWNLOAD */
    Xcp_CmdModifyBits,       /* EC */
    Xcp_CmdSetCalPage,       /* EB */
    Xcp_CmdGetCalPage,       /* EA */
    Xcp_CmdGetPagProcInfo,   /* E9 */
    Xcp_CmdUnknown,          /* E8 GET_SEGMENT_INFO */
    Xcp_CmdUnknown,          /* E7 GET_PAGE_INFO */
    Xcp_CmdSetSegmentMode,   /* E6 */
    Xcp_CmdGetSegmentMode,   /* E5 */
    Xcp_CmdCopyCalPage,      /* E4 */
    Xcp_CmdClearDaqList,     /* E3 */
    Xcp_CmdSetDaqPtr,        /* E2 */
    Xcp_CmdWriteDaq,         /* E1 */
    Xcp_CmdSetDaqListMode,   /* E0 */
    Xcp_CmdGetDaqListMode,   /* DF */
    Xcp_CmdStartStopDaqList, /* DE */
    Xcp_CmdStartStopSync,    /* DD */
    Xcp_CmdGetDaqClock,      /* DC */
    Xcp_CmdUnknown,          /* DB READ_DAQ */
    Xcp_CmdGetDaqProcInfo,   /* DA */
    Xcp_CmdGetDaqResInfo,    /* D9 */
    Xcp_CmdGetDaqListInfo,   /* D8 */
    Xcp_CmdUnknown,          /* D7 GET_DAQ_EVENT_INFO */
    Xcp_CmdFreeDaq,          /* D6 */
    Xcp_CmdAllocDaq,         /* D5 */
    Xcp_CmdAllocOdt,         /* D4 */
    Xcp_CmdAllocOdtEntry,    /* D3 */
    Xcp_CmdProgramStart,     /* D2 */
    Xcp_CmdProgramClear,     /* D1 */
    Xcp_CmdProgram,          /* D0 */
    Xcp_CmdProgramReset,     /* CF */
    Xcp_CmdUnknown,          /* CE GET_PGM_PROCESSOR_INFO */
    Xcp_CmdUnknown,          /* CD GET_SECTOR_INFO */
    Xcp_CmdProgramPrepare,   /* CC */
    Xcp_CmdProgramFormat,    /* CB */
    Xcp_CmdProgramNext,      /* CA */
    Xcp_CmdProgramMax,       /* C9 */
    Xcp_CmdUnknown,          /* C8 PROGRAM_VERIFY */
};
