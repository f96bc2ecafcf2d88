/* The I/O board's data: the streaming pass, the thirteen data sentences, filters,
 * scaling to volts and ohms, the settings the board is made to follow, and the
 * accessors. */
#include "ioboard_private.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform_info.h"
#include "platform_os.h"

namespace
{
// Turns sentences from the I/O board into readings callers can fetch, and brings the board's
// settings into line with the wanted ones. ioboard_streaming_pass waits for one sentence and
// ioboard_handle_sentence picks its handler from SENTENCE_KINDS; the handler parses, filters and
// scales into the shared stream state, and success sets a bit in dataFlags. Setters only change
// wanted values in that state; the configuration and duty handlers compare them with the board's
// report and send a command on a difference. Getters of measurements succeed only once
// ioboard_data_complete finds the bits it needs. Accessors hold IoBoardLock while they touch the
// state.
constexpr float CAL_TABLE_DEFAULT[IOBOARD_CAL_TABLE_SIZE] = {
    1.0f,      1.01f,    1.01f,     1.01f, 1.0175f,   1.02f,     1.026667f,
    1.034286f, 1.04625f, 1.06f,     1.08f, 1.101818f, 1.128333f, 1.159231f,
    1.195714f, 1.24f,    1.290625f, 1.35f, 1.425f,    1.586842f, 2.17f};

constexpr float FILTER_RATE_DEFAULT = 0.5f;
constexpr float REF_FILTER_RATE_SLOW = 0.1f;
constexpr U32 REF_FILTER_SLOW_AFTER_SEC = 29; /* more than this since streaming began */
constexpr float CAL_ZERO_OHM_OFFSET_DEFAULT = 180.0f;
constexpr U8 PWM_FREQUENCY_DEFAULT = 255;
constexpr U8 PWM_FREQUENCY_MIN = 3;
constexpr float ADC_FULL_SCALE = 2.048f;
constexpr float ADC_LOW_GAIN_FACTOR = 4.05f;
constexpr float SUPPLY_SCALE_VREF = 4.096f;
constexpr float SUPPLY_DIVIDER = 11.0f;
constexpr float SUPPLY_OFFSET_PELMARA = 0.85f;
/* These two disagree by about 0.5 % (3.1847 us against 3.2 us per count); the
 * figures are the board's as given. */
constexpr float RPM_PERIOD_PER_COUNT = 3.1847f;
constexpr float RPM_FREQUENCY_CLOCK = 312500.0f;
// Stored by the voltage and ADC getters along with a return of 0. The rpm and switch getters store
// 0 instead, which is also a real reading, so there only the return value tells the two apart.
constexpr float NOT_AVAILABLE = -1.0f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Takes no lock. Code that touches fields shared with the accessors must already hold IoBoardLock.
IOBOARDSTREAM_T& S()
{
    return m_data.stream;
}
IOBOARDWORKINGDATA_T& W()
{
    return m_data.stream.working;
}

// Channels count from 1 in the public calls and from 0 in the arrays and masks, so callers check
// here first and then subtract 1. Zero and negative numbers are refused.
BOOL valid_channel(int channel, int count)
{
    return channel >= 1 && channel <= count;
}

/* Fields of one sentence, parsed in order; the first bad field stops the sentence. */
struct FieldReader
{
    const char* s;
    bool ok = true;
    // Once a field has failed, later calls leave their targets untouched. The failing field itself
    // still stores the digits read before the bad one ("12G4" gives 0x1200), so handlers must test
    // ok before using anything.
    U16 hex4(U32 pos, U16* out)
    {
        if (ok) ok = ioboard_convert_asciihex_to_u16(s + pos, out) != 0;
        return *out;
    }
    U8 hex2(U32 pos, U8* out)
    {
        U32 v = *out;
        if (ok)
        {
            ok = ioboard_convert_asciihex_to_u32(s + pos, 2, &v) != 0;
            *out = static_cast<U8>(v);
        }
        return *out;
    }
};

// Moves the filtered value towards raw by the fraction rate: from 100 with raw 200 and rate 0.5 it
// goes to 150, then to 175. This holds because filtered and filteredCopy are equal between calls;
// both start at zero and are set together here. Changing one alone would skew the next step.
float low_pass(float raw, float rate, float& filtered, float& filteredCopy)
{
    filtered = (raw - filtered) * rate + filteredCopy;
    filteredCopy = filtered;
    return filtered;
}

/* ---- Sentence handlers: each returns true when every field parsed and it applied. ---- */

bool apply_refs(const char* s, U32 group)
{
    FieldReader f{s};
    IOBOARDREFREADING_T* ref = W().groupRef[group];
    // Each field is four hex digits and one separator, so they start at 3, 8, 13 and so on.
    for (U32 i = 0; i < IOBOARD_NUMBER_REF_READINGS; ++i)
        f.hex4(3 + 5 * i, &ref[i].raw);
    // Filtering waits until the whole sentence has parsed, so a bad field cannot move some
    // references and leave others behind.
    if (!f.ok) return false;
    for (U32 i = 0; i < IOBOARD_NUMBER_REF_READINGS; ++i)
        low_pass(ref[i].raw, S().refFilterRate[i], ref[i].filtered, ref[i].filteredCopy);
    return true;
}

// Group 0 fills channels 1 to 7 and group 1 channels 8 to 14. Voltages are scaled by the group's
// filtered reference 1, resistances by references 0, 2 and 4, so the values follow the latest
// reference sentence of the same group.
bool apply_channels(const char* s, U32 group)
{
    FieldReader f{s};
    const U32 first = group * 7;
    IOBOARDADCREADING_T* adc = &W().adc[first];
    f.hex4(3, &W().adcLeadRaw[group]);
    for (U32 i = 0; i < 7; ++i)
        f.hex4(8 + 5 * i, &adc[i].raw);
    f.hex4(43, &W().adcTrailRaw[group]);
    if (!f.ok) return false;
    const float r1 = W().groupRef[group][1].filteredCopy;
    /* Before the group's references are in, a zero divisor would give inf or NaN: the
     * value is then not available rather than a number. */
    const bool refUsable = r1 != 0.0f && std::isfinite(r1);
    for (U32 i = 0; i < 7; ++i)
    {
        const U32 ch = first + i;
        // The filter runs even while the references are unusable, so it has already settled on the
        // input when they arrive.
        const float x = low_pass(adc[i].raw, S().filterRate[ch], adc[i].filtered, adc[i].filteredCopy);
        float value;
        // The resistive bit wins over the gain bit. For a voltage with x = 1024 and r1 = 2048,
        // high gain gives 1.024 V and low gain gives 4.1472 V.
        if (S().resistiveMask & (1u << ch))
            value = ioboard_calc_sensor_resistance(group, x);
        else if (!refUsable)
            value = NaN;
        else if (S().gainMask & (1u << ch))
            value = x * (ADC_FULL_SCALE / r1);
        else
            value = (x * ADC_FULL_SCALE) * (ADC_LOW_GAIN_FACTOR / r1);
        adc[i].value = value;
    }
    for (U32 i = 0; i < 7; ++i)
        S().adcValue[first + i] = adc[i].value;
    return true;
}

// Ratio to the reference times 4.096 times 11: raw 512 against reference 1024 gives 22.528 V. A
// zero reference gives 0 V instead of a division by zero.
float scaled_output(U16 raw, U16 reference)
{
    if (reference == 0) return 0.0f;
    return static_cast<float>(raw) / static_cast<float>(reference) * SUPPLY_SCALE_VREF * SUPPLY_DIVIDER;
}

bool apply_supply(const char* s)
{
    FieldReader f{s};
    for (U32 i = 0; i < 4; ++i)
        f.hex4(3 + 5 * i, &W().output[i].raw);
    f.hex4(23, &W().supplyRaw);
    f.hex4(28, &W().supplyReference);
    if (!f.ok) return false;
    // The reference stays in the working data because apply_outputs_high scales with it: that
    // sentence carries no reference of its own.
    const U16 n = W().supplyReference;
    float supply = scaled_output(W().supplyRaw, n);
    // Added after scaling, so on this product even a zero reference gives 0.85 V and not 0.
    if (m_data.productId == PLATFORM_PELMARA) supply += SUPPLY_OFFSET_PELMARA;
    W().supplyVolts = supply;
    S().supplyVoltage = supply;
    for (U32 i = 0; i < 4; ++i)
    {
        W().output[i].volts = scaled_output(W().output[i].raw, n);
        S().outputVoltage[i] = W().output[i].volts;
    }
    return true;
}

bool apply_outputs_high(const char* s)
{
    FieldReader f{s};
    for (U32 i = 0; i < 4; ++i)
        f.hex4(3 + 5 * i, &W().output[4 + i].raw);
    if (!f.ok) return false;
    for (U32 i = 4; i < 8; ++i)
    {
        // Uses the reference of the last supply sentence. Until one has arrived it is zero and
        // these outputs read 0 V.
        W().output[i].volts = scaled_output(W().output[i].raw, W().supplyReference);
        S().outputVoltage[i] = W().output[i].volts;
    }
    return true;
}

BOOL switch_state(char c)
{
    // Only a capital C counts as 1; any other character is taken as 0 and does not make the
    // sentence fail.
    return c == 'C' ? 1 : 0;
}

bool apply_switches(const char* s)
{
    FieldReader f{s};
    // Each input is a four-digit count, a separator and one state letter: counts at 3, 10 and 17,
    // letters at 8, 15 and 22. The fixed sentence length from the table guarantees that these
    // positions exist.
    f.hex4(3, &S().switchCount[0]);
    f.hex4(10, &S().switchCount[1]);
    f.hex4(17, &S().extraSwitchCount);
    if (!f.ok) return false;
    S().switchState[0] = switch_state(s[8]);
    S().switchState[1] = switch_state(s[15]);
    S().extraSwitchState = switch_state(s[22]);
    return true;
}

bool apply_switch3(const char* s)
{
    FieldReader f{s};
    f.hex4(3, &S().switchCount[2]);
    if (!f.ok) return false;
    S().switchState[2] = switch_state(s[8]);
    return true;
}

bool apply_rpm(const char* s)
{
    FieldReader f{s};
    const U16 c = f.hex4(3, &W().rpmCount);
    if (!f.ok) return false;
    // Zero would divide by zero, and 0 and 65535 both read as no rotation, with period and
    // frequency 0. A count of 1000 gives a period of 3184.7 us and a frequency of 312.5 Hz.
    if (c >= 1 && c <= 65534)
    {
        S().rpmPeriod = static_cast<float>(c) * RPM_PERIOD_PER_COUNT;
        S().rpmFrequency = RPM_FREQUENCY_CLOCK / static_cast<float>(c);
    }
    else
    {
        S().rpmPeriod = 0.0f;
        S().rpmFrequency = 0.0f;
    }
    return true;
}

// Compares the board's report with the wanted masks and sends the wanted pair on a difference.
// Nothing is remembered about the sending, so a lost command is repeated at the next report that
// still differs.
bool apply_mux_config(const char* s, U32 group)
{
    FieldReader f{s};
    U8 resistive = 0, gain = 0;
    f.hex2(3, &resistive);
    f.hex2(6, &gain);
    if (!f.ok) return false;
    const U32 shift = group * 7;
    // Seven bits belong to each group: a mask of 0x81 means channels 1 and 8, and gives 0x01 for
    // group 0 and 0x01 for group 1.
    const U8 wantResistive = static_cast<U8>((S().resistiveMask >> shift) & 0x7F);
    const U8 wantGain = static_cast<U8>((S().gainMask >> shift) & 0x7F);
    if (resistive != wantResistive || gain != wantGain)
        ioboard_send_command(group == 0 ? "$M,%02X,%02X" : "$Q,%02X,%02X", wantResistive, wantGain);
    return true;
}

bool apply_duties_low(const char* s)
{
    FieldReader f{s};
    U8 duty[4] = {}, freq = 0;
    for (U32 i = 0; i < 4; ++i)
        f.hex2(3 + 3 * i, &duty[i]);
    f.hex2(15, &freq);
    if (!f.ok) return false;
    const U8* want = S().dutyCycle;
    // The duties and the PWM frequency travel in one command, so a difference in any of them sends
    // all five values again.
    if (std::memcmp(duty, want, 4) != 0 || freq != S().pwmFrequency)
        ioboard_send_command("$E,%02X,%02X,%02X,%02X,%02X", want[0], want[1], want[2], want[3],
                             S().pwmFrequency);
    return true;
}

bool apply_duties_high(const char* s)
{
    FieldReader f{s};
    U8 duty[4] = {};
    for (U32 i = 0; i < 4; ++i)
        f.hex2(3 + 3 * i, &duty[i]);
    if (!f.ok) return false;
    // Outputs 5 to 8 sit in the second half of dutyCycle. Their command has no frequency; that
    // goes out with the lower four.
    const U8* want = &S().dutyCycle[4];
    if (std::memcmp(duty, want, 4) != 0)
        ioboard_send_command("$D,%02X,%02X,%02X,%02X", want[0], want[1], want[2], want[3]);
    return true;
}

// Letter and total length must both match, and the length includes "$" and the "*hh" checksum but
// not the CR. The handlers read fixed positions without checking bounds, so a length here must
// change together with its handler.
struct SentenceKind
{
    char letter;
    U32 length;
    U32 flag;
    bool (*apply)(const char*);
};

// Letters are matched by case. Each flag is a separate bit that ioboard_data_complete tests
// against the IOBOARD_FLAGS masks.
constexpr SentenceKind SENTENCE_KINDS[] = {
    {'L', 11, 0x0001, [](const char* s) { return apply_mux_config(s, 0); }},
    {'I', 50, 0x0002, [](const char* s) { return apply_channels(s, 0); }},
    {'k', 30, 0x0004, [](const char* s) { return apply_refs(s, 0); }},
    {'e', 20, 0x0008, apply_duties_low},
    {'S', 35, 0x0010, apply_supply},
    {'G', 26, 0x0020, apply_switches},
    {'P', 10, 0x0040, apply_rpm},
    {'O', 11, 0x0100, [](const char* s) { return apply_mux_config(s, 1); }},
    {'J', 50, 0x0200, [](const char* s) { return apply_channels(s, 1); }},
    {'n', 30, 0x0400, [](const char* s) { return apply_refs(s, 1); }},
    {'d', 17, 0x0800, apply_duties_high},
    {'R', 25, 0x1000, apply_outputs_high},
    {'H', 12, 0x2000, apply_switch3},
};

/* Table lookup of the resistance method: factor index from x / step, clamped to the
 * table before any conversion so that a huge x cannot overflow the index. */
U32 table_index(float x, float step, U32 last)
{
    const float q = x / step;
    // Written as a negated comparison so that NaN also ends up at index 0, as zero and negative
    // values do. With a step of 100, x = 250 gives index 2.
    if (!(q > 0.0f)) return 0;
    if (q >= static_cast<float>(last)) return last;
    return static_cast<U32>(q);
}
} // namespace

