/* GET_SEED and UNLOCK: the seed goes out and the key comes in in parts of MAX_CTO - 2
 * bytes; every key part must fit what the tool announced in its first part. */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"
#include "xcp_target.h"

namespace
{
bool _IsSingleResource(uint8 r)
{
    return r == XCP_RESOURCE_CAL_PAG || r == XCP_RESOURCE_DAQ || r == XCP_RESOURCE_STIM ||
           r == XCP_RESOURCE_PGM;
}

uint _AnswerProtection(const Xcp_Session_t& s, Xcp_Packet_t* pTx, uint* pTxSize)
{
    pTx->pid = XCP_PID_RES;
    pTx->data[0] = s.ctResourceProtection;
    *pTxSize = 2u;
    return XCP_RX_READY | XCP_TX_READY;
}

/* Forgets a key exchange that went out of step; the tool starts it again. */
void _DropKey(Xcp_Session_t& s)
{
    s.seedOrKey = nullptr;
    s.keyRemainBytes = 0u;
}
} // namespace

XCP_CMD_DECL(Xcp_CmdGetSeed)
{
    (void)prevCmd;
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint maxPart = Xcp_SessionConfigs[sessionId].maxCtoLen - 2u;
    const uint8 mode = pRxPacket->data[0];
    const uint8 resource = pRxPacket->data[1];

    /* A first request names exactly one resource; that is checked before the "already
     * free" answer, so an unknown resource is refused rather than reported free. */
    if (mode == 0u && !_IsSingleResource(resource))
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_OUT_OF_RANGE);
    }
    if (resource != 0u && (resource & s.ctResourceProtection) == 0u)
    {
        pTxPacket->pid = XCP_PID_RES;
        pTxPacket->data[0] = 0u;
        *pTxPacketSize = 2u;
        return XCP_RX_READY | XCP_TX_READY;
    }
    if (mode == 0u)
    {
        Xcp_Seed_t* pSeed = nullptr;
        uint8 seedLen = 0u;
        XcpApp_GetSeed(sessionId, resource, &pSeed, &seedLen);
        if (pSeed == nullptr || seedLen == 0u)
        {
            /* No seed could be made (the random source was not ready): the earlier
             * exchange is forgotten too, so no key unlocks until a seed has gone out,
             * and the tool asks again. */
            s.unlockResource = 0u;
            s.seedRemainBytes = 0u;
            _DropKey(s);
            return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_BUSY);
        }
        s.seedOrKey = pSeed;
        s.seedRemainBytes = seedLen;
        s.keyRemainBytes = 0u;
        s.unlockResource = resource;
    }
    else if (s.seedRemainBytes == 0u)
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_SEQUENCE);
    }

    const uint8 remainBefore = s.seedRemainBytes;
    const uint part = remainBefore <= maxPart ? remainBefore : maxPart;
    Xcp_MemCopy(&pTxPacket->data[1], s.seedOrKey, part);
    if (remainBefore <= maxPart)
    {
        s.seedRemainBytes = 0u;
        s.seedOrKey = nullptr;
    }
    else
    {
        s.seedRemainBytes = static_cast<uint8>(remainBefore - part);
        s.seedOrKey += part;
    }
    pTxPacket->pid = XCP_PID_RES;
    pTxPacket->data[0] = remainBefore;
    *pTxPacketSize = part + 2u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdUnlock)
{
    (void)prevCmd;
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint maxPart = Xcp_SessionConfigs[sessionId].maxCtoLen - 2u;
    const uint8 n = pRxPacket->data[0];

    if (s.unlockResource == 0u || s.seedRemainBytes != 0u)
    {
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_SEQUENCE);
    }
    if (s.seedOrKey == nullptr)
    {
        Xcp_Key_t* pKey = nullptr;
        XcpApp_GetKeyBuffer(sessionId, s.unlockResource, &pKey, n);
        s.seedOrKey = pKey;
        s.keyRemainBytes = n;
    }
    else if (n != s.keyRemainBytes)
    {
        /* The buffer was sized by the first part: a later part that announces another
         * count would write past it. */
        _DropKey(s);
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_SEQUENCE);
    }

    const uint part = n > maxPart ? maxPart : n;
    if (!Xcp_CmdHasBytes(sessionId, 2u + part))
    {
        _DropKey(s);
        return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_CMD_SYNTAX);
    }
    Xcp_MemCopy(s.seedOrKey, &pRxPacket->data[1], part);
    s.keyRemainBytes = static_cast<uint8>(s.keyRemainBytes - part);
    if (n > maxPart)
    {
        s.seedOrKey += part;
        return _AnswerProtection(s, pTxPacket, pTxPacketSize);
    }

    s.seedOrKey = nullptr;
    if (XcpApp_UnlockResource(sessionId, s.unlockResource) != 0)
    {
        s.ctResourceProtection = static_cast<uint8>(s.ctResourceProtection & ~s.unlockResource);
        return _AnswerProtection(s, pTxPacket, pTxPacketSize);
    }
    Xcp_DoDisconnect(sessionId);
    return Xcp_AnswerError(pTxPacket, pTxPacketSize, XCP_ERR_ACCESS_LOCKED);
}
