/* DAQ list configuration commands: allocation of dynamic lists, ODTs and entries, the
 * DAQ pointer and WRITE_DAQ, list modes, start and stop, and the information commands. */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"
#include "xcp_target.h"
#include "xcp_can.h"

namespace
{
const Xcp_SessionConfig_t& _Cfg(uint sessionId)
{
    return Xcp_SessionConfigs[sessionId];
}

// Static lists and the allocated dynamic ones form one range from 0. Handlers test a list number
// from the tool with this before they use it as an index; _Running and _Dyn do not check the upper
// end themselves.
bool _InUse(uint sessionId, uint list)
{
    return list < Xcp_NumDaqListsInUse(sessionId);
}

bool _Running(uint sessionId, uint list)
{
    return (_Cfg(sessionId).pDaqStates[list].daqListMode & XCP_DAQLISTMODE_RUNNING) != 0u;
}

/* A list whose channel cannot carry its direction is not started: measuring on a
 * receive channel would send nothing and fill the ring that its stimulation needs. */
bool _CanStart(uint sessionId, uint list)
{
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    if (sc.transportLayerId != XCP_CAN) return true;
    const bool stim = (sc.pDaqStates[list].daqListMode & XCP_DAQLISTMODE_DIRECTION) != 0u;
    return XcpCan_DaqListCanRun(sessionId, list, stim);
}

/* Dynamic allocation record of an absolute list number (dynamic lists follow the
 * static ones); null for a static list. */
Xcp_DaqDynConfig_t* _Dyn(uint sessionId, uint list)
{
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    // With 2 static lists, list 1 gives null and list 5 gives record 3.
    if (sc.maxDynDaqLists == 0u || list < sc.numStatDaqLists) return nullptr;
    return &sc.pDaqDynConfigs[list - sc.numStatDaqLists];
}

uint _NumDynAllocated(uint sessionId)
{
    return Xcp_Sessions[sessionId].numDynDaqLists;
}

// Guard for ALLOC_DAQ: once a list has ODTs, the number of lists may no longer change.
bool _AnyAllocatedListHasOdts(uint sessionId)
{
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    for (uint d = 0u; d < _NumDynAllocated(sessionId); ++d)
    {
        if (sc.pDaqDynConfigs[d].numOdt != 0u) return true;
    }
    return false;
}

// Guard for ALLOC_ODT: once an ODT has entries, the number of ODTs may no longer change.
bool _AnyAllocatedOdtHasEntries(uint sessionId)
{
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    for (uint d = 0u; d < _NumDynAllocated(sessionId); ++d)
    {
        // Looks at all slots of the record, not just the first numOdt.
        for (uint8 count : sc.pDaqDynConfigs[d].odtEntryNums)
        {
            if (count != 0u) return true;
        }
    }
    return false;
}

/* Empties every entry the list owns (addresses and configurations). */
void _ZeroEntries(const Xcp_SessionConfig_t& sc, uint list)
{
    const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[list];
    const uint n = static_cast<uint>(dc.numOdt) * dc.numOdtEntries;
    Xcp_MemZero(&sc.pOdtEntryAddrs[dc.idxDaqStart], n * sizeof(Xcp_OdtEntryAddr_t));
    Xcp_MemZero(&sc.pOdtEntryCfgs[dc.idxDaqStart], n * sizeof(Xcp_OdtEntryCfg_t));
}

// For answers longer than one byte: the handler fills in the fields, this adds the PID. The size
// counts the PID too.
uint _Answer(Xcp_Packet_t* pTx, uint* pTxSize, uint size)
{
    pTx->pid = XCP_PID_RES;
    *pTxSize = size;
    return XCP_RX_READY | XCP_TX_READY;
}

// Relies on the parameter names that XCP_CMD_DECL gives every handler.
#define ERR(code) Xcp_AnswerError(pTxPacket, pTxPacketSize, (code))
} // namespace

