/* A dashboard pass: MMIProcess plus merge_layers of a screen with four dial gauges (two of
 * 200 px, two of 120 px) whose needles move every pass, each needle erased through its
 * element box and drawn again. Reported beside a memcpy of one 800 x 480 RGB565 frame in
 * the same run; the budget is eight such copies per pass. */
#include <benchmark/benchmark.h>
#include <array>
#include <cstring>
#include <vector>
#include "buttonbar.h"
#include "dirtyrect.h"
#include "elements.h"
#include "freetype_api.h"
#include "gauge.h"
#include "gfx_types.h"
#include "kit_images.h"
#include "layer_merger.h"
#include "lcd_buffer.h"
#include "lcd_blan.h"
#include "mmi.h"
#include "testplatform.h"
#include "text_output.h"

namespace
{
constexpr size_t kFrameBytes = 800 * 480 * 2;
std::array<GAUGE_T, 4> m_gauges;
float m_phase = 0;

GAUGE_T make(S32 id, int x, int y, float scale)
{
    GAUGE_T g{};
    g.elementId = id;
    g.minValue = 0;
    g.maxValue = 100;
    g.angleStartDeg = -135;
    g.angleEndDeg = 135;
    g.centreX = x;
    g.centreY = y;
    g.markersMajor = 6;
    g.markersMinor = 4;
    g.scaleFactor = scale;
    g.needleColour = RED;
    g.markerColour = WHITE_TEXT;
    g.needleBoss = needle_boss;
    return g;
}

void dashboard_create()
{
    vLcdBlankerEx(BLACK, ALPHA_COLOR);
    for (GAUGE_T& g : m_gauges)
        vGaugeCreate(&g);
}

void dashboard_update()
{
    m_phase += 1.0f;
    if (m_phase > 100.0f) m_phase = 0.0f;
    int i = 0;
    for (GAUGE_T& g : m_gauges)
    {
        ElementFillPrevRect(static_cast<U32>(g.elementId), ALPHA_COLOR, LAYER2);
        const float v = m_phase + 25.0f * static_cast<float>(i++);
        vGaugeUpdate(&g, v > 100.0f ? v - 100.0f : v);
    }
}

void setup_dashboard()
{
    tp_reset();
    GfxSetScreenSize(800, 480);
    DirtyRectInit();
    ElementResetAll();
    FTFInit(gpaFreetypeFontData, gFreetypeNumFonts);
    MMIInit(100, 100, 10);
    ButtonBarInit();
    m_gauges = {make(1, 150, 200, 1.0f), make(2, 650, 200, 1.0f), make(3, 330, 380, 0.6f),
                make(4, 470, 380, 0.6f)};
    MMIRegisterScreen(1, nullptr, dashboard_create, dashboard_update, nullptr);
    MMIScreenGoto(1);
    for (int i = 0; i < 4; ++i)
    {
        MMIProcess();
        merge_layers();
    }
}

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<U8> a(kFrameBytes, 1), b(kFrameBytes, 2);
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

void BM_FourGaugePass(benchmark::State& state)
{
    setup_dashboard();
    for (auto _ : state)
    {
        MMIProcess();
        merge_layers();
        benchmark::ClobberMemory();
    }
    // A sanity figure: visible front-layer pixels the needles and hubs cover after the run.
    U32 covered = 0;
    for (U32 i = 0; i < 800u * 480u; ++i)
        covered += Layer2Buffer[i] != ALPHA_COLOR ? 1u : 0u;
    state.counters["needle_pixels"] = covered;
    MMIDeInit();
}
BENCHMARK(BM_FourGaugePass);
} // namespace

BENCHMARK_MAIN();