/* ---- Thread side ------------------------------------------------------------------------ */

void ioboard_set_data_defaults(void)
{
    // Clears everything first, so masks, duties and measurements start at zero, calFunction
    // selects the straight-line formula and the customer table is off. What must not be zero is
    // set afterwards; ioboard_open calls this under the lock.
    IOBOARDSTREAM_T& s = S();
    std::memset(&s, 0, sizeof s);
    for (float& r : s.refFilterRate)
        r = FILTER_RATE_DEFAULT;
    for (float& r : s.filterRate)
        r = FILTER_RATE_DEFAULT;
    s.wantedStreamSet = 1;
    s.pwmFrequency = PWM_FREQUENCY_DEFAULT;
    s.working.calZeroOhmOffset = CAL_ZERO_OHM_OFFSET_DEFAULT;
    std::memcpy(s.working.calTable, CAL_TABLE_DEFAULT, sizeof CAL_TABLE_DEFAULT);
    for (float& c : s.working.custCalTable)
        c = 1.0f;
}

// Takes no lock; the accessors call it with IoBoardLock held so that the answer and the values
// they then copy belong together. The flags add up as sentences arrive, and a lost link makes the
// answer 0 whatever the flags say.
BOOL ioboard_data_complete(void)
{
    if (m_data.linkState.load() != 1) return 0;
    const U32 need = m_data.streamSet == 1 ? IOBOARD_FLAGS_SET1 : IOBOARD_FLAGS_SET2;
    return (m_data.dataFlags & need) == need;
}

