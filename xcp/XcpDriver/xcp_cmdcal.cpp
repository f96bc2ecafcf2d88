/* Calibration pages, segment freeze and resume: the CAL_PAG page commands, SET_REQUEST
 * with its store and clear requests, and the resume path that restores DAQ lists from
 * non-volatile memory at start-up. */
#include "xcp_cmd.h"
#include "xcp_callbacks.h"
#include "xcp_target.h"
#include "xcp_can.h"
#include <cstdio>

namespace
{
// Bytes 0-3 hold the magic number, 4-5 the session configuration id, 6-7 the number of dynamic
// lists and 8-9 the number of stored lists; bytes 10-11 are written as zero. The list records
// start right behind.
constexpr uint32 kNvHeaderSize = 12u;
// Byte 0 is the highest ODT number used, byte 1 the list mode, bytes 2-3 the list number and bytes
// 4-5 the event.
constexpr uint32 kNvDaqStateSize = 6u;

// Works only inside functions whose parameters are named pTxPacket and pTxPacketSize.
#define ERR(code) Xcp_AnswerError(pTxPacket, pTxPacketSize, (code))

// Turns the application's page result into the command's answer. A result without a case of its
// own is answered as an invalid mode.
uint _PageResult(Xcp_CalPageErr err, Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    switch (err)
    {
        case CALPAGE_OK:
            return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
        case CALPAGE_PAGEINVALID:
            return ERR(XCP_ERR_PAGE_NOT_VALID);
        case CALPAGE_SEGINVALID:
            return ERR(XCP_ERR_SEGMENT_NOT_VALID);
        default:
            return ERR(XCP_ERR_MODE_NOT_VALID);
    }
}

// These four helpers work on plain byte pointers, one byte at a time, low byte first. The image
// layout therefore depends neither on the processor's byte order nor on alignment, and _Put16 can
// also fill the resume event.
void _Put16(uint8* p, uint16 v)
{
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
}
void _Put32(uint8* p, uint32 v)
{
    for (uint i = 0u; i < 4u; ++i)
        p[i] = static_cast<uint8>(v >> (8u * i));
}
uint16 _Get16(const uint8* p)
{
    return static_cast<uint16>(p[0] | (p[1] << 8));
}
uint32 _Get32(const uint8* p)
{
    // Each byte is widened to uint32 before the shift; a plain uint8 would be promoted to signed
    // int, and a set top bit in p[3] would be shifted into the sign.
    return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
           (static_cast<uint32>(p[3]) << 24);
}

/* Entries of a list that a resume image carries. */
uint _ResumeEntryCount(const Xcp_DaqConfig_t& dc, uint8 maxOdtIdUsed)
{
    // maxOdtIdUsed counts from zero, hence the + 1. ODTs are stored at their full configured
    // width, unused entries included: with maxOdtIdUsed 2 and 7 entries per ODT, 21 entries are
    // stored, which take 84 address bytes and 21 configuration bytes.
    return (static_cast<uint>(maxOdtIdUsed) + 1u) * dc.numOdtEntries;
}

/* Writes one selected list's records at idx; answers the bytes written. */
uint32 _StoreList(uint sessionId, uint d, uint32 idx)
{
    // The order written here is the order _ResumeLists reads: state, dynamic record, all
    // addresses, all entry configurations, transport part. The image holds no tags or lengths, so
    // a change on one side alone shifts everything after it.
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[d];
    const Xcp_Daq_t& daq = sc.pDaqStates[d];
    const uint32 start = idx;
    uint8 state[kNvDaqStateSize];
    state[0] = daq.maxOdtIdUsed;
    state[1] = daq.daqListMode;
    _Put16(&state[2], static_cast<uint16>(d));
    _Put16(&state[4], daq.daqEvent);
    XcpApp_NvMemWrite(idx, state, kNvDaqStateSize);
    idx += kNvDaqStateSize;
    // Static lists come first in the numbering and have no dynamic record. The dynamic table
    // starts at the first dynamic list: with 2 static lists, list 3 uses entry 1. The record takes
    // 9 bytes whatever the list's own ODT count.
    if (sc.maxDynDaqLists != 0u && d >= sc.numStatDaqLists)
    {
        const Xcp_DaqDynConfig_t& dyn = sc.pDaqDynConfigs[d - sc.numStatDaqLists];
        uint8 rec[1u + XCP_MAX_ODT_PER_DAQ];
        rec[0] = dyn.numOdt;
        Xcp_MemCopy(&rec[1], dyn.odtEntryNums, XCP_MAX_ODT_PER_DAQ);
        XcpApp_NvMemWrite(idx, rec, sizeof(rec));
        idx += sizeof(rec);
    }
    const uint n = _ResumeEntryCount(dc, daq.maxOdtIdUsed);
    for (uint i = 0u; i < n; ++i)
    {
        uint8 addr[4];
        _Put32(addr, sc.pOdtEntryAddrs[dc.idxDaqStart + i]);
        XcpApp_NvMemWrite(idx, addr, 4u);
        idx += 4u;
    }
    // Entry configurations are single bytes without a byte order, so they go out in one write,
    // unlike the addresses.
    XcpApp_NvMemWrite(idx, &sc.pOdtEntryCfgs[dc.idxDaqStart], n);
    idx += n;
    // The transport writes its own part at idx and answers its size; without adding it, the next
    // list would overwrite that part.
    idx += sc.pPrepareResume(sessionId, d, idx);
    return idx - start;
}

/* An entry configuration that the limits allow: empty, 1 to maxOdtEntryLen bytes, or
 * one bit (0-7). */
bool _EntryCfgValid(const Xcp_SessionConfig_t& sc, uint8 cfg)
{
    // For a bit entry, nothing but the flag and the bit number may be set; a byte count mixed in
    // makes the entry invalid.
    if ((cfg & XCP_ODTENTRY_SINGLE_BIT) != 0u)
        return (cfg & ~(XCP_ODTENTRY_SINGLE_BIT | XCP_ODTENTRY_BITOFFSET_MASK)) == 0u;
    return cfg <= sc.maxOdtEntryLen;
}

/* A stored list mode as SET_REQUEST writes it and SET_DAQ_LIST_MODE allows it: RESUME
 * set, SELECTED cleared, never PIDOFF, a direction the list's property has and its
 * channel can carry, and no bit that no command sets. */
bool _ResumeModeValid(uint sessionId, const Xcp_SessionConfig_t& sc, uint d, uint8 mode)
{
    constexpr uint8 kStored = XCP_DAQLISTMODE_RESUME | XCP_DAQLISTMODE_RUNNING | XCP_DAQLISTMODE_TIMESTAMP |
                              XCP_DAQLISTMODE_DIRECTION;
    if ((mode & XCP_DAQLISTMODE_RESUME) == 0u || (mode & ~kStored) != 0u) return false;
    // The direction bit set means stimulation, clear means measurement; the same choice drives the
    // property test and the channel test.
    const bool stim = (mode & XCP_DAQLISTMODE_DIRECTION) != 0u;
    const uint8 props = sc.pDaqConfigs[d].properties;
    if ((props & (stim ? XCP_DAQLISTPROPERTY_STIM : XCP_DAQLISTPROPERTY_DAQ)) == 0u) return false;
    // The channel question goes to the CAN transport alone; under another transport the property
    // test decides.
    return sc.transportLayerId != XCP_CAN || XcpCan_DaqListCanRun(sessionId, d, stim);
}

/* Can numBytes be read from non-volatile memory at idx? */
bool _NvReadable(uint32 idx, uint32 numBytes)
{
    uint8 chunk[4];
    // Probes in pieces of at most 4 bytes and discards the data: 6 bytes are read as 4 and 2. Zero
    // bytes count as readable without a read.
    for (uint32 done = 0u; done < numBytes; done += sizeof(chunk))
    {
        const uint32 n = numBytes - done < sizeof(chunk) ? numBytes - done : sizeof(chunk);
        if (XcpApp_NvMemRead(idx + done, chunk, n) == 0) return false;
    }
    return true;
}

/* Walks the list records of a resume image. With apply false it only reads and checks
 * them against the configured limits, and answers false at the first record that cannot
 * be read or exceeds them; with apply true (after a successful check) it restores them. */
bool _ResumeLists(uint sessionId, const Xcp_SessionConfig_t& sc, uint numDyn, uint numResume, bool apply)
{
    // idx has to move by the same amounts in both passes, so every read happens whether apply is
    // set or not; apply guards just the writes to the DAQ tables.
    uint32 idx = sc.nvStartIdx + kNvHeaderSize;
    uint nextList = 0u; /* lists are stored in list order, each once */
    for (uint r = 0u; r < numResume; ++r)
    {
        uint8 state[kNvDaqStateSize];
        if (XcpApp_NvMemRead(idx, state, kNvDaqStateSize) == 0) return false;
        idx += kNvDaqStateSize;
        const uint d = _Get16(&state[2]);
        // The list must exist among the static and stored dynamic lists, and the numbers must
        // rise. After list 3, nextList is 4, so a second 3 or a later 1 refuses the image.
        if (d >= sc.numStatDaqLists + numDyn || d < nextList) return false;
        nextList = d + 1u;
        const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[d];
        const uint16 event = _Get16(&state[4]);
        // The ODT number counts from zero and so must stay below numOdt. This keeps the entry
        // count computed below within the list's configured numOdt times numOdtEntries, and with
        // it the indexes from idxDaqStart on.
        if (state[0] >= dc.numOdt || event >= Xcp_NumEvents) return false;
        if (!_ResumeModeValid(sessionId, sc, d, state[1])) return false;
        if (apply)
        {
            Xcp_Daq_t& daq = sc.pDaqStates[d];
            daq.maxOdtIdUsed = state[0];
            // RUNNING is added even when the stored mode lacks it: a list that was selected but
            // stopped when it was stored starts running on resume.
            daq.daqListMode = static_cast<uint8>(state[1] | XCP_DAQLISTMODE_RUNNING);
            daq.daqEvent = event;
        }
        // This must stay the same condition as in _StoreList; otherwise the 9 record bytes would
        // be skipped or read at the wrong place.
        if (sc.maxDynDaqLists != 0u && d >= sc.numStatDaqLists)
        {
            uint8 rec[1u + XCP_MAX_ODT_PER_DAQ];
            if (XcpApp_NvMemRead(idx, rec, sizeof(rec)) == 0) return false;
            idx += sizeof(rec);
            if (rec[0] > dc.numOdt) return false;
            for (uint o = 0u; o < XCP_MAX_ODT_PER_DAQ; ++o)
            {
                // All eight counts are checked, also those past the stored ODT number, because the
                // whole array is copied afterwards.
                if (rec[1u + o] > dc.numOdtEntries) return false;
            }
            if (apply)
            {
                Xcp_DaqDynConfig_t& dyn = sc.pDaqDynConfigs[d - sc.numStatDaqLists];
                dyn.numOdt = rec[0];
                Xcp_MemCopy(dyn.odtEntryNums, &rec[1], XCP_MAX_ODT_PER_DAQ);
            }
        }
        const uint n = _ResumeEntryCount(dc, state[0]);
        for (uint i = 0u; i < n; ++i)
        {
            uint8 addr[4];
            if (XcpApp_NvMemRead(idx, addr, 4u) == 0) return false;
            if (apply) sc.pOdtEntryAddrs[dc.idxDaqStart + i] = _Get32(addr);
            idx += 4u;
        }
        for (uint i = 0u; i < n; ++i)
        {
            uint8 cfg;
            // The order of the two tests matters: cfg has no value until the read has succeeded.
            if (XcpApp_NvMemRead(idx, &cfg, 1u) == 0 || !_EntryCfgValid(sc, cfg)) return false;
            if (apply) sc.pOdtEntryCfgs[dc.idxDaqStart + i] = cfg;
            idx += 1u;
        }
        /* Only the transport knows the size of its part: it reads the part itself. */
        const uint32 transportBytes = sc.pDoResume(sessionId, d, idx);
        // The invalid marker is tested first, since it is no byte count. The size the transport
        // reports must then be readable before idx moves past it.
        if (transportBytes == XCP_NV_PART_INVALID || !_NvReadable(idx, transportBytes)) return false;
        idx += transportBytes;
    }
    return true;
}
} // namespace

