/* Per-pass cost of the touch and key input paths and of a screen full of buttons: the
 * touch dispatch over a full table of 200 hot areas, one screen-manager pass with 200
 * buttons erased and redrawn, and an idle key bar pass. */
#include <benchmark/benchmark.h>
#include "button.h"
#include "buttonbar.h"
#include "hotareas.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "platform_info.h"
#include "test_image.h"
#include "testplatform.h"

namespace
{
void noop(uintptr_t) {}

void BM_HotAreaProcessFullTable(benchmark::State& state)
{
    tp_reset();
    GfxSetScreenSize(800, 480);
    HotAreaResetAll();
    for (int i = 0; i < HOTAREA_MAX; ++i)
        HotAreaCreatePos((i % 20) * 40, (i / 20) * 48, (i % 20) * 40 + 39, (i / 20) * 48 + 47, noop, noop, 0);
    bool down = false;
    for (auto _ : state)
    {
        if (down)
            tp_touch_release();
        else
            tp_touch_press(401, 241);
        down = !down;
        HotAreaProcess();
    }
    HotAreaResetAll();
}
BENCHMARK(BM_HotAreaProcessFullTable);

const TestImage& smallImage()
{
    static const TestImage image(36, 20, 0x1234);
    return image;
}

void create200Buttons()
{
    for (int i = 0; i < MAX_BUTTONS; ++i)
        ButtonCreate((i % 20) * 40, (i / 20) * 48, smallImage().get(), nullptr);
}

void BM_PassWith200Buttons(benchmark::State& state)
{
    tp_reset();
    GfxSetScreenSize(800, 480);
    /* Composition is measured with the graphics core; here only the element flip it
     * does, which gives the next pass's erase its boxes. */
    DirtyRectInit();
    DirtyRectEnable(FALSE);
    MMIInit(10, 10, 10);
    ButtonInit();
    MMIRegisterScreen(1, nullptr, create200Buttons, nullptr, nullptr);
    MMIScreenGoto(1);
    MMIProcess();
    ElementFlip();
    for (auto _ : state)
    {
        MMIProcess();
        ElementFlip();
    }
    MMIDeInit();
}
BENCHMARK(BM_PassWith200Buttons);

void configureBar()
{
    ButtonBarSetMode(BUTTONBARMODE_VISIBLE_ALWAYS);
    ButtonBarSetHeight(40);
}

void BM_IdleKeyBarPass(benchmark::State& state)
{
    tp_reset();
    tp_set_product(PLATFORM_PELMARA);
    GfxSetScreenSize(320, 240);
    MMIInit(10, 10, 10);
    ButtonBarInit();
    MMIRegisterScreen(1, nullptr, configureBar, nullptr, nullptr);
    MMIScreenGoto(1);
    MMIProcess();
    MMIProcess();
    for (auto _ : state)
        MMIProcess();
    MMIDeInit();
}
BENCHMARK(BM_IdleKeyBarPass);
} // namespace

BENCHMARK_MAIN();