// Returns ohms for the filtered reading x, never below 0, or NaN when reference 4 is unusable. NaN
// ends up in adcValue, where ioboard_get_adc_mux_data turns it into "not available".
float ioboard_calc_sensor_resistance(U32 group, float x)
{
    const IOBOARDREFREADING_T* ref = W().groupRef[group & 1u];
    const float r0 = ref[0].filteredCopy, r2 = ref[2].filteredCopy, r4 = ref[4].filteredCopy;
    if (r4 == 0.0f || !std::isfinite(r4)) return NaN;
    const float d = 4.0f * x - (r2 - r0);
    float r;
    if (W().calFunction != 1)
    {
        r = d * 105.0f / r4 - 0.5f;
        // Bends the line at the low end without a jump: 20 maps to 20, 10 to about 6.67, and 5 or
        // less to 0 after the clamp below.
        if (r < 20.0f) r = (r - 5.0f) * 1.3333334f;
    }
    else
    {
        const float t = (d + W().calZeroOhmOffset) * 100.0f / r4;
        if (!std::isfinite(t)) return NaN;
        const float* tab = W().calTable;
        // The table has one factor per 100 ohms and the code interpolates between neighbours: t =
        // 450 lies between 1.0175 and 1.02, giving 1.01875 and 458.4375 ohms. The index stops at
        // 19 because tab[i + 1] is read too; above 2000 the last segment is simply extended.
        const U32 i = table_index(t, 100.0f, 19);
        r = t * (tab[i] + (tab[i + 1] - tab[i]) * (t - 100.0f * static_cast<float>(i)) / 100.0f);
        if (W().isCustCalTableSet)
        {
            if (!std::isfinite(r)) return NaN;
            const float* cust = W().custCalTable;
            // A second correction of the same form, in steps of 500 ohms, applied to the result of
            // the first. Index 3 is the last because cust[j + 1] is read.
            const U32 j = table_index(r, 500.0f, 3);
            r = r * (cust[j] + (cust[j + 1] - cust[j]) * (r - 500.0f * static_cast<float>(j)) / 500.0f);
        }
    }
    if (r < 0.0f) r = 0.0f;
    return r;
}