// One command can switch the ECU page, the XCP page or both. The ECU part goes first, and the XCP
// part runs only when no error has come up. With the ALL bit the segment byte is ignored.
XCP_CMD_DECL(Xcp_CmdSetCalPage)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const uint8 mode = pRxPacket->data[0];
    const uint8 segment = pRxPacket->data[1];
    const uint8 page = pRxPacket->data[2];
    const bool all = (mode & XCP_CALPAGE_MODE_ALL) != 0u;
    if ((mode & (XCP_CALPAGE_MODE_ECU | XCP_CALPAGE_MODE_XCP)) == 0u) return ERR(XCP_ERR_MODE_NOT_VALID);
    Xcp_CalPageErr err = CALPAGE_OK;
    if ((mode & XCP_CALPAGE_MODE_ECU) != 0u)
    {
        err = all ? XcpApp_SetEcuCalPageAllSegs(page) : XcpApp_SetEcuCalPage(segment, page);
    }
    if (err == CALPAGE_OK && (mode & XCP_CALPAGE_MODE_XCP) != 0u)
    {
        if (all)
        {
            err = XcpApp_SetToolCalPageAllSegs(page);
            if (err == CALPAGE_OK)
            {
                // toolPage mirrors the application's XCP page for this session. Xcp_CmdGetCalPage
                // answers from it and Xcp_StoreCalReq freezes the page it names, so it changes
                // only after the application has accepted the switch.
                for (uint i = 0u; i < sc.numSegs; ++i)
                    sc.pSegStates[i].toolPage = page;
            }
        }
        else
        {
            err = XcpApp_SetToolCalPage(segment, page);
            /* The segment is the tool's number: never index past the table. */
            if (err == CALPAGE_OK && segment >= sc.numSegs) err = CALPAGE_SEGINVALID;
            if (err == CALPAGE_OK) sc.pSegStates[segment].toolPage = page;
        }
    }
    return _PageResult(err, pTxPacket, pTxPacketSize);
}

