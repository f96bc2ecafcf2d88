/* XCP on CAN transport: the slot rings of every channel, reception into the command
 * (and STIM) rings, commitment of transmit slots and their hand-over to CAN with
 * lowest-id arbitration per transmit object. Runs only under the slave's entry lock. */
#include "xcp_can.h"
#include "xcp_target.h"

/* ---- Static state ------------------------------------------------------------------ */
namespace
{
/* Set when the CAN driver refused a frame of that object: the frame is back in its
 * ring and is offered again by the next pass (XcpCan_TxRetry). */
uint8 m_txStalled[XCP_CAN_NUM_TXMSGOBJ];

// The cast is valid only for sessions whose transport is CAN; loops over the whole session table
// therefore ask _IsCanSession first.
const XcpCan_SessionCfg_t* _CanCfg(uint sessionId)
{
    return static_cast<const XcpCan_SessionCfg_t*>(Xcp_SessionConfigs[sessionId].pTransportCfg);
}

bool _IsCanSession(uint sessionId)
{
    return Xcp_SessionConfigs[sessionId].transportLayerId == XCP_CAN;
}

// Steps one slot round a channel's ring. idxEnd is itself a usable slot, so with idxStart 4 and
// idxEnd 6 the positions run 4, 5, 6, 4.
uint32 _Advance(const XcpCan_ChannelCfg_t& ch, uint32 pos)
{
    return pos >= ch.idxEnd ? ch.idxStart : pos + 1u;
}

uint8 _State(uint8 props)
{
    return static_cast<uint8>(props & XCPCAN_STATE_MASK);
}
uint8 _Length(uint8 props)
{
    return static_cast<uint8>(props >> XCPCAN_LEN_SHIFT);
}
// Packs state and length into one byte, so both change in a single store. A waiting 8-byte frame
// is 2 | (8 << 4) = 0x82, from which _State gives 2 and _Length gives 8. The length must stay
// below 16 to fit the high nibble.
uint8 _Props(uint state, uint len)
{
    return static_cast<uint8>(state | (len << XCPCAN_LEN_SHIFT));
}

/* The id a transmit channel's frames go out with. */
uint32 _EffectiveTxId(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint32 id = cfg->pChannelCfgs[channelId].msgId;
    // A channel without an id of its own shares the response channel's id. This is decided before
    // the dynamic table is read, so a dynamic id counts only for a channel that has a configured
    // id.
    if (id == XCPCAN_INVALID_MSGID) return cfg->pChannelCfgs[XCP_TX_CRM_CHANNEL].msgId;
    if (channelId >= XCP_FIRST_DAQ_CHANNEL && Xcp_SessionConfigs[sessionId].maxDynDaqLists != 0u)
    {
        // The dynamic table is indexed by DAQ list, not by channel, hence the subtraction. An
        // unset entry falls through to the configured id.
        uint32 dyn = cfg->pDynDaqMsgIds[channelId - XCP_FIRST_DAQ_CHANNEL];
        if (dyn != XCPCAN_INVALID_MSGID) return dyn;
    }
    return id;
}

/* Hands the in-progress slot at the channel's CAN position to the application. The
 * slot is released before the hand-over, so that a confirmation inside it already
 * sees the channel's next waiting frame; a refused frame is put back where it was. */
void _DoTransmit(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[channelId];
    XcpCan_QueuePos_t& pos = cfg->pQueuePositions[channelId];
    const uint32 slot = pos.ctCanPos;
    const uint8 len = _Length(cfg->pQueueBufferStates[slot]);
    const uint32 id = _EffectiveTxId(sessionId, channelId);
    // The frame is copied to the stack because its slot is cleared before the application reads
    // the bytes. The copy also serves to restore the slot after a refusal.
    XcpCan_QueueBuf_t frame = cfg->pQueueBuffers[slot];
    Xcp_MemZero(&cfg->pQueueBuffers[slot], sizeof(XcpCan_QueueBuf_t));
    cfg->pQueueBufferStates[slot] = XCPCAN_TXRXFREE;
    pos.ctCanPos = _Advance(ch, slot);
    if (XcpApp_CanTransmit(ch.msgObjId, id, len, XCP_PACKET_BYTES(&frame)) != XCPAPP_CANTX_ACCEPTED)
    {
        /* Refused: the frame waits in its slot, still counted as pending on its object,
         * until the next pass offers it again. */
        cfg->pQueueBuffers[slot] = frame;
        cfg->pQueueBufferStates[slot] = _Props(XCPCAN_TXNOTSENT, len);
        pos.ctCanPos = slot;
        // The pending count stays above zero after a refusal, which keeps XcpCan_TxNext from
        // starting anything on this object. The flag makes XcpCan_TxRetry run the arbitration
        // again.
        if (ch.msgObjId < XCP_CAN_NUM_TXMSGOBJ) m_txStalled[ch.msgObjId] = 1u;
    }
}

/* Picks the waiting frame with the smallest id on an object and transmits it; answers
 * false when no frame waits. */
bool _TransmitNextOnObject(XcpCan_MsgObjId_t msgObjId)
{
    bool found = false;
    uint bestSession = 0u;
    uint bestChannel = 0u;
    uint32 bestId = 0u;
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        if (!_IsCanSession(s)) continue;
        const XcpCan_SessionCfg_t* cfg = _CanCfg(s);
        // Channel 0 takes no part, and lastTxChannel is inclusive. Stimulation rings hold received
        // frames and have no place in the arbitration.
        for (uint c = 1u; c <= cfg->lastTxChannel; ++c)
        {
            if (cfg->pChannelCfgs[c].msgObjId != msgObjId) continue;
            uint32 slot = cfg->pQueuePositions[c].ctCanPos;
            if (_State(cfg->pQueueBufferStates[slot]) != XCPCAN_TXNOTSENT) continue;
            uint32 id = _EffectiveTxId(s, c);
            // The strict comparison leaves equal ids with the first one found, meaning the lower
            // session and then the lower channel. Ties do occur, since channels without an own id
            // all use the response id. Ids are compared as raw numbers, so one carrying
            // XCPCAN_EXTENDED_ID loses to one without that bit.
            if (!found || id < bestId)
            {
                found = true;
                bestSession = s;
                bestChannel = c;
                bestId = id;
            }
        }
    }
    if (!found) return false;
    const XcpCan_SessionCfg_t* cfg = _CanCfg(bestSession);
    uint32 slot = cfg->pQueuePositions[bestChannel].ctCanPos;
    // Only the state nibble changes, for example 0x82 to 0x83, because _DoTransmit reads the frame
    // length from the same byte.
    cfg->pQueueBufferStates[slot] = _Props(XCPCAN_TXINPROGRESS, _Length(cfg->pQueueBufferStates[slot]));
    _DoTransmit(bestSession, bestChannel);
    return true;
}

