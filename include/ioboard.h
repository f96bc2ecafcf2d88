/* The I/O board driver: the link to the board on serial port 2 (probe, open, close,
 * status) and the accessors for its measurements and settings. Every accessor is safe
 * from any thread; readings are given only while the board's data set is complete.
 * A reading that is not available is -1.0 for voltages and channel values and 0 for
 * switches, counts and speeds. */
#ifndef IOBOARD_H
#define IOBOARD_H

#include "kit_types.h"

#define IOBOARD_NUMBER_ADC_MUX_CHANNELS 14
#define IOBOARD_NUMBER_RELAY_OUTPUTS 8
#define IOBOARD_NUMBER_SWITCH_INPUTS 3
#define IOBOARD_NUMBER_REF_READINGS 5
#define IOBOARD_NUMBER_MUX_GROUPS 2
#define IOBOARD_CAL_TABLE_SIZE 21
#define IOBOARD_CUST_CAL_TABLE_SIZE 5

typedef struct
{
    U16 raw;
    float filtered;
    float filteredCopy;
} IOBOARDREFREADING_T;

typedef struct
{
    U16 raw;
    float filtered;
    float filteredCopy;
    float value;
} IOBOARDADCREADING_T;

typedef struct
{
    U16 raw;
    float volts;
} IOBOARDOUTPUTREADING_T;

/* Calibration settings and the readings behind the results, as ioboard_get_working_data
 * copies them out. */
typedef struct
{
    U32 calFunction; /* 1 table method, anything else the formula */
    float calZeroOhmOffset;
    float calTable[IOBOARD_CAL_TABLE_SIZE];
    float custCalTable[IOBOARD_CUST_CAL_TABLE_SIZE];
    BOOL isCustCalTableSet;
    IOBOARDREFREADING_T groupRef[IOBOARD_NUMBER_MUX_GROUPS][IOBOARD_NUMBER_REF_READINGS];
    IOBOARDADCREADING_T adc[IOBOARD_NUMBER_ADC_MUX_CHANNELS];
    U16 adcLeadRaw[IOBOARD_NUMBER_MUX_GROUPS];
    U16 adcTrailRaw[IOBOARD_NUMBER_MUX_GROUPS];
    IOBOARDOUTPUTREADING_T output[IOBOARD_NUMBER_RELAY_OUTPUTS];
    U16 supplyRaw;
    U16 supplyReference;
    float supplyVolts;
    U16 rpmCount;
} IOBOARDWORKINGDATA_T;

/* ---- Link --------------------------------------------------------------------------- */
BOOL ioboard_probe(void);
BOOL ioboard_open(void);
/* Stops and joins the driver thread and closes the port; safe to call when closed. The
 * shutdown calls it before the drivers close, also during a firmware update. */
BOOL ioboard_close(void);
BOOL ioboard_is_running(void);
BOOL ioboard_is_upgrading(void);
BOOL ioboard_get_version_info(U32* bootloaderVersion, U32* applicationVersion);

/* ---- Data and settings -------------------------------------------------------------- */
BOOL ioboard_enable_third_connector(BOOL enable);
BOOL ioboard_get_supply_voltage(float* volts);
BOOL ioboard_set_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL resistive, BOOL highGain);
BOOL ioboard_get_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL* resistive, BOOL* highGain);
BOOL ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float rate);
BOOL ioboard_get_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float* rate);
BOOL ioboard_get_adc_mux_data(ANALOG_CHANNEL_T channel, float* value);
BOOL ioboard_set_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL on);
BOOL ioboard_get_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL* on);
BOOL ioboard_set_relay_out_pwm_frequency(U8 frequency);
BOOL ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8 duty);
BOOL ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8* duty);
BOOL ioboard_get_relay_out_data(DIG_OUT_CHANNEL_T channel, float* volts);
BOOL ioboard_get_switch_in_data(DIG_IN_CHANNEL_T channel, BOOL* state, U16* count);
BOOL ioboard_get_switch_extra_in_data(BOOL* state, U16* count);
BOOL ioboard_get_rpm_frequency_data(float* frequency);
BOOL ioboard_get_rpm_period_data(float* period);
BOOL ioboard_get_working_data(IOBOARDWORKINGDATA_T* data);
BOOL ioboard_set_cal_zero_ohm_offset(float offset);
BOOL ioboard_set_cal_table(const float table[IOBOARD_CAL_TABLE_SIZE]);
BOOL ioboard_set_cust_cal_table(const float table[IOBOARD_CUST_CAL_TABLE_SIZE]);
BOOL ioboard_set_cal_function(U32 function);

#endif /* IOBOARD_H */
