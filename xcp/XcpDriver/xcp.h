/* The XCP slave's protocol core: configuration and state records (filled by the
 * generated configuration), the library's entry points and the shared command handler
 * signature. The transport is reached only through the operations of the session
 * configuration. */
#ifndef XCP_H
#define XCP_H

#include "xcp_types.h"
#include "xcp_def.h"

/* ---- DAQ tables ------------------------------------------------------------------ */
typedef Xcp_Addr_t Xcp_OdtEntryAddr_t;
/* 0 empty, 1-8 byte count, XCP_ODTENTRY_SINGLE_BIT plus bit number 0-7: one bit. */
typedef uint8 Xcp_OdtEntryCfg_t;

#define XCP_MAX_ODT_PER_DAQ 8u

typedef struct
{
    uint8 firstPid;
    uint8 numOdt;
    uint16 idxDaqStart;
    uint8 numOdtEntries;
    uint8 properties;
    uint16 defaultEvent;
} Xcp_DaqConfig_t;

typedef struct
{
    uint8 daqListMode;
    uint8 maxOdtIdUsed;
    uint16 daqEvent;
} Xcp_Daq_t;

typedef struct
{
    uint8 numOdt;
    uint8 odtEntryNums[XCP_MAX_ODT_PER_DAQ];
} Xcp_DaqDynConfig_t;

/* ---- Calibration segments -------------------------------------------------------- */
typedef struct
{
    uint8 initSegment;
} Xcp_PageConfig_t;

typedef struct
{
    const Xcp_PageConfig_t* pPageConfigs;
    uint8 numPages;
} Xcp_SegConfig_t;

typedef struct
{
    uint8 mode;
    uint8 toolPage;
} Xcp_SegState_t;

/* ---- Identification -------------------------------------------------------------- */
typedef struct
{
    uint8 idStringLen;
    Xcp_Addr_t idString;
    Xcp_Addr_t hardwareType;
    Xcp_Addr_t ecuAddr;
    uint8 asamMC2StringLen;
    Xcp_Addr_t asamMC2String;
} Xcp_SlaveId_t;

/* ---- Session configuration and state ---------------------------------------------- */
typedef enum
{
    XCP_CAN = 0,
    XCP_IP = 1
} Xcp_TransportLayer_t;

/* Every command handler (and the transport's command switch) has this shape; the
 * result is a set of XCP_RX_READY and XCP_TX_READY, 0 = pending. */
typedef uint (*Xcp_CmdHandler_t)(uint sessionId, Xcp_Packet_t* pRxPacket, Xcp_Packet_t* pTxPacket,
                                 uint8 prevCmd, uint* pTxPacketSize);

typedef struct
{
    const void* pTransportCfg;
    void* pTransport;
    Xcp_Packet_t* (*pGetTxBuf)(uint sessionId, uint channelId);
    Xcp_Packet_t* (*pGetRxBuf)(uint sessionId, uint channelId);
    Xcp_Packet_t* (*pPeekRxBuf)(uint sessionId, uint channelId, uint peekIdx);
    void (*pTxNext)(uint sessionId, uint channelId, uint bufferLen);
    void (*pRxNext)(uint sessionId, uint channelId);
    Xcp_CmdHandler_t pCmdProc;
    uint32 (*pPrepareResume)(uint sessionId, uint daqListId, uint32 nvIdx);
    uint32 (*pDoResume)(uint sessionId, uint daqListId, uint32 nvIdx);
    void (*pResetDaqList)(uint sessionId, uint daqListId);
    Xcp_OdtEntryAddr_t* pOdtEntryAddrs;
    Xcp_OdtEntryCfg_t* pOdtEntryCfgs;
    const Xcp_DaqConfig_t* pDaqConfigs;
    Xcp_DaqDynConfig_t* pDaqDynConfigs;
    Xcp_Daq_t* pDaqStates;
    uint16 numStatDaqLists;
    uint16 maxDynDaqLists;
    uint32 totOdtEntries;
    uint16 maxDtoLen;
    uint8 maxCtoLen;
    uint8 defResourceProtection;
    uint8 eventPendingTimeout;
    uint8 numBytesTimestamp;
    uint8 maxOdtEntryLen;
    uint8 numSegs;
    const Xcp_SegConfig_t* pSegConfigs;
    Xcp_SegState_t* pSegStates;
    uint32 nvStartIdx;
    Xcp_TransportLayer_t transportLayerId;
    /* Length of the received packet at the head of a channel: commands are checked
     * against it, so a short frame never runs with stale parameters. */
    uint (*pGetRxLen)(uint sessionId, uint channelId);
} Xcp_SessionConfig_t;

typedef struct
{
    Xcp_Addr_t mta;
    uint8 sessionStatus;
    uint8 ctResourceProtection;
    uint8 unlockResource;
    uint8 seedRemainBytes;
    uint8* seedOrKey; /* pRemainSeed while seed bytes remain, pKey while key bytes arrive */
    uint16 sessionCfgId;
    uint16 ctDaqListId;
    uint8 ctOdtId;
    uint8 ctOdtEntryId;
    uint8 isConnected;
    uint8 prevCmd;
    uint8 timeoutCounter;
    uint8 downloadRemainBytes;
    uint16 numDynDaqLists;
    /* Key bytes the tool announced and has not sent yet: every UNLOCK part must fit. */
    uint8 keyRemainBytes;
    /* Length of the command being processed (bytes on the bus, PID included). */
    uint8 rxCmdLen;
    /* A pending BUILD_CHECKSUM's result: the application may deliver it while busy. */
    uint8 checksumType;
    uint32 checksum;
} Xcp_Session_t;

/* Channels of a session's transport. */
#define XCP_RX_CMD_CHANNEL 0u
#define XCP_TX_EVENT_CHANNEL 1u
#define XCP_TX_CRM_CHANNEL 2u
#define XCP_FIRST_DAQ_CHANNEL 3u

/* ---- Entry points ---------------------------------------------------------------- */
void Xcp_Initialize(void);
void Xcp_CmdProcessor(void);
uint Xcp_Event(uint eventId, uint doStim);
uint Xcp_DoDaqForEvent(uint eventId);
uint Xcp_DoStimForEvent(uint eventId);

/* ---- Shared parts of the library ------------------------------------------------- */
void Xcp_DoDisconnect(uint sessionId);
void Xcp_ResetDaqList(uint sessionId, uint daqListId);
/* Every list back to its defaults, the dynamic lists and all ODT entries released. */
void Xcp_FreeDaqConfig(uint sessionId);
void Xcp_DoResume(uint sessionId, const Xcp_SessionConfig_t* pSessionCfg, Xcp_Session_t* pSession);
uint Xcp_DaqProcessor(uint daqListId, uint sessionId, const Xcp_SessionConfig_t* pSessionCfg);
uint Xcp_StimProcessor(uint daqListId, uint sessionId, const Xcp_SessionConfig_t* pSessionCfg);
void Xcp_GetTimestamp(uint8* pTimestamp, uint numBytesTimestamp);
uint Xcp_NumDaqListsInUse(uint sessionId);

/* ---- Generated configuration (xcp_protocol) --------------------------------------- */
extern const Xcp_SessionConfig_t Xcp_SessionConfigs[];
extern Xcp_Session_t Xcp_Sessions[];
extern const Xcp_SlaveId_t Xcp_SlaveIds[];
extern const Xcp_Addr_t Xcp_IdTableRevPtr;
extern const uint Xcp_NumSessions;
extern const uint Xcp_NumEvents;

#endif /* XCP_H */