XcpCan_Session_t* _CanSession(uint sessionId)
{
    return static_cast<XcpCan_Session_t*>(Xcp_SessionConfigs[sessionId].pTransport);
}

/* Bit of a command ring slot in rxBroadcastSlots; none beyond the 32nd slot (a frame
 * there counts as the master's). */
uint32 _BroadcastBit(const XcpCan_SessionCfg_t* cfg, uint32 slot)
{
    const uint32 n = slot - cfg->pChannelCfgs[XCP_RX_CMD_CHANNEL].idxStart;
    return n < 32u ? (1u << n) : 0u;
}

/* Does the frame belong to a running STIM list's channel? Not while STIM is locked: a
 * frame kept until the unlock would be applied then, although the tool sent it while it
 * was not allowed to stimulate. */
bool _MatchesStim(uint sessionId, uint channelId, uint32 msgId, uint8 pid)
{
    if ((Xcp_Sessions[sessionId].ctResourceProtection & XCP_RESOURCE_STIM) != 0u) return false;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint list = channelId - XCP_FIRST_DAQ_CHANNEL;
    if (list >= Xcp_NumDaqListsInUse(sessionId)) return false;
    uint8 mode = sc.pDaqStates[list].daqListMode;
    if ((mode & XCP_DAQLISTMODE_RUNNING) == 0u || (mode & XCP_DAQLISTMODE_DIRECTION) == 0u) return false;
    uint32 expected = cfg->pChannelCfgs[channelId].msgId;
    if (expected == XCPCAN_INVALID_MSGID)
    {
        expected = cfg->pChannelCfgs[XCP_RX_CMD_CHANNEL].msgId;
    }
    else if (sc.maxDynDaqLists != 0u && cfg->pDynDaqMsgIds[list] != XCPCAN_INVALID_MSGID)
    {
        expected = cfg->pDynDaqMsgIds[list];
    }
    if (msgId != expected) return false;
    if ((mode & XCP_DAQLISTMODE_PIDOFF) != 0u) return true;
    return static_cast<uint8>(pid - sc.pDaqConfigs[list].firstPid) < sc.pDaqConfigs[list].numOdt;
}
} // namespace