// Unlike the set command, this takes exactly one of the two modes: the comparison is for equality,
// so both bits together are an invalid mode. The ECU page is asked from the application, the XCP
// page comes from the session's own record.
XCP_CMD_DECL(Xcp_CmdGetCalPage)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const uint8 mode = pRxPacket->data[0];
    const uint8 segment = pRxPacket->data[1];
    if (segment >= sc.numSegs) return ERR(XCP_ERR_SEGMENT_NOT_VALID);
    uint8 page;
    if (mode == XCP_CALPAGE_MODE_ECU)
    {
        page = XcpApp_GetEcuCalPage(segment);
    }
    else if (mode == XCP_CALPAGE_MODE_XCP)
    {
        page = sc.pSegStates[segment].toolPage;
    }
    else
    {
        return ERR(XCP_ERR_MODE_NOT_VALID);
    }
    uint8* t = XCP_PACKET_BYTES(pTxPacket);
    t[0] = XCP_PID_RES;
    // Transmit slots are reused, so the two bytes before the page number are cleared explicitly.
    t[1] = 0u;
    t[2] = 0u;
    t[3] = page;
    *pTxPacketSize = 4u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdGetPagProcInfo)
{
    (void)pRxPacket;
    (void)prevCmd;
    pTxPacket->pid = XCP_PID_RES;
    pTxPacket->data[0] = Xcp_SessionConfigs[sessionId].numSegs;
    pTxPacket->data[1] = 0x01u; /* freeze supported */
    *pTxPacketSize = 3u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdSetSegmentMode)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const uint8 segment = pRxPacket->data[1];
    if (segment >= sc.numSegs) return ERR(XCP_ERR_OUT_OF_RANGE);
    // Only the freeze bit is taken from the tool. The assignment replaces the whole mode, so
    // FREEZE_PENDING, the mark Xcp_StoreCalReq keeps in the same byte, is cleared too.
    sc.pSegStates[segment].mode = static_cast<uint8>(pRxPacket->data[0] & XCP_SEGMODE_FREEZE);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdGetSegmentMode)
{
    (void)prevCmd;
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    const uint8 segment = pRxPacket->data[1];
    if (segment >= sc.numSegs) return ERR(XCP_ERR_OUT_OF_RANGE);
    pTxPacket->pid = XCP_PID_RES;
    pTxPacket->data[0] = 0u;
    // The mask keeps the internal FREEZE_PENDING mark out of the answer.
    pTxPacket->data[1] = static_cast<uint8>(sc.pSegStates[segment].mode & XCP_SEGMODE_FREEZE);
    *pTxPacketSize = 3u;
    return XCP_RX_READY | XCP_TX_READY;
}

