/* The application's I/O user wrappers over the I/O board driver. */
#include "app_iouser.h"
#include "ioboard.h"

float fGetANValue(ANALOG_CHANNEL_T channel)
{
    /* The driver leaves -1.0 while no complete data set is at hand. */
    float value = -1.0F;
    (void)ioboard_get_adc_mux_data(channel, &value);
    return value;
}

float fGetIOSupplyVoltage(void)
{
    float value = -1.0F;
    (void)ioboard_get_supply_voltage(&value);
    return value;
}

BOOL bSetIODigOutputPWMDutyCycle(DIG_OUT_CHANNEL_T channel, U8 dutyCycle)
{
    return ioboard_set_relay_out_pwm_duty_cycle(channel, dutyCycle);
}

BOOL bSetIODigOutputPWMFrequency(U8 frequency)
{
    return ioboard_set_relay_out_pwm_frequency(frequency);
}

BOOL bSetANVoltageLowGainMode(ANALOG_CHANNEL_T channel)
{
    return ioboard_set_adc_mux_config(channel, 0, 0);
}

BOOL bSetANFilterRate(ANALOG_CHANNEL_T channel, float filter_rate)
{
    return ioboard_set_adc_mux_filter_rate(channel, filter_rate);
}
