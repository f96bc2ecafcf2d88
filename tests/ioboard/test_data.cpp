/* Table tests of the data sentences: parsing, flags and the complete-data rule,
 * filters, scaling, resistance, and the accessors' ranges and failure values. The
 * sentences are applied straight to the state block, as the thread does. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ioboard_private.h"
#include "platform_info.h"
#include "test_doubles.h"

namespace
{
// The checksum is the low byte of the sum of every character from "$" through "*", both included,
// written as two upper-case hex digits. For "$W" the bytes 24, 57 and 2A add up to A5, so the
// result is "$W*A5". Summing as unsigned char keeps bytes above 7F from being subtracted.
std::string framedText(const std::string& text)
{
    unsigned sum = 0;
    const std::string body = text + "*";
    for (unsigned char c : body)
        sum += c;
    char cs[3];
    snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return body + cs; /* as the reader hands it on: no CR */
}

// Gives one comma-led field of exactly four hex digits, so 4096 becomes ",1000". The mask matters
// for the sentence length, since a value above FFFF would otherwise add a digit.
std::string h4(unsigned v)
{
    char b[8];
    snprintf(b, sizeof b, ",%04X", v & 0xFFFF);
    return b;
}
class Data : public ::testing::Test
{
protected:
    // Two tests also call this inside their loops to start each row from an unfiltered, incomplete
    // state. The reset and the defaults come first because the fields set below must survive them.
    // A link state of 1 with stream set 1 leaves only the data flags to decide whether the board
    // counts as running.
    void SetUp() override
    {
        test_log_install();
        test_log_clear();
        test_os_reset();
        ioboard_reset_for_test();
        ioboard_set_data_defaults();
        m_data.productId = PLATFORM_PELMARB;
        m_data.linkState = 1;
        m_data.linkSubState = 1;
        m_data.streamSet = 1;
    }
    // Runs the handler on the test's own thread, so its effects can be checked as soon as this
    // returns. The lock is released on return; tests that take it themselves do so after their
    // last call to this.
    void apply(const std::string& text)
    {
        const std::string s = framedText(text);
        IoBoardLock lock;
        ioboard_handle_sentence(s.c_str());
    }
    // Five reference fields, R0 to R4, in order: letter k with 0, 1000, 0, 0, 1000 gives
    // "$k,0000,03E8,0000,0000,03E8".
    static std::string refs(char letter, unsigned r0, unsigned r1, unsigned r2, unsigned r3, unsigned r4)
    {
        return std::string("$") + letter + h4(r0) + h4(r1) + h4(r2) + h4(r3) + h4(r4);
    }
    // The seven readings sit between a leading and a trailing field, both sent as zero here, so a
    // sentence has nine fields. raw[0] is the first channel of the group: channel 1 for "I",
    // channel 8 for "J".
    static std::string channels(char letter, const unsigned (&raw)[7])
    {
        std::string s = std::string("$") + letter + h4(0);
        for (unsigned v : raw)
            s += h4(v);
        return s + h4(0);
    }
    // Sends each set-1 kind once, which raises flags 0x01 to 0x40 and lets the accessors answer.
    // The readings are zero, so filters start from zero, but the references are not settled: with
    // coefficient 0.5, one sentence of 1000 leaves R1 and R4 at 500. Tests that depend on a
    // reference repeat it. The last "$S" field is the reference count that supply and outputs are
    // divided by.
    void complete_set1()
    {
        apply("$L,00,00");
        apply(channels('I', {0, 0, 0, 0, 0, 0, 0}));
        apply(refs('k', 0, 1000, 0, 0, 1000));
        apply("$e,00,00,00,00,FF");
        apply("$S" + h4(0) + h4(0) + h4(0) + h4(0) + h4(0) + h4(4096));
        apply("$G" + h4(0) + ",c" + h4(0) + ",c" + h4(0) + ",c");
        apply("$P" + h4(0));
    }
    static U32 flags() { return m_data.dataFlags; }
};
} // namespace

