/* Memory access and identification commands: SET_MTA, GET_ID, UPLOAD, SHORT_UPLOAD,
 * BUILD_CHECKSUM, DOWNLOAD, DOWNLOAD_NEXT, DOWNLOAD_MAX and MODIFY_BITS. The bytes
 * themselves move through the application's memory callbacks. */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"

namespace
{
/* Largest data part of one command (PID and count in front) and of one response. */
uint _MaxDownloadPart(uint sessionId)
{
    // The PID and the count byte take two bytes, so a MAX_CTO of 8 leaves 6 for data. The
    // arithmetic is unsigned, so maxCtoLen must be at least 2.
    return Xcp_SessionConfigs[sessionId].maxCtoLen - 2u;
}
uint _MaxUploadPart(uint sessionId)
{
    return Xcp_SessionConfigs[sessionId].maxCtoLen - 1u;
}

// An error answer of 8 bytes instead of the usual 2: bytes 4 to 7 carry the largest block size
// accepted, which lets the tool split its request.
uint _AnswerChecksumRange(Xcp_Packet_t* pTx, uint* pTxSize)
{
    uint8* t = XCP_PACKET_BYTES(pTx);
    t[0] = XCP_PID_ERR;
    t[1] = XCP_ERR_OUT_OF_RANGE;
    t[2] = 0u;
    t[3] = 0u;
    Xcp_Put32(pTx, 4u, XCP_MAX_CHECKSUM_BLOCKSIZE);
    *pTxSize = 8u;
    return XCP_RX_READY | XCP_TX_READY;
}

/* Shared part of the DOWNLOAD family: n is the count in the request, the data follow. */
uint _Download(uint sessionId, Xcp_Packet_t* pRx, Xcp_Packet_t* pTx, uint8 prevCmd, uint* pTxSize)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    uint n = pRx->data[0];
    // A count above one frame opens a block. With MAX_CTO 8 and n = 10, this frame brings 6 bytes
    // and 4 remain for DOWNLOAD_NEXT.
    uint part = n > _MaxDownloadPart(sessionId) ? _MaxDownloadPart(sessionId) : n;
    // The core's length gate knows only the fixed minimum, so the bytes promised by the count are
    // checked here, before the callback reads them. Only this frame's part counts: for n = 10 that
    // is 2 + 6 = 8.
    if (!Xcp_CmdHasBytes(sessionId, 2u + part))
    {
        s.downloadRemainBytes = 0u;
        return Xcp_AnswerError(pTx, pTxSize, XCP_ERR_CMD_SYNTAX);
    }
    // Must be set before the write, because Xcp_WriteDownloadData decides from it whether to
    // answer or stay silent.
    s.downloadRemainBytes = static_cast<uint8>(n - part);
    return Xcp_WriteDownloadData(&s, part, &pRx->data[1], prevCmd, pTx, pTxSize);
}
} // namespace

/* ---- Shared transfer parts ------------------------------------------------------------ */

uint Xcp_ReadUploadData(Xcp_Session_t* pSession, uint8 prevCmd, uint numBytesToRead, uint8* pTotBytesToRead,
                        Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    // The callback is asked to read once; after a busy pass only its state is polled. Data go
    // straight into the response behind the PID, so nothing is copied on completion.
    Xcp_CalMemState state = prevCmd == XCP_CMD_CURR_CMD
                                ? XcpApp_CalMemGetRequestState()
                                : XcpApp_CalMemRead(pSession->mta, numBytesToRead, pTxPacket->data);
    switch (state)
    {
        case CALMEM_FINISHED:
            // The address moves only once the read has finished, so a busy or refused read leaves
            // it where it was.
            pSession->mta += numBytesToRead;
            *pTotBytesToRead = static_cast<uint8>(*pTotBytesToRead - numBytesToRead);
            pTxPacket->pid = XCP_PID_RES;
            *pTxPacketSize = numBytesToRead + 1u;
            /* Slave block mode: the command stays and the next pass sends the next part. */
            return *pTotBytesToRead != 0u ? XCP_TX_READY : (XCP_RX_READY | XCP_TX_READY);
        case CALMEM_BUSY:
            // Zero keeps the request in its receive slot and makes the core pass XCP_CMD_CURR_CMD
            // next time, which selects polling above.
            return 0u;
        case CALMEM_REJECTED:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_BUSY);
        default:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_ACCESS_DENIED);
    }
}