/* ---- Entries ----------------------------------------------------------------------- */

void XcpCan_Initialize(void)
{
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        if (!_IsCanSession(s)) continue;
        const XcpCan_SessionCfg_t* cfg = _CanCfg(s);
        for (uint c = 0u; c < cfg->numChannels; ++c)
        {
            const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[c];
            cfg->pQueuePositions[c].ctXcpPos = ch.idxStart;
            cfg->pQueuePositions[c].ctCanPos = ch.idxStart;
            for (uint32 i = ch.idxStart; i <= ch.idxEnd; ++i)
            {
                cfg->pQueueBufferStates[i] = XCPCAN_TXRXFREE;
                Xcp_MemZero(&cfg->pQueueBuffers[i], sizeof(XcpCan_QueueBuf_t));
            }
        }
        for (uint d = 0u; d < Xcp_SessionConfigs[s].maxDynDaqLists; ++d)
            cfg->pDynDaqMsgIds[d] = XCPCAN_INVALID_MSGID;
        _CanSession(s)->echoRequested = 0u;
        _CanSession(s)->rxBroadcastSlots = 0u;
    }
    for (uint o = 0u; o < XCP_CAN_NUM_TXMSGOBJ; ++o)
    {
        XcpCan_TxPendingOnMsgObj[o] = 0u;
        m_txStalled[o] = 0u;
    }
}

void XcpCan_RxCallback(uint32 msgId, uint8 msgLen, uint8* pMsgData)
{
    /* A frame without data carries no PID and matches no channel. */
    if (msgLen == 0u || pMsgData == nullptr) return;
    if (msgLen > sizeof(XcpCan_QueueBuf_t)) msgLen = sizeof(XcpCan_QueueBuf_t);
    const uint8 pid = pMsgData[0];

    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        if (!_IsCanSession(s)) continue;
        const XcpCan_SessionCfg_t* cfg = _CanCfg(s);
        uint channel = cfg->numChannels; /* none */
        bool broadcast = false;
        if (msgId == cfg->broadcastMsgId && msgLen >= 2u && pid == XCP_CMD_TRANSPORT_LAYER_CMD &&
            pMsgData[1] == XCPCAN_CMD_GET_SLAVE_ID)
        {
            channel = XCP_RX_CMD_CHANNEL;
            broadcast = true;
        }
        else if (pid >= 0xC0u && msgId == cfg->pChannelCfgs[XCP_RX_CMD_CHANNEL].msgId)
        {
            channel = XCP_RX_CMD_CHANNEL;
        }
        else
        {
            for (uint c = cfg->firstRxStimChannel; c < cfg->numChannels; ++c)
            {
                if (_MatchesStim(s, c, msgId, pid))
                {
                    channel = c;
                    break;
                }
            }
        }
        if (channel >= cfg->numChannels) continue;

        const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[channel];
        XcpCan_QueuePos_t& pos = cfg->pQueuePositions[channel];
        if (cfg->pQueueBufferStates[pos.ctCanPos] != XCPCAN_TXRXFREE) return; /* ring full: dropped */
        /* The slot gets exactly this frame: the bytes beyond its length are cleared, and
         * the length is kept so that short commands are recognised. */
        XcpCan_QueueBuf_t* pSlot = &cfg->pQueueBuffers[pos.ctCanPos];
        Xcp_MemZero(pSlot, sizeof(XcpCan_QueueBuf_t));
        Xcp_MemCopy(pSlot, pMsgData, msgLen);
        cfg->pQueueBufferStates[pos.ctCanPos] = _Props(XCPCAN_RXDATA, msgLen);
        if (channel == XCP_RX_CMD_CHANNEL)
        {
            uint32& marks = _CanSession(s)->rxBroadcastSlots;
            const uint32 bit = _BroadcastBit(cfg, pos.ctCanPos);
            marks = broadcast ? (marks | bit) : (marks & ~bit);
        }
        pos.ctCanPos = _Advance(ch, pos.ctCanPos);
        return;
    }
}