TEST_F(Data, EveryKindSetsItsFlagAndSetsCompleteAsTheRuleSays)
{
    // Row order matters: the loops further down take rows 0 to 6 as set 1 and rows 7 to 12 as the
    // additions of set 2. A new kind has to go into the right group and the loop bounds have to
    // follow.
    struct Case
    {
        std::string text;
        U32 flag;
    } cases[] = {
        {"$L,00,00", 0x0001},
        {channels('I', {1, 2, 3, 4, 5, 6, 7}), 0x0002},
        {refs('k', 1, 2, 3, 4, 5), 0x0004},
        {"$e,00,00,00,00,FF", 0x0008},
        {"$S" + h4(1) + h4(2) + h4(3) + h4(4) + h4(5) + h4(6), 0x0010},
        {"$G" + h4(1) + ",C" + h4(2) + ",c" + h4(3) + ",C", 0x0020},
        {"$P" + h4(100), 0x0040},
        {"$O,00,00", 0x0100},
        {channels('J', {1, 2, 3, 4, 5, 6, 7}), 0x0200},
        {refs('n', 1, 2, 3, 4, 5), 0x0400},
        {"$d,00,00,00,00", 0x0800},
        {"$R" + h4(1) + h4(2) + h4(3) + h4(4), 0x1000},
        {"$H" + h4(9) + ",C", 0x2000},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the comparison proves that the sentence raises its own bit and
        // no other.
        m_data.dataFlags = 0;
        apply(c.text);
        EXPECT_EQ(flags(), c.flag) << c.text;
    }
    /* Set 1 complete after the seven set-1 kinds; set 2 needs all thirteen. */
    m_data.dataFlags = 0;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_FALSE(ioboard_is_running());
        apply(cases[i].text);
    }
    EXPECT_TRUE(ioboard_is_running());
    // The same flags, 0x7F, that were complete for set 1 are now too few; set 2 also wants 0x3F00,
    // so the state stays incomplete until the "$H" row.
    m_data.streamSet = 2;
    for (int i = 7; i < 13; ++i)
    {
        EXPECT_FALSE(ioboard_is_running()) << i;
        apply(cases[i].text);
    }
    EXPECT_TRUE(ioboard_is_running());
    // All flags are still up here, which shows that losing the link alone is enough to stop the
    // board counting as running.
    m_data.linkState = 0;
    EXPECT_FALSE(ioboard_is_running());
}

TEST_F(Data, UnknownAndMismatchedSentencesAreReportedTIsNot)
{
    // "$T" is accepted silently and, as the final flag check shows, raises no data flag either.
    apply("$T,1");
    EXPECT_TRUE(test_log_lines().empty());
    apply("$X,00,00"); /* length of "L", wrong letter */
    apply("$Q,1");     /* length 7, not "T" */
    apply("$Lxxxx");   /* length in no row */
    const auto lines = test_log_lines();
    ASSERT_EQ(lines.size(), 3u);
    // The report quotes the sentence as handed over, with its "*" and checksum.
    EXPECT_EQ(lines[0], "I/O Board: Unknown reply (" + framedText("$X,00,00") + ")");
    EXPECT_EQ(flags(), 0u);
}

TEST_F(Data, BadFieldStopsTheSentenceEarlierFieldsKeepTheirValues)
{
    complete_set1();
    apply("$P" + h4(1000));
    // The third field breaks off at "Z". Raw values are stored field by field, while the scaled
    // voltages wait for the whole sentence: had output 1 been applied, 0x10 would read 16 x 0.011
    // = 0.176 V instead of the 0 left by complete_set1().
    apply("$S" + h4(0x10) + h4(0x20) + ",00ZZ" + h4(0x40) + h4(0x50) + h4(0x60));
    IOBOARDWORKINGDATA_T w{};
    ASSERT_TRUE(ioboard_get_working_data(&w));
    EXPECT_EQ(w.output[0].raw, 0x10);
    EXPECT_EQ(w.output[1].raw, 0x20);
    EXPECT_EQ(w.output[2].raw, 0x00); /* partly taken digits */
    EXPECT_EQ(w.supplyRaw, 0);        /* never reached */
    float v = 0;
    ASSERT_TRUE(ioboard_get_relay_out_data(DIG_OUT_CHANNEL_1, &v));
    EXPECT_EQ(v, 0.0f); /* not applied */
}

