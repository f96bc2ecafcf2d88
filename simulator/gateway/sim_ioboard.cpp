/* The I/O board of the simulator: the board's accessors answer from a value cache that the
 * gateway fills, and every setting is cached and mirrored to the gateway. */
#include "ioboard.h"

#include "gw_links.h"
#include "gw_messages.h"
#include "pelmar_net.h"
#include "sim_gateway_link.h"

#include <cstring>
#include <mutex>

namespace
{
// Channel, output and switch numbers start at 1 and the arrays at 0, so channel 1 is kept in
// element 0. Access goes through m_lock.
struct IOBOARDSIM_T
{
    float supplyVoltage;
    U32 adcMode[14];
    U32 adcGain[14];
    float adcFilterRate[14];
    float adcReading[14];
    U32 outConfig[8];
    float outReading[8];
    U8 pwmFrequency;
    U8 pwmDuty[8];
    U32 switchState[3];
    U16 switchCount[3];
    U16 extraSwitchCount;
    U32 extraSwitchState;
    float rpmFrequency;
    float rpmPeriod;
};

// The gateway handlers write on the poll thread; the frame and tick threads read and set.
std::mutex m_lock;
IOBOARDSIM_T m_io{};

// Refuses 0 as well as numbers that are too high: the callers index with channel - 1, which would
// wrap for 0.
bool channel_ok(U32 c)
{
    return c >= 1 && c <= GW_ANALOG_CHANNELS;
}
bool output_ok(U32 o)
{
    return o >= 1 && o <= GW_DIGITAL_OUTPUTS;
}

// Copies the settings under the lock and sends after releasing it, so the lock is not held during
// the network call. One message carries mode, gain and filter rate together, so a change to one of
// them sends all three again. The channel must already be checked.
void send_analog_in_config(NetConnection* c, U32 channel)
{
    U32 mode, gain;
    float rate;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        mode = m_io.adcMode[channel - 1];
        gain = m_io.adcGain[channel - 1];
        rate = m_io.adcFilterRate[channel - 1];
    }
    U8* p = net_alloc_payload(16);
    // The builder fills the payload and its return value becomes the length argument, so it has
    // run by the time net_send is entered.
    if (p)
        net_send(c, PELMARNET_TYPE_ANALOG_IN_CONFIG, p,
                 gw_build_analog_in_config(p, channel, mode, gain, rate));
}

void send_pwm_frequency(NetConnection* c)
{
    U32 f;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        f = m_io.pwmFrequency;
    }
    net_send_u32(c, PELMARNET_TYPE_DIGITAL_OUT_PWM_FREQUENCY, f);
}

// The output must lie in 1..GW_DIGITAL_OUTPUTS; it is not tested again here.
void send_out_config(NetConnection* c, U32 output)
{
    U32 v;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        v = m_io.outConfig[output - 1];
    }
    net_send_u32_pair(c, PELMARNET_TYPE_DIGITAL_OUT_CONFIG, output, v);
}

void send_duty(NetConnection* c, U32 output)
{
    U32 v;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        v = m_io.pwmDuty[output - 1];
    }
    net_send_u32_pair(c, PELMARNET_TYPE_DIGITAL_OUT_DUTY_CYCLE, output, v);
}

// The decoder writes straight into the cache, so the lock is held for the whole decoding and a
// reader cannot see a half-written set of readings.
S32 analog_in_handler(NetConnection*, const U8* p, U32 length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    U32 mask;
    gw_decode_analog_in_data(p, length, &mask, m_io.adcReading);
    return 0;
}

// States and counts are updated under one lock, which lets ioboard_get_switch_in_data return a
// pair from the same update.
S32 switch_in_handler(NetConnection*, const U8* p, U32 length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    U32 mask;
    gw_decode_switch_in_data(p, length, &mask, m_io.switchState, m_io.switchCount);
    return 0;
}

S32 rpm_in_handler(NetConnection*, const U8* p, U32 length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    gw_decode_rpm(p, length, &m_io.rpmFrequency, &m_io.rpmPeriod);
    return 0;
}

