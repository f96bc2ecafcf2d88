/* The terminal's application callbacks of the XCP slave: connection hooks, the memory
 * callbacks that translate the packed XCP address space into the application's records,
 * seed and key, pages, non-volatile memory, programming and the CAN transmit hook. */
#ifndef XCP_CALLBACKS_H
#define XCP_CALLBACKS_H

#include "xcp_types.h"

typedef enum
{
    CALMEM_FINISHED = 0,
    CALMEM_BUSY = 1,
    CALMEM_OUTOFRAM = 2,
    CALMEM_REJECTED = 3,
    CALMEM_PAGENOTVALID = 4,
    CALMEM_SEGNOTVALID = 5,
    CALMEM_REQUESTNOTVALID = 6
} Xcp_CalMemState;

typedef enum
{
    CALPAGE_OK = 0,
    CALPAGE_PAGEINVALID = 1,
    CALPAGE_SEGINVALID = 2,
    CALPAGE_REQUESTINVALID = 3
} Xcp_CalPageErr;

typedef enum
{
    PROGRAM_FINISHED = 0,
    PROGRAM_BUSY = 1,
    PROGRAM_REJECTED = 2,
    PROGRAM_BADADDRESS = 3,
    PROGRAM_INVALIDSTATE = 4
} Xcp_ProgramState;

typedef uint8 XcpCan_MsgObjId_t;
typedef uint8 Xcp_Seed_t;
typedef uint8 Xcp_Key_t;

/* Result of XcpApp_CanTransmit: the frame was handed to the CAN driver, or refused
 * (then it stays queued and the transport offers it again on the next pass). */
#define XCPAPP_CANTX_ACCEPTED 0
#define XCPAPP_CANTX_REFUSED 1

/* ---- Connection ------------------------------------------------------------------ */
void XcpApp_OnNormalCxn(uint sessionId);
void XcpApp_OnUserDefinedCxn(uint sessionId);
void XcpApp_OnDisconnect(uint sessionId);

/* ---- Memory ---------------------------------------------------------------------- */
/* Identity: XCP addresses are the packed space itself; the extension is ignored. */
Xcp_Addr_t XcpApp_ConvertAddress(uint32 address, uchar8 extension);
Xcp_CalMemState XcpApp_CalMemRead(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes);
Xcp_CalMemState XcpApp_CalMemWrite(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes);
Xcp_CalMemState XcpApp_CalMemGetChecksum(Xcp_Addr_t address, uint32 numBytes, uint8* pChecksumType,
                                         uint32* pChecksum);
Xcp_CalMemState XcpApp_CalMemModifyBits(Xcp_Addr_t mta, uchar8 numShiftBits, uint16 andMask, uint16 xorMask);
Xcp_CalMemState XcpApp_CalMemGetRequestState(void);
sint XcpApp_IsRegionMeasurable(uint32 address, uchar8 extension, uint32 numBytes);

/* ---- Seed and key (Common/SeednKey) ---------------------------------------------- */
void XcpApp_InitSeedKey(void);
void XcpApp_GetSeed(uint sessionId, uchar8 resource, Xcp_Seed_t** ppSeed, uint8* pSeedLen);
void XcpApp_GetKeyBuffer(uint sessionId, uchar8 resource, Xcp_Key_t** ppKey, uchar8 keyLen);
sint XcpApp_UnlockResource(uint sessionId, uchar8 resource);

/* ---- Time ------------------------------------------------------------------------ */
uint32 XcpApp_GetTimestamp(void);

/* ---- Calibration pages, freeze, non-volatile memory -------------------------------- */
Xcp_CalPageErr XcpApp_SetEcuCalPage(uint8 dataSegment, uint8 calPage);
Xcp_CalPageErr XcpApp_SetEcuCalPageAllSegs(uint8 calPage);
Xcp_CalPageErr XcpApp_SetToolCalPage(uint8 dataSegment, uint8 calPage);
Xcp_CalPageErr XcpApp_SetToolCalPageAllSegs(uint8 calPage);
uint8 XcpApp_GetEcuCalPage(uint8 dataSegment);
Xcp_CalMemState XcpApp_CalPageCopy(uint8 destSegmentId, uint8 destPageId, uint8 sourceSegmentId,
                                   uint8 sourcePageId);
Xcp_CalMemState XcpApp_CalSegFreeze(uint8 segmentId, uint8 initSegmentId);
/* Non-volatile memory: read answers non-zero when it produced data. */
void XcpApp_NvMemWrite(uint32 offset, const uint8* pData, uint32 numBytes);
sint XcpApp_NvMemRead(uint32 offset, uint8* pData, uint32 numBytes);
void XcpApp_NvMemClear(uint32 offset, uint32 numBytes);

/* ---- Programming ----------------------------------------------------------------- */
Xcp_ProgramState XcpApp_ProgramStart(Xcp_Addr_t mta);
Xcp_ProgramState XcpApp_ProgramClear(Xcp_Addr_t mta, uint32 length);
Xcp_ProgramState XcpApp_Program(Xcp_Addr_t mta, uint8 numBytes, uint8* pBytes);
Xcp_ProgramState XcpApp_ProgramReset(void);
Xcp_ProgramState XcpApp_ProgramPrepare(Xcp_Addr_t mta, uint16 codeSize);
Xcp_ProgramState XcpApp_ProgramGetRequestState(void);

/* ---- CAN (the application's binding, generated with the application) --------------- */
/* Sends one frame (bit 31 of msgId = extended id); confirms it through XcpCan_TxCallback
 * when the driver took it. Copies the bytes before it returns. */
sint XcpApp_CanTransmit(XcpCan_MsgObjId_t msgObjId, uint32 msgId, uint8 numBytes, uint8* pBytes);

#endif /* XCP_CALLBACKS_H */
