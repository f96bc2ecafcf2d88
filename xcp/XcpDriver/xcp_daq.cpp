/* DAQ and STIM event processing: an event samples every running DAQ list bound to it
 * into one DTO frame per ODT (PID, time stamp in ODT 0, the entries), and applies
 * complete sets of STIM frames to memory. Also the slave's time stamp. */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"
#include "xcp_target.h"

namespace
{
// What the event processors need to know about a list whichever way it is configured. The dynamic
// flag also decides where the entry counts of its ODTs are found.
struct OdtLayout
{
    uint numOdt;
    bool dynamic;
};

// Lists below numStatDaqLists are static; the rest are dynamic and indexed from zero in their own
// table. With 3 static lists, list 4 reads pDaqDynConfigs[1]. Where maxDynDaqLists is 0, each
// number is looked up as static.
OdtLayout _Layout(uint daqListId, const Xcp_SessionConfig_t* pCfg)
{
    if (pCfg->maxDynDaqLists != 0u && daqListId >= pCfg->numStatDaqLists)
    {
        return {pCfg->pDaqDynConfigs[daqListId - pCfg->numStatDaqLists].numOdt, true};
    }
    return {pCfg->pDaqConfigs[daqListId].numOdt, false};
}

// A static list has one count for all its ODTs, a dynamic list has a count per ODT. This is only
// an upper limit for _WalkOdt, which stops earlier at a zero entry.
uint _EntryCount(uint daqListId, const Xcp_SessionConfig_t* pCfg, const OdtLayout& layout, uint odt)
{
    if (layout.dynamic) return pCfg->pDaqDynConfigs[daqListId - pCfg->numStatDaqLists].odtEntryNums[odt];
    return pCfg->pDaqConfigs[daqListId].numOdtEntries;
}

bool _IsBitEntry(Xcp_OdtEntryCfg_t cfg)
{
    return (cfg & XCP_ODTENTRY_SINGLE_BIT) != 0u;
}
// Outside bit entries the configuration value is the byte count itself: 4 takes four frame bytes,
// while 0x83 (bit 3) takes one whole byte.
uint _EntrySize(Xcp_OdtEntryCfg_t cfg)
{
    return _IsBitEntry(cfg) ? 1u : cfg;
}

/* Walks the used entries of one ODT (they end at the first zero entry) that fit in a
 * frame of maxLen bytes, from frame position pos: visit(cfg, addr, pos) for each, pos
 * then moved past it. An entry that does not fit ends the walk with DTO_OVERFILL. */
template <typename Visit>
uint _WalkOdt(const Xcp_SessionConfig_t* pCfg, uint base, uint count, uint maxLen, uint& pos, Visit visit)
{
    for (uint e = 0u; e < count; ++e)
    {
        const Xcp_OdtEntryCfg_t cfg = pCfg->pOdtEntryCfgs[base + e];
        if (cfg == 0u) break;
        const uint size = _EntrySize(cfg);
        // On overfill pos stays behind the last entry that fitted, so the caller still has a valid
        // length. With maxLen 8 and pos 1, two 4-byte entries give 1 + 4 = 5, then 5 + 4 = 9 > 8:
        // the second is dropped and pos stays 5.
        if (pos + size > maxLen) return XCPEVENT_DTO_OVERFILL;
        visit(cfg, pCfg->pOdtEntryAddrs[base + e], pos);
        pos += size;
    }
    return 0u;
}

/* One measured entry into the frame; a bit entry gives 0 or 1. */
void _SampleEntry(Xcp_OdtEntryCfg_t cfg, Xcp_Addr_t addr, uint8* pDst)
{
    if (!_IsBitEntry(cfg))
    {
        (void)XcpApp_CalMemRead(addr, cfg, pDst);
        return;
    }
    uint8 byte = 0u;
    if (XcpApp_CalMemRead(addr, 1u, &byte) == CALMEM_FINISHED)
        *pDst = static_cast<uint8>((byte >> (cfg & XCP_ODTENTRY_BITOFFSET_MASK)) & 1u);
}

/* One stimulated entry from the frame into memory; a bit entry sets or clears its bit. */
void _StimulateEntry(Xcp_OdtEntryCfg_t cfg, Xcp_Addr_t addr, uint8* pSrc)
{
    if (!_IsBitEntry(cfg))
    {
        (void)XcpApp_CalMemWrite(addr, cfg, pSrc);
        return;
    }
    uint8 byte = 0u;
    if (XcpApp_CalMemRead(addr, 1u, &byte) == CALMEM_FINISHED)
    {
        // Memory is written in whole bytes, so the byte is read first to keep the other seven
        // bits. For bit 3 the mask is 0x08: 0x41 becomes 0x49 when the frame byte is non-zero, and
        // stays 0x41 when it is zero.
        const uint8 mask = static_cast<uint8>(1u << (cfg & XCP_ODTENTRY_BITOFFSET_MASK));
        byte = *pSrc != 0u ? static_cast<uint8>(byte | mask) : static_cast<uint8>(byte & ~mask);
        (void)XcpApp_CalMemWrite(addr, 1u, &byte);
    }
}
} // namespace