// Expects a sentence that passed the checksum, with the CR already cut off, and a caller that
// holds IoBoardLock, as the streaming pass does.
void ioboard_handle_sentence(const char* s)
{
    const U32 len = static_cast<U32>(strlen(s));
    // Has the length of "$T,1*hh", the stream selection command. It carries no data for the
    // tables, so it is dropped without a log line.
    if (len == 7 && s[1] == 'T') return;
    for (const SentenceKind& k : SENTENCE_KINDS)
    {
        if (k.length == len && k.letter == s[1])
        {
            // A sentence that fails to parse sets no flag and is not logged as unknown, because
            // its kind was recognised.
            if (k.apply(s)) m_data.dataFlags |= k.flag;
            return;
        }
    }
    ioboard_log("I/O Board: Unknown reply (%s)\n", s);
}

// Handles at most one sentence per call, so the caller has to repeat it. The lock is taken in
// short stretches and is not held while waiting for the board, else every accessor would block for
// that time.
void ioboard_streaming_pass(void)
{
    IOBOARDSTREAM_T& s = S();
    if (!s.isRefFilterSlow)
    {
        U32 start;
        {
            IoBoardLock lock;
            start = s.streamStartSec;
        }
        // References start with rate 0.5 to settle quickly and drop to 0.1 from the 30th second
        // on. The switch happens once per open, since isRefFilterSlow is cleared only with the
        // rest of the state.
        if (static_cast<U32>(get_uptime_seconds()) - start > REF_FILTER_SLOW_AFTER_SEC)
        {
            for (float& r : s.refFilterRate)
                r = REF_FILTER_RATE_SLOW;
            s.isRefFilterSlow = 1;
        }
    }
    {
        IoBoardLock lock;
        if (s.wantedStreamSet != m_data.streamSet || m_data.streamSetPending)
        {
            /* Marked as selected only once it went out, else the data set of the new
             * stream could never become complete. */
            const U32 set = s.wantedStreamSet;
            if (ioboard_send_command("$T,%c", static_cast<char>('0' + set)))
            {
                m_data.streamSet = set;
                m_data.streamSetPending = 0;
            }
            else
            {
                m_data.streamSetPending = 1;
            }
        }
    }
    char* sentence = nullptr;
    if (!ioboard_wait_for_reply(&sentence))
    {
        // Silence ends the streaming state: ioboard_data_complete answers 0 from here on, so the
        // getters stop handing out old measurements.
        m_data.linkState = 0;
        return;
    }
    IoBoardLock lock;
    ioboard_handle_sentence(sentence);
}

