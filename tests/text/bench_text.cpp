// Benchmarks of the text path with the compiled-in fonts: a 20-character gauge number
// and a 30-character label from warm caches, the same label from cold caches (faces,
// sizes and bitmaps all dropped), and the text of one Home-screen pass.
#include "freetype_api.h"
#include "text_output.h"

#include "gfx_fixture.h"
#include "lcd_graphics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const kNumber20 = "-1234567.89 12345.67"; // 20 characters of the number font
const char* const kLabel30 = "Battery voltage 24.3 V, normal";

void Start()
{
    static bool started = false;
    if (!started)
    {
        unsetenv("FREETYPE_PROPERTIES");
        FTFInit(gpaFreetypeFontData, gFreetypeNumFonts);
        started = true;
    }
    gfx_reset(kProduct800);
    DirtyRectEnable(FALSE); // measure drawing, not the dirty-list bookkeeping
}

void BM_GaugeNumber20Cached(benchmark::State& state)
{
    Start();
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, NUM19, HORIZONTAL_ALIGNMENT_CENTRE, 1);
    outnumxyftEx(400, 200, kNumber20, WHITE_TEXT, 100, LAYER1); // warm
    for (auto _ : state)
    {
        outnumxyftEx(400, 200, kNumber20, WHITE_TEXT, 100, LAYER1);
        benchmark::ClobberMemory();
    }
}

void BM_Label30Cached(benchmark::State& state)
{
    Start();
    TextSetFont(FONT_INDEX_TTARIAL, FONT12, HORIZONTAL_ALIGNMENT_LEFT, 0);
    outtextxyftEx(20, 100, kLabel30, WHITE_TEXT, 100, LAYER2);
    for (auto _ : state)
    {
        outtextxyftEx(20, 100, kLabel30, WHITE_TEXT, 100, LAYER2);
        benchmark::ClobberMemory();
    }
}

void BM_Label30Blended(benchmark::State& state)
{
    Start();
    TextSetFont(FONT_INDEX_TTARIAL, FONT12, HORIZONTAL_ALIGNMENT_LEFT, 0);
    outtextxyftEx(20, 100, kLabel30, WHITE_TEXT, 50, LAYER2);
    for (auto _ : state)
    {
        outtextxyftEx(20, 100, kLabel30, WHITE_TEXT, 50, LAYER2);
        benchmark::ClobberMemory();
    }
}

void BM_Label30ColdCache(benchmark::State& state)
{
    Start();
    TextSetFont(FONT_INDEX_TTARIAL, FONT12, HORIZONTAL_ALIGNMENT_LEFT, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        FTFInit(gpaFreetypeFontData, gFreetypeNumFonts); // drops every cached face, size, bitmap
        state.ResumeTiming();
        outtextxyftEx(20, 100, kLabel30, WHITE_TEXT, 100, LAYER2);
        benchmark::ClobberMemory();
    }
}

// The text of one Home-screen pass: four gauge faces with five scale numbers each, and
// eight labels and read-outs of about 20 characters.
void BM_HomeScreenTextPass(benchmark::State& state)
{
    Start();
    const char* const numbers[5] = {"0", "25", "50", "75", "100"};
    for (auto _ : state)
    {
        for (int g = 0; g < 4; ++g)
        {
            NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 13, HORIZONTAL_ALIGNMENT_CENTRE, 1);
            for (int i = 0; i < 5; ++i)
                outnumxyftEx(100 + g * 200 + i * 20, 300 - i * 10, numbers[i], WHITE_TEXT, 100, LAYER1);
        }
        TextSetFont(FONT_INDEX_TTARIAL, FONT12, HORIZONTAL_ALIGNMENT_LEFT, 0);
        for (int l = 0; l < 8; ++l)
            outtextxyftEx(20, 20 + l * 30, "USB stick: inserted", WHITE_TEXT, 100, LAYER2);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_GaugeNumber20Cached);
BENCHMARK(BM_Label30Cached);
BENCHMARK(BM_Label30Blended);
BENCHMARK(BM_Label30ColdCache);
BENCHMARK(BM_HomeScreenTextPass);
BENCHMARK_MAIN();
