/* The application's 10 ms unit: reads the CAN gauge value and the I/O board, applies the
 * calibration overrides, computes the dial position, publishes the measured values,
 * changes screens on button releases, sends message 0x64, drives PWM output 1 and mutes
 * or unmutes the buzzer. */
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo.h"
#include "app_iouser.h"
#include "app_lock.h"
#include "buzzer.h"
#include "events.h"
#include "mmi.h"
#include <cstring>

namespace
{
/* Message 0x64 scaling: below 0 (or NaN) 0, above 655.35 65535, else hundredths
 * truncated toward zero. */
uint16_T _Hundredths(real_T value)
{
    if (!(value >= 0.0)) return 0U;
    if (value > 655.35) return 65535U;
    return static_cast<uint16_T>(value * 100.0);
}

/* The analogue count: truncated toward zero, negative or NaN readings 0, kept in 16 bits.
 * A reading from a peer may be infinite or so large that its count overflows to
 * infinity: the application's conversion rule makes that 0 (and wraps huge finite
 * counts), so every reading has a defined count. */
uint16_T _AnalogueCount(real32_T scaled)
{
    if (!(scaled > 0.0F)) return 0U;
    return rt_real_to_uint16(static_cast<real_T>(scaled));
}

/* Opening screen n: the calibration screen goes on top while the touch screen is not
 * calibrated. */
void _OpenScreen(U32 screenId)
{
    MMIScreenGoto(screenId);
    if (App_TouchIsCalibrated() == 0) MMIScreenGoto(0U);
}

bool _FallingEdge(int flag, ZCSigState* pMemory)
{
    const bool fell = flag == 0 && *pMemory != ZERO_ZCSIG;
    *pMemory = static_cast<ZCSigState>(flag & 0xFF);
    return fell;
}
} // namespace

void Timer_7Je7r(void)
{
    BlockIO_KorvexOneCustomerDemo& b = KorvexOneCustomerDemo_B;
    PrevZCSigStates_KorvexOneCustomerDemo& zc = KorvexOneCustomerDemo_PrevZCSigState;

    /* Inputs first: the stores and the driver lock themselves. */
    uint8_T gauge[8] = {0U};
    (void)can_get_405__0006(nullptr, nullptr, nullptr, gauge, 8U);
    const float analogue = fGetANValue(ANALOG_CHANNEL_1);
    const float supply = fGetIOSupplyVoltage();
    const BOOL usbInserted = EventHandlerIsUSBStickInserted();

    RAMEditVariables_T edit;
    {
        XcpRecordLock xcp;
        std::memcpy(&edit, &RAMEditVariables, sizeof(edit));
    }

    real_T effAnalogue = 0.0;
    real_T effSupply = 0.0;
    uint16_T duty = 0U;
    uint32_T frequency = 0U;
    boolean_T volume = 1U;
    int settingsFlag = 0;
    int backFlag = 0;
    int recalFlag = 0;
    bool startRun = false;
    {
        AppDataLock lock;
        b.CANgauge = static_cast<real_T>(gauge[0] + 256U * gauge[1]) / 100.0;
        b.CANgauge_n = edit.CANgauge_OvrSts != 0U ? static_cast<real_T>(edit.CANgauge_OvrVal) : b.CANgauge;

        const uint16_T count = _AnalogueCount(analogue * 409.6F);
        const real_T volts = static_cast<real_T>(count) * 0.00244140625;
        b.Saturation = volts > 10.0 ? 10.0 : (volts < 0.0 ? 0.0 : volts);
        effAnalogue = edit.V_Analog1_OvrSts != 0U ? static_cast<real_T>(edit.V_Analog1_OvrVal) : b.Saturation;

        b.quorin_internal_measurement = static_cast<real_T>(supply);
        b.V_PowerSupply = edit.V_PowerSupply_OvrSts != 0U ? static_cast<real_T>(edit.V_PowerSupply_OvrVal)
                                                          : b.quorin_internal_measurement;
        effSupply = b.V_PowerSupply;

        b.quorin_fileIO_USBStatus = usbInserted != 0 ? 1U : 0U;

        const real_T dialPosition = static_cast<real_T>(edit.Voltage2positionGain) * effAnalogue;
        b.Product1 = static_cast<real32_T>(dialPosition * static_cast<real_T>(edit.DialPositionScaleFactor));
        const real32_T effDial =
            edit.FinalDialPosition_OvrSts != 0U ? edit.FinalDialPosition_OvrVal : b.Product1;
        b.FinalDialPosition = effDial > 100.0F ? 100.0F : (effDial < 0.0F ? 0.0F : effDial);

        const uint16_T d = rt_real_to_uint16(static_cast<real_T>(b.FinalDialPosition * 100.0F));
        b.Saturation_m = d > 9983U ? 9983U : d;
        duty = edit.Output1_DutyCycle_OvrSts != 0U ? edit.Output1_DutyCycle_OvrVal : b.Saturation_m;
        frequency = edit.Output1_Frequency * 100U;

        {
            XcpRecordLock xcp;
            RAMVariables.CANgauge = static_cast<real32_T>(b.CANgauge);
            RAMVariables.V_Analog1 = static_cast<real32_T>(b.Saturation);
            RAMVariables.V_PowerSupply = static_cast<real32_T>(b.quorin_internal_measurement);
            RAMVariables.FinalDialPosition = b.Product1;
            RAMVariables.DialPosition = static_cast<real32_T>(dialPosition);
            volume = RAMVariables.volume;
        }
        settingsFlag = btn_status_settings_home_btn;
        backFlag = btn_status_back_settings_btn;
        recalFlag = btn_status_recal_btn;
        startRun = KorvexOneCustomerDemo_DWork.StartEnabled_DSTATE != 0U;
    }

    /* Screen changes run their exit and enter callbacks: no application lock is held.
     * The edge memories of the buttons are this thread's alone. */
    if (MMIGetScreenIdCurrent() == 1U)
    {
        if (_FallingEdge(settingsFlag, &zc.TriggeredSubsystem_Trig_ZCE_k)) _OpenScreen(2U);
    }
    if (startRun) _OpenScreen(1U);
    if (MMIGetScreenIdCurrent() == 2U)
    {
        if (_FallingEdge(backFlag, &zc.TriggeredSubsystem1_Trig_ZCE)) _OpenScreen(1U);
        if (_FallingEdge(recalFlag, &zc.TriggeredSubsystem2_Trig_ZCE)) MMIScreenGoto(0U);
    }

    uint8_T message[8] = {0U};
    const uint16_T a1 = _Hundredths(effAnalogue);
    const uint16_T ps = _Hundredths(effSupply);
    message[0] = static_cast<uint8_T>(a1 & 0xFFU);
    message[1] = static_cast<uint8_T>(a1 >> 8);
    message[2] = static_cast<uint8_T>(ps & 0xFFU);
    message[3] = static_cast<uint8_T>(ps >> 8);
    can_send_370__0005(0x64U, 0U, 8U, message);

    (void)bSetIODigOutputPWMDutyCycle(DIG_OUT_CHANNEL_1, static_cast<U8>((duty / 39U) & 0xFFU));
    (void)bSetIODigOutputPWMFrequency(static_cast<U8>((frequency / 100U) & 0xFFU));

    buzzer_mute(volume == 0U ? 1 : 0);

    AppDataLock lock;
    KorvexOneCustomerDemo_DWork.StartEnabled_DSTATE = 0U;
}