/* ---- Accessors ---------------------------------------------------------------------------- */

BOOL ioboard_enable_third_connector(BOOL)
{
    if (GetPlatformProductId() != PLATFORM_PELMARB) return 0;
    IoBoardLock lock;
    // Only records the wish; the next streaming pass sees the difference from streamSet and sends
    // "$T,2".
    S().wantedStreamSet = 2;
    return 1;
}

BOOL ioboard_get_supply_voltage(float* volts)
{
    IoBoardLock lock;
    const BOOL ok = ioboard_data_complete();
    if (volts) *volts = ok ? S().supplyVoltage : NOT_AVAILABLE;
    return ok;
}

// Changes only the wanted masks. The board follows when its next configuration report shows a
// difference, so readings taken right after the call may still come from the old setting.
BOOL ioboard_set_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL resistive, BOOL highGain)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_ADC_MUX_CHANNELS)) return 0;
    const U32 bit = 1u << (channel - 1);
    IoBoardLock lock;
    S().resistiveMask = resistive ? (S().resistiveMask | bit) : (S().resistiveMask & ~bit);
    S().gainMask = highGain ? (S().gainMask | bit) : (S().gainMask & ~bit);
    return 1;
}

BOOL ioboard_get_adc_mux_config(ANALOG_CHANNEL_T channel, BOOL* resistive, BOOL* highGain)
{
    BOOL r = 0, g = 0, ok = 0;
    if (valid_channel(channel, IOBOARD_NUMBER_ADC_MUX_CHANNELS))
    {
        const U32 bit = 1u << (channel - 1);
        IoBoardLock lock;
        r = (S().resistiveMask & bit) ? 1 : 0;
        g = (S().gainMask & bit) ? 1 : 0;
        ok = 1;
    }
    if (resistive) *resistive = r;
    if (highGain) *highGain = g;
    return ok;
}

