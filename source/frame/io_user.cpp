/* The I/O user layer: the board's inputs as the application last saw them, refreshed
 * by a pre-process hook on every main-loop pass, and the alarm output. Runs on the main
 * thread (the alarm's off timer on the signal thread, through the driver's setter). */
#include "iouser.h"

#include "ioboard.h"
#include "platform_os.h"

#if __has_include("mmi.h")
#include "mmi.h"
#else
BOOL MMIRegisterCallback(MMICALLBACKTYPE_T kind, void (*hook)(void));
#endif

// Channel n is kept at index n - 1 in these tables. A slot holds the last reading the driver
// delivered, which may be older than the current pass.
static float m_analogueReadings[IOBOARD_NUMBER_ADC_MUX_CHANNELS];
static float m_supplyVoltage;
static float m_tachInputFrequency;
static float m_tachInputPeriod;
static BOOL m_switchStates[IOBOARD_NUMBER_SWITCH_INPUTS];
static U16 m_switchCounts[IOBOARD_NUMBER_SWITCH_INPUTS];
static float m_voltageReadingOutputPins[IOBOARD_NUMBER_RELAY_OUTPUTS];

// The hook is registered only once the board is open and the tables are cleared, so no pass reads
// a closed board. On 0 nothing has been registered.
BOOL IOUserInit(void)
{
    if (!ioboard_open()) return 0;
    _ClearIOUserData();
    MMIRegisterCallback(MMICALLBACKTYPE_PREPROCESS, _IOUserReadInputs);
    return 1;
}

void _ClearIOUserData(void)
{
    for (float& v : m_analogueReadings)
        v = 0.0f;
    for (BOOL& s : m_switchStates)
        s = 0;
    for (U16& c : m_switchCounts)
        c = 0;
    for (float& v : m_voltageReadingOutputPins)
        v = 0.0f;
}

void _IOUserReadInputs(void)
{
    // One scratch variable serves all the float reads. It is copied out only when the driver
    // reports success, so a failed read keeps the previous value and does not store a leftover
    // from another channel.
    float value = 0.0f;
    for (int ch = ANALOG_CHANNEL_1; ch <= ANALOG_CHANNEL_14; ++ch)
        if (ioboard_get_adc_mux_data(static_cast<ANALOG_CHANNEL_T>(ch), &value))
            m_analogueReadings[ch - 1] = value;
    if (ioboard_get_supply_voltage(&value)) m_supplyVoltage = value;
    if (ioboard_get_rpm_frequency_data(&value)) m_tachInputFrequency = value;
    if (ioboard_get_rpm_period_data(&value)) m_tachInputPeriod = value;
    for (int ch = DIG_IN_CHANNEL_1; ch <= DIG_IN_CHANNEL_3; ++ch)
    {
        BOOL state = 0;
        U16 count = 0;
        // State and count come from one call and are stored together, so the pair always belongs
        // to the same reading.
        if (ioboard_get_switch_in_data(static_cast<DIG_IN_CHANNEL_T>(ch), &state, &count))
        {
            m_switchStates[ch - 1] = state;
            m_switchCounts[ch - 1] = count;
        }
    }
    for (int ch = DIG_OUT_CHANNEL_1; ch <= DIG_OUT_CHANNEL_8; ++ch)
        if (ioboard_get_relay_out_data(static_cast<DIG_OUT_CHANNEL_T>(ch), &value))
            m_voltageReadingOutputPins[ch - 1] = value;
}

BOOL bSetIODigOutput(DIG_OUT_CHANNEL_T channel, BOOL isHigh)
{
    return ioboard_set_relay_out_config(channel, isHigh);
}

void IOUserActivateAlarm(BOOL isActive)
{
    bSetIODigOutput(ALARM_OUPUT_CHANNEL, isActive);
}

// Returns at once: the output is switched off later by _IOUserDeactivateAlarm, called from the
// timer.
void IOUserActivateAlarmTimed(U32 timeMs)
{
    timer_register(_IOUserDeactivateAlarm, timeMs, 0);
    IOUserActivateAlarm(1);
}

void _IOUserDeactivateAlarm(void)
{
    IOUserActivateAlarm(0);
}

// Copies without a lock, so call it on the main thread, where _IOUserReadInputs writes the values.
// A null pointer is ignored.
void IOUserGetSnapshot(IOUSERSNAPSHOT_T* snapshot)
{
    if (!snapshot) return;
    for (int i = 0; i < IOBOARD_NUMBER_ADC_MUX_CHANNELS; ++i)
        snapshot->analogueReadings[i] = m_analogueReadings[i];
    snapshot->supplyVoltage = m_supplyVoltage;
    snapshot->tachInputFrequency = m_tachInputFrequency;
    snapshot->tachInputPeriod = m_tachInputPeriod;
    for (int i = 0; i < IOBOARD_NUMBER_SWITCH_INPUTS; ++i)
    {
        snapshot->switchStates[i] = m_switchStates[i];
        snapshot->switchCounts[i] = m_switchCounts[i];
    }
    for (int i = 0; i < IOBOARD_NUMBER_RELAY_OUTPUTS; ++i)
        snapshot->voltageReadingOutputPins[i] = m_voltageReadingOutputPins[i];
}
