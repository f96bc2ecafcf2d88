/* Test platform: three display buffers panned in turn, the LCD backlight, and a
 * scripted touch screen with its calibration. */
#include <array>
#include <deque>
#include <vector>
#include "lcd.h"
#include "testplatform.h"
#include "tp_internal.h"

namespace
{
// Simulates the display and touch panel in file-level variables guarded by tp::lock(), so a test
// can script inputs and read back what the code under test did. Drawing goes to the buffer
// lcd_buffer() returns; lcd_swap() marks it as shown and moves drawing to the next. Touch samples
// wait in a queue until touch_get_state() folds them into one current state. A calibration runs
// from touch_start_calibration() through samples and touch_calibrate() to touch_end_calibration(),
// which decides whether the panel counts as calibrated. reset_display() puts everything back and
// sizes the buffers for the current product.
struct TouchSample
{
    S32 x;
    S32 y;
    bool pressed;
};

std::array<std::vector<U16>, 3> m_buffers;
int m_current = 0;
// Stays -1 until the first swap, which tells "nothing shown yet" apart from buffer 0.
int m_shown = -1;
U32 m_swaps = 0;
U8 m_backlight = 0;

std::deque<TouchSample> m_touchQueue;
TOUCHSTATE_T m_touchState = {0, 0, TOUCH_NONE};
BOOL m_calibrated = TRUE;
bool m_calibrating = false;
S32 m_calRawX = 0;
S32 m_calRawY = 0;
BOOL m_calResult = TRUE;
bool m_calWritable = true;
// Remembers a fit that was accepted but could not be written, so that touch_end_calibration() can
// still accept it.
bool m_calFitKept = false;
U32 m_calSamples = 0;
U32 m_calWrites = 0;
std::vector<std::pair<S32, S32>> m_calScreenPoints;
int m_calPoint = 0;
} // namespace

void tp::reset_display()
{
    std::lock_guard guard(tp::lock());
    const size_t pixels = static_cast<size_t>(tp::screen_width()) * tp::screen_height();
    // Every buffer is cleared as well as resized: 800 x 480 gives 384000 pixels. An unknown
    // product has a 0 x 0 screen, and the one-pixel minimum then keeps data() pointing at a real
    // element. Pointers fetched before a reset may no longer be valid after it.
    for (auto& b : m_buffers)
        b.assign(pixels == 0 ? 1 : pixels, 0);
    m_current = 0;
    m_shown = -1;
    m_swaps = 0;
    m_backlight = 0;
    m_touchQueue.clear();
    m_touchState = {0, 0, TOUCH_NONE};
    m_calibrated = TRUE;
    m_calibrating = false;
    m_calRawX = m_calRawY = 0;
    m_calResult = TRUE;
    m_calWritable = true;
    m_calFitKept = false;
    m_calSamples = m_calWrites = 0;
    m_calScreenPoints.clear();
    m_calPoint = 0;
}

U16* tp_display_buffer(int index)
{
    std::lock_guard guard(tp::lock());
    // at() throws std::out_of_range for an index outside 0 to 2; a negative one becomes a huge
    // size_t and is caught the same way.
    return m_buffers.at(static_cast<size_t>(index)).data();
}

int tp_current_buffer(void)
{
    std::lock_guard guard(tp::lock());
    return m_current;
}
int tp_shown_buffer(void)
{
    std::lock_guard guard(tp::lock());
    return m_shown;
}
U32 tp_swap_count(void)
{
    std::lock_guard guard(tp::lock());
    return m_swaps;
}
U8 tp_lcd_backlight(void)
{
    std::lock_guard guard(tp::lock());
    return m_backlight;
}

void tp_touch_press(S32 x, S32 y)
{
    std::lock_guard guard(tp::lock());
    m_touchQueue.push_back({x, y, true});
}
void tp_touch_release(void)
{
    std::lock_guard guard(tp::lock());
    // The zero coordinates are placeholders: touch_get_state() ignores them and keeps the position
    // of the last press.
    m_touchQueue.push_back({0, 0, false});
}
void tp_set_touch_calibrated(BOOL calibrated)
{
    std::lock_guard guard(tp::lock());
    m_calibrated = calibrated;
}

void tp_set_calibration_raw_point(S32 x, S32 y)
{
    std::lock_guard guard(tp::lock());
    m_calRawX = x;
    m_calRawY = y;
}