XCP_CMD_DECL(Xcp_CmdFreeDaq)
{
    (void)pRxPacket;
    (void)prevCmd;
    Xcp_FreeDaqConfig(sessionId);
    /* The pointer pointed into the freed configuration: a WRITE_DAQ through it would
     * fill an entry that the next configuration measures without having written it. */
    Xcp_Sessions[sessionId].ctDaqListId = XCP_DAQLIST_UNDEF;
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdAllocDaq)
{
    (void)prevCmd;
    if (_AnyAllocatedListHasOdts(sessionId)) return ERR(XCP_ERR_SEQUENCE);
    uint count = Xcp_Get16(pRxPacket, 2u);
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    if (count > sc.maxDynDaqLists) return ERR(XCP_ERR_MEMORY_OVERFLOW);
    /* Every list this makes is a new one, and so is every list a shrink gives up: none
     * keeps the running state, mode, event, CAN id or entries that a list of its number
     * had (they have no ODTs now, or ALLOC_DAQ would have been refused, but entries
     * written before their ODTs were given up would be measured again). */
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint before = s.numDynDaqLists;
    const uint renewed = count > before ? count : before;
    for (uint d = 0u; d < renewed; ++d)
    {
        Xcp_ResetDaqList(sessionId, sc.numStatDaqLists + d);
        _ZeroEntries(sc, sc.numStatDaqLists + d);
    }
    if (renewed != 0u) Xcp_MemZero(sc.pDaqDynConfigs, renewed * sizeof(Xcp_DaqDynConfig_t));
    s.numDynDaqLists = static_cast<uint16>(count);
    s.ctDaqListId = XCP_DAQLIST_UNDEF;
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdAllocOdt)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    // Needs allocated lists and no entries yet, in any list: all ODTs must be allocated before the
    // first entry.
    if (_NumDynAllocated(sessionId) == 0u || _AnyAllocatedOdtHasEntries(sessionId))
        return ERR(XCP_ERR_SEQUENCE);
    uint list = Xcp_Get16(pRxPacket, 2u);
    Xcp_DaqDynConfig_t* pDyn = _Dyn(sessionId, list);
    // A static list has no allocation record and is refused like an unknown number.
    if (!_InUse(sessionId, list) || pDyn == nullptr) return ERR(XCP_ERR_OUT_OF_RANGE);
    uint count = pRxPacket->data[3];
    // Two limits: the ODTs configured for this list, and the length of its odtEntryNums array.
    if (count > sc.pDaqConfigs[list].numOdt || count > XCP_MAX_ODT_PER_DAQ)
        return ERR(XCP_ERR_MEMORY_OVERFLOW);
    pDyn->numOdt = static_cast<uint8>(count);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdAllocOdtEntry)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    if (_NumDynAllocated(sessionId) == 0u) return ERR(XCP_ERR_SEQUENCE);
    uint list = Xcp_Get16(pRxPacket, 2u);
    Xcp_DaqDynConfig_t* pDyn = _Dyn(sessionId, list);
    if (!_InUse(sessionId, list) || pDyn == nullptr) return ERR(XCP_ERR_OUT_OF_RANGE);
    // Tested before the ODT number, so that a skipped ALLOC_ODT shows up as a sequence error and
    // not as a bad number.
    if (pDyn->numOdt == 0u) return ERR(XCP_ERR_SEQUENCE);
    uint odt = pRxPacket->data[3];
    if (odt >= pDyn->numOdt) return ERR(XCP_ERR_OUT_OF_RANGE);
    uint count = pRxPacket->data[4];
    // Every ODT owns numOdtEntries slots in the entry tables; a larger count would run into the
    // slots of the next ODT.
    if (count > sc.pDaqConfigs[list].numOdtEntries) return ERR(XCP_ERR_MEMORY_OVERFLOW);
    pDyn->odtEntryNums[odt] = static_cast<uint8>(count);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdClearDaqList)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    uint list = Xcp_Get16(pRxPacket, 2u);
    if (!_InUse(sessionId, list)) return ERR(XCP_ERR_OUT_OF_RANGE);
    Xcp_Daq_t& daq = sc.pDaqStates[list];
    daq.daqListMode = static_cast<uint8>(daq.daqListMode & ~XCP_DAQLISTMODE_RUNNING);
    daq.maxOdtIdUsed = 0u;
    _ZeroEntries(sc, list);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

