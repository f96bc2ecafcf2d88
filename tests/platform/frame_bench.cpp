// Benchmarks of the application frame: one main-loop pass with drawing left out, and the
// CAN drain through CANProcessRx into a receive callback, with a stand-in driver that
// hands queued frames to the callback as the real one does.
#include <benchmark/benchmark.h>
#include <array>
#include "can_driver.h"
#include "events.h"
#include "buttonbar.h"
#include "frame_calls.h"
#include "mmi.h"
#include "freetype_api.h"
#include "text_output.h"
#include "layer_merger.h"
#include "lcd_blan.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "watchdog.h"

namespace
{
struct FakePort
{
    U64 queued = 0;
    U64 delivered = 0;
    U32 nextId = 0;
};
std::array<FakePort, CAN_MAX_PORTS> g_ports;
U64 g_callbackSum = 0;

void receive_callback(U32 port, CAN_MSG_T* msg)
{
    g_callbackSum += msg->id + port + msg->msg_content[0];
}
} // namespace

// ---- stand-ins of the drivers and subsystems a pass calls ----------------------------
void platform_init(void) {}
void MMIInit(U32, U32, U32) {}
void MMIProcess(void) {}
void merge_layers(void) {}
S32 FTFInit(const FTF_FONT_DATA_T*, U32)
{
    return 0;
}
const FTF_FONT_DATA_T gpaFreetypeFontData[6] = {};
void vLcdBlankerEx(U16, U16) {}
void ButtonBarInit(void) {}
void QuorinInit(void) {}
void QuorinStep(void) {}
void App_EE_Defaults(void) {}
void watchdog_refresh(void) {}
U32 get_uptime_milliseconds(void)
{
    return 0;
}
BOOL GetPlatformMemoryUsage(U32*, U32*)
{
    return FALSE;
}
void event_register(EVENTCALLBACKFUNC_T) {}
BOOL can_is_open(U32 port)
{
    return port < CAN_MAX_PORTS;
}
S32 can_receive_message(U32 port, CAN_MSG_T* msg)
{
    FakePort& p = g_ports[port];
    if (p.queued == 0) return -1;
    --p.queued;
    ++p.delivered;
    msg->id = 0x100 + (p.nextId++ & 0x3F);
    msg->extend = 0;
    msg->request_remote = 0;
    msg->msg_length = 8;
    for (U8 i = 0; i < 8; ++i)
        msg->msg_content[i] = static_cast<U8>(i + msg->id);
    msg->timestampMicrosecs = p.delivered;
    receive_callback(port, msg);
    return 0;
}

namespace
{
void BM_MainLoopPassWithoutDrawing(benchmark::State& state)
{
    EventHandlerInit();
    for (auto _ : state)
    {
        PelmarMainLoop();
    }
    benchmark::DoNotOptimize(g_callbackSum);
}
BENCHMARK(BM_MainLoopPassWithoutDrawing);

/* Frames of one display frame period (60 Hz) at the given rate, on port 0 and port 1. */
void BM_CanDrainPerPass(benchmark::State& state)
{
    const U64 perPass = static_cast<U64>(state.range(0));
    U64 injected = 0;
    for (auto& p : g_ports)
        p = FakePort{};
    for (auto _ : state)
    {
        g_ports[0].queued += perPass;
        g_ports[1].queued += perPass / 4;
        injected += perPass + perPass / 4;
        CANProcessRx();
    }
    const U64 delivered = g_ports[0].delivered + g_ports[1].delivered;
    if (delivered != injected || g_ports[0].queued != 0 || g_ports[1].queued != 0)
        state.SkipWithError("frames were left behind: the drain lost pace with the bus");
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    state.counters["frames_per_pass"] = static_cast<double>(perPass + perPass / 4);
    benchmark::DoNotOptimize(g_callbackSum);
}
// 2,200 frames/s at 250 kbit/s is 37 frames per 16.7 ms frame; 90 is the bus maximum of
// the shortest frames; 1000 stands for a pass that took far longer than one frame.
BENCHMARK(BM_CanDrainPerPass)->Arg(37)->Arg(90)->Arg(1000);
} // namespace

BENCHMARK_MAIN();
