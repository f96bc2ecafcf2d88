/* The View menu's debug switches over the real toolkit, natively (run under ThreadSanitizer
 * in the tsan preset): one thread toggles both switches as the window does, while a frame
 * thread applies them and draws and composes frames. No access of the toolkit's switches
 * or dirty lists may leave the frame thread, every toggle reports the state it asked for,
 * and after an even number of toggles both switches are off and a frame shows no outline. */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include "debug_switch.h"
#include "dirtyrect.h"
#include "gfx_types.h"
#include "hotareas.h"
#include "layer_merger.h"
#include "lcd.h"
#include "lcd_buffer.h"
#include "testplatform.h"

namespace
{
constexpr U32 kTouch800 = 0x100u;

void reset_toolkit()
{
    tp_reset();
    tp_set_product(kTouch800);
    GfxSetScreenSize(800, 480);
    std::fill_n(Layer1Buffer, LAYER_SIZE_PIXELS, BLACK);
    std::fill_n(Layer2Buffer, LAYER_SIZE_PIXELS, ALPHA_COLOR);
    DirtyRectEnable(TRUE);
    DirtyRectDebugEnable(FALSE);
    HotAreaDebugEnable(FALSE);
    HotAreaResetAll();
    LayerMergerEnableDebugOverlays(TRUE);
    for (int i = 0; i < 3; ++i)
        merge_layers();
}

TEST(ShellDebugSwitch, TogglesFromTheWindowThreadAreAppliedByTheFrameThread)
{
    reset_toolkit();
    SIMDEBUGSWITCH_T dirty{DirtyRectIsDebugEnabled, DirtyRectDebugEnable};
    SIMDEBUGSWITCH_T hot{HotAreaIsDebugEnabled, HotAreaDebugEnable};
    const HOTAREAHANDLE_T area = HotAreaCreatePos(100, 50, 199, 89, nullptr, nullptr, 0);
    ASSERT_GE(area, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread frameThread(
        [&]
        {
            S32 x = 0;
            while (!stop.load())
            {
                dirty.Apply();
                hot.Apply();
                /* a screen that changes every pass, as the Home screen's gauges do */
                DirtyRectAdd(x, 200, x + 40, 240);
                x = (x + 7) % 700;
                merge_layers();
                frames.fetch_add(1);
            }
            dirty.Apply();
            hot.Apply();
        });

    U32 expected = 1;
    for (int i = 0; i < 600; ++i)
    {
        ASSERT_EQ(dirty.Toggle(), expected) << i;
        ASSERT_EQ(hot.Toggle(), expected) << i;
        expected ^= 1u;
        if (i % 50 == 0) std::this_thread::yield();
    }
    while (frames.load() < 50)
        std::this_thread::yield();
    stop = true;
    frameThread.join();

    EXPECT_EQ(DirtyRectIsDebugEnabled(), FALSE);
    EXPECT_EQ(HotAreaIsDebugEnabled(), FALSE);
    EXPECT_EQ(dirty.wanted.load(), 0u);
    EXPECT_EQ(hot.wanted.load(), 0u);
    /* Switching off marked the whole screen dirty: every buffer is composed again, without
     * outlines (the back layer is black under a transparent front layer: the whole frame is black). */
    for (int i = 0; i < 3; ++i)
    {
        U16* frame = lcd_buffer();
        merge_layers();
        S32 lit = 0;
        for (S32 p = 0; p < 800 * 480; ++p)
            lit += frame[p] != 0 ? 1 : 0;
        EXPECT_EQ(lit, 0) << "frame " << i;
    }
    HotAreaRemove(area);
    LayerMergerEnableDebugOverlays(FALSE);
}

TEST(ShellDebugSwitch, ARefusedSwitchReadsAsTheToolkitHasIt)
{
    reset_toolkit();
    DirtyRectEnable(FALSE); /* the dirty outlines need tracking */
    SIMDEBUGSWITCH_T dirty{DirtyRectIsDebugEnabled, DirtyRectDebugEnable};
    EXPECT_EQ(dirty.Toggle(), 1u);
    dirty.Apply();
    EXPECT_EQ(DirtyRectIsDebugEnabled(), FALSE);
    EXPECT_EQ(dirty.wanted.load(), 0u);
    EXPECT_EQ(dirty.Toggle(), 1u) << "the next toggle asks for on again";
    DirtyRectEnable(TRUE);
    dirty.Apply();
    EXPECT_EQ(DirtyRectIsDebugEnabled(), TRUE);
    EXPECT_EQ(dirty.Toggle(), 0u);
    dirty.Apply();
    EXPECT_EQ(DirtyRectIsDebugEnabled(), FALSE);
    LayerMergerEnableDebugOverlays(FALSE);
}
} // namespace