// Sets the position that the following WRITE_DAQ commands fill and advance.
XCP_CMD_DECL(Xcp_CmdSetDaqPtr)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    uint list = Xcp_Get16(pRxPacket, 2u);
    uint odt = pRxPacket->data[3];
    uint entry = pRxPacket->data[4];
    if (!_InUse(sessionId, list))
    {
        // A bad position also cancels the old pointer. Otherwise the WRITE_DAQ that follows would
        // overwrite the entry selected earlier.
        s.ctDaqListId = XCP_DAQLIST_UNDEF;
        return ERR(XCP_ERR_OUT_OF_RANGE);
    }
    // A running list is refused too, but here the previous pointer survives.
    if (_Running(sessionId, list)) return ERR(XCP_ERR_DAQ_ACTIVE);
    bool valid;
    if (const Xcp_DaqDynConfig_t* pDyn = _Dyn(sessionId, list))
    {
        // A dynamic list is limited by what was allocated, a static one by its configuration. The
        // ODT is tested first because it indexes the entry counts.
        valid = odt < pDyn->numOdt && entry < pDyn->odtEntryNums[odt];
    }
    else
    {
        valid = odt < sc.pDaqConfigs[list].numOdt && entry < sc.pDaqConfigs[list].numOdtEntries;
    }
    if (!valid)
    {
        s.ctDaqListId = XCP_DAQLIST_UNDEF;
        return ERR(XCP_ERR_OUT_OF_RANGE);
    }
    s.ctDaqListId = static_cast<uint16>(list);
    s.ctOdtId = static_cast<uint8>(odt);
    s.ctOdtEntryId = static_cast<uint8>(entry);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdWriteDaq)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint8 bitOffset = pRxPacket->data[0];
    const uint8 size = pRxPacket->data[1];
    const uint8 extension = pRxPacket->data[2];
    uint32 address = Xcp_Get32(pRxPacket, 4u);
    // No valid pointer: SET_DAQ_PTR is missing or failed, or the last write filled its ODT.
    if (s.ctDaqListId == XCP_DAQLIST_UNDEF) return ERR(XCP_ERR_WRITE_PROTECTED);
    if (size > sc.maxOdtEntryLen) return ERR(XCP_ERR_OUT_OF_RANGE);
    if (XcpApp_IsRegionMeasurable(address, extension, size) == 0) return ERR(XCP_ERR_OUT_OF_RANGE);
    const uint list = s.ctDaqListId;
    // Checked again although SET_DAQ_PTR did so, because the list may have been started since.
    if (_Running(sessionId, list)) return ERR(XCP_ERR_DAQ_ACTIVE);

    const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[list];
    // The entries of all lists lie in one flat table. With a start of 20 and 7 entries per ODT,
    // entry 3 of ODT 2 is at 20 + 2 * 7 + 3 = 37.
    const uint idx = dc.idxDaqStart + static_cast<uint>(s.ctOdtId) * dc.numOdtEntries + s.ctOdtEntryId;
    Xcp_OdtEntryCfg_t cfg;
    // A bit offset below 32 selects a single bit. The address moves to the byte that holds it and
    // the rest becomes the bit number: offset 13 gives address + 1 and bit 5. From 32 on the entry
    // is a plain one of `size` bytes.
    if (bitOffset < 32u)
    {
        address += bitOffset / 8u;
        cfg = static_cast<Xcp_OdtEntryCfg_t>(XCP_ODTENTRY_SINGLE_BIT |
                                             (bitOffset & XCP_ODTENTRY_BITOFFSET_MASK));
    }
    else
    {
        cfg = size;
    }
    sc.pOdtEntryAddrs[idx] = address;
    sc.pOdtEntryCfgs[idx] = cfg;
    Xcp_Daq_t& daq = sc.pDaqStates[list];
    // Only ever raised here; CLEAR_DAQ_LIST sets it back to 0. A resume image takes its number of
    // entries from it.
    if (s.ctOdtId > daq.maxOdtIdUsed) daq.maxOdtIdUsed = s.ctOdtId;

    const Xcp_DaqDynConfig_t* pDyn = _Dyn(sessionId, list);
    const uint limit = pDyn != nullptr ? pDyn->odtEntryNums[s.ctOdtId] : dc.numOdtEntries;
    // The pointer moves on by itself so that consecutive writes fill an ODT. It does not cross
    // into the next one: with a limit of 3, the write to entry 2 makes the pointer undefined and
    // the tool must set it again.
    ++s.ctOdtEntryId;
    if (s.ctOdtEntryId >= limit) s.ctDaqListId = XCP_DAQLIST_UNDEF;
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdSetDaqListMode)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    const uint8 mode = pRxPacket->data[0];
    const uint list = Xcp_Get16(pRxPacket, 2u);
    const uint event = Xcp_Get16(pRxPacket, 4u);
    const uint8 prescaler = pRxPacket->data[5];
    const uint8 priority = pRxPacket->data[6];
    // Prescaling and priorities are not offered: only prescaler 1 and priority 0 are accepted.
    if (!_InUse(sessionId, list) || priority != 0u || prescaler != 1u || event >= Xcp_NumEvents)
    {
        return ERR(XCP_ERR_OUT_OF_RANGE);
    }
    if (_Running(sessionId, list)) return ERR(XCP_ERR_DAQ_ACTIVE);
    Xcp_Daq_t& daq = sc.pDaqStates[list];
    const uint8 props = sc.pDaqConfigs[list].properties;
    // A list with a fixed event accepts only the event it already has.
    if ((props & XCP_DAQLISTPROPERTY_EVENTFIXED) != 0u && event != daq.daqEvent)
        return ERR(XCP_ERR_OUT_OF_RANGE);
    // The XOR shows whether the direction would change. Only a list with both the DAQ and the STIM
    // property may change it; repeating the current direction is accepted for every list.
    if (((mode ^ daq.daqListMode) & XCP_DAQLISTMODE_DIRECTION) != 0u &&
        (props & XCP_DAQLISTPROPERTY_DAQ_STIM) != XCP_DAQLISTPROPERTY_DAQ_STIM)
    {
        return ERR(XCP_ERR_MODE_NOT_VALID);
    }
    constexpr uint8 kKept =
        XCP_DAQLISTMODE_SELECTED | XCP_DAQLISTMODE_RUNNING | XCP_DAQLISTMODE_RESUME | 0x04u | 0x08u;
    constexpr uint8 kTaken = XCP_DAQLISTMODE_DIRECTION | XCP_DAQLISTMODE_TIMESTAMP;
    // Only direction and timestamp come from the tool. Other mode bits in the command are ignored,
    // so it cannot start or select a list this way.
    daq.daqListMode = static_cast<uint8>((daq.daqListMode & kKept) | (mode & kTaken));
    daq.daqEvent = static_cast<uint16>(event & 0xFFu);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdGetDaqListMode)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    const uint list = Xcp_Get16(pRxPacket, 2u);
    if (!_InUse(sessionId, list)) return ERR(XCP_ERR_OUT_OF_RANGE);
    const Xcp_Daq_t& daq = sc.pDaqStates[list];
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[1] = daq.daqListMode;
    t[2] = 0u;
    t[3] = 0u;
    Xcp_Put16(pTxPacket, 4u, daq.daqEvent);
    // Constant, because SET_DAQ_LIST_MODE accepts no other prescaler.
    t[6] = 1u;    /* prescaler */
    t[7] = 0xFFu; /* priority */
    return _Answer(pTxPacket, pTxPacketSize, 8u);
}

