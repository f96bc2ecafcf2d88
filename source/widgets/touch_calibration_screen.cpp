/* The kit's touch calibration screen: a cross at each of five points in turn, each
 * taken by the touch driver, then the fit and the calibration file, then back to the
 * screen below on the stack. A fit the driver rejects is said on the screen and the five
 * points start again, so the user never leaves with a calibration that did not happen. */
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
#include "text_output.h"

namespace
{
constexpr int kPoints = 5;
constexpr int kCrossHalf = 10; /* the cross is 20 x 20; the driver gets its centre */
constexpr int kWaitPasses = 2; /* passes that let a new cross reach the display */

U32 m_eidIOUpgrading = ELEMENTID_INVALID;
int m_curSample = 0;
TOUCHCALIBRATION_T m_touchCalData;
int m_gettouch = 0;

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
} // namespace

void CalibrateTouchEnter(void) {}
void CalibrateTouchExit(void) {}

void CalibrateTouchCreate(void)
{
    m_eidIOUpgrading = ElementGetNewId();
    vLcdBlankerEx(0x0000, 0xFFFF);
    draw_titles("Touch each of the crosses as they appear");
    m_curSample = 0;
    touch_start_calibration();
}

void CalibrateTouchUpdate(void)
{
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

    if (!touch_calibrate(&m_touchCalData))
    {
        /* The driver rejected the fit (for example five touches at one place) and wrote
         * no file: tell the user and take the five points again. */
        ElementFillPrevRect(m_eidIOUpgrading, 0xFFFF, LAYER2);
        vLcdBlankerEx(0x0000, 0xFFFF);
        draw_titles("Calibration failed - touch each cross again");
        m_curSample = 0;
        m_gettouch = 0;
        return;
    }
    touch_end_calibration();
    ElementFillPrevRect(m_eidIOUpgrading, 0xFFFF, LAYER2);
    vLcdBlankerEx(0x0000, 0xFFFF);
    MMIScreenGotoPrev();
}
