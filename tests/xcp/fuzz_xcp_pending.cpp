/* libFuzzer target: commands whose application requests answer busy. Each input is run
 * twice over the same clock: once with an application that finishes every request at
 * once, once with one whose requests (chosen by the input) answer busy for a few polls.
 * A command that waited must finish as if it had not: both runs must send the same
 * frames and leave the same memory and programming behind, and after each the slave must
 * be live (nothing stuck or pending, CONNECT answered). Seeds: corpus/xcp_pending.
 *
 * Input: byte 0 bit 0 connects and unlocks first. Then items: F0-F7 a 10 ms tick,
 * F8-FF "the next command's request is busy for (item & 7) polls", any other byte n a
 * command of n % 9 bytes on 0x200 (the bytes follow). */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"
#include "xcp_busy_app.h"
#include "xcp_fuzz_checks.h"

namespace
{
struct Sent
{
    U32 id;
    U8 extend;
    U8 len;
    U8 data[8];
    bool operator==(const Sent& o) const
    {
        return id == o.id && extend == o.extend && len == o.len && std::memcmp(data, o.data, 8) == 0;
    }
};

struct Run
{
    std::vector<Sent> sent;
    BusyApp app;
    Xcp_Addr_t mta;
    U8 sessionStatus;
    U8 downloadRemainBytes;
};

/* Takes what went out; a seed's bytes come from the random source and differ between
 * the runs, so only the answer's head is kept for a GET_SEED. */
void _Take(Run& run, U8 command)
{
    for (const TpCanFrame& f : tp_can_sent())
    {
        Sent s{f.msg.id, f.msg.extend, static_cast<U8>(f.msg.msg_length), {}};
        std::memcpy(s.data, f.msg.msg_content, s.len > 8 ? 8 : s.len);
        if (command == 0xF8 && s.data[0] == 0xFF) std::memset(&s.data[2], 0, 6);
        run.sent.push_back(s);
    }
    FuzzCheckSent();
}

bool _CommandWaits(void)
{
    return Xcp_SessionConfigs[0].pGetRxBuf(0, XCP_RX_CMD_CHANNEL) != nullptr;
}

Run _RunOnce(const uint8_t* data, size_t size, bool busy)
{
    Run run{};
    BusyAppReset();
    FuzzStartSlave();
    if ((data[0] & 0x01) != 0) FuzzConnectAndUnlock(0x1D);

    int armedPolls = -1;
    size_t i = 1;
    while (i < size)
    {
        const U8 head = data[i++];
        if ((head & 0xF8) == 0xF0)
        {
            tp_advance_ms(10);
            Timed_Trigger_XCP();
            _Take(run, 0);
            continue;
        }
        if ((head & 0xF8) == 0xF8)
        {
            armedPolls = head & 0x07;
            continue;
        }
        const U8 len = static_cast<U8>(head % 9);
        U8 frame[8] = {0};
        for (U8 k = 0; k < len && i < size; ++k)
            frame[k] = data[i++];
        if (busy && armedPolls >= 0) BusyAppArm(armedPolls);
        armedPolls = -1;
        FuzzSendFrame(0x200, frame, len);
        /* The same passes in both runs: the command finishes (a busy one on its re-runs,
         * a slave block upload part by part) before the next item. */
        for (int pass = 0; pass < 64 && _CommandWaits(); ++pass)
            Xcp_CmdProcessor();
        BusyAppDisarm();
        _Take(run, len != 0 ? frame[0] : 0);
    }
    run.app = g_busyApp;
    run.mta = Xcp_Sessions[0].mta;
    run.sessionStatus = Xcp_Sessions[0].sessionStatus;
    run.downloadRemainBytes = Xcp_Sessions[0].downloadRemainBytes;
    FuzzCheckLiveness();
    return run;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;

    const Run direct = _RunOnce(data, size, false);
    const Run waited = _RunOnce(data, size, true);
    if (!(direct.sent == waited.sent)) std::abort();
    if (direct.app.mem != waited.app.mem) std::abort();
    if (direct.app.programmed.size() != waited.app.programmed.size()) std::abort();
    for (size_t k = 0; k < direct.app.programmed.size(); ++k)
    {
        if (direct.app.programmed[k].mta != waited.app.programmed[k].mta ||
            direct.app.programmed[k].data != waited.app.programmed[k].data)
        {
            std::abort();
        }
    }
    if (direct.mta != waited.mta || direct.sessionStatus != waited.sessionStatus ||
        direct.downloadRemainBytes != waited.downloadRemainBytes)
    {
        std::abort();
    }
    initRAMEditVariables(&RAMEditVariables);
    return 0;
}
