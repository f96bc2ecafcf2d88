/* libFuzzer target: resume images. The input is the non-volatile store's content from
 * offset 0 on; the slave starts over it. Either the image resumes, and then every list
 * it started passes the checks the configuration commands make (mode, event, ODT and
 * entry counts, entries, CAN id) and each of its records started a list of its own, or
 * nothing resumes and no list runs. Every frame that goes out is valid, the slave is
 * live afterwards, and a DISCONNECT stops what resumed.
 * Seeds: corpus/xcp_resume. */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_can.h"
#include "xcp_fuzz_checks.h"
#include "xcp_nv_store.h"
#include "xcp_target.h"

namespace
{
void _Check(bool ok)
{
    if (!ok) std::abort();
}

bool _EntryValid(U8 cfg)
{
    if ((cfg & 0x80u) != 0) return (cfg & 0x78u) == 0;
    return cfg <= 8u;
}

/* The state of every list after the start, against what the commands allow; an image
 * that resumed names as many lists as it has records (numResume, from its header). */
void _CheckLists(uint numResume)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[0];
    const Xcp_Session_t& s = Xcp_Sessions[0];
    const auto* can = static_cast<const XcpCan_SessionCfg_t*>(sc.pTransportCfg);
    const bool resumed = (s.sessionStatus & XCP_SESSION_STATE_RESUME) != 0u;
    _Check(s.numDynDaqLists <= sc.maxDynDaqLists);
    if (!resumed) _Check(s.numDynDaqLists == 0u && s.sessionCfgId == 0u && s.sessionStatus == 0u);
    uint running = 0u;
    for (uint d = 0u; d < sc.maxDynDaqLists; ++d)
    {
        const Xcp_Daq_t& daq = sc.pDaqStates[d];
        const U32 id = can->pDynDaqMsgIds[d];
        if (d >= s.numDynDaqLists)
        {
            _Check(daq.daqListMode == 0u && id == XCPCAN_INVALID_MSGID);
            continue;
        }
        /* Shipped lists measure only; a resumed list runs, marked RESUME, never PIDOFF
         * or SELECTED, and carries no bit that no command sets. */
        _Check((daq.daqListMode & ~(0x80u | 0x40u | 0x10u)) == 0u);
        _Check((daq.daqListMode & 0x40u) == 0u || (daq.daqListMode & 0x80u) != 0u);
        if ((daq.daqListMode & 0x40u) != 0u) ++running;
        _Check(daq.daqEvent < Xcp_NumEvents);
        _Check(id == XCPCAN_INVALID_MSGID || Xcp_CheckCanId(id) != 0);
        const Xcp_DaqConfig_t& dc = sc.pDaqConfigs[d];
        _Check(daq.maxOdtIdUsed < dc.numOdt);
        const Xcp_DaqDynConfig_t& dyn = sc.pDaqDynConfigs[d];
        _Check(dyn.numOdt <= dc.numOdt);
        for (U8 n : dyn.odtEntryNums)
            _Check(n <= dc.numOdtEntries);
        for (uint e = 0u; e < static_cast<uint>(dc.numOdt) * dc.numOdtEntries; ++e)
            _Check(_EntryValid(sc.pOdtEntryCfgs[dc.idxDaqStart + e]));
    }
    _Check(running == (resumed ? numResume : 0u));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NvStoreLoad(std::vector<U8>(data, data + size));
    FuzzStartSlave();
    _CheckLists(size >= 10 ? static_cast<uint>(data[8] | (data[9] << 8)) : 0u);
    FuzzCheckSent();
    for (int tick = 0; tick < 12; ++tick)
    {
        tp_advance_ms(10);
        Timed_Trigger_XCP();
        FuzzCheckSent();
    }
    FuzzCheckLiveness(); /* connects */
    const U8 disconnect[1] = {0xFE};
    FuzzSendFrame(0x200, disconnect, 1);
    FuzzCheckSent();
    for (int tick = 0; tick < 11; ++tick)
    {
        tp_advance_ms(10);
        Timed_Trigger_XCP();
    }
    _Check(tp_can_sent().empty()); /* nothing runs after a disconnect */
    for (uint d = 0u; d < Xcp_SessionConfigs[0].maxDynDaqLists; ++d)
        _Check((Xcp_SessionConfigs[0].pDaqStates[d].daqListMode & XCP_DAQLISTMODE_RUNNING) == 0u);
    NvStoreClear();
    return 0;
}