void Xcp_GetTimestamp(uint8* pTimestamp, uint numBytesTimestamp)
{
    const uint32 ts = XcpApp_GetTimestamp();
    switch (numBytesTimestamp)
    {
        case 2u:
        case 4u:
            // Low byte first: 0x1234 in two bytes is sent as 0x34, 0x12. The two-byte form drops
            // the upper half of the counter, so it wraps after 65536 ticks.
            for (uint i = 0u; i < numBytesTimestamp; ++i)
                pTimestamp[i] = static_cast<uint8>(ts >> (8u * i));
            break;
        default:
            pTimestamp[0] = static_cast<uint8>(ts);
            break;
    }
}

uint Xcp_DoDaqForEvent(uint eventId)
{
    return Xcp_Event(eventId, 0u);
}
uint Xcp_DoStimForEvent(uint eventId)
{
    return Xcp_Event(eventId, 1u);
}

// Results of all matching lists in all sessions are ORed together, so the caller learns that
// something happened but not in which list. One call serves one direction only; an event with both
// kinds of list needs both wrappers.
uint Xcp_Event(uint eventId, uint doStim)
{
    uint flags = XCPEVENT_DAQSTIM_NOT_EXECUTED;
    for (uint s = 0u; s < Xcp_NumSessions; ++s)
    {
        const Xcp_SessionConfig_t* pCfg = &Xcp_SessionConfigs[s];
        for (uint d = 0u; d < Xcp_NumDaqListsInUse(s); ++d)
        {
            const Xcp_Daq_t& daq = pCfg->pDaqStates[d];
            if ((daq.daqListMode & XCP_DAQLISTMODE_RUNNING) == 0u || daq.daqEvent != eventId) continue;
            const bool stim = (daq.daqListMode & XCP_DAQLISTMODE_DIRECTION) != 0u;
            if (doStim != 0u && stim) flags |= Xcp_StimProcessor(d, s, pCfg);
            if (doStim == 0u && !stim) flags |= Xcp_DaqProcessor(d, s, pCfg);
        }
    }
    return flags;
}

uint Xcp_DaqProcessor(uint daqListId, uint sessionId, const Xcp_SessionConfig_t* pCfg)
{
    const Xcp_DaqConfig_t& dc = pCfg->pDaqConfigs[daqListId];
    const Xcp_Daq_t& daq = pCfg->pDaqStates[daqListId];
    const OdtLayout layout = _Layout(daqListId, pCfg);
    // A static list whose first entry is empty counts as unconfigured. A dynamic list goes on to
    // the loop, which tests each ODT by itself.
    if (!layout.dynamic && pCfg->pOdtEntryCfgs[dc.idxDaqStart] == 0u) return 0u;
    const uint channel = XCP_FIRST_DAQ_CHANNEL + daqListId;
    const uint maxLen = pCfg->maxDtoLen;
    uint flags = 0u;

    for (uint k = 0u; k < layout.numOdt; ++k)
    {
        // ODTs lie at a fixed stride, even where a dynamic ODT uses fewer entries. With start 20
        // and stride 7, ODT 2 begins at 34.
        const uint base = dc.idxDaqStart + k * dc.numOdtEntries;
        // Skipping an empty ODT does not renumber the others: with first PID 4 and ODT 1 empty,
        // the PIDs sent are 4 and 6.
        if (pCfg->pOdtEntryCfgs[base] == 0u) continue;
        Xcp_Packet_t* pPkt = pCfg->pGetTxBuf(sessionId, channel);
        if (pPkt == nullptr)
        {
            flags |= XCPEVENT_DAQ_OVERLOAD; /* the rest of the list waits for the next event */
            break;
        }
        uint8* frame = XCP_PACKET_BYTES(pPkt);
        Xcp_MemZero(frame, sizeof(Xcp_Packet_t));
        uint len = 0u;
        if ((daq.daqListMode & XCP_DAQLISTMODE_PIDOFF) == 0u)
            frame[len++] = static_cast<uint8>(dc.firstPid + k);
        // The width test matters because Xcp_GetTimestamp writes one byte even for width 0. With a
        // PID and a two-byte stamp, the entries of ODT 0 start at position 3, those of later ODTs
        // at 1.
        if (k == 0u && (daq.daqListMode & XCP_DAQLISTMODE_TIMESTAMP) != 0u && pCfg->numBytesTimestamp != 0u)
        {
            Xcp_GetTimestamp(&frame[len], pCfg->numBytesTimestamp);
            len += pCfg->numBytesTimestamp;
        }
        uint placed = 0u;
        flags |= _WalkOdt(pCfg, base, _EntryCount(daqListId, pCfg, layout, k), maxLen, len,
                          [&](Xcp_OdtEntryCfg_t cfg, Xcp_Addr_t addr, uint pos)
                          {
                              _SampleEntry(cfg, addr, &frame[pos]);
                              ++placed;
                          });
        // Only a frame holding at least one entry is passed on; an overfilled one is still sent,
        // with the entries that fitted.
        if (placed != 0u)
        {
            pCfg->pTxNext(sessionId, channel, len);
            flags |= XCPEVENT_DAQSTIM_EXECUTED;
        }
    }
    return flags;
}