BOOL ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float rate)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_ADC_MUX_CHANNELS)) return 0;
    IoBoardLock lock;
    S().filterRate[channel - 1] = rate;
    return 1;
}

BOOL ioboard_get_adc_mux_filter_rate(ANALOG_CHANNEL_T channel, float* rate)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_ADC_MUX_CHANNELS)) return 0;
    IoBoardLock lock;
    if (rate) *rate = S().filterRate[channel - 1];
    return 1;
}

BOOL ioboard_get_adc_mux_data(ANALOG_CHANNEL_T channel, float* value)
{
    float v = NOT_AVAILABLE;
    BOOL ok = 0;
    if (valid_channel(channel, IOBOARD_NUMBER_ADC_MUX_CHANNELS))
    {
        IoBoardLock lock;
        const float x = S().adcValue[channel - 1];
        // Both conditions matter: the data set can be complete while this one channel is NaN
        // because its reference is unusable.
        if (ioboard_data_complete() && std::isfinite(x))
        {
            v = x;
            ok = 1;
        }
    }
    if (value) *value = v;
    return ok;
}

BOOL ioboard_set_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL on)
{
    // Full duty for on, none for off. The called function checks the channel and takes the lock.
    return ioboard_set_relay_out_pwm_duty_cycle(channel, on ? 255 : 0);
}

BOOL ioboard_get_relay_out_config(DIG_OUT_CHANNEL_T channel, BOOL* on)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_RELAY_OUTPUTS)) return 0;
    IoBoardLock lock;
    // Reports the wanted setting and not a measurement, so it needs no complete data. Any duty
    // other than 0 counts as on.
    if (on) *on = S().dutyCycle[channel - 1] != 0 ? 1 : 0;
    return 1;
}