XCP_CMD_DECL(Xcp_CmdStartStopDaqList)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    const uint8 mode = pRxPacket->data[0];
    const uint list = Xcp_Get16(pRxPacket, 2u);
    if (!_InUse(sessionId, list)) return ERR(XCP_ERR_OUT_OF_RANGE);
    if (mode >= 3u) return ERR(XCP_ERR_MODE_NOT_VALID);
    if (mode == 1u && !_CanStart(sessionId, list)) return ERR(XCP_ERR_MODE_NOT_VALID);
    Xcp_Daq_t& daq = sc.pDaqStates[list];
    if (mode == 0u) daq.daqListMode = static_cast<uint8>(daq.daqListMode & ~XCP_DAQLISTMODE_RUNNING);
    if (mode == 1u) daq.daqListMode = static_cast<uint8>(daq.daqListMode | XCP_DAQLISTMODE_RUNNING);
    if (mode == 2u) daq.daqListMode = static_cast<uint8>(daq.daqListMode | XCP_DAQLISTMODE_SELECTED);
    pTxPacket->data[0] = sc.pDaqConfigs[list].firstPid;
    return _Answer(pTxPacket, pTxPacketSize, 2u);
}

XCP_CMD_DECL(Xcp_CmdStartStopSync)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    const uint8 mode = pRxPacket->data[0];
    if (mode > 2u) return ERR(XCP_ERR_MODE_NOT_VALID);
    if (mode == XCP_DAQLIST_SYNC_STARTSEL)
    {
        /* All selected lists start, or none. */
        for (uint d = 0u; d < Xcp_NumDaqListsInUse(sessionId); ++d)
        {
            if ((sc.pDaqStates[d].daqListMode & XCP_DAQLISTMODE_SELECTED) != 0u && !_CanStart(sessionId, d))
                return ERR(XCP_ERR_MODE_NOT_VALID);
        }
    }
    for (uint d = 0u; d < Xcp_NumDaqListsInUse(sessionId); ++d)
    {
        Xcp_Daq_t& daq = sc.pDaqStates[d];
        const bool selected = (daq.daqListMode & XCP_DAQLISTMODE_SELECTED) != 0u;
        if (mode == XCP_DAQLIST_SYNC_STARTSEL && selected)
        {
            daq.daqListMode = static_cast<uint8>(daq.daqListMode | XCP_DAQLISTMODE_RUNNING);
        }
        if (mode == XCP_DAQLIST_SYNC_STOPALL || (mode == XCP_DAQLIST_SYNC_STOPSEL && selected))
        {
            daq.daqListMode = static_cast<uint8>(daq.daqListMode & ~XCP_DAQLISTMODE_RUNNING);
        }
        daq.daqListMode = static_cast<uint8>(daq.daqListMode & ~XCP_DAQLISTMODE_SELECTED);
    }
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdGetDaqClock)
{
    (void)pRxPacket;
    (void)prevCmd;
    const uint n = _Cfg(sessionId).numBytesTimestamp;
    // Without a configured timestamp there is no clock to report.
    if (n == 0u) return ERR(XCP_ERR_GENERIC);
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[1] = 0u;
    t[2] = 0u;
    t[3] = 0u;
    Xcp_GetTimestamp(&t[4], n);
    // The clock follows four fixed bytes, so a 2-byte timestamp gives an answer of 6 bytes.
    return _Answer(pTxPacket, pTxPacketSize, 4u + n);
}