// Each reading moves the filtered value by rate x (raw - filtered). At rate 0.25 with raw 100 it
// goes 0, 25, then 25 + 0.25 x 75 = 43.75, then 43.75 + 0.25 x 56.25 = 57.8125. Rate 1 takes the
// raw value over at once.
TEST_F(Data, FilterFollowsTheRateFromZero)
{
    struct Case
    {
        float rate;
        float expect[3];
    } cases[] = {
        {0.5f, {50.0f, 75.0f, 87.5f}},
        {1.0f, {100.0f, 100.0f, 100.0f}},
        {0.25f, {25.0f, 43.75f, 57.8125f}},
    };
    for (const Case& c : cases)
    {
        // Without a fresh start, the second row would begin at the 87.5 the first one left, not at
        // zero.
        SetUp();
        complete_set1();
        ASSERT_TRUE(ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_3, c.rate));
        IOBOARDWORKINGDATA_T w{};
        for (float e : c.expect)
        {
            apply(channels('I', {0, 0, 100, 0, 0, 0, 0}));
            ASSERT_TRUE(ioboard_get_working_data(&w));
            EXPECT_FLOAT_EQ(w.adc[2].filtered, e) << c.rate;
            EXPECT_EQ(w.adc[2].filtered, w.adc[2].filteredCopy);
        }
    }
}

// A voltage is raw / R1 x 2.048, and low gain multiplies that by 4.05. Raw and reference are both
// 1000 here, so the ratio is 1 and the factors show directly. Channel 1 keeps low gain; channel 2
// is switched to high gain. Rate 1 on both makes a single channel sentence enough.
TEST_F(Data, VoltageChannelScaling)
{
    complete_set1();
    ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_1, 1.0f);
    ioboard_set_adc_mux_filter_rate(ANALOG_CHANNEL_2, 1.0f);
    ioboard_set_adc_mux_config(ANALOG_CHANNEL_2, 0, 1);
    /* Reference 1 filtered to 1000 with coefficient 0.5 takes a while: use rate 1 by
     * sending the same reference until it settles. */
    for (int i = 0; i < 40; ++i)
        apply(refs('k', 0, 1000, 0, 0, 1000));
    apply(channels('I', {1000, 1000, 0, 0, 0, 0, 0}));
    float low = 0, high = 0;
    ASSERT_TRUE(ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &low));
    ASSERT_TRUE(ioboard_get_adc_mux_data(ANALOG_CHANNEL_2, &high));
    EXPECT_NEAR(low, 2.048f * 4.05f, 1e-4f); /* x = R1 in low gain */
    EXPECT_NEAR(high, 2.048f, 1e-5f);
}

TEST_F(Data, ZeroReferenceMakesTheReadingUnavailable)
{
    complete_set1();
    // complete_set1() left R1 and R4 at 500, and a zero reference sentence would only halve that
    // to 250. Both filtered fields are therefore forced to zero before the sentence is sent.
    for (IOBOARDREFREADING_T& ref : m_data.stream.working.groupRef[0])
        ref.filtered = ref.filteredCopy = 0.0f; /* as before the first reference sentence */
    apply(refs('k', 0, 0, 0, 0, 0));
    apply(channels('I', {500, 0, 0, 0, 0, 0, 0}));
    ioboard_set_adc_mux_config(ANALOG_CHANNEL_2, 1, 0);
    apply(channels('I', {500, 500, 0, 0, 0, 0, 0}));
    // Channel 1 is read as a voltage and channel 2 as a resistance, so both calculations meet the
    // zero reference. The accessor returns false and writes -1.
    for (ANALOG_CHANNEL_T ch : {ANALOG_CHANNEL_1, ANALOG_CHANNEL_2})
    {
        float v = 0;
        EXPECT_FALSE(ioboard_get_adc_mux_data(ch, &v));
        EXPECT_EQ(v, -1.0f);
    }
    // The table calculation must refuse a zero reference just as the formula does.
    ioboard_set_cal_function(1);
    apply(channels('I', {500, 500, 0, 0, 0, 0, 0}));
    float v = 0;
    EXPECT_FALSE(ioboard_get_adc_mux_data(ANALOG_CHANNEL_2, &v));
}