void tp_set_calibration_result(BOOL ok)
{
    std::lock_guard guard(tp::lock());
    m_calResult = ok;
}
void tp_set_calibration_file_writable(bool writable)
{
    std::lock_guard guard(tp::lock());
    m_calWritable = writable;
}
U32 tp_calibration_sample_count(void)
{
    std::lock_guard guard(tp::lock());
    return m_calSamples;
}
std::vector<std::pair<S32, S32>> tp_calibration_screen_points(void)
{
    std::lock_guard guard(tp::lock());
    return m_calScreenPoints;
}

bool tp_calibration_in_process(void)
{
    std::lock_guard guard(tp::lock());
    return m_calibrating;
}

U32 tp_calibration_file_writes(void)
{
    std::lock_guard guard(tp::lock());
    return m_calWrites;
}

/* ---- Platform functions ---------------------------------------------------------- */

void lcd_init(void)
{
    lcd_set_backlight_level(255);
}
void lcd_deinit(void) {}

U16* lcd_buffer(void)
{
    std::lock_guard guard(tp::lock());
    return m_buffers[static_cast<size_t>(m_current)].data();
}

void lcd_swap(void)
{
    std::lock_guard guard(tp::lock());
    // The finished buffer must be recorded before the index moves on. From reset, the first swap
    // shows 0 and draws to 1; the third shows 2 and draws to 0 again.
    m_shown = m_current;
    m_current = (m_current + 1) % 3;
    ++m_swaps;
}

U8 lcd_get_backlight_level(void)
{
    return tp_lcd_backlight();
}
void lcd_set_backlight_level(U8 level)
{
    std::lock_guard guard(tp::lock());
    m_backlight = level;
}

void touch_init(void) {}
void touch_deinit(void) {}

void touch_get_state(TOUCHSTATE_T* pState)
{
    std::lock_guard guard(tp::lock());
    // While calibrating, queued samples stay in the queue and the reported state is frozen; they
    // are applied by the first call after calibration ends.
    if (!m_calibrating)
    {
        // The whole queue is applied in one call, so only the final state is seen: a press at (5,
        // 6) and a release queued together read as released at (5, 6).
        while (!m_touchQueue.empty())
        {
            const TouchSample s = m_touchQueue.front();
            m_touchQueue.pop_front();
            if (s.pressed)
                m_touchState = {s.x, s.y, TOUCH_PRESSED};
            else
                m_touchState.state = TOUCH_RELEASED;
        }
    }
    if (pState != nullptr) *pState = m_touchState;
}

BOOL touch_is_calibrated(void)
{
    std::lock_guard guard(tp::lock());
    return m_calibrated;
}
void touch_start_calibration(void)
{
    std::lock_guard guard(tp::lock());
    m_calibrating = true;
}

BOOL touch_calibration_sample(TOUCHCALIBRATION_T* pCal, S32 screenX, S32 screenY)
{
    std::lock_guard guard(tp::lock());
    if (pCal == nullptr) return FALSE;
    pCal->x[m_calPoint] = m_calRawX;
    pCal->y[m_calPoint] = m_calRawY;
    pCal->xs[m_calPoint] = screenX;
    pCal->ys[m_calPoint] = screenY;
    // Five samples fill slots 0 to 4 and bring the index back to 0; a sixth would overwrite slot
    // 0.
    m_calPoint = (m_calPoint + 1) % 5;
    ++m_calSamples;
    m_calScreenPoints.emplace_back(screenX, screenY);
    return TRUE;
}

BOOL touch_calibrate(TOUCHCALIBRATION_T* pCal)
{
    std::lock_guard guard(tp::lock());
    if (pCal == nullptr || !m_calResult) return FALSE;
    pCal->a[6] = 65536; // an accepted fit, as the terminal's driver makes it
    // A refused write returns FALSE like a rejected fit, but the coefficients in pCal stay changed
    // and no write is counted.
    if (!m_calWritable)
    {
        m_calFitKept = true;
        return FALSE;
    }
    ++m_calWrites;
    return TRUE;
}

void touch_end_calibration(void)
{
    std::lock_guard guard(tp::lock());
    m_calibrating = false;
    // This can only switch the calibrated flag on; a session without an accepted fit leaves the
    // earlier value alone.
    if (m_calWrites > 0 || m_calFitKept) m_calibrated = TRUE;
}