XCP_CMD_DECL(Xcp_CmdCopyCalPage)
{
    (void)sessionId;
    const uint8* r = XCP_PACKET_BYTES(pRxPacket);
    // prevCmd equal to XCP_CMD_CURR_CMD means this same command is being run again after a pending
    // result. The copy is then only polled; starting it again would issue a second request. The
    // packet carries the source in bytes 1-2 and the destination in bytes 3-4, while the call
    // takes the destination first.
    Xcp_CalMemState state = prevCmd == XCP_CMD_CURR_CMD ? XcpApp_CalMemGetRequestState()
                                                        : XcpApp_CalPageCopy(r[3], r[4], r[1], r[2]);
    switch (state)
    {
        case CALMEM_FINISHED:
            return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
        case CALMEM_BUSY:
            // Zero neither releases the command nor sends an answer, so the same packet is
            // processed again later.
            return 0u;
        case CALMEM_REJECTED:
            return ERR(XCP_ERR_CMD_BUSY);
        case CALMEM_PAGENOTVALID:
            return ERR(XCP_ERR_PAGE_NOT_VALID);
        case CALMEM_SEGNOTVALID:
            return ERR(XCP_ERR_SEGMENT_NOT_VALID);
        default:
            return ERR(XCP_ERR_WRITE_PROTECTED);
    }
}