uint Xcp_StimProcessor(uint daqListId, uint sessionId, const Xcp_SessionConfig_t* pCfg)
{
    const Xcp_DaqConfig_t& dc = pCfg->pDaqConfigs[daqListId];
    const Xcp_Daq_t& daq = pCfg->pDaqStates[daqListId];
    const OdtLayout layout = _Layout(daqListId, pCfg);
    const uint channel = XCP_FIRST_DAQ_CHANNEL + daqListId;
    if ((Xcp_Sessions[sessionId].ctResourceProtection & XCP_RESOURCE_STIM) != 0u)
    {
        /* Stimulation writes memory: not before the tool has unlocked it. Reception
         * already drops frames while it is locked; whatever is in the ring is dropped
         * too, so that none of it is applied once it has. */
        while (pCfg->pGetRxBuf(sessionId, channel) != nullptr)
            pCfg->pRxNext(sessionId, channel);
        return XCPEVENT_DAQSTIM_NOT_EXECUTED;
    }
    if (!layout.dynamic && pCfg->pOdtEntryCfgs[dc.idxDaqStart] == 0u) return 0u;
    const bool pidOff = (daq.daqListMode & XCP_DAQLISTMODE_PIDOFF) != 0u;
    const uint maxLen = pCfg->maxDtoLen;

    /* Completeness: one frame per used ODT, in PID order. */
    uint peek = 0u;
    for (uint k = 0u; k < layout.numOdt; ++k)
    {
        if (pCfg->pOdtEntryCfgs[dc.idxDaqStart + k * dc.numOdtEntries] == 0u) continue;
        const Xcp_Packet_t* p = pCfg->pPeekRxBuf(sessionId, channel, peek++);
        if (p == nullptr) return XCPEVENT_MISSING_DTO;
        if (!pidOff && p->pid != static_cast<uint8>(dc.firstPid + k))
        {
            /* Resynchronise on the list's first PID. */
            pCfg->pRxNext(sessionId, channel);
            for (const Xcp_Packet_t* h = pCfg->pGetRxBuf(sessionId, channel);
                 h != nullptr && h->pid != dc.firstPid; h = pCfg->pGetRxBuf(sessionId, channel))
            {
                pCfg->pRxNext(sessionId, channel);
            }
            return XCPEVENT_MISSING_DTO;
        }
    }

    uint flags = 0u;
    for (uint k = 0u; k < layout.numOdt; ++k)
    {
        const uint base = dc.idxDaqStart + k * dc.numOdtEntries;
        if (pCfg->pOdtEntryCfgs[base] == 0u) continue;
        Xcp_Packet_t* pPkt = pCfg->pGetRxBuf(sessionId, channel);
        if (pPkt == nullptr) return flags | XCPEVENT_MISSING_DTO;
        uint8* frame = XCP_PACKET_BYTES(pPkt);
        uint off = pidOff ? 0u : 1u;
        if (k == 0u && (daq.daqListMode & XCP_DAQLISTMODE_TIMESTAMP) != 0u) off += pCfg->numBytesTimestamp;
        const uint count = _EntryCount(daqListId, pCfg, layout, k);
        /* A frame shorter than its ODT has no value for the entries it lacks (the slot
         * holds zeros there): none of its entries is applied. */
        uint end = off;
        (void)_WalkOdt(pCfg, base, count, maxLen, end, [](Xcp_OdtEntryCfg_t, Xcp_Addr_t, uint) {});
        const uint rxLen = pCfg->pGetRxLen != nullptr ? pCfg->pGetRxLen(sessionId, channel) : maxLen;
        if (rxLen < end)
        {
            flags |= XCPEVENT_MISSING_DTO;
            pCfg->pRxNext(sessionId, channel);
            continue;
        }
        uint applied = 0u;
        flags |= _WalkOdt(pCfg, base, count, maxLen, off,
                          [&](Xcp_OdtEntryCfg_t cfg, Xcp_Addr_t addr, uint pos)
                          {
                              _StimulateEntry(cfg, addr, &frame[pos]);
                              ++applied;
                          });
        if (applied != 0u) flags |= XCPEVENT_DAQSTIM_EXECUTED;
        pCfg->pRxNext(sessionId, channel);
    }
    return flags;
}
