/* The Home screen's passes for the benchmark and its test (see home_pass.h), and the
 * platform below the application that they need. */
#include "home_pass.h"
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
} // namespace

void HomePassStart(void)
{
    tp_reset();
    tp_set_time_ms(1000);
    tp_set_product(256);
    tp_set_touch_calibrated(1);
    (void)GfxSetScreenSize(800, 480);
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

void HomePassChangeInputs(int i)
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