// Freezes the marked segments one after another and can spread over several passes. Progress is
// kept in FREEZE_PENDING of the segment being worked on. With segments 0 and 1 marked and slow:
// pass one starts 0 and returns 0, pass two sees 0 finished and starts 1, pass three skips 0 and
// polls 1. With no segment marked it answers positively at once.
uint Xcp_StoreCalReq(uint sessionId, uint8 prevCmd, Xcp_Packet_t* pTxPacket, uint* pTxPacketSize)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    bool rerun = prevCmd == XCP_CMD_CURR_CMD;
    for (uint seg = 0u; seg < sc.numSegs; ++seg)
    {
        Xcp_SegState_t& st = sc.pSegStates[seg];
        if ((st.mode & XCP_SEGMODE_FREEZE) == 0u) continue;
        Xcp_CalMemState state;
        if ((st.mode & XCP_SEGMODE_FREEZE_PENDING) == 0u)
        {
            if (rerun) continue; /* frozen on an earlier pass */
            s.sessionStatus = static_cast<uint8>(s.sessionStatus | XCP_SESSION_STATE_STORE_CAL);
            const Xcp_SegConfig_t& cfg = sc.pSegConfigs[seg];
            // Setting the page for all segments writes one number everywhere, so it can exceed a
            // segment's own page count. Page 1 on a segment with a single page falls back to page
            // 0 here instead of indexing past pPageConfigs.
            const uint page = st.toolPage < cfg.numPages ? st.toolPage : 0u;
            state = XcpApp_CalSegFreeze(static_cast<uint8>(seg), cfg.pPageConfigs[page].initSegment);
        }
        else
        {
            state = XcpApp_CalMemGetRequestState();
            // The mark is dropped before the result is looked at; the busy branch sets it again,
            // so finished and failed segments leave no mark behind.
            st.mode = static_cast<uint8>(st.mode & ~XCP_SEGMODE_FREEZE_PENDING);
        }
        if (state == CALMEM_FINISHED)
        {
            // The segment the last pass was waiting for is done. Those after it have not been
            // started yet, so they must no longer be skipped as frozen earlier.
            rerun = false;
            continue;
        }
        if (state == CALMEM_BUSY)
        {
            st.mode = static_cast<uint8>(st.mode | XCP_SEGMODE_FREEZE_PENDING);
            return 0u;
        }
        // A failure ends the whole request: the store status is withdrawn and the remaining
        // segments are not started.
        s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_STORE_CAL);
        if (state == CALMEM_REJECTED) return ERR(XCP_ERR_CMD_BUSY);
        if (state == CALMEM_SEGNOTVALID) return ERR(XCP_ERR_SEGMENT_NOT_VALID);
        return ERR(XCP_ERR_WRITE_PROTECTED);
    }
    s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_STORE_CAL);
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