void XcpCan_TxCallback(XcpCan_MsgObjId_t msgObjId)
{
    // Rejects values such as XCPCAN_INVALID_MSGOBJID before they index the counter array.
    if (msgObjId >= XCP_CAN_NUM_TXMSGOBJ) return;
    // The count covers the frame handed over and those still waiting. With two frames committed it
    // is 2; the first confirmation lowers it to 1 and sends the second, and the next one brings it
    // to 0 and ends the chain.
    if (XcpCan_TxPendingOnMsgObj[msgObjId] > 0u) --XcpCan_TxPendingOnMsgObj[msgObjId];
    if (XcpCan_TxPendingOnMsgObj[msgObjId] == 0u) return;
    // A count with no waiting frame behind it would block the object, because XcpCan_TxNext starts
    // a transmission only at zero. It is therefore set back.
    if (!_TransmitNextOnObject(msgObjId)) XcpCan_TxPendingOnMsgObj[msgObjId] = 0u;
}

void XcpCan_TxRetry(void)
{
    for (uint o = 0u; o < XCP_CAN_NUM_TXMSGOBJ; ++o)
    {
        if (m_txStalled[o] == 0u) continue;
        // The flag is cleared before the attempt because _DoTransmit sets it again on another
        // refusal; clearing it afterwards would lose that retry. The arbitration is run afresh, so
        // a smaller id committed meanwhile goes first.
        m_txStalled[o] = 0u;
        if (!_TransmitNextOnObject(static_cast<XcpCan_MsgObjId_t>(o))) XcpCan_TxPendingOnMsgObj[o] = 0u;
    }
}

/* ---- Transport operations ------------------------------------------------------------ */

Xcp_Packet_t* XcpCan_GetRxBuf(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint32 slot = cfg->pQueuePositions[channelId].ctXcpPos;
    // The pointer leads into the ring itself. The slot stays occupied until XcpCan_RxNext releases
    // it, so the packet must be used before that call.
    return _State(cfg->pQueueBufferStates[slot]) == XCPCAN_RXDATA ? &cfg->pQueueBuffers[slot] : nullptr;
}

uint XcpCan_GetRxLen(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint8 props = cfg->pQueueBufferStates[cfg->pQueuePositions[channelId].ctXcpPos];
    return _State(props) == XCPCAN_RXDATA ? _Length(props) : 0u;
}

sint XcpCan_IsBroadcastCmd(uint sessionId)
{
    if (!_IsCanSession(sessionId)) return 0;
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    const uint32 slot = cfg->pQueuePositions[XCP_RX_CMD_CHANNEL].ctXcpPos;
    if (_State(cfg->pQueueBufferStates[slot]) != XCPCAN_RXDATA) return 0;
    return (_CanSession(sessionId)->rxBroadcastSlots & _BroadcastBit(cfg, slot)) != 0u ? 1 : 0;
}

