/* Screen 2, Settings: the back button, the touch recalibration button and the beep
 * toggle, whose touch flips the beep state three passes after the touch is first seen. */
#include "KorvexOneCustomerDemo.h"
#include "app_images.h"
#include "app_lock.h"
#include "app_screens.h"
#include "button.h"
#include "lcd.h"
#include "lcd_graphics.h"
#include "text_output.h"

namespace
{
void _Label(S32 x, S32 y, const char* text)
{
    outtextxyExEle(ELEMENTID_INVALID, x, y, text, FONT_INDEX_TTARIAL, 14U, HORIZONTAL_ALIGNMENT_LEFT,
                   VERTICAL_ALIGNMENT_CENTRE, 0U, 0x528AU, 100U, LAYER1);
}

void _Button(S32 x, S32 y, const BITMAPA* pNormal, const BITMAPA* pPressed, BUTTONCALLBACKFUNC_T click,
             BUTTONCALLBACKFUNC_T release, BUTTONCALLBACKFUNC_T press)
{
    const BUTTONHANDLE_T h = ButtonCreate(x, y, pNormal, click);
    ButtonSetPressImage(h, pPressed);
    ButtonSetReleaseCallback(h, release);
    ButtonSetPressCallback(h, press);
}
} // namespace

void Screen_Settings_Enter(void) {}

void Screen_Settings_Create(void)
{
    vLcdBlankerEx(0xFFFFU, 0xFFFFU);
    outimageEx(0, 0, image_pC4zM, 100U, ALPHA_OVERWRITE, LAYER1);
    _Button(195, 35, image_LVQ8g, image_ZE6yS, btn_click_back_settings_btn, btn_release_back_settings_btn,
            btn_press_back_settings_btn);
    // The same image serves both states, so a press does not change how this button looks.
    _Button(25, 200, image_HMkp_, image_HMkp_, btn_click_recal_btn, btn_release_recal_btn,
            btn_press_recal_btn);
    _Label(25, 265, "Beep");
    _Label(25, 190, "Recalibrate Touchscreen");
}

void Screen_Settings_Update(void)
{
    TOUCHSTATE_T touch{};
    touch_get_state(&touch);
    const bool pressed = touch.state == TOUCH_PRESSED;

    bool on = false;
    {
        // Held for the whole block step, since the 10 ms task works on the same records from the
        // signal thread. The drawing at the end uses the local copy in `on`, after the lock is
        // released.
        AppDataLock lock;
        BlockIO_KorvexOneCustomerDemo& b = KorvexOneCustomerDemo_B;
        D_Work_KorvexOneCustomerDemo& w = KorvexOneCustomerDemo_DWork;
        ZCSigState& edge = KorvexOneCustomerDemo_PrevZCSigState.TriggeredSubsystem_Trig_ZCE;
        // True only on the pass where the delayed touch turns from 0 to 1; while the finger stays
        // down the edge memory holds 1, so a long touch flips the beep once.
        if (w.UnitDelay2_DSTATE != 0U && edge != POS_ZCSIG)
        {
            // D takes the stored state and the store takes its inverse: with 0 stored, this flip
            // gives D = 0 and stores 1, the next gives D = 1 and stores 0.
            b.D = w.UnitDelay_DSTATE_o;
            b.Logic = b.D != 0U ? 0U : 1U;
            w.UnitDelay_DSTATE_o = b.Logic;
        }
        edge = w.UnitDelay2_DSTATE;
        {
            // Taken inside the data lock, which is the permitted order. Timer_7Je7r reads this
            // value and mutes the buzzer when it is 0.
            XcpRecordLock xcp;
            RAMVariables.volume = b.D;
        }
        on = b.D != 0U;
        // The oldest stage is moved first, so each value is read before it is overwritten; in
        // reverse order a touch would run through all stages in one pass.
        w.UnitDelay2_DSTATE = w.UnitDelay1_DSTATE_f;
        w.UnitDelay1_DSTATE_f = w.UnitDelay_DSTATE;
        /* The toggle image and one pixel more to the right and below. */
        w.UnitDelay_DSTATE =
            (pressed && touch.x > 24 && touch.x <= 95 && touch.y > 279 && touch.y <= 315) ? 1U : 0U;
    }
    outimageEx(25, 280, on ? image_HJ_1l : image_cPv3F, 100U, ALPHA_INVARIANT, LAYER1);
}

void btn_press_back_settings_btn(void)
{
    AppDataLock lock;
    btn_status_back_settings_btn = 1;
}

// The release does the work: Timer_7Je7r sees this flag fall from 1 to 0 while Settings is current
// and opens screen 1.
void btn_release_back_settings_btn(void)
{
    AppDataLock lock;
    btn_status_back_settings_btn = 0;
}

void btn_click_back_settings_btn(void) {}

void btn_press_recal_btn(void)
{
    AppDataLock lock;
    btn_status_recal_btn = 1;
}

// Timer_7Je7r answers the fall of this flag by opening screen 0, the calibration screen.
void btn_release_recal_btn(void)
{
    AppDataLock lock;
    btn_status_recal_btn = 0;
}

void btn_click_recal_btn(void) {}
