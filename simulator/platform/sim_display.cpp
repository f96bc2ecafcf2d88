/* The simulated display and touch screen: three RGB565 buffers shown in turn without a
 * vertical-sync wait (the runner's frame timer paces the loop), and a touch state fed by
 * the window's mouse. The touch screen always counts as calibrated. */
#include <atomic>
#include <new>
#include "lcd.h"
#include "gfx_types.h"
#include "sim_display.h"
#include "sim_platform.h"

namespace
{
constexpr U32 BUFFER_COUNT = 3;

U16* m_pBuffers[BUFFER_COUNT] = {};
std::atomic<U32> m_currentBuffer{0};
U8 m_lcdBacklight = 0;

/* Written on the UI thread, read once per pass on the frame thread. Kept as three
 * separate atomics; a pass may see a press position with the next move's state, which
 * is what a real touch controller gives too. */
std::atomic<S32> m_touchX{0};
std::atomic<S32> m_touchY{0};
std::atomic<U32> m_touchState{TOUCH_NONE};
} // namespace

void lcd_init(void)
{
    gScreenWidth = static_cast<S32>(SIM_DISPLAY_WIDTH);
    gScreenHeight = static_cast<S32>(SIM_DISPLAY_HEIGHT);
    for (U16*& pBuffer : m_pBuffers)
    {
        if (pBuffer == nullptr)
        {
            pBuffer = new (std::nothrow) U16[SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT]();
        }
    }
    m_currentBuffer = 0;
    m_lcdBacklight = 255;
    m_touchX = 0;
    m_touchY = 0;
    m_touchState = TOUCH_NONE;
}

void lcd_deinit(void)
{
    /* The window may still convert the last frame; the buffers are released only at the
     * very end of the process (sim_display_release). */
}

void sim_display_release(void)
{
    for (U16*& pBuffer : m_pBuffers)
    {
        delete[] pBuffer;
        pBuffer = nullptr;
    }
}

U16* lcd_buffer(void)
{
    return m_pBuffers[m_currentBuffer.load()];
}

void lcd_swap(void)
{
    m_currentBuffer = (m_currentBuffer.load() + 1) % BUFFER_COUNT;
}

const U16* sim_display_finished_frame(void)
{
    return m_pBuffers[(m_currentBuffer.load() + BUFFER_COUNT - 1) % BUFFER_COUNT];
}

U8 lcd_get_backlight_level(void)
{
    return m_lcdBacklight;
}

void lcd_set_backlight_level(U8 level)
{
    m_lcdBacklight = level;
}

void touch_init(void) {}

void touch_deinit(void) {}

void touch_get_state(TOUCHSTATE_T* pState)
{
    if (pState == nullptr)
    {
        return;
    }
    pState->x = m_touchX;
    pState->y = m_touchY;
    pState->state = static_cast<TOUCHSTATUS_T>(m_touchState.load());
}

BOOL touch_is_calibrated(void)
{
    return 1;
}

void touch_start_calibration(void) {}

BOOL touch_calibration_sample(TOUCHCALIBRATION_T* /*pCal*/, S32 /*screenX*/, S32 /*screenY*/)
{
    return 1;
}

BOOL touch_calibrate(TOUCHCALIBRATION_T* /*pCal*/)
{
    return 1;
}

void touch_end_calibration(void) {}

void touch_sim_press(S32 x, S32 y)
{
    m_touchX = x;
    m_touchY = y;
    m_touchState = TOUCH_PRESSED;
}

void touch_sim_release(S32 x, S32 y)
{
    m_touchX = x;
    m_touchY = y;
    m_touchState = TOUCH_RELEASED;
}

void touch_sim_move(S32 x, S32 y)
{
    if (m_touchState == TOUCH_PRESSED)
    {
        m_touchX = x;
        m_touchY = y;
    }
}