Xcp_Packet_t* XcpCan_PeekRxBuf(uint sessionId, uint channelId, uint peekIdx)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[channelId];
    uint32 slot = cfg->pQueuePositions[channelId].ctXcpPos;
    // The walk wraps like any other position, so a peekIdx equal to the ring size arrives back at
    // the current slot.
    for (uint i = 0u; i < peekIdx; ++i)
        slot = _Advance(ch, slot);
    return _State(cfg->pQueueBufferStates[slot]) == XCPCAN_RXDATA ? &cfg->pQueueBuffers[slot] : nullptr;
}

void XcpCan_RxNext(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    XcpCan_QueuePos_t& pos = cfg->pQueuePositions[channelId];
    // An empty ring leaves the position alone. Moving it would put the reader out of step with the
    // slot that reception fills next.
    if (_State(cfg->pQueueBufferStates[pos.ctXcpPos]) != XCPCAN_RXDATA) return;
    cfg->pQueueBufferStates[pos.ctXcpPos] = XCPCAN_TXRXFREE;
    pos.ctXcpPos = _Advance(cfg->pChannelCfgs[channelId], pos.ctXcpPos);
}

Xcp_Packet_t* XcpCan_GetTxBuf(uint sessionId, uint channelId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint32 slot = cfg->pQueuePositions[channelId].ctXcpPos;
    uint8 state = _State(cfg->pQueueBufferStates[slot]);
    // A slot already reserved is handed out again, so repeated calls without XcpCan_TxNext return
    // the same buffer. Any other state means the ring has wrapped onto a frame not yet sent, and
    // the caller gets null.
    if (state != XCPCAN_TXRXFREE && state != XCPCAN_TXALLOC) return nullptr;
    cfg->pQueueBufferStates[slot] = XCPCAN_TXALLOC;
    return &cfg->pQueueBuffers[slot];
}

void XcpCan_TxNext(uint sessionId, uint channelId, uint bufferLen)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[channelId];
    XcpCan_QueuePos_t& pos = cfg->pQueuePositions[channelId];
    if (bufferLen > sizeof(XcpCan_QueueBuf_t)) bufferLen = sizeof(XcpCan_QueueBuf_t);
    if (_State(cfg->pQueueBufferStates[pos.ctXcpPos]) != XCPCAN_TXALLOC) return; /* nothing reserved */
    cfg->pQueueBufferStates[pos.ctXcpPos] = _Props(XCPCAN_TXNOTSENT, bufferLen);
    pos.ctXcpPos = _Advance(ch, pos.ctXcpPos);
    if (ch.msgObjId >= XCP_CAN_NUM_TXMSGOBJ) return;

    bool start = false;
    uint8& pending = XcpCan_TxPendingOnMsgObj[ch.msgObjId];
    // A transmission starts here only when the object is idle. Otherwise the new frame just raises
    // the count and waits for XcpCan_TxCallback or XcpCan_TxRetry to pick it by id.
    if (_State(cfg->pQueueBufferStates[pos.ctCanPos]) == XCPCAN_TXNOTSENT && pending == 0u)
    {
        cfg->pQueueBufferStates[pos.ctCanPos] =
            _Props(XCPCAN_TXINPROGRESS, _Length(cfg->pQueueBufferStates[pos.ctCanPos]));
        start = true;
    }
    // The frame is counted before the hand-over because a confirmation may run inside _DoTransmit
    // and lowers this same counter. Counting afterwards would leave 1 behind with nothing to send.
    ++pending;
    if (start) _DoTransmit(sessionId, channelId);
}