uint Xcp_WriteDownloadData(Xcp_Session_t* pSession, uint numBytesToWrite, uint8* pDataToWrite, uint8 prevCmd,
                           Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    Xcp_CalMemState state = prevCmd == XCP_CMD_CURR_CMD
                                ? XcpApp_CalMemGetRequestState()
                                : XcpApp_CalMemWrite(pSession->mta, numBytesToWrite, pDataToWrite);
    if (state == CALMEM_FINISHED)
    {
        // The next part of a block carries no address of its own and continues from here.
        pSession->mta += numBytesToWrite;
        if (pSession->downloadRemainBytes != 0u)
        {
            *pTxPacketSize = 0u;
            return XCP_RX_READY; /* inside a block: no answer */
        }
        return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
    }
    if (state == CALMEM_BUSY) return 0u;
    /* A refused part ends the block: a DOWNLOAD_NEXT must not write on at an address
     * whose first part never landed. */
    pSession->downloadRemainBytes = 0u;
    // Only writes report memory overflow separately; the read path answers the same state with
    // access denied.
    if (state == CALMEM_OUTOFRAM) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_MEMORY_OVERFLOW);
    if (state == CALMEM_REJECTED) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_BUSY);
    return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_ACCESS_DENIED);
}

/* ---- Commands ---------------------------------------------------------------------------- */

XCP_CMD_DECL(Xcp_CmdSetMta)
{
    (void)prevCmd;
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    // The address is in bytes 4 to 7 and its extension in byte 3. The MTA is overwritten before
    // the check, so a refused address does not leave the old one in place.
    s.mta = XcpApp_ConvertAddress(Xcp_Get32(pRxPacket, 4u), pRxPacket->data[2]);
    if (s.mta == XCP_ADDR_NONE) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

// Answers with the length only and points the MTA at the item, so the tool fetches the text or
// value with UPLOAD afterwards. Length 0 means the item is not available.
XCP_CMD_DECL(Xcp_CmdGetId)
{
    (void)prevCmd;
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const Xcp_SlaveId_t& id = Xcp_SlaveIds[sessionId];
    uint32 length = 0u;
    switch (pRxPacket->data[0])
    {
        case 0x00u:
            s.mta = id.idString;
            length = id.idStringLen;
            break;
        case 0x01u:
            s.mta = id.asamMC2String;
            length = id.asamMC2StringLen;
            break;
        case 0x80u:
            s.mta = Xcp_IdTableRevPtr;
            // An absent item reports length 0, so the tool has nothing to upload.
            length = s.mta != XCP_ADDR_NONE ? 2u : 0u;
            break;
        case 0x81u:
            s.mta = id.hardwareType;
            length = s.mta != XCP_ADDR_NONE ? 4u : 0u;
            break;
        case 0x82u:
            s.mta = id.ecuAddr;
            length = s.mta != XCP_ADDR_NONE ? 4u : 0u;
            break;
        // An unknown type keeps the MTA unchanged and is answered positively with length 0.
        default:
            break;
    }
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    t[1] = 0u;
    t[2] = 0u;
    t[3] = 0u;
    Xcp_Put32(pTxPacket, 4u, length);
    *pTxPacketSize = 8u;
    return XCP_RX_READY | XCP_TX_READY;
}

// The count byte in the request doubles as the remaining count, because Xcp_ReadUploadData
// decrements it in place. With MAX_CTO 8 and n = 10, the first pass sends 7 bytes and leaves 3;
// the request stays queued and the next pass sends those 3 from the advanced MTA.
XCP_CMD_DECL(Xcp_CmdUpload)
{
    uint n = pRxPacket->data[0];
    uint part = n > _MaxUploadPart(sessionId) ? _MaxUploadPart(sessionId) : n;
    return Xcp_ReadUploadData(&Xcp_Sessions[sessionId], prevCmd, part, &pRxPacket->data[0], pTxPacket,
                              pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdShortUpload)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    // While a read is pending the MTA already holds the converted address, so a polling pass skips
    // this.
    if (prevCmd != XCP_CMD_CURR_CMD)
    {
        s.mta = XcpApp_ConvertAddress(Xcp_Get32(pRxPacket, 4u), pRxPacket->data[2]);
        if (s.mta == XCP_ADDR_NONE) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    }
    uint n = pRxPacket->data[0];
    // This command has no block mode: the count must fit one response, 7 bytes with MAX_CTO 8. The
    // remainder therefore reaches 0 in a single part.
    if (n > _MaxUploadPart(sessionId)) return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    return Xcp_ReadUploadData(&s, prevCmd, n, &pRxPacket->data[0], pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdBuildChecksum)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    uint32 blockSize = Xcp_Get32(pRxPacket, 4u);
    if (blockSize > XCP_MAX_CHECKSUM_BLOCKSIZE) return _AnswerChecksumRange(pTxPacket, pTxPacketSize);
    /* The result lives beyond this pass: an application that answers busy delivers it
     * by the end of the request, and the re-run answers what it delivered. */
    uint8& type = s.checksumType;
    uint32& checksum = s.checksum;
    if (prevCmd != XCP_CMD_CURR_CMD)
    {
        type = XCP_CHECKSUM_TYPE_ADD_11;
        checksum = 0u;
    }
    Xcp_CalMemState state = prevCmd == XCP_CMD_CURR_CMD
                                ? XcpApp_CalMemGetRequestState()
                                : XcpApp_CalMemGetChecksum(s.mta, blockSize, &type, &checksum);
    switch (state)
    {
        case CALMEM_FINISHED:
        {
            s.mta += blockSize;
            uint8* t = XCP_PACKET_BYTES(pTxPacket);
            t[0] = XCP_PID_RES;
            t[1] = type;
            t[2] = 0u;
            t[3] = 0u;
            Xcp_Put32(pTxPacket, 4u, checksum);
            *pTxPacketSize = 8u;
            return XCP_RX_READY | XCP_TX_READY;
        }
        case CALMEM_BUSY:
            return 0u;
        case CALMEM_REJECTED:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_BUSY);
        default:
            return _AnswerChecksumRange(pTxPacket, pTxPacketSize);
    }
}

