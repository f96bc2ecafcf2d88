/* The generated application's frame: block states, edge memories and the real-time model
 * record, the start-up and main-loop entries, the rate hooks that the timer service runs,
 * the shared button flags and the conversion of real signals to integer types. */
#ifndef KORVEXONECUSTOMERDEMO_H
#define KORVEXONECUSTOMERDEMO_H

#include "KorvexOneCustomerDemo_records.h"
#include "kit_types.h"
#include <atomic>

typedef uint8_T ZCSigState;
#define ZERO_ZCSIG 0U
#define POS_ZCSIG 1U
#define NEG_ZCSIG 2U
#define UNINITIALIZED_ZCSIG 3U

typedef struct
{
    real_T UnitDelay1_DSTATE;
    int32_T display_element1_DWORK1;
    int32_T display_element1_DWORK1_e;
    int32_T display_element1_DWORK1_o;
    int32_T display_element_DWORK1;
    int32_T display_element1_DWORK1_n;
    int32_T display_element_DWORK1_b;
    int32_T display_element_DWORK1_e;
    int32_T display_element_DWORK1_l;
    uint8_T StartEnabled_DSTATE;
    boolean_T UnitDelay2_DSTATE;
    boolean_T UnitDelay_DSTATE;
    boolean_T UnitDelay1_DSTATE_f;
    boolean_T UnitDelay_DSTATE_o;
    boolean_T UnitDelay_DSTATE_d;
} D_Work_KorvexOneCustomerDemo;

typedef struct
{
    ZCSigState TriggeredSubsystem_Trig_ZCE;
    ZCSigState TriggeredSubsystem2_Trig_ZCE;
    ZCSigState TriggeredSubsystem1_Trig_ZCE;
    ZCSigState TriggeredSubsystem_Trig_ZCE_k;
} PrevZCSigStates_KorvexOneCustomerDemo;

typedef struct
{
    struct
    {
        uint32_T clockTick0;
    } Timing;
} RT_MODEL_KorvexOneCustomerDemo;

/* Fixed geometry of the two screens, folded at generation time. */
typedef struct
{
    int32_T SliderLeft;   /* knob left edge at value 0 */
    int32_T SliderRight;  /* knob left edge at value 100 */
    int32_T SliderTrackX; /* track image position */
    int32_T SliderTrackY;
    int32_T KnobTop;
    int32_T KnobBottom;
} ConstBlockIO_KorvexOneCustomerDemo;

extern D_Work_KorvexOneCustomerDemo KorvexOneCustomerDemo_DWork;
extern PrevZCSigStates_KorvexOneCustomerDemo KorvexOneCustomerDemo_PrevZCSigState;
extern const ConstBlockIO_KorvexOneCustomerDemo KorvexOneCustomerDemo_ConstB;
extern RT_MODEL_KorvexOneCustomerDemo* const KorvexOneCustomerDemo_M;

extern int btn_status_settings_home_btn;
extern int btn_status_back_settings_btn;
extern int btn_status_recal_btn;
extern int touch_cal_screen_added;
/* Written on the main thread, read by the rate hooks on the signal thread. */
extern std::atomic<uint8_T> app_is_in_shutdown;

void QuorinInit(void);
void QuorinStep(void);
void KorvexOneCustomerDemo_initialize(void);
void KorvexOneCustomerDemo_step(void);
void KorvexOneCustomerDemo_terminate(void);

void Thread_Foreground(void);
void Thread_Foregroundx5(void);
void Thread_Foregroundx10(void);
void Thread_Foregroundx50(void);
void Thread_Background(void);
void Thread_Backgroundx2(void);
void Thread_Backgroundx5(void);
void Thread_Backgroundx10(void);
void Thread_Backgroundx20(void);
void Thread_Second(void);
void Thread_Minute(void);

void Timer_G3xzZ(void);
void Timer_7Je7r(void);

void App_Startup(void);
void App_Shutdown(void);
void App_EE_Defaults(void);
void App_EE_Init(void);
void App_EE_Store(void);

/* The touch screen counts as calibrated on a terminal without one (the keypad variant):
 * the calibration screen is never pushed there. */
BOOL App_TouchIsCalibrated(void);

/* Real to integer: floor, NaN or infinity 0, then modulo 2^N read in the type's range. */
int32_T rt_real_to_int32(real_T value);
uint16_T rt_real_to_uint16(real_T value);

#endif /* KORVEXONECUSTOMERDEMO_H */