void XcpCan_ResetDaqList(uint sessionId, uint daqListId)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    uint channelId = XCP_FIRST_DAQ_CHANNEL + daqListId;
    /* Stimulating lists' receive rings are emptied too: their frames belong to the
     * session that configured the list. */
    if (channelId >= cfg->numChannels) return;
    const XcpCan_ChannelCfg_t& ch = cfg->pChannelCfgs[channelId];
    for (uint32 i = ch.idxStart; i <= ch.idxEnd; ++i)
    {
        /* A waiting frame that disappears no longer counts on its object. */
        if (_State(cfg->pQueueBufferStates[i]) == XCPCAN_TXNOTSENT && ch.msgObjId < XCP_CAN_NUM_TXMSGOBJ &&
            XcpCan_TxPendingOnMsgObj[ch.msgObjId] > 0u)
        {
            --XcpCan_TxPendingOnMsgObj[ch.msgObjId];
        }
        cfg->pQueueBufferStates[i] = XCPCAN_TXRXFREE;
        Xcp_MemZero(&cfg->pQueueBuffers[i], sizeof(XcpCan_QueueBuf_t));
    }
    // Both positions return to the start together, as after initialisation. If only one moved,
    // reader and writer would look at different slots of the emptied ring.
    cfg->pQueuePositions[channelId].ctXcpPos = ch.idxStart;
    cfg->pQueuePositions[channelId].ctCanPos = ch.idxStart;
    if (Xcp_SessionConfigs[sessionId].maxDynDaqLists != 0u &&
        daqListId < Xcp_SessionConfigs[sessionId].maxDynDaqLists)
    {
        cfg->pDynDaqMsgIds[daqListId] = XCPCAN_INVALID_MSGID;
    }
}

uint32 XcpCan_PrepareResume(uint sessionId, uint daqListId, uint32 nvIdx)
{
    if (Xcp_SessionConfigs[sessionId].maxDynDaqLists == 0u) return 0u;
    uint32 id = _CanCfg(sessionId)->pDynDaqMsgIds[daqListId];
    uint8 bytes[4];
    // The id is stored low byte first whatever the processor's byte order: 0x12345678 becomes 78
    // 56 34 12. XcpCan_DoResume assembles it in the same order.
    for (uint i = 0u; i < 4u; ++i)
        bytes[i] = static_cast<uint8>(id >> (8u * i));
    XcpApp_NvMemWrite(nvIdx, bytes, 4u);
    return 4u;
}

uint32 XcpCan_DoResume(uint sessionId, uint daqListId, uint32 nvIdx)
{
    if (Xcp_SessionConfigs[sessionId].maxDynDaqLists == 0u) return 0u;
    uint8 bytes[4] = {0xFFu, 0xFFu, 0xFFu, 0xFFu};
    if (XcpApp_NvMemRead(nvIdx, bytes, 4u) != 0 && daqListId < Xcp_SessionConfigs[sessionId].maxDynDaqLists)
    {
        uint32 id = 0u;
        for (uint i = 0u; i < 4u; ++i)
            id |= static_cast<uint32>(bytes[i]) << (8u * i);
        /* A stored id passes the check SET_DAQ_ID makes; "none of its own" is stored too. */
        if (id != XCPCAN_INVALID_MSGID && Xcp_CheckCanId(id) == 0) return XCP_NV_PART_INVALID;
        _CanCfg(sessionId)->pDynDaqMsgIds[daqListId] = id;
    }
    return 4u;
}

bool XcpCan_DaqListCanRun(uint sessionId, uint daqListId, bool stim)
{
    const XcpCan_SessionCfg_t* cfg = _CanCfg(sessionId);
    const uint channelId = XCP_FIRST_DAQ_CHANNEL + daqListId;
    if (channelId >= cfg->numChannels) return false;
    if (stim) return channelId >= cfg->firstRxStimChannel;
    return channelId <= cfg->lastTxChannel && cfg->pChannelCfgs[channelId].msgObjId < XCP_CAN_NUM_TXMSGOBJ;
}
