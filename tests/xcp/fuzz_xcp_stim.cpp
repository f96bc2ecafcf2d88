/* libFuzzer target: the stimulation configuration (xcp_stim_config.cpp: a measuring
 * list, a list stimulating on its own id, one able to do both on the command id).
 * Commands configure and start lists, frames arrive on the stimulation id and the
 * command id, and stimulation and 10 ms event passes run. Invariants: no stimulation
 * changes memory while STIM is locked, and no frame received while it is locked waits in
 * a stimulation ring for the unlock; no list runs measuring on a channel without a
 * transmit object; every frame that goes out is valid; the slave is live afterwards.
 * Seeds: corpus/xcp_stim.
 *
 * Input: byte 0 bit 0 connects and unlocks CAL_PAG, DAQ and PGM first, bit 1 STIM too.
 * Then items: F0-F3 a 10 ms tick, F4-F7 a stimulation pass of event (item & 3), F8-FF a
 * frame on the stimulation id (length: next byte % 9, the bytes follow; into the
 * transport's receive entry), any other byte
 * n a frame of n % 9 bytes on the command id. */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_fuzz_checks.h"
#include "xcp_stim_config.h"

namespace
{
void _Check(bool ok)
{
    if (!ok) std::abort();
}

/* No list runs measuring where its frames could never be sent. */
void _CheckRunningLists(void)
{
    const Xcp_SessionConfig_t& sc = Xcp_SessionConfigs[0];
    const auto* can = static_cast<const XcpCan_SessionCfg_t*>(sc.pTransportCfg);
    for (uint d = 0u; d < sc.numStatDaqLists; ++d)
    {
        const U8 mode = sc.pDaqStates[d].daqListMode;
        if ((mode & XCP_DAQLISTMODE_RUNNING) == 0u || (mode & XCP_DAQLISTMODE_DIRECTION) != 0u) continue;
        _Check(can->pChannelCfgs[XCP_FIRST_DAQ_CHANNEL + d].msgObjId < XCP_CAN_NUM_TXMSGOBJ);
    }
}

bool _StimLocked(void)
{
    return (Xcp_Sessions[0].ctResourceProtection & XCP_RESOURCE_STIM) != 0u;
}

/* While STIM is locked, no received frame waits in a stimulation ring. */
void _CheckStimRingsWhileLocked(void)
{
    if (!_StimLocked()) return;
    const auto* can = static_cast<const XcpCan_SessionCfg_t*>(Xcp_SessionConfigs[0].pTransportCfg);
    for (uint c = can->firstRxStimChannel; c < can->numChannels; ++c)
    {
        const XcpCan_ChannelCfg_t& ch = can->pChannelCfgs[c];
        for (uint32 slot = ch.idxStart; slot <= ch.idxEnd; ++slot)
            _Check((can->pQueueBufferStates[slot] & XCPCAN_STATE_MASK) != XCPCAN_RXDATA);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RAMVariables = RAMVariables_T{0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1U};
    FuzzStartSlave();
    if (size == 0) return 0;
    if ((data[0] & 0x01) != 0) FuzzConnectAndUnlock((data[0] & 0x02) != 0 ? 0x1D : 0x15);

    size_t i = 1;
    while (i < size)
    {
        const U8 head = data[i++];
        if ((head & 0xFC) == 0xF0)
        {
            tp_advance_ms(10);
            Timed_Trigger_XCP();
        }
        else if ((head & 0xFC) == 0xF4)
        {
            const bool locked = _StimLocked();
            U8 calBefore[sizeof(RAMEditVariables)];
            U8 ramBefore[sizeof(RAMVariables)];
            std::memcpy(calBefore, &RAMEditVariables, sizeof(calBefore));
            std::memcpy(ramBefore, &RAMVariables, sizeof(ramBefore));
            (void)Xcp_DoStimForEvent(head & 0x03u);
            if (locked)
            {
                _Check(std::memcmp(calBefore, &RAMEditVariables, sizeof(calBefore)) == 0);
                _Check(std::memcmp(ramBefore, &RAMVariables, sizeof(ramBefore)) == 0);
            }
        }
        else
        {
            const bool stim = (head & 0xF8) == 0xF8;
            U8 len = static_cast<U8>(head % 9);
            if (stim) len = i < size ? static_cast<U8>(data[i++] % 9) : 0;
            U8 frame[8] = {0};
            for (U8 k = 0; k < len && i < size; ++k)
                frame[k] = data[i++];
            if (stim)
            {
                /* The stimulation id has no receive store of its own in the application. */
                XcpCan_RxCallback(kStimListOneId, len, frame);
            }
            else
            {
                FuzzSendFrame(0x200, frame, len);
            }
        }
        _CheckRunningLists();
        _CheckStimRingsWhileLocked();
        FuzzCheckSent();
    }
    FuzzCheckLiveness();
    initRAMEditVariables(&RAMEditVariables);
    return 0;
}
