/* Benchmarks of the graphics core at 800 x 480, each beside a memcpy of the same bytes
 * measured in the same run: the composition of a whole frame and of 20 small dirty
 * rectangles, a keyed image blit, a filled anti-aliased needle and a blended fill; and
 * the merge of a real dirty list of the Home screen. */
#include <benchmark/benchmark.h>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
#include "home_dirty_lists.inc"

void setup()
{
    gfx_reset(kProduct800);
    fill_patterned_layers(1);
}

void copy_bench(benchmark::State& state, size_t bytes)
{
    std::vector<U8> a(bytes, 1), b(bytes, 2);
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

/* One frame's display bytes. */
constexpr size_t kFrameBytes = 800 * 480 * 2;

void BM_MemcpyFrame(benchmark::State& state)
{
    copy_bench(state, kFrameBytes);
}

/* The composition reads two layers and writes one of three display buffers in turn:
 * the same working set for a copy, two sources into three rotating destinations. */
void BM_MemcpyFrameRotating(benchmark::State& state)
{
    std::vector<U8> a(kFrameBytes, 1), b(kFrameBytes, 3);
    std::array<std::vector<U8>, 3> out = {std::vector<U8>(kFrameBytes), std::vector<U8>(kFrameBytes),
                                          std::vector<U8>(kFrameBytes)};
    size_t k = 0;
    for (auto _ : state)
    {
        std::memcpy(out[k].data(), (k & 1) ? a.data() : b.data(), kFrameBytes);
        benchmark::DoNotOptimize(out[k].data());
        benchmark::ClobberMemory();
        k = (k + 1) % 3;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void BM_MergeWholeFrame(benchmark::State& state)
{
    setup();
    DirtyRectEnable(FALSE);
    for (auto _ : state)
        merge_layers();
    DirtyRectEnable(TRUE);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

void BM_MergeWholeFrameFlipped(benchmark::State& state)
{
    setup();
    DirtyRectEnable(FALSE);
    vSetLcdFlipped(TRUE);
    for (auto _ : state)
        merge_layers();
    vSetLcdFlipped(FALSE);
    DirtyRectEnable(TRUE);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}

/* 20 rectangles of 40 x 24 spread over the screen. */
constexpr size_t kRectBytes = 20 * 40 * 24 * 2;
void BM_MemcpyRects(benchmark::State& state)
{
    copy_bench(state, kRectBytes);
}

void BM_MergeTwentyRects(benchmark::State& state)
{
    setup();
    for (auto _ : state)
    {
        for (S32 k = 0; k < 20; ++k)
        {
            const S32 x = 10 + (k % 5) * 150, y = 10 + (k / 5) * 110;
            DirtyRectAdd(x, y, x + 39, y + 23);
        }
        merge_layers();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRectBytes));
}

constexpr size_t kImageBytes = 200 * 200 * 2;
void BM_MemcpyImage(benchmark::State& state)
{
    copy_bench(state, kImageBytes);
}

void BM_ImageBlitKeyed(benchmark::State& state)
{
    setup();
    static std::vector<U8> storage(sizeof(BITMAPA) + kImageBytes + 8);
    BITMAPA* img = reinterpret_cast<BITMAPA*>(storage.data());
    img->nb_layer = 0;
    img->x = 200;
    img->y = 200;
    Lcg rng{3};
    for (U32 i = 0; i < 200 * 200; ++i)
        img->data[i] = (rng.next() % 4 == 0) ? 0xFFFF : static_cast<U16>(rng.next() & 0xFFFE);
    for (auto _ : state)
    {
        outimageEx(301, 140, img, 100, ALPHA_INVARIANT, LAYER2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
}

void BM_NeedleFillAA(benchmark::State& state)
{
    setup();
    const VERTEX_T needle[4] = {{-6, 10}, {0, -150}, {6, 10}, {0, 20}};
    float angle = 0;
    for (auto _ : state)
    {
        VERTEX_T v[4];
        VertexRotateDeg(0, 0, angle, 4, needle, v);
        VertexTranslate(400, 240, 4, v, v);
        PolyFillAA(4, v, RED, 100, LAYER2);
        angle += 7.0f;
        if (angle > 360) angle -= 360;
        benchmark::ClobberMemory();
    }
}

constexpr size_t kBlockBytes = 100 * 100 * 2;
void BM_MemcpyBlock(benchmark::State& state)
{
    copy_bench(state, kBlockBytes);
}

void BM_BlendedBlockFill(benchmark::State& state)
{
    setup();
    for (auto _ : state)
    {
        blockfillEx(351, 191, 450, 290, 0x5A5A, 50, LAYER2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}

/* DirtyRectFixup alone of a steady Home list (318 boxes of three passes, 7 merged
 * rectangles), loaded afresh before each merge. */
void BM_DirtyRectFixupHomeList(benchmark::State& state)
{
    setup();
    for (auto _ : state)
    {
        for (size_t i = std::size(kHomeListSteadyA); i-- > 0;)
            DirtyRectAddFromRect(&kHomeListSteadyA[i]);
        const auto t0 = std::chrono::steady_clock::now();
        DirtyRectFixup();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DirtyRectGetFirst());
        for (int i = 0; i < 3; ++i)
            DirtyRectFlip();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
} // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_MemcpyFrameRotating);
BENCHMARK(BM_MergeWholeFrame);
BENCHMARK(BM_MergeWholeFrameFlipped);
BENCHMARK(BM_MemcpyRects);
BENCHMARK(BM_MergeTwentyRects);
BENCHMARK(BM_MemcpyImage);
BENCHMARK(BM_ImageBlitKeyed);
BENCHMARK(BM_NeedleFillAA);
BENCHMARK(BM_MemcpyBlock);
BENCHMARK(BM_BlendedBlockFill);
BENCHMARK(BM_DirtyRectFixupHomeList)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