// Answers a request with the cached settings of the channels named in the mask. This is how
// settings made before the link was known reach the gateway.
S32 analog_in_config_request_handler(NetConnection* c, const U8* p, U32 length)
{
    U32 mask;
    if (!gw_decode_u32(p, length, &mask)) return 0;
    // The link is set before the cache is read. A setter stores first and looks up the link
    // afterwards, so a setting made meanwhile is either in the copy sent here or sent by its
    // setter.
    gw_link_set(GW_LINK_IO, c);
    // Bit 0 stands for channel 1: a mask of 5 (bits 0 and 2) sends channels 1 and 3. Bits beyond
    // the last channel are ignored.
    for (U32 bit = 0; bit < GW_ANALOG_CHANNELS; ++bit)
        if (mask & (1u << bit)) send_analog_in_config(c, bit + 1);
    return 0;
}

S32 digital_out_config_request_handler(NetConnection* c, const U8* p, U32 length)
{
    U32 mask;
    if (!gw_decode_u32(p, length, &mask)) return 0;
    gw_link_set(GW_LINK_IO, c);
    // The frequency is common to the outputs, so it goes out once per request, even when the mask
    // is 0.
    send_pwm_frequency(c);
    for (U32 bit = 0; bit < GW_DIGITAL_OUTPUTS; ++bit)
        if (mask & (1u << bit))
        {
            send_out_config(c, bit + 1);
            send_duty(c, bit + 1);
        }
    return 0;
}

// Takes the field by reference so that the value is read only once the lock is held; passing it by
// value would read it in the caller, before locking. Returns 0 for a null destination.
template <typename T> BOOL read_value(const T& field, T* out)
{
    if (!out) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *out = field;
    return 1;
}
} // namespace

// Registers the receive callbacks only. The I/O link is set in this file by the two configuration
// request handlers, and until a link is set the setters just fill the cache.
void ioboard_gateway_attach(NetConnection*)
{
    net_set_callback(PELMARNET_TYPE_ANALOG_IN_DATA, analog_in_handler);
    net_set_callback(PELMARNET_TYPE_ANALOG_IN_CONFIG_REQUEST, analog_in_config_request_handler);
    net_set_callback(PELMARNET_TYPE_DIGITAL_OUT_CONFIG_REQUEST, digital_out_config_request_handler);
    net_set_callback(PELMARNET_TYPE_SWITCH_IN_DATA, switch_in_handler);
    net_set_callback(PELMARNET_TYPE_RPM_IN_DATA, rpm_in_handler);
}

BOOL ioboard_probe(void)
{
    return 1;
}

BOOL ioboard_open(void)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Opening discards cached settings and readings alike. Nothing is sent here; the gateway gets
    // the new values with its next configuration request or when a setter runs.
    m_io = IOBOARDSIM_T{};
    // The one field that does not start at zero.
    m_io.pwmFrequency = 55;
    return 1;
}

BOOL ioboard_close(void)
{
    return 1;
}
BOOL ioboard_is_running(void)
{
    return 1;
}
BOOL ioboard_is_upgrading(void)
{
    return 0;
}

// Either pointer may be null when the caller wants only one of the two fixed numbers.
BOOL ioboard_get_version_info(U32* bootloaderVersion, U32* applicationVersion)
{
    if (bootloaderVersion) *bootloaderVersion = 66;
    if (applicationVersion) *applicationVersion = 55;
    return 1;
}

BOOL ioboard_enable_third_connector(BOOL)
{
    return 1;
}

BOOL ioboard_get_supply_voltage(float* volts)
{
    return read_value(m_io.supplyVoltage, volts);
}

// The setting is cached even without a link and then counts as successful. With a link it is sent
// each time, changed or not.
BOOL ioboard_set_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL resistive, BOOL highGain)
{
    if (!channel_ok(channel)) return 0;
    {
        // The inner block ends the lock before the send: send_analog_in_config takes the same
        // non-recursive mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(m_lock);
        m_io.adcMode[channel - 1] = static_cast<U32>(resistive);
        m_io.adcGain[channel - 1] = static_cast<U32>(highGain);
    }
    if (NetConnection* c = gw_link_get(GW_LINK_IO)) send_analog_in_config(c, channel);
    return 1;
}

BOOL ioboard_get_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL* resistive, BOOL* highGain)
{
    if (!channel_ok(channel) || !resistive || !highGain) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *resistive = static_cast<BOOL>(m_io.adcMode[channel - 1]);
    *highGain = static_cast<BOOL>(m_io.adcGain[channel - 1]);
    return 1;
}