XCP_CMD_DECL(Xcp_CmdGetDaqProcInfo)
{
    (void)pRxPacket;
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    uint8 props = BIT_STIM_SUPPORTED | RESUME_SUPPORTED;
    // Bits that depend on the session: dynamic configuration only if it has room for dynamic
    // lists, timestamps only if they have a size.
    if (sc.maxDynDaqLists != 0u) props |= DAQ_CONFIG_TYPE;
    if (sc.numBytesTimestamp != 0u) props |= TIMESTAMP_SUPPORTED;
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[1] = props;
    // The greatest possible number of lists, not the number allocated at the moment.
    Xcp_Put16(pTxPacket, 2u, static_cast<uint16>(sc.numStatDaqLists + sc.maxDynDaqLists));
    Xcp_Put16(pTxPacket, 4u, static_cast<uint16>(Xcp_NumEvents));
    t[6] = 0u; /* MIN_DAQ */
    t[7] = XCP_DAQ_KEY_BYTE;
    return _Answer(pTxPacket, pTxPacketSize, 8u);
}

XCP_CMD_DECL(Xcp_CmdGetDaqResInfo)
{
    (void)pRxPacket;
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    // Two pairs of entry size step and greatest entry size, first for DAQ, then for STIM. Both
    // directions share the same limit.
    t[1] = 1u;
    t[2] = sc.maxOdtEntryLen;
    t[3] = 1u;
    t[4] = sc.maxOdtEntryLen;
    // The unit goes into the upper four bits and the size into the lower ones: unit code 3 with 4
    // bytes gives 0x34.
    t[5] = static_cast<uint8>((XCP_TIMESTAMP_UNIT << 4) | sc.numBytesTimestamp);
    Xcp_Put16(pTxPacket, 6u, XCP_TIMESTAMP_TICKS);
    return _Answer(pTxPacket, pTxPacketSize, 8u);
}

XCP_CMD_DECL(Xcp_CmdGetDaqListInfo)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = _Cfg(sessionId);
    const uint list = Xcp_Get16(pRxPacket, 2u);
    if (!_InUse(sessionId, list)) return ERR(XCP_ERR_OUT_OF_RANGE);
    const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[list];
    // The configuration's property flags are translated one by one into the bit positions of the
    // answer, so the two layouts need not match.
    uint8 props = 0u;
    if ((dc.properties & XCP_DAQLISTPROPERTY_EVENTFIXED) != 0u) props |= 0x02u;
    if ((dc.properties & XCP_DAQLISTPROPERTY_DAQ) != 0u) props |= 0x04u;
    if ((dc.properties & XCP_DAQLISTPROPERTY_STIM) != 0u) props |= 0x08u;
    const bool dyn = sc.maxDynDaqLists != 0u;
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[1] = props;
    t[2] = dyn ? 0u : dc.numOdt;
    t[3] = dyn ? 0u : dc.numOdtEntries;
    // An event is named only for a list bound to it; for the others the field is 0.
    Xcp_Put16(pTxPacket, 4u, (dc.properties & XCP_DAQLISTPROPERTY_EVENTFIXED) != 0u ? dc.defaultEvent : 0u);
    return _Answer(pTxPacket, pTxPacketSize, 6u);
}
