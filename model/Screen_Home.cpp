/* Screen 1, Home: four dial gauges (supply voltage, knob position, CAN gauge value and
 * the on-screen slider), the touch slider, the USB-stick box and the "Settings" button. */
#include "KorvexOneCustomerDemo.h"
#include "app_images.h"
#include "app_lock.h"
#include "app_screens.h"
#include "button.h"
#include "gauge.h"
#include "kit_images.h"
#include "lcd.h"
#include "lcd_graphics.h"
#include "text_output.h"
#include <cmath>

namespace
{
// These values index kLayout, the four gauge arrays below and the local faces, needles and values
// arrays, so a new or moved gauge must change in all of them together.
enum
{
    GAUGE_BATTERY = 0,
    GAUGE_KNOB = 1,
    GAUGE_CAN = 2,
    GAUGE_SLIDER = 3,
    GAUGE_COUNT = 4
};

struct GaugeLayout
{
    int centreX;
    int centreY;
    float maxValue;
    float scaleFactor;
    // Half the side of the square cleared behind the face: 89 around centre (150, 300) covers x 61
    // to 239 and y 211 to 389.
    int halfBox;
    bool large;
};

constexpr GaugeLayout kLayout[GAUGE_COUNT] = {
    {150, 300, 16.0F, 0.88F, 89, true},
    {330, 175, 100.0F, 0.53F, 54, false},
    {470, 175, 100.0F, 0.53F, 54, false},
    {650, 300, 100.0F, 0.88F, 89, true},
};

// Screen_Home_Create fills these four arrays and Screen_Home_Update draws from them, so Create
// must run first.
GAUGE_T m_face[GAUGE_COUNT];
GAUGE_T m_needle[GAUGE_COUNT];
U32 m_faceId[GAUGE_COUNT];
U32 m_needleId[GAUGE_COUNT];

// Face and needle records are built from the same layout, which keeps centre, scale and the
// 270-degree sweep identical, so the needle matches its dial. Only the element id and the face
// image differ.
GAUGE_T _Gauge(const GaugeLayout& layout, S32 elementId, const BITMAPA* pFace)
{
    GAUGE_T g{};
    g.elementId = elementId;
    g.minValue = 0.0F;
    g.maxValue = layout.maxValue;
    g.angleStartDeg = -135.0F;
    g.angleEndDeg = 135.0F;
    g.arcDirection = DIRECTION_ClockWise;
    g.centreX = layout.centreX;
    g.centreY = layout.centreY;
    g.markersMajor = 5;
    g.markersMinor = 2;
    g.previousValue = 0.0F;
    g.scaleFactor = layout.scaleFactor;
    g.needleColour = 0xF800U;
    g.markerColour = 0x8410U;
    g.needleBoss = needle_boss;
    g.bgimg = pFace;
    g.xOffset = 0;
    g.yOffset = 0;
    return g;
}

// The black square goes down before the gauge because both are on LAYER1; the other way round it
// would cover the face.
void _DrawFace(int gauge)
{
    const GaugeLayout& l = kLayout[gauge];
    ElementFillPrevRect(m_faceId[gauge], 0x0000U, LAYER1);
    blockfillExEle(m_faceId[gauge], l.centreX - l.halfBox, l.centreY - l.halfBox, l.centreX + l.halfBox,
                   l.centreY + l.halfBox, 0x0000U, 100U, LAYER1);
    vGaugeCreate(&m_face[gauge]);
}

// The needle has LAYER2 to itself. Its previous rectangle is filled first with 0xFFFF, the value
// Create blanks with, so the old position does not stay beside the new one.
void _DrawNeedle(int gauge, float value)
{
    ElementFillPrevRect(m_needleId[gauge], 0xFFFFU, LAYER2);
    vGaugeUpdate(&m_needle[gauge], value);
}

S32 _Limit(S32 v, S32 lo, S32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Labels are drawn only once, by Create, so they must stay clear of the squares that each update
// repaints: the knob label starts at y 100, and its square begins at 175 - 54 = 121.
void _Label(S32 x, S32 y, const char* text)
{
    outtextxyExEle(ELEMENTID_INVALID, x, y, text, FONT_INDEX_TTARIAL, 14U, HORIZONTAL_ALIGNMENT_LEFT,
                   VERTICAL_ALIGNMENT_TOP, 0U, 0x0000U, 100U, LAYER1);
}
} // namespace

void Screen_Home_Enter(void) {}

void Screen_Home_Create(void)
{
    vLcdBlankerEx(0xFFFFU, 0xFFFFU);
    outimageEx(0, 0, image_O9UIV, 100U, ALPHA_OVERWRITE, LAYER1);
    _Label(100, 180, "Battery Voltage");
    _Label(285, 100, "Knob Position");
    _Label(440, 100, "CAN Guage");
    _Label(565, 180, "On-screen Slider Position");

    const BUTTONHANDLE_T h = ButtonCreate(195, 35, image_eHLFZ, btn_click_settings_home_btn);
    ButtonSetPressImage(h, image_bfl38);
    ButtonSetReleaseCallback(h, btn_release_settings_home_btn);
    ButtonSetPressCallback(h, btn_press_settings_home_btn);

    AppDataLock lock;
    const D_Work_KorvexOneCustomerDemo& w = KorvexOneCustomerDemo_DWork;
    // The position in these two lists decides which gauge gets an id; the field suffixes do not
    // follow the gauge order.
    const int32_T faces[GAUGE_COUNT] = {w.display_element1_DWORK1, w.display_element1_DWORK1_e,
                                        w.display_element1_DWORK1_o, w.display_element1_DWORK1_n};
    const int32_T needles[GAUGE_COUNT] = {w.display_element_DWORK1_b, w.display_element_DWORK1_e,
                                          w.display_element_DWORK1_l, w.display_element_DWORK1};
    for (int i = 0; i < GAUGE_COUNT; ++i)
    {
        const BITMAPA* pFace = kLayout[i].large ? image_zr2Ee : image_ZDxDP;
        m_faceId[i] = static_cast<U32>(faces[i]);
        m_needleId[i] = static_cast<U32>(needles[i]);
        // The face record carries no element id of its own; the id kept in m_faceId is used by
        // _DrawFace for the background fill.
        m_face[i] = _Gauge(kLayout[i], static_cast<S32>(ELEMENTID_INVALID), pFace);
        m_needle[i] = _Gauge(kLayout[i], needles[i], nullptr);
    }
}

void Screen_Home_Update(void)
{
    TOUCHSTATE_T touch{};
    touch_get_state(&touch);
    const bool pressed = touch.state == TOUCH_PRESSED;
    const S32 x = touch.x;
    const S32 y = touch.y;

    S32 kx = 0;
    S32 ky = 0;
    float values[GAUGE_COUNT] = {};
    bool usb = false;
    // Shared records are read and written only inside this block. Drawing then works from the
    // local copies, so the 10 ms unit, which takes the same lock, does not wait for it.
    uint32_T tick = 0U;
    {
        AppDataLock lock;
        BlockIO_KorvexOneCustomerDemo& b = KorvexOneCustomerDemo_B;
        D_Work_KorvexOneCustomerDemo& w = KorvexOneCustomerDemo_DWork;
        // The flag was set by the previous pass, so a touch moves the slider one pass after it
        // lands on the track.
        if (w.UnitDelay_DSTATE_d != 0U)
        {
            real_T v = w.UnitDelay1_DSTATE;
            v = v > 100.0 ? 100.0 : (v < 0.0 ? 0.0 : v);
            // Maps 0 to 100 onto 140 pixels of knob travel: v = 50 gives 566 + 70 = 636. It uses
            // the stored position, so the knob follows the finger one pass late.
            b.Add1 = 566 + rt_real_to_int32(140.0 * v / 100.0);
            b.DataTypeConversion2 = rt_real_to_int32(v);
            b.y_ref = 410;
            // Turns the touch into a knob left edge, then back into a value: x = 653 gives n = 636
            // and 70 / 140 * 100 = 50. The limit keeps the stored value within 0 to 100.
            const S32 n = _Limit(x - 17, 566, 706);
            w.UnitDelay1_DSTATE = static_cast<real_T>(n - 566) / 140.0 * 100.0;
        }
        b.DataTypeConversion = static_cast<real32_T>(b.DataTypeConversion2);
        // Supply, CAN and knob gauges show the values after the calibration overrides, not the raw
        // measurements.
        b.DataTypeConversion3 = static_cast<real32_T>(b.V_PowerSupply);
        b.DataTypeConversion5 = static_cast<real32_T>(b.CANgauge_n);
        // The limits also place the knob before any touch: zero in both outputs gives 566 and 411.
        kx = _Limit(b.Add1, 566, 706);
        ky = _Limit(b.y_ref, 411, 444);
        values[GAUGE_BATTERY] = b.DataTypeConversion3;
        values[GAUGE_KNOB] = b.FinalDialPosition;
        values[GAUGE_CAN] = b.DataTypeConversion5;
        values[GAUGE_SLIDER] = b.DataTypeConversion;
        usb = b.quorin_fileIO_USBStatus != 0U;
        tick = KorvexOneCustomerDemo_M->Timing.clockTick0;
        /* The track area, one pixel wider at the right, arms the next pass. */
        w.UnitDelay_DSTATE_d = (pressed && x > 564 && x <= 740 && y > 409 && y <= 445) ? 1U : 0U;
    }

    _DrawFace(GAUGE_BATTERY);
    _DrawFace(GAUGE_KNOB);
    _DrawFace(GAUGE_CAN);
    // The track is drawn before the knob because they share a layer and overlap.
    outimageEx(565, 410, image_f4QFQ, 100U, ALPHA_INVARIANT, LAYER1);
    outimageEx(kx, ky, image_IKsE0, 100U, ALPHA_INVARIANT, LAYER1);
    /* Face before needle: the needle's edges blend with the back layer under them, which
     * must already hold the face, also in the first pass after the screen is built. */
    _DrawFace(GAUGE_SLIDER);
    _DrawNeedle(GAUGE_SLIDER, values[GAUGE_SLIDER]);
    _DrawNeedle(GAUGE_BATTERY, values[GAUGE_BATTERY]);
    _DrawNeedle(GAUGE_KNOB, values[GAUGE_KNOB]);
    _DrawNeedle(GAUGE_CAN, values[GAUGE_CAN]);

    rectangleEx(288, 360, 512, 400, THICK, SOLID, 0x528AU, 100U, LAYER1);
    if (usb)
    {
        blockfillEx(288, 360, 512, 400, 0xBEF8U, 100U, LAYER1);
        // Blinks the text: the sine changes sign about every 157 ticks (pi / 0.02), and in the
        // negative half only the fresh fill above is seen.
        if (std::sin(0.02 * static_cast<double>(tick)) >= 0.0)
        {
            outtextxyExEle(ELEMENTID_INVALID, 400, 380, "USB Inserted", FONT_INDEX_TTARIAL, 30U,
                           HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_CENTRE, 0U, 0x001FU, 100U, LAYER1);
        }
    }
    else
    {
        // Filling the box again removes the text of the other state.
        blockfillEx(288, 360, 512, 400, 0xD678U, 100U, LAYER1);
        outtextxyExEle(ELEMENTID_INVALID, 400, 380, "No USB", FONT_INDEX_TTARIAL, 30U,
                       HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_CENTRE, 0U, 0x0000U, 100U, LAYER1);
    }
}

// Timer_7Je7r samples this flag; the 1 set here is what lets it later see a falling edge.
void btn_press_settings_home_btn(void)
{
    AppDataLock lock;
    btn_status_settings_home_btn = 1;
}

// The return to 0 is the edge on which Timer_7Je7r opens screen 2, provided screen 1 is current.
void btn_release_settings_home_btn(void)
{
    AppDataLock lock;
    btn_status_settings_home_btn = 0;
}

/* Needed for the click beep; the screen change happens on the release. */
void btn_click_settings_home_btn(void) {}
