/* Internal to the protocol core: the command handlers that the command table dispatches
 * to, and the small helpers that build answers and read little-endian fields. */
#ifndef XCP_CMD_H
#define XCP_CMD_H

#include "xcp.h"

#define XCP_CMD_ARGS                                                                                         \
    uint sessionId, Xcp_Packet_t *pRxPacket, Xcp_Packet_t *pTxPacket, uint8 prevCmd, uint *pTxPacketSize
#define XCP_CMD_DECL(name) uint name(XCP_CMD_ARGS)

/* Session commands. */
XCP_CMD_DECL(Xcp_CmdUnknown);
XCP_CMD_DECL(Xcp_CmdConnect);
XCP_CMD_DECL(Xcp_CmdDisconnect);
XCP_CMD_DECL(Xcp_CmdGetStatus);
XCP_CMD_DECL(Xcp_CmdSynch);
XCP_CMD_DECL(Xcp_CmdGetCommModeInfo);
XCP_CMD_DECL(Xcp_CmdTransportLayer);
/* Memory access and identification. */
XCP_CMD_DECL(Xcp_CmdGetId);
XCP_CMD_DECL(Xcp_CmdSetMta);
XCP_CMD_DECL(Xcp_CmdUpload);
XCP_CMD_DECL(Xcp_CmdShortUpload);
XCP_CMD_DECL(Xcp_CmdBuildChecksum);
XCP_CMD_DECL(Xcp_CmdDownload);
XCP_CMD_DECL(Xcp_CmdDownloadNext);
XCP_CMD_DECL(Xcp_CmdDownloadMax);
XCP_CMD_DECL(Xcp_CmdModifyBits);
/* Seed and key. */
XCP_CMD_DECL(Xcp_CmdGetSeed);
XCP_CMD_DECL(Xcp_CmdUnlock);
/* Calibration pages and requests. */
XCP_CMD_DECL(Xcp_CmdSetRequest);
XCP_CMD_DECL(Xcp_CmdSetCalPage);
XCP_CMD_DECL(Xcp_CmdGetCalPage);
XCP_CMD_DECL(Xcp_CmdGetPagProcInfo);
XCP_CMD_DECL(Xcp_CmdSetSegmentMode);
XCP_CMD_DECL(Xcp_CmdGetSegmentMode);
XCP_CMD_DECL(Xcp_CmdCopyCalPage);
/* DAQ configuration. */
XCP_CMD_DECL(Xcp_CmdClearDaqList);
XCP_CMD_DECL(Xcp_CmdSetDaqPtr);
XCP_CMD_DECL(Xcp_CmdWriteDaq);
XCP_CMD_DECL(Xcp_CmdSetDaqListMode);
XCP_CMD_DECL(Xcp_CmdGetDaqListMode);
XCP_CMD_DECL(Xcp_CmdStartStopDaqList);
XCP_CMD_DECL(Xcp_CmdStartStopSync);
XCP_CMD_DECL(Xcp_CmdGetDaqClock);
XCP_CMD_DECL(Xcp_CmdGetDaqProcInfo);
XCP_CMD_DECL(Xcp_CmdGetDaqResInfo);
XCP_CMD_DECL(Xcp_CmdGetDaqListInfo);
XCP_CMD_DECL(Xcp_CmdFreeDaq);
XCP_CMD_DECL(Xcp_CmdAllocDaq);
XCP_CMD_DECL(Xcp_CmdAllocOdt);
XCP_CMD_DECL(Xcp_CmdAllocOdtEntry);
/* Programming. */
XCP_CMD_DECL(Xcp_CmdProgramStart);
XCP_CMD_DECL(Xcp_CmdProgramClear);
XCP_CMD_DECL(Xcp_CmdProgram);
XCP_CMD_DECL(Xcp_CmdProgramReset);
XCP_CMD_DECL(Xcp_CmdProgramPrepare);
XCP_CMD_DECL(Xcp_CmdProgramFormat);
XCP_CMD_DECL(Xcp_CmdProgramNext);
XCP_CMD_DECL(Xcp_CmdProgramMax);

extern const Xcp_CmdHandler_t Xcp_CmdList[XCP_NUM_CMDS];

/* Shared transfer parts of the memory and programming commands. */
uint Xcp_ReadUploadData(Xcp_Session_t* pSession, uint8 prevCmd, uint numBytesToRead, uint8* pTotBytesToRead,
                        Xcp_Packet_t* pTxPacket, uint* pTxPacketSize);
uint Xcp_WriteDownloadData(Xcp_Session_t* pSession, uint numBytesToWrite, uint8* pDataToWrite, uint8 prevCmd,
                           Xcp_Packet_t* pTxPacket, uint* pTxPacketSize);
uint Xcp_WriteFlashData(Xcp_Session_t* pSession, uint numBytesToWrite, uint8* pDataToWrite, uint8 prevCmd,
                        Xcp_Packet_t* pTxPacket, uint* pTxPacketSize);
uint Xcp_StoreCalReq(uint sessionId, uint8 prevCmd, Xcp_Packet_t* pTxPacket, uint* pTxPacketSize);

/* ---- Answer builders --------------------------------------------------------------- */
/* Positive answer of one byte; the result releases the command and sends. */
uint Xcp_AnswerOk(Xcp_Packet_t* pTx, uint* pTxSize);
/* FE code. */
uint Xcp_AnswerError(Xcp_Packet_t* pTx, uint* pTxSize, uint8 code);
/* FE 29 of a block transfer's next part, with the byte count the slave still expects. */
uint Xcp_AnswerBlockSequence(Xcp_Packet_t* pTx, uint* pTxSize, uint8 remainBytes);
/* Is the command at least `need` bytes long? Otherwise the answer is FE 21. */
bool Xcp_CmdHasBytes(uint sessionId, uint need);

/* ---- Little-endian fields (byte offsets within the packet, PID = 0) ---------------- */
inline uint16 Xcp_Get16(const Xcp_Packet_t* p, uint off)
{
    const uint8* b = reinterpret_cast<const uint8*>(p);
    return static_cast<uint16>(b[off] | (b[off + 1u] << 8));
}
inline uint32 Xcp_Get32(const Xcp_Packet_t* p, uint off)
{
    const uint8* b = reinterpret_cast<const uint8*>(p);
    return static_cast<uint32>(b[off]) | (static_cast<uint32>(b[off + 1u]) << 8) |
           (static_cast<uint32>(b[off + 2u]) << 16) | (static_cast<uint32>(b[off + 3u]) << 24);
}
inline void Xcp_Put16(Xcp_Packet_t* p, uint off, uint16 v)
{
    uint8* b = reinterpret_cast<uint8*>(p);
    b[off] = static_cast<uint8>(v);
    b[off + 1u] = static_cast<uint8>(v >> 8);
}
inline void Xcp_Put32(Xcp_Packet_t* p, uint off, uint32 v)
{
    uint8* b = reinterpret_cast<uint8*>(p);
    for (uint i = 0; i < 4u; ++i)
        b[off + i] = static_cast<uint8>(v >> (8u * i));
}

#endif /* XCP_CMD_H */
