/* One Home-screen pass on the program's own drawing path: the 10 ms task, the update of
 * all four gauges (faces with their scale numbers, needles), the slider and the USB box,
 * the Settings button, the key bar's hook and the composition of the frame, with every
 * gauge moving and the USB stick coming and going. The text is rendered by the real
 * text output and renderer over FreeType with the compiled-in fonts; only the platform
 * below (display, touch, clock, CAN, the I/O board driver and the USB-stick state) is
 * the test platform or a stand-in (home_pass.cpp). Beside it: the same pass timed in its
 * parts, and a memcpy of one 800 x 480 frame, the yardstick. */
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include "freetype_api.h"
#include "home_pass.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "text_glyph_source.h"
#include "text_run_cache.h"

namespace
{
constexpr S32 kWidth = 800;
constexpr S32 kHeight = 480;

/* Median time of one memcpy of an 800 x 480 RGB565 frame, in microseconds. */
double FrameMemcpyMicros()
{
    static std::vector<U16> src(kWidth * kHeight, 0x1234), dst(kWidth * kHeight);
    std::vector<double> us;
    for (int i = 0; i < 201; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(U16));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(us.begin(), us.begin() + 100, us.end());
    return us[100];
}

/* Pass time in frame memcpys, measured in the same run. */
void ReportRatio(benchmark::State& state, double totalMicros)
{
    const double pass = totalMicros / static_cast<double>(state.iterations());
    const double memcpyUs = FrameMemcpyMicros();
    state.counters["pass_us"] = pass;
    state.counters["memcpy_us"] = memcpyUs;
    state.counters["memcpys"] = pass / memcpyUs;
}

/* The glyph-run cache's hits and misses per pass: a steady pass draws every text from
 * its runs. */
void ReportRunCache(benchmark::State& state, const TEXT_RUN_CACHE_STATS_T& before)
{
    const TEXT_RUN_CACHE_STATS_T after = TextRunCacheStats();
    const double passes = static_cast<double>(state.iterations());
    state.counters["run_hits"] = static_cast<double>(after.hits - before.hits) / passes;
    state.counters["run_misses"] = static_cast<double>(after.misses - before.misses) / passes;
}

void RunPasses(benchmark::State& state)
{
    HomePassStart();
    const TEXT_RUN_CACHE_STATS_T runsBefore = TextRunCacheStats();
    int i = 0;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        HomePassChangeInputs(++i);
        MMIProcess();
        merge_layers();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total);
    ReportRunCache(state, runsBefore);
    MMIDeInit();
}

void BM_HomePass(benchmark::State& state)
{
    RunPasses(state);
}
BENCHMARK(BM_HomePass)->Unit(benchmark::kMicrosecond);

/* Breakdown, in the same passes: the update of the screen (the 10 ms task, the screen
 * manager, the Home update with its gauges and text, the button and key bar hooks) and
 * the composition of the frame, each timed alone; with text (argument 1) and with every
 * text call refused before it reaches the renderer (argument 0), which also takes the
 * text's boxes off the dirty lists. The differences are what the text costs in the
 * update and in the composition. */
BOOL NotReady(void)
{
    return FALSE;
}
U32 NoFonts(void)
{
    return 0;
}
constexpr FTF_GLYPH_SOURCE_T kNoText = {NotReady, NoFonts, nullptr, nullptr, nullptr, nullptr, nullptr};

void BM_HomePassParts(benchmark::State& state)
{
    const bool text = state.range(0) != 0;
    HomePassStart(); /* the first pass with text either way: the same screen */
    if (!text) FTFSetGlyphSource(&kNoText);
    int i = 0;
    double update = 0.0, compose = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        HomePassChangeInputs(++i);
        MMIProcess();
        const auto t1 = std::chrono::steady_clock::now();
        merge_layers();
        const auto t2 = std::chrono::steady_clock::now();
        update += std::chrono::duration<double, std::micro>(t1 - t0).count();
        compose += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    if (!text) FTFSetGlyphSource(nullptr);
    ReportRatio(state, update + compose);
    state.counters["update_us"] = update / static_cast<double>(state.iterations());
    state.counters["compose_us"] = compose / static_cast<double>(state.iterations());
    MMIDeInit();
}
BENCHMARK(BM_HomePassParts)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<U16> src(kWidth * kHeight, 0x1234), dst(kWidth * kHeight);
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
