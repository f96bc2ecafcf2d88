/* Benchmarks of the XCP slave: a command round trip (receive store, transport, command
 * pass, transmit binding, CAN driver), one 10 ms event pass with all three DAQ lists
 * fully configured, and the same configuration against a 250 kbit/s bus budget. */
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "SeednKey.h"
#include "XCP.h"
#include "bench_platform.h"
#include "xcp.h"
#include "xcp_lock.h"
#include "xcp_protocol.h"

namespace
{
void Send(std::initializer_list<U8> bytes)
{
    U8 frame[8] = {0};
    U8 n = 0;
    for (U8 b : bytes)
        frame[n++] = b;
    rxFn_568__0001(0x200, n, frame);
}

/* Unlocks DAQ by taking the expected key straight from the seed-and-key slot: the
 * benchmark measures the slave, not the tool's key routine. */
void StartSession()
{
    bench_set_time_ms(1000);
    bench_set_bus_budget(0);
    initRAMEditVariables(&RAMEditVariables);
    Xcp_Initialize();
    Timed_Trigger_XCP_Init();
    Send({0xFF, 0x00});
    for (U8 r : {0x01, 0x04})
    {
        Send({0xF8, 0x00, r});
        const S_XcpSession* slot = XcpGetSession(0);
        Send({0xF7, 0x04, slot->key[0], slot->key[1], slot->key[2], slot->key[3]});
    }
    if (Xcp_Sessions[0].ctResourceProtection != 0x18) std::abort();
}

/* Three lists of 8 ODTs with 7 one-byte entries each (8-byte frames), all on the
 * 10 ms events: the largest load this configuration can ask for. */
void ConfigureFullDaq(U8 eventOfList2)
{
    Send({0xD6});
    Send({0xD5, 0x00, 0x03, 0x00});
    for (U8 list = 0; list < 3; ++list)
        Send({0xD4, 0x00, list, 0x00, 0x08});
    for (U8 list = 0; list < 3; ++list)
    {
        for (U8 odt = 0; odt < 8; ++odt)
            Send({0xD3, 0x00, list, 0x00, odt, 0x07});
    }
    U8 address = 148;
    for (U8 list = 0; list < 3; ++list)
    {
        for (U8 odt = 0; odt < 8; ++odt)
        {
            Send({0xE2, 0x00, list, 0x00, odt, 0x00});
            for (U8 e = 0; e < 7; ++e)
            {
                Send({0xE1, 0xFF, 0x01, 0x00, address, 0x00, 0x00, 0x00});
                address = static_cast<U8>(address == 203 ? 148 : address + 1);
            }
        }
        const U8 event = list == 2 ? eventOfList2 : list;
        Send({0xE0, 0x00, list, 0x00, event, 0x00, 0x01, 0x00});
        Send({0xDE, 0x01, list, 0x00});
    }
}
} // namespace

static void BM_CommandRoundTrip(benchmark::State& state)
{
    StartSession();
    Send({0xF6, 0x00, 0x00, 0x00, 163, 0x00, 0x00, 0x00});
    bench_reset_counts();
    for (auto _ : state)
    {
        /* UPLOAD 4 through the map, answered in the same entry. */
        Send({0xF6, 0x00, 0x00, 0x00, 163, 0x00, 0x00, 0x00});
        Send({0xF5, 0x04});
    }
    state.counters["frames_per_iteration"] = benchmark::Counter(static_cast<double>(bench_frames_sent()) /
                                                                static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CommandRoundTrip);

static void BM_EventPassFullDaq(benchmark::State& state)
{
    StartSession();
    ConfigureFullDaq(1);
    Timed_Trigger_XCP();
    bench_reset_counts();
    for (auto _ : state)
    {
        bench_advance_ms(10);
        Timed_Trigger_XCP();
    }
    state.counters["dto_frames_per_pass"] = benchmark::Counter(static_cast<double>(bench_frames_sent()) /
                                                               static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EventPassFullDaq);

/* The same configuration against the bus: 250 kbit/s carries about 2,200 frames per
 * second, 22 per 10 ms pass, of which the application's own message 0x64 takes one.
 * The driver refuses what does not fit; the slave keeps those frames in the list's ring
 * and skips ODTs that find no slot (DAQ overload). Reports what reached the bus and
 * what the slave had to skip. */
static void BM_EventPassFullDaqOnBus(benchmark::State& state)
{
    StartSession();
    ConfigureFullDaq(1);
    Timed_Trigger_XCP();
    bench_set_bus_budget(21);
    bench_reset_counts();
    U64 overloads = 0;
    U64 passes = 0;
    for (auto _ : state)
    {
        bench_advance_ms(10);
        /* One event timing pass, observing the event results. */
        (void)Xcp_EnterCritical();
        U32 flags = Xcp_DoDaqForEvent(0) | Xcp_DoDaqForEvent(1);
        Xcp_CmdProcessor();
        Xcp_LeaveCritical();
        if ((flags & XCPEVENT_DAQ_OVERLOAD) != 0u) ++overloads;
        ++passes;
    }
    const double seconds = static_cast<double>(passes) / 100.0;
    /* What the configuration asks for: 3 lists x 8 ODTs on every 10 ms pass. */
    state.counters["dto_asked_per_s"] = benchmark::Counter(3.0 * 8.0 * 100.0);
    state.counters["dto_per_s_on_bus"] =
        benchmark::Counter(static_cast<double>(bench_frames_sent()) / seconds);
    state.counters["refused_per_s"] =
        benchmark::Counter(static_cast<double>(bench_frames_refused()) / seconds);
    state.counters["passes_with_overload_pct"] =
        benchmark::Counter(100.0 * static_cast<double>(overloads) / static_cast<double>(passes));
}
BENCHMARK(BM_EventPassFullDaqOnBus);

BENCHMARK_MAIN();