XCP_CMD_DECL(Xcp_CmdSetRequest)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[sessionId];
    Xcp_Session_t& s = Xcp_Sessions[sessionId];
    const uint8 mode = pRxPacket->data[0];
    if ((mode & XCP_STORE_CAL_REQ) != 0u && (mode & (XCP_STORE_DAQ_REQ | XCP_CLEAR_DAQ_REQ)) != 0u)
    {
        return ERR(XCP_ERR_OUT_OF_RANGE);
    }
    // Handled before the check of nvStartIdx, so a calibration store also works in a session
    // without a resume area.
    if ((mode & XCP_STORE_CAL_REQ) != 0u)
        return Xcp_StoreCalReq(sessionId, prevCmd, pTxPacket, pTxPacketSize);
    if (sc.nvStartIdx == XCP_INVALID_NV_IDX) return ERR(XCP_ERR_OUT_OF_RANGE);

    // Clearing comes before storing, so a request with both bits ends with the new image in place.
    // Erasing the header is enough, since Xcp_DoResume reads no list record without the magic
    // number.
    if ((mode & XCP_CLEAR_DAQ_REQ) != 0u)
    {
        s.sessionStatus = static_cast<uint8>(s.sessionStatus | XCP_SESSION_STATE_CLEAR_DAQ);
        XcpApp_NvMemClear(sc.nvStartIdx, kNvHeaderSize);
        s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_CLEAR_DAQ);
    }
    if ((mode & XCP_STORE_DAQ_REQ) != 0u)
    {
        s.sessionStatus = static_cast<uint8>(s.sessionStatus | XCP_SESSION_STATE_STORE_DAQ);
        s.sessionCfgId = Xcp_Get16(pRxPacket, 2u);
        uint32 idx = sc.nvStartIdx + kNvHeaderSize;
        uint16 stored = 0u;
        for (uint d = 0u; d < Xcp_NumDaqListsInUse(sessionId); ++d)
        {
            Xcp_Daq_t& daq = sc.pDaqStates[d];
            if ((daq.daqListMode & XCP_DAQLISTMODE_SELECTED) == 0u) continue;
            // The mode must change before _StoreList, which writes it into the image:
            // _ResumeModeValid refuses a stored mode without RESUME or with SELECTED still set.
            daq.daqListMode =
                static_cast<uint8>((daq.daqListMode & ~XCP_DAQLISTMODE_SELECTED) | XCP_DAQLISTMODE_RESUME);
            idx += _StoreList(sessionId, d, idx);
            ++stored;
        }
        /* The header goes last: an interrupted store leaves no valid image. */
        uint8 header[kNvHeaderSize] = {};
        _Put32(&header[0], XCP_NVMEM_MAGIC_NUMBER);
        _Put16(&header[4], s.sessionCfgId);
        _Put16(&header[6], s.numDynDaqLists);
        // This count, not an end mark, tells _ResumeLists how many records to walk.
        _Put16(&header[8], stored);
        XcpApp_NvMemWrite(sc.nvStartIdx, header, kNvHeaderSize);
        s.sessionStatus = static_cast<uint8>(s.sessionStatus & ~XCP_SESSION_STATE_STORE_DAQ);
    }
    return Xcp_AnswerOk(pTxPacket, pTxPacketSize);
}

