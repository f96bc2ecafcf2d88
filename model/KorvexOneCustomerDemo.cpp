/* The application's frame: start-up, initialise, the model step, the rate hooks, the
 * start and shutdown flag and the empty EEPROM hooks. */
#include "KorvexOneCustomerDemo.h"
#include "CAN_463__0004.h"
#include "CAN_464__0004.h"
#include "XCP.h"
#include "app_iouser.h"
#include "app_lock.h"
#include "app_screens.h"
#include "calibrate_touch.h"
#include "button.h"
#include "elements.h"
#include "ioboard.h"
#include "iouser.h"
#include "lcd.h"
#include "mmi.h"
#include "platform_info.h"
#include "xcp.h"
#include <cstring>

// Brings the application up and keeps its tick running. QuorinInit readies the data mutex, the
// records and XCP, then lets KorvexOneCustomerDemo_initialize clear the model state, register the
// screens and start both CAN channels, and only then registers the timer hooks. From there
// QuorinStep and Thread_Foreground both advance the same tick, which is why it changes under
// AppDataLock, while the atomic shutdown flag gates the hooks without that lock.
D_Work_KorvexOneCustomerDemo KorvexOneCustomerDemo_DWork;
PrevZCSigStates_KorvexOneCustomerDemo KorvexOneCustomerDemo_PrevZCSigState;
const ConstBlockIO_KorvexOneCustomerDemo KorvexOneCustomerDemo_ConstB = {566, 706, 565, 410, 411, 444};

namespace
{
RT_MODEL_KorvexOneCustomerDemo KorvexOneCustomerDemo_M_;
}
RT_MODEL_KorvexOneCustomerDemo* const KorvexOneCustomerDemo_M = &KorvexOneCustomerDemo_M_;

int btn_status_settings_home_btn = 0;
int btn_status_back_settings_btn = 0;
int btn_status_recal_btn = 0;
int touch_cal_screen_added = 0;
std::atomic<uint8_T> app_is_in_shutdown{0U};

void QuorinInit(void)
{
    (void)App_DataMutex();
    initCONSTVariables(&CONSTVariables);
    initRAMEditVariables(&RAMEditVariables);
    // The CAN ports open later, inside KorvexOneCustomerDemo_initialize, so the calibration
    // defaults and XCP are in place before a command frame can arrive.
    Xcp_Initialize();
    (void)IOUserInit();
    (void)ioboard_enable_third_connector(1);
    KorvexOneCustomerDemo_initialize();
    // Lowers the shutdown flag before the hooks are registered; with the flag raised they would
    // skip most of their work.
    App_Startup();
    (void)timer_register(Thread_Foreground, 5U, 5U);
    (void)timer_register(Thread_Second, 1000U, 1000U);
    KorvexOneCustomerDemo_step();
}

void QuorinStep(void)
{
    KorvexOneCustomerDemo_step();
}

void KorvexOneCustomerDemo_step(void)
{
    AppDataLock lock;
    // The increment is a read and a write, so without the lock two threads stepping at once could
    // lose a tick. The 32-bit count wraps to 0 after 4294967295.
    ++KorvexOneCustomerDemo_M->Timing.clockTick0;
}

