/* The kit's touch calibration screen: a cross at each of five points in turn, each
 * taken by the touch driver, then the fit and the calibration file, then back to the
 * screen below on the stack. The end is reached once per entry: a fit the driver rejects
 * is said on the screen and the five points start again; a fit that cannot be saved is
 * said on the screen for a while (the driver uses it until the program ends) before the
 * screen below follows; with no screen below the screen stays, finished. */
#include <array>
#include "buzzer.h"
#include "calibrate_touch.h"
#include "elements.h"
#include "gfx_types.h"
#include "kit_images.h"
#include "lcd.h"
#include "lcd_blan.h"
#include "mmi.h"
#include "outimage.h"
#include "platform_os.h"
#include "text_output.h"

namespace
{
constexpr int kPoints = 5;
constexpr int kCrossHalf = 10;   /* the cross is 20 x 20; the driver gets its centre */
constexpr int kWaitPasses = 2;   /* passes that let a new cross reach the display */
constexpr S32 kFitScale = 65536; /* a[6] of every fit the driver made */
constexpr U32 kNoticeMs = 4000;  /* how long "not saved" stays before the screen below */

enum class Stage
{
    Sampling, /* the five points, then the fit */
    Notice,   /* the fit is in use but was not saved: said on the screen for a while */
    Finished  /* done: nothing more until the screen is entered again */
};

U32 m_eidIOUpgrading = ELEMENTID_INVALID;
int m_curSample = 0;
TOUCHCALIBRATION_T m_touchCalData;
int m_gettouch = 0;
Stage m_stage = Stage::Sampling;
U32 m_noticeStartMs = 0;

struct Point
{
    S32 x;
    S32 y;
};

/* Top-left corner of the cross of point i. */
Point cross_position(int i)
{
    const S32 w = gScreenWidth;
    const S32 h = gScreenHeight;
    const std::array<Point, kPoints> table = {
        {{40, 40}, {w - 50, 40}, {w - 50, h - 50}, {40, h - 50}, {w / 2 - 10, h / 2 - 10}}};
    return table[static_cast<size_t>(i)];
}

void draw_titles(const char* instruction)
{
    TextSetFont(FONT_INDEX_TTARIAL, 24, HORIZONTAL_ALIGNMENT_CENTRE, 1);
    outtextxyftExEle(ELEMENTID_INVALID, gScreenWidth / 2, 30, "Calibrate Touch", WHITE_TEXT, 100, LAYER1);
    TextSetFont(FONT_INDEX_TTARIAL, 16, HORIZONTAL_ALIGNMENT_CENTRE, 1);
    outtextxyftExEle(ELEMENTID_INVALID, gScreenWidth / 2, 80, instruction, WHITE_TEXT, 100, LAYER1);
}

/* Back to the screen below. Without one (the calibration was the ring's first screen)
 * going back does nothing, so the screen stays and says that it is done (finishedText,
 * or what it already shows when that is null). */
void leave(const char* finishedText)
{
    m_stage = Stage::Finished;
    const bool below = MMIGetScreenIdFromStack(1) != SCREENID_INVALID;
    MMIScreenGotoPrev();
    if (!below && finishedText != nullptr) draw_titles(finishedText);
}

/* After the fifth point: the fit and the file, once. */
void finish()
{
    /* The driver answers 0 both for a rejected fit and for a file it could not write; only
     * a fit it made sets a[6], so clearing it first tells the two apart. */
    m_touchCalData.a[6] = 0;
    const bool saved = touch_calibrate(&m_touchCalData) != 0;
    const bool fitted = m_touchCalData.a[6] == kFitScale;
    ElementFillPrevRect(m_eidIOUpgrading, 0xFFFF, LAYER2);
    vLcdBlankerEx(0x0000, 0xFFFF);
    if (!saved && !fitted)
    {
        /* For example five touches at one place: no file, take the five points again. */
        draw_titles("Calibration failed - touch each cross again");
        m_curSample = 0;
        m_gettouch = 0;
        return;
    }
    touch_end_calibration();
    if (saved)
    {
        leave("Calibration saved");
        return;
    }
    /* A read-only or full file system: the driver keeps the fit for this run. */
    draw_titles("Calibration could not be saved - in use until restart");
    m_stage = Stage::Notice;
    m_noticeStartMs = get_uptime_milliseconds();
}
} // namespace

void CalibrateTouchEnter(void) {}
void CalibrateTouchExit(void) {}

void CalibrateTouchCreate(void)
{
    m_eidIOUpgrading = ElementGetNewId();
    vLcdBlankerEx(0x0000, 0xFFFF);
    draw_titles("Touch each of the crosses as they appear");
    m_curSample = 0;
    m_stage = Stage::Sampling;
    touch_start_calibration();
}

void CalibrateTouchUpdate(void)
{
    if (m_stage == Stage::Finished) return;
    if (m_stage == Stage::Notice)
    {
        if (get_uptime_milliseconds() - m_noticeStartMs >= kNoticeMs) leave(nullptr);
        return;
    }

    if (m_curSample < kPoints)
    {
        const Point cross = cross_position(m_curSample);
        if (m_gettouch < kWaitPasses)
        {
            ++m_gettouch;
        }
        else if (touch_calibration_sample(&m_touchCalData, cross.x + kCrossHalf, cross.y + kCrossHalf))
        {
            ++m_curSample;
            m_gettouch = 0;
            buzzer_out_timed(100);
        }
        ElementFillPrevRect(m_eidIOUpgrading, 0xFFFF, LAYER2);
        outimageExEle(m_eidIOUpgrading, cross.x, cross.y, touch_cross, 100, ALPHA_OVERWRITE, LAYER2);
        return;
    }
    finish();
}
