/* What a swap costs where the device's rows are longer than the picture's: the copy of
 * one composed frame into the screen buffer's rows (the direct case costs nothing). */
#include <benchmark/benchmark.h>

#include <vector>

#include "lcd_layout.h"

namespace
{
void copy_frame(benchmark::State& state, U32 width, U32 height, U32 rowBytes, U32 rows)
{
    std::vector<U16> frame(static_cast<size_t>(width) * height, 0x1234);
    std::vector<U8> screen(static_cast<size_t>(rowBytes) * rows);
    for (auto _ : state)
    {
        lcd_copy_frame(frame.data(), width, height, screen.data(), rowBytes);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 2);
}

/* The touch variant on a 1024 x 768 panel. */
void BM_CopyFrame800x480IntoRowsOf1024(benchmark::State& state)
{
    copy_frame(state, 800, 480, 2048, 768);
}
BENCHMARK(BM_CopyFrame800x480IntoRowsOf1024);

/* The keypad variant on an 800 x 480 panel (no identity record). */
void BM_CopyFrame320x240IntoRowsOf800(benchmark::State& state)
{
    copy_frame(state, 320, 240, 1600, 480);
}
BENCHMARK(BM_CopyFrame320x240IntoRowsOf800);
} // namespace

BENCHMARK_MAIN();