void KorvexOneCustomerDemo_initialize(void)
{
    {
        AppDataLock lock;
        // Clearing comes first because the element ids and start states set further down live in
        // these records and would be lost.
        std::memset(&KorvexOneCustomerDemo_M_, 0, sizeof(KorvexOneCustomerDemo_M_));
        std::memset(&KorvexOneCustomerDemo_B, 0, sizeof(KorvexOneCustomerDemo_B));
        std::memset(&KorvexOneCustomerDemo_DWork, 0, sizeof(KorvexOneCustomerDemo_DWork));
    }
    (void)bSetANVoltageLowGainMode(ANALOG_CHANNEL_1);
    (void)bSetANFilterRate(ANALOG_CHANNEL_1, 0.75F);
    ButtonInit();
    {
        AppDataLock lock;
        D_Work_KorvexOneCustomerDemo& w = KorvexOneCustomerDemo_DWork;
        // The slider starts at mid-scale: Screen_Home_Update turns 50.0 into a knob position of
        // 566 + 70 = 636.
        w.UnitDelay1_DSTATE = 50.0;
        // Four gauges need two ids each, one for the face and one for the needle.
        // Screen_Home_Create copies them, so they must exist before that screen is created.
        w.display_element1_DWORK1 = static_cast<int32_T>(ElementGetNewId());
        w.display_element1_DWORK1_e = static_cast<int32_T>(ElementGetNewId());
        w.display_element1_DWORK1_o = static_cast<int32_T>(ElementGetNewId());
        w.display_element_DWORK1 = static_cast<int32_T>(ElementGetNewId());
        w.display_element1_DWORK1_n = static_cast<int32_T>(ElementGetNewId());
        w.display_element_DWORK1_b = static_cast<int32_T>(ElementGetNewId());
        w.display_element_DWORK1_e = static_cast<int32_T>(ElementGetNewId());
        w.display_element_DWORK1_l = static_cast<int32_T>(ElementGetNewId());
    }
    (void)MMIRegisterScreen(1U, Screen_Home_Enter, Screen_Home_Create, Screen_Home_Update, nullptr);
    // A further initialise neither registers the calibration screen again nor changes the screen
    // shown. On the first run Home is requested, then calibration if the touch screen still needs
    // it.
    if (touch_cal_screen_added == 0)
    {
        (void)MMIRegisterScreen(0U, CalibrateTouchEnter, CalibrateTouchCreate, CalibrateTouchUpdate,
                                CalibrateTouchExit);
        touch_cal_screen_added = 1;
        MMIScreenGoto(1U);
        if (App_TouchIsCalibrated() == 0) MMIScreenGoto(0U);
    }
    {
        AppDataLock lock;
        KorvexOneCustomerDemo_B.Logic = 1U;
    }
    (void)MMIRegisterScreen(2U, Screen_Settings_Enter, Screen_Settings_Create, Screen_Settings_Update,
                            nullptr);
    start_CAN_463__0004();
    start_CAN_464__0004();
    {
        AppDataLock lock;
        KorvexOneCustomerDemo_PrevZCSigState.TriggeredSubsystem_Trig_ZCE = POS_ZCSIG;
        KorvexOneCustomerDemo_PrevZCSigState.TriggeredSubsystem2_Trig_ZCE = ZERO_ZCSIG;
        KorvexOneCustomerDemo_PrevZCSigState.TriggeredSubsystem1_Trig_ZCE = ZERO_ZCSIG;
        KorvexOneCustomerDemo_PrevZCSigState.TriggeredSubsystem_Trig_ZCE_k = ZERO_ZCSIG;
        KorvexOneCustomerDemo_DWork.StartEnabled_DSTATE = 1U;
        KorvexOneCustomerDemo_DWork.UnitDelay1_DSTATE_f = 1U;
        KorvexOneCustomerDemo_DWork.UnitDelay_DSTATE_o = 1U;
        // Arms the first pass of Screen_Home_Update, so the slider position is computed once
        // without a touch.
        KorvexOneCustomerDemo_DWork.UnitDelay_DSTATE_d = 1U;
    }
}

void KorvexOneCustomerDemo_terminate(void) {}

BOOL App_TouchIsCalibrated(void)
{
    return (touch_is_calibrated() != 0 || PlatformHasTouch() == 0) ? 1 : 0;
}

/* The flag is tested anew before each call. */
void Thread_Foreground(void)
{
    if (app_is_in_shutdown == 0U) KorvexOneCustomerDemo_step();
    if (app_is_in_shutdown == 0U) Timer_7Je7r();
    // This call has no flag test, unlike its neighbours, so it goes on running after App_Shutdown.
    Timed_Trigger_XCP();
    if (app_is_in_shutdown == 0U) UpdatePeriodicCanTx_463__0004();
    if (app_is_in_shutdown == 0U) UpdatePeriodicCanTx_464__0004();
}

// QuorinInit registers only Thread_Foreground and Thread_Second with the timer service, not these
// empty hooks.
void Thread_Foregroundx5(void) {}
void Thread_Foregroundx10(void) {}
void Thread_Foregroundx50(void) {}
void Thread_Background(void) {}
void Thread_Backgroundx2(void) {}
void Thread_Backgroundx5(void) {}
void Thread_Backgroundx10(void) {}
void Thread_Backgroundx20(void) {}
void Thread_Minute(void) {}

void Thread_Second(void)
{
    if (app_is_in_shutdown == 0U) Timer_G3xzZ();
}

void Timer_G3xzZ(void)
{
    App_EE_Store();
}

void App_Startup(void)
{
    app_is_in_shutdown = 0U;
}

void App_Shutdown(void)
{
    // Only raises the flag: the hooks stay registered, and a call already past its test still runs
    // to its end. App_Startup lowers the flag again.
    app_is_in_shutdown = 1U;
}

/* The application keeps no data in the EEPROM store. */
void App_EE_Defaults(void) {}
void App_EE_Init(void) {}
void App_EE_Store(void) {}
