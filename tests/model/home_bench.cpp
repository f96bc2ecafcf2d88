/* One Home-screen pass on the program's own drawing path: the 10 ms task, the update of
 * all four gauges (faces with their scale numbers, needles), the slider and the USB box,
 * the Settings button, the key bar's hook and the composition of the frame, with every
 * gauge moving and the USB stick coming and going. The text is rendered by the real
 * text output and renderer over FreeType with the compiled-in fonts; only the platform
 * below (display, touch, clock, CAN, the I/O board driver and the USB-stick state) is
 * the test platform or a stand-in here. Beside it: the same pass timed in its parts,
 * and a memcpy of one 800 x 480 frame, the yardstick. */
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo.h"
#include "buttonbar.h"
#include "events.h"
#include "freetype_api.h"
#include "gfx_types.h"
#include "ioboard.h"
#include "iouser.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "testplatform.h"
#include "text_glyph_source.h"
#include "text_output.h"

namespace
{
/* What the I/O board and the USB stick report in this pass. */
struct Inputs
{
    float analogue1 = -1.0F;
    float supply = -1.0F;
    bool usbInserted = false;
};
Inputs m_inputs;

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

/* The program's start-up as far as the Home screen needs it, and its first pass. */
void StartHome()
{
    tp_reset();
    tp_set_time_ms(1000);
    tp_set_product(256);
    tp_set_touch_calibrated(1);
    (void)GfxSetScreenSize(kWidth, kHeight);
    m_inputs = Inputs{};
    (void)FTFInit(gpaFreetypeFontData, gFreetypeNumFonts);
    MMIInit(100, 100, 10);
    ButtonBarInit();
    touch_cal_screen_added = 0;
    started_463__0004 = 0;
    initRAMEditVariables(&RAMEditVariables);
    KorvexOneCustomerDemo_initialize();
    Timer_7Je7r();
    MMIProcess();
    merge_layers();
}

/* New inputs for pass i: all four gauges move, the stick comes and goes. */
void ChangeInputs(int i)
{
    m_inputs.analogue1 = static_cast<float>(i % 100) / 10.0F;
    m_inputs.supply = static_cast<float>(i % 160) / 10.0F;
    m_inputs.usbInserted = (i & 1) != 0;
    CAN_MSG_T msg = tp_can_frame(
        0x63, {static_cast<U8>((i * 37) & 0xFF), static_cast<U8>((i / 7) % 40), 0, 0, 0, 0, 0, 0});
    rxTable_463__0004(CAN_PORT1, &msg);
    Timer_7Je7r();
    tp_touch_press(566 + 17 + i % 140, 420);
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

void RunPasses(benchmark::State& state)
{
    StartHome();
    int i = 0;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        ChangeInputs(++i);
        MMIProcess();
        merge_layers();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total);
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
    StartHome(); /* the first pass with text either way: the same screen */
    if (!text) FTFSetGlyphSource(&kNoText);
    int i = 0;
    double update = 0.0, compose = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        ChangeInputs(++i);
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

/* ---- The platform below the application ---------------------------------------------
 * The I/O board driver's calls that the application makes, answering this pass's
 * readings, and the USB-stick state. The I/O user layer's input hook is not part of a
 * Home pass. */
BOOL IOUserInit(void)
{
    return 1;
}
BOOL ioboard_enable_third_connector(BOOL)
{
    return 1;
}
BOOL ioboard_get_adc_mux_data(ANALOG_CHANNEL_T channel, float* value)
{
    *value = channel == ANALOG_CHANNEL_1 ? m_inputs.analogue1 : -1.0F;
    return *value != -1.0F ? 1 : 0;
}
BOOL ioboard_get_supply_voltage(float* volts)
{
    *volts = m_inputs.supply;
    return *volts != -1.0F ? 1 : 0;
}
BOOL ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T, U8)
{
    return 1;
}
BOOL ioboard_set_relay_out_pwm_frequency(U8)
{
    return 1;
}
BOOL ioboard_set_adc_mux_config(ANALOG_CHANNEL_T, BOOL, BOOL)
{
    return 1;
}
BOOL ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_T, float)
{
    return 1;
}
BOOL EventHandlerIsUSBStickInserted(void)
{
    return m_inputs.usbInserted ? 1 : 0;
}

BENCHMARK_MAIN();