// Runs over the image twice, first to check and then to apply. A header that cannot be read or
// lacks the magic number means there is nothing to resume, and the session is left untouched.
void Xcp_DoResume(uint sessionId, const Xcp_SessionConfig_t* pSessionCfg, Xcp_Session_t* pSession)
{
    const Xcp_SessionConfig_t& sc = *pSessionCfg;
    uint8 header[kNvHeaderSize];
    if (XcpApp_NvMemRead(sc.nvStartIdx, header, kNvHeaderSize) == 0) return;
    if (_Get32(&header[0]) != XCP_NVMEM_MAGIC_NUMBER) return;
    const uint16 numDyn = _Get16(&header[6]);
    const uint16 numResume = _Get16(&header[8]);
    /* An image is outside input: numbers beyond the configured limits reject it, and
     * nothing of it is applied before all of it has been read and found sound. */
    if (numDyn > sc.maxDynDaqLists || numResume > sc.numStatDaqLists + numDyn ||
        !_ResumeLists(sessionId, sc, numDyn, numResume, false))
    {
        /* The check read the transport parts through the transport: forget them. */
        for (uint d = 0u; d < static_cast<uint>(sc.numStatDaqLists) + sc.maxDynDaqLists; ++d)
            sc.pResetDaqList(sessionId, d);
        printf("XCP resume image refused: no DAQ list resumed\n");
        return;
    }
    pSession->sessionCfgId = _Get16(&header[4]);
    pSession->numDynDaqLists = numDyn;
    pSession->sessionStatus = XCP_SESSION_STATE_RESUME | XCP_SESSION_STATE_DAQ_RUNNING;
    (void)_ResumeLists(sessionId, sc, numDyn, numResume, true);

    // Without a free event slot the tool is simply not told; the lists stay resumed.
    if (Xcp_Packet_t* pEv = sc.pGetTxBuf(sessionId, XCP_TX_EVENT_CHANNEL))
    {
        uint8* t = XCP_PACKET_BYTES(pEv);
        t[0] = XCP_PID_EVENT;
        t[1] = XCP_EV_RESUME_MODE;
        _Put16(&t[2], pSession->sessionCfgId);
        Xcp_GetTimestamp(&t[4], sc.numBytesTimestamp);
        // The frame is the event header, the configuration id and the timestamp: a 4-byte
        // timestamp gives 8 bytes, exactly one slot.
        sc.pTxNext(sessionId, XCP_TX_EVENT_CHANNEL, 4u + sc.numBytesTimestamp);
    }
}