// Volts are raw / n x 4.096 x 11: 1000 of 4096 gives 1 V, times 11 is 11 V. PLATFORM_PELMARA adds
// 0.85 V to the supply but nothing to the outputs. A count of zero makes the scaled part zero and
// the read still succeeds, so that product then shows the bare 0.85.
TEST_F(Data, SupplyAndOutputsScaleByTheReferenceCount)
{
    struct Case
    {
        U32 product;
        unsigned raw, n;
        float supply;
    } cases[] = {
        {PLATFORM_PELMARB, 1000, 4096, 11.0f},
        {PLATFORM_PELMARA, 1000, 4096, 11.85f},
        {PLATFORM_PELMARB, 1000, 0, 0.0f},
        {PLATFORM_PELMARA, 1000, 0, 0.85f},
    };
    for (const Case& c : cases)
    {
        SetUp();
        m_data.productId = c.product;
        complete_set1();
        apply("$S" + h4(c.raw) + h4(2000) + h4(0) + h4(0) + h4(c.raw) + h4(c.n));
        // "$R" carries outputs 5 to 8 and no reference count; they are scaled by the count from
        // "$S", which is why it is sent first.
        apply("$R" + h4(c.raw) + h4(0) + h4(0) + h4(4000));
        float v = 0;
        ASSERT_TRUE(ioboard_get_supply_voltage(&v));
        EXPECT_NEAR(v, c.supply, 1e-5f);
        ASSERT_TRUE(ioboard_get_relay_out_data(DIG_OUT_CHANNEL_2, &v));
        EXPECT_NEAR(v, c.n ? 22.0f : 0.0f, 1e-5f);
        ASSERT_TRUE(ioboard_get_relay_out_data(DIG_OUT_CHANNEL_5, &v));
        EXPECT_NEAR(v, c.n ? 11.0f : 0.0f, 1e-5f);
        ASSERT_TRUE(ioboard_get_relay_out_data(DIG_OUT_CHANNEL_8, &v));
        EXPECT_NEAR(v, c.n ? 44.0f : 0.0f, 1e-4f);
    }
}

// Frequency is 312500 / count. Period is count x 3.1847, with its own factor instead of one over
// the frequency: 65534 gives 208706.1, where the reciprocal would give about 209708.8. Both 0 and
// 65535 mean no reading, giving zero with a successful return.
TEST_F(Data, RpmCountToFrequencyAndPeriod)
{
    struct Case
    {
        unsigned count;
        float frequency, period;
    } cases[] = {
        {1, 312500.0f, 3.1847f},
        {65534, 4.7685f, 208706.1f},
        {0, 0.0f, 0.0f},
        {65535, 0.0f, 0.0f},
    };
    complete_set1();
    for (const Case& c : cases)
    {
        apply("$P" + h4(c.count));
        // Starting from -5 proves that the zeros are written and not left over.
        float f = -5, p = -5;
        ASSERT_TRUE(ioboard_get_rpm_frequency_data(&f));
        ASSERT_TRUE(ioboard_get_rpm_period_data(&p));
        EXPECT_NEAR(f, c.frequency, 1e-3f) << c.count;
        EXPECT_NEAR(p, c.period, 0.1f) << c.count;
    }
}

TEST_F(Data, SwitchStatesOnlyUpperCaseC)
{
    complete_set1();
    // "$G" holds count and state for switch 1, switch 2 and the extra switch, in that order;
    // switch 3 comes alone in "$H". A state other than "C" reads as 0, be it "c" or "x", and the
    // count is delivered regardless.
    apply("$G" + h4(0x1234) + ",C" + h4(0xFFFF) + ",c" + h4(7) + ",C");
    apply("$H" + h4(3) + ",x");
    BOOL s = 0;
    U16 n = 0;
    ASSERT_TRUE(ioboard_get_switch_in_data(DIG_IN_CHANNEL_1, &s, &n));
    EXPECT_EQ(s, 1);
    EXPECT_EQ(n, 0x1234);
    ASSERT_TRUE(ioboard_get_switch_in_data(DIG_IN_CHANNEL_2, &s, &n));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(n, 0xFFFF);
    ASSERT_TRUE(ioboard_get_switch_in_data(DIG_IN_CHANNEL_3, &s, &n));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(ioboard_get_switch_extra_in_data(&s, &n));
    EXPECT_EQ(s, 1);
    EXPECT_EQ(n, 7);
}

// For x = 4.875, r is 19.5 - 0.5 = 19, which is below 20 and becomes 14 x 1.3333334 = 18.666668.
// For x = 5.125, r is exactly 20 and stays. For x = 0 both steps give a negative value, which ends
// as 0.
TEST_F(Data, FormulaResistance)
{
    /* R0 = 0, R2 = 0, R4 = 105: r = 4x - 0.5, below 20 mapped by (r - 5) * 1.3333334. */
    complete_set1();
    // R4 stands at 500 after complete_set1(), and each repeat halves its distance to 105; after
    // forty the rest no longer matters.
    for (int i = 0; i < 40; ++i)
        apply(refs('k', 0, 1000, 0, 0, 105));
    IoBoardLock lock;
    struct Case
    {
        float x, r;
    } cases[] = {
        {4.875f, 18.666668f}, /* 19 before the low-range step */
        {25.125f, 100.0f},
        {5.125f, 20.0f}, /* not below 20 */
        {0.0f, 0.0f},    /* negative result clamps */
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ioboard_calc_sensor_resistance(0, c.x), c.r) << c.x;
}