XCP_CMD_DECL(Xcp_CmdDownload)
{
    return _Download(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdDownloadNext)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    uint n = pRxPacket->data[0];
    /* The count was checked on the first run; the re-run of a busy part finishes it. */
    if (prevCmd != XCP_CMD_CURR_CMD && (n == 0u || n != s.downloadRemainBytes))
        return Xcp_AnswerBlockSequence(pTxPacket, pTxPacketSize, s.downloadRemainBytes);
    return _Download(sessionId, pRxPacket, pTxPacket, prevCmd, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdDownloadMax)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    // There is no count byte, so the data start right after the PID and the upload limit gives the
    // right size. The core has already closed any open block before this command, so a finished
    // write is answered.
    return Xcp_WriteDownloadData(&s, _MaxUploadPart(sessionId), &pRxPacket->data[0], prevCmd, pTxPacket,
                                 pTxPacketSize);
}

// Changes memory at the MTA without advancing it, unlike the DOWNLOAD commands, so repeated
// requests act on the same place.
XCP_CMD_DECL(Xcp_CmdModifyBits)
{
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    Xcp_CalMemState state = prevCmd == XCP_CMD_CURR_CMD
                                ? XcpApp_CalMemGetRequestState()
                                : XcpApp_CalMemModifyBits(s.mta, pRxPacket->data[0], Xcp_Get16(pRxPacket, 2u),
                                                          Xcp_Get16(pRxPacket, 4u));
    switch (state)
    {
        case CALMEM_FINISHED:
            return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
        case CALMEM_BUSY:
            return 0u;
        case CALMEM_OUTOFRAM:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_MEMORY_OVERFLOW);
        case CALMEM_REJECTED:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_BUSY);
        default:
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_ACCESS_DENIED);
    }
}