BOOL ioboard_set_relay_out_pwm_frequency(U8 frequency)
{
    IoBoardLock lock;
    // Smaller values are raised to 3 and still reported as success.
    S().pwmFrequency = frequency < PWM_FREQUENCY_MIN ? PWM_FREQUENCY_MIN : frequency;
    return 1;
}

BOOL ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8 duty)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_RELAY_OUTPUTS)) return 0;
    IoBoardLock lock;
    S().dutyCycle[channel - 1] = duty;
    return 1;
}

BOOL ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_T channel, U8* duty)
{
    if (!valid_channel(channel, IOBOARD_NUMBER_RELAY_OUTPUTS)) return 0;
    IoBoardLock lock;
    if (duty) *duty = S().dutyCycle[channel - 1];
    return 1;
}

BOOL ioboard_get_relay_out_data(DIG_OUT_CHANNEL_T channel, float* volts)
{
    float v = NOT_AVAILABLE;
    BOOL ok = 0;
    if (valid_channel(channel, IOBOARD_NUMBER_RELAY_OUTPUTS))
    {
        IoBoardLock lock;
        if (ioboard_data_complete())
        {
            v = S().outputVoltage[channel - 1];
            ok = 1;
        }
    }
    if (volts) *volts = v;
    return ok;
}

BOOL ioboard_get_switch_in_data(DIG_IN_CHANNEL_T channel, BOOL* state, U16* count)
{
    BOOL st = 0, ok = 0;
    U16 cnt = 0;
    if (valid_channel(channel, IOBOARD_NUMBER_SWITCH_INPUTS))
    {
        IoBoardLock lock;
        if (ioboard_data_complete())
        {
            st = S().switchState[channel - 1];
            cnt = S().switchCount[channel - 1];
            ok = 1;
        }
    }
    if (state) *state = st;
    if (count) *count = cnt;
    return ok;
}

BOOL ioboard_get_switch_extra_in_data(BOOL* state, U16* count)
{
    BOOL st = 0, ok = 0;
    U16 cnt = 0;
    {
        IoBoardLock lock;
        if (ioboard_data_complete())
        {
            st = S().extraSwitchState;
            cnt = S().extraSwitchCount;
            ok = 1;
        }
    }
    if (state) *state = st;
    if (count) *count = cnt;
    return ok;
}

BOOL ioboard_get_rpm_frequency_data(float* frequency)
{
    IoBoardLock lock;
    const BOOL ok = ioboard_data_complete();
    if (frequency) *frequency = ok ? S().rpmFrequency : 0.0f;
    return ok;
}

BOOL ioboard_get_rpm_period_data(float* period)
{
    IoBoardLock lock;
    const BOOL ok = ioboard_data_complete();
    if (period) *period = ok ? S().rpmPeriod : 0.0f;
    return ok;
}

BOOL ioboard_get_working_data(IOBOARDWORKINGDATA_T* data)
{
    IoBoardLock lock;
    if (!ioboard_data_complete()) return 0;
    // Copies the whole block under the lock, so all values come from the same moment. When the
    // data is not complete the caller's block is left untouched.
    if (data) *data = W();
    return 1;
}

BOOL ioboard_set_cal_zero_ohm_offset(float offset)
{
    IoBoardLock lock;
    W().calZeroOhmOffset = offset;
    return 1;
}

BOOL ioboard_set_cal_table(const float table[IOBOARD_CAL_TABLE_SIZE])
{
    if (!table) return 0;
    IoBoardLock lock;
    std::memcpy(W().calTable, table, sizeof W().calTable);
    return 1;
}

BOOL ioboard_set_cust_cal_table(const float table[IOBOARD_CUST_CAL_TABLE_SIZE])
{
    // A null table switches the customer correction off but leaves the stored factors. The flag
    // and the factors change under one lock, so no sentence is computed with a half-copied table.
    IoBoardLock lock;
    if (!table)
    {
        W().isCustCalTableSet = 0;
        return 1;
    }
    std::memcpy(W().custCalTable, table, sizeof W().custCalTable);
    W().isCustCalTableSet = 1;
    return 1;
}

BOOL ioboard_set_cal_function(U32 function)
{
    IoBoardLock lock;
    // Only the value 1 selects the table method; every other number gives the straight-line
    // formula. It applies from the next channel sentence on.
    W().calFunction = function;
    return 1;
}