BOOL ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float rate)
{
    if (!channel_ok(channel)) return 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_io.adcFilterRate[channel - 1] = rate;
    }
    if (NetConnection* c = gw_link_get(GW_LINK_IO)) send_analog_in_config(c, channel);
    return 1;
}

// The range test comes first because the conditional operator forms the array reference only for a
// valid channel.
BOOL ioboard_get_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float* rate)
{
    return channel_ok(channel) ? read_value(m_io.adcFilterRate[channel - 1], rate) : 0;
}

BOOL ioboard_get_adc_mux_data(ANALOG_CHANNEL_T channel, float* value)
{
    return channel_ok(channel) ? read_value(m_io.adcReading[channel - 1], value) : 0;
}

// Unlike the other setters, this one sends only when the cached value changes, so repeated calls
// with the same state cause no traffic.
BOOL ioboard_set_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL on)
{
    if (!output_ok(channel)) return 0;
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Compared as raw numbers: 1 over 1 sends nothing, while 2 over 1 counts as a change
        // although both mean on. The comparison and the store share one lock, so two callers
        // cannot both act on the same old value.
        changed = m_io.outConfig[channel - 1] != static_cast<U32>(on);
        m_io.outConfig[channel - 1] = static_cast<U32>(on);
    }
    NetConnection* c = gw_link_get(GW_LINK_IO);
    if (changed && c) send_out_config(c, channel);
    return 1;
}

BOOL ioboard_get_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL* on)
{
    if (!output_ok(channel) || !on) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *on = static_cast<BOOL>(m_io.outConfig[channel - 1]);
    return 1;
}

BOOL ioboard_set_relay_out_pwm_frequency(U8 frequency)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Values below 3 are raised to 3, so 0 and 2 both become 3, while 3 and 200 stay as they
        // are.
        m_io.pwmFrequency = frequency < 3 ? 3 : frequency;
    }
    if (NetConnection* c = gw_link_get(GW_LINK_IO)) send_pwm_frequency(c);
    return 1;
}

// The duty value is stored and sent as given, over the full U8 range.
BOOL ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8 duty)
{
    if (!output_ok(channel)) return 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_io.pwmDuty[channel - 1] = duty;
    }
    if (NetConnection* c = gw_link_get(GW_LINK_IO)) send_duty(c, channel);
    return 1;
}

BOOL ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8* duty)
{
    return output_ok(channel) ? read_value(m_io.pwmDuty[channel - 1], duty) : 0;
}

BOOL ioboard_get_relay_out_data(DIG_OUT_CHANNEL_T channel, float* volts)
{
    return output_ok(channel) ? read_value(m_io.outReading[channel - 1], volts) : 0;
}

BOOL ioboard_get_switch_in_data(DIG_IN_CHANNEL_T channel, BOOL* state, U16* count)
{
    // As an unsigned number a negative channel becomes very large, so the upper limit refuses it
    // too.
    const U32 s = static_cast<U32>(channel);
    if (s < 1 || s > GW_SWITCHES || !state || !count) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *state = static_cast<BOOL>(m_io.switchState[s - 1]);
    *count = m_io.switchCount[s - 1];
    return 1;
}

BOOL ioboard_get_switch_extra_in_data(BOOL* state, U16* count)
{
    if (!state || !count) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    *state = static_cast<BOOL>(m_io.extraSwitchState);
    *count = m_io.extraSwitchCount;
    return 1;
}

BOOL ioboard_get_rpm_frequency_data(float* frequency)
{
    return read_value(m_io.rpmFrequency, frequency);
}
BOOL ioboard_get_rpm_period_data(float* period)
{
    return read_value(m_io.rpmPeriod, period);
}

// Succeeds with a zeroed record; nothing is taken from the cache.
BOOL ioboard_get_working_data(IOBOARDWORKINGDATA_T* data)
{
    if (!data) return 0;
    std::memset(data, 0, sizeof *data);
    return 1;
}

// The calibration setters accept their values and report success, but store and send nothing.
BOOL ioboard_set_cal_zero_ohm_offset(float)
{
    return 1;
}
BOOL ioboard_set_cal_table(const float[IOBOARD_CAL_TABLE_SIZE])
{
    return 1;
}
BOOL ioboard_set_cust_cal_table(const float[IOBOARD_CUST_CAL_TABLE_SIZE])
{
    return 1;
}
BOOL ioboard_set_cal_function(U32)
{
    return 1;
}
