/* One Home-screen pass (update of all four gauges, slider and USB box, then the
 * composition of the frame) with every gauge moving, beside a memcpy of one frame. */
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo.h"
#include "gfx_types.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "model_fakes.h"
#include "testplatform.h"

namespace
{
void _SetUp()
{
    tp_reset();
    tp_set_time_ms(1000);
    tp_set_product(256);
    tp_set_touch_calibrated(1);
    (void)GfxSetScreenSize(800, 480);
    fake_board_reset();
    MMIInit(100, 100, 10);
    touch_cal_screen_added = 0;
    started_463__0004 = 0;
    initRAMEditVariables(&RAMEditVariables);
    KorvexOneCustomerDemo_initialize();
    Timer_7Je7r();
    MMIProcess();
    merge_layers();
}

void BM_HomePass(benchmark::State& state)
{
    _SetUp();
    int i = 0;
    for (auto _ : state)
    {
        ++i;
        fake_board().analogue1 = static_cast<float>(i % 100) / 10.0F;
        fake_board().supply = static_cast<float>(i % 160) / 10.0F;
        CAN_MSG_T msg = tp_can_frame(
            0x63, {static_cast<U8>((i * 37) & 0xFF), static_cast<U8>((i / 7) % 40), 0, 0, 0, 0, 0, 0});
        rxTable_463__0004(CAN_PORT1, &msg);
        Timer_7Je7r();
        tp_touch_press(566 + 17 + i % 140, 420);
        MMIProcess();
        merge_layers();
    }
    MMIDeInit();
}
BENCHMARK(BM_HomePass)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<U16> src(800 * 480, 0x1234), dst(800 * 480);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(U16));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