// The 21 factors lie 100 apart in t, and r is t times the interpolated factor. Entry i holds i +
// 1, so t = 250 lies halfway between 3 and 4 and is multiplied by 3.5. The lower index stops at 19
// while the weight runs on: t = 2100 has weight 2 and factor 20 + 2 = 22.
TEST_F(Data, TableResistanceInterpolatesAndClampsTheIndex)
{
    complete_set1();
    for (int i = 0; i < 40; ++i)
        apply(refs('k', 0, 1000, 0, 0, 100));
    float table[21];
    for (int i = 0; i < 21; ++i)
        table[i] = 1.0f + static_cast<float>(i);
    ioboard_set_cal_table(table);
    ioboard_set_cal_function(1);
    ioboard_set_cal_zero_ohm_offset(0.0f);
    IoBoardLock lock;
    /* t = 4x with R4 = 100. */
    struct Case
    {
        float t, r;
    } cases[] = {
        {250.0f, 250.0f * (3.0f + 0.5f)},           /* factors 2 and 3, weight 0.5 */
        {2000.0f, 2000.0f * 21.0f},                 /* factors 19, 20 at weight 1 */
        {2100.0f, 2100.0f * (20.0f + 1.0f * 2.0f)}, /* extrapolates beyond 2000 */
        {1.0e30f, INFINITY},                        /* still 19/20, no bad index */
    };
    for (const Case& c : cases)
    {
        const float r = ioboard_calc_sensor_resistance(0, c.t / 4.0f);
        // About 1e30 x 1e28 exceeds float, so infinity or any value above 1e30 passes; the row is
        // there for the index clamp.
        if (std::isinf(c.r))
            EXPECT_TRUE(r > 1e30f || std::isinf(r)) << r;
        else
            EXPECT_FLOAT_EQ(r, c.r) << c.t;
    }
    // The index also stops at 0 from below: weight -0.1 between factors 1 and 2 gives 0.9, hence
    // -9 before the clamp.
    EXPECT_EQ(ioboard_calc_sensor_resistance(0, -2.5f), 0.0f); /* t = -10: r = -9, clamped */
}

TEST_F(Data, CustomTableAppliesAndNullSwitchesItOff)
{
    complete_set1();
    for (int i = 0; i < 40; ++i)
        apply(refs('k', 0, 1000, 0, 0, 100));
    float table[21];
    // With the main factors all 1, the result shows the custom factor alone. t = 250 falls midway
    // between the first two custom entries, 1 and 2, giving 1.5.
    for (float& f : table)
        f = 1.0f;
    ioboard_set_cal_table(table);
    ioboard_set_cal_function(1);
    ioboard_set_cal_zero_ohm_offset(0.0f);
    const float cust[5] = {1.0f, 2.0f, 2.0f, 2.0f, 2.0f};
    ioboard_set_cust_cal_table(cust);
    {
        IoBoardLock lock;
        EXPECT_FLOAT_EQ(ioboard_calc_sensor_resistance(0, 250.0f / 4.0f), 250.0f * 1.5f);
    }
    ioboard_set_cust_cal_table(nullptr);
    IOBOARDWORKINGDATA_T w{};
    ASSERT_TRUE(ioboard_get_working_data(&w));
    EXPECT_EQ(w.isCustCalTableSet, 0);
    EXPECT_EQ(w.custCalTable[1], 2.0f); /* values stay */
    IoBoardLock lock;
    EXPECT_FLOAT_EQ(ioboard_calc_sensor_resistance(0, 250.0f / 4.0f), 250.0f);
}

// Outputs are preset to values no failure produces, so each check proves that a refused read
// overwrites them: -1 for voltages, 0 for the RPM frequency and for switch state and count.
TEST_F(Data, AccessorRangesAndFailureValues)
{
    float v = 5;
    /* Not complete: valid channel still refused. */
    EXPECT_FALSE(ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &v));
    EXPECT_EQ(v, -1.0f);
    EXPECT_FALSE(ioboard_get_supply_voltage(&v));
    EXPECT_EQ(v, -1.0f);
    EXPECT_FALSE(ioboard_get_rpm_frequency_data(&v));
    EXPECT_EQ(v, 0.0f);
    BOOL s = 1;
    U16 n = 9;
    EXPECT_FALSE(ioboard_get_switch_in_data(DIG_IN_CHANNEL_1, &s, &n));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(n, 0);

    complete_set1();
    EXPECT_TRUE(ioboard_get_adc_mux_data(ANALOG_CHANNEL_8, &v)); /* no "J" yet: 0 */
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(ioboard_get_switch_in_data(DIG_IN_CHANNEL_3, &s, &n));
    // 0 and 15 are the nearest values outside channels 1 to 14. The data is complete by now, so
    // only the range can cause the refusal.
    for (int ch : {0, 15})
    {
        v = 5;
        EXPECT_FALSE(ioboard_set_adc_mux_config(static_cast<ANALOG_CHANNEL_T>(ch), 1, 1));
        EXPECT_FALSE(ioboard_get_adc_mux_data(static_cast<ANALOG_CHANNEL_T>(ch), &v));
        EXPECT_EQ(v, -1.0f);
        EXPECT_FALSE(ioboard_set_adc_mux_filter_rate(static_cast<ANALOG_CHANNEL_T>(ch), 1.0f));
    }
    EXPECT_FALSE(ioboard_set_relay_out_pwm_duty_cycle(static_cast<DIG_OUT_CHANNEL_T>(9), 1));
    EXPECT_FALSE(ioboard_get_relay_out_data(static_cast<DIG_OUT_CHANNEL_T>(0), &v));
    EXPECT_FALSE(ioboard_get_switch_in_data(static_cast<DIG_IN_CHANNEL_T>(4), &s, &n));
    BOOL r = 1, g = 1;
    EXPECT_FALSE(ioboard_get_adc_mux_config(static_cast<ANALOG_CHANNEL_T>(15), &r, &g));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    ioboard_set_adc_mux_config(ANALOG_CHANNEL_14, 1, 0);
    EXPECT_TRUE(ioboard_get_adc_mux_config(ANALOG_CHANNEL_14, &r, &g));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
}

// A relay's on/off state is not stored apart from its duty: switching on writes 255, switching off
// reads back as off, and a duty of 10 already reads as on. The PWM frequency has a floor of 3 and
// no upper limit within U8. None of these setters needs complete data.
TEST_F(Data, RelaySettersShareTheDuty)
{
    struct Case
    {
        U8 in, stored;
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {255, 255}};
    for (const Case& c : cases)
    {
        ioboard_set_relay_out_pwm_frequency(c.in);
        IoBoardLock lock;
        EXPECT_EQ(m_data.stream.pwmFrequency, c.stored) << int(c.in);
    }
    U8 duty = 0;
    ioboard_set_relay_out_config(DIG_OUT_CHANNEL_1, 1);
    ASSERT_TRUE(ioboard_get_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, &duty));
    EXPECT_EQ(duty, 255);
    BOOL on = 0;
    ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, 10);
    ASSERT_TRUE(ioboard_get_relay_out_config(DIG_OUT_CHANNEL_1, &on));
    EXPECT_EQ(on, 1);
    ioboard_set_relay_out_config(DIG_OUT_CHANNEL_1, 0);
    ASSERT_TRUE(ioboard_get_relay_out_config(DIG_OUT_CHANNEL_1, &on));
    EXPECT_EQ(on, 0);
}

// The platform's product id decides, not the one in the state block, which the fixture leaves at
// PLATFORM_PELMARB throughout. A refusal leaves the wanted set at 1; on the accepted variant even
// an argument of 0 asks for set 2.
TEST_F(Data, ThirdConnectorOnlyOnTheTouchVariant)
{
    test_os_set_product_id(PLATFORM_PELMARA);
    EXPECT_FALSE(ioboard_enable_third_connector(1));
    EXPECT_EQ(m_data.stream.wantedStreamSet, 1u);
    test_os_set_product_id(PLATFORM_PELMARB);
    EXPECT_TRUE(ioboard_enable_third_connector(0));
    EXPECT_EQ(m_data.stream.wantedStreamSet, 2u);
}
