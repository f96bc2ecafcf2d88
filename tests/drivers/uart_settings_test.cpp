/* Speed table and custom divisor of the serial ports. */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "uart_settings.h"

namespace
{
TEST(UartSpeedTable, CodesMapToTheirRatesAndUnknownCodesTo1200)
{
    // The position in the list is the code under test, so code 9 must give 115200. The order
    // matters as much as the values.
    const U32 rates[] = {110,   300,   1200,   2400,   4800,   9600,  19200,
                         38400, 57600, 115200, 230400, 460800, 921600};
    for (U32 code = 0; code < 13; ++code)
        EXPECT_EQ(uart_bitrate_from_code(code), rates[code]) << "code " << code;
    // 13 is the first code past the table, and 0xFFFFFFFF shows that the fallback also holds for
    // the largest U32.
    for (U32 code : {13u, 14u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(uart_bitrate_from_code(code), 1200u) << code;
}

TEST(UartSpeedTable, CodesMapToTheirTermiosSpeeds)
{
    const speed_t speeds[] = {B110,   B300,   B1200,   B2400,   B4800,   B9600,  B19200,
                              B38400, B57600, B115200, B230400, B460800, B921600};
    for (U32 code = 0; code < 13; ++code)
        EXPECT_EQ(uart_speed_from_code(code), speeds[code]) << "code " << code;
    // The termios table falls back at the same code as the bit-rate table, so the two stay in step
    // for codes out of range.
    for (U32 code : {13u, 99u})
        EXPECT_EQ(uart_speed_from_code(code), static_cast<speed_t>(B1200)) << code;
}

struct FramingCase
{
    // The name becomes the suffix of the test's name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    U32 dataBits, stopBits, parity;
    tcflag_t cflag; /* without the speed bits */
    friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

class UartFraming : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(UartFraming, ControlFlagsAreExactlyTheFramingAndTheRestIsRaw)
{
    const FramingCase& c = GetParam();
    struct termios tio;
    // Every bit is set beforehand, so a field the function does not write shows up in the zero
    // checks below.
    memset(&tio, 0xFF, sizeof(tio));
    uart_build_termios(&tio, B19200, c.dataBits, c.stopBits, c.parity);
    // The speed bits are masked out because the speed is read back on its own below. Comparing for
    // equality, not testing single flags, also catches a flag that should not be there.
    EXPECT_EQ(tio.c_cflag & ~static_cast<tcflag_t>(CBAUD | CBAUDEX), c.cflag);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_iflag, 0u);
    EXPECT_EQ(tio.c_oflag, 0u);
    EXPECT_EQ(tio.c_lflag, 0u);
    // VMIN and VTIME are among these. With both at 0 a raw read returns at once with whatever is
    // there.
    for (cc_t cc : tio.c_cc)
        EXPECT_EQ(cc, 0);
}

// The three numbers are codes, not counts: data bits 0 gives CS7, stop bits 1 gives CSTOPB, parity
// 1 is odd and 2 is even. The last case, 5/2/9, fixes the result for codes outside these: 8 bits,
// one stop bit, even parity.
INSTANTIATE_TEST_SUITE_P(
    Cases, UartFraming,
    ::testing::Values(FramingCase{"EightNoneOne", 1, 0, 0, CREAD | CS8},
                      FramingCase{"SevenEvenOne", 0, 0, 2, CREAD | CS7 | PARENB},
                      FramingCase{"EightOddTwo", 1, 1, 1, CREAD | CS8 | CSTOPB | PARENB | PARODD},
                      FramingCase{"SevenNoneTwo", 0, 1, 0, CREAD | CS7 | CSTOPB},
                      FramingCase{"OtherCodesMeanEightEvenOne", 5, 2, 9, CREAD | CS8 | PARENB}),
    [](const auto& info) { return std::string(info.param.name); });

struct DivisorCase
{
    const char* name;
    U32 baudBase, rate;
    UartCustomRate verdict;
    U32 divisor, actual;
    friend void PrintTo(const DivisorCase& c, std::ostream* os) { *os << c.name; }
};

class UartCustomDivisor : public ::testing::TestWithParam<DivisorCase>
{
};

// The bound is inclusive: 1020 for a wanted 1000 is exactly 2 % and Close, 1021 is Off. A rate of
// twice the base still rounds 0.5 up to divisor 1, while 3000001 rounds to 0 and is Impossible. At
// 4000000000 adding half the rate to the base would exceed 32 bits.
TEST_P(UartCustomDivisor, NearestDivisorAndTheTwoPercentBound)
{
    const DivisorCase& c = GetParam();
    // 77 is not an expected value of any case, so the Impossible cases prove that both outputs are
    // set to 0.
    U32 divisor = 77, actual = 77;
    EXPECT_EQ(uart_custom_divisor(c.baudBase, c.rate, &divisor, &actual), c.verdict);
    EXPECT_EQ(divisor, c.divisor);
    EXPECT_EQ(actual, c.actual);
}

/* Expected values worked out by hand: divisor = round(base / rate), actual = base / divisor. */
INSTANTIATE_TEST_SUITE_P(
    Cases, UartCustomDivisor,
    ::testing::Values(DivisorCase{"Exact", 1500000, 250000, UartCustomRate::Close, 6, 250000},
                      DivisorCase{"RoundsToNearest", 1500000, 115200, UartCustomRate::Close, 13, 115384},
                      DivisorCase{"TwoPercentHigh", 1020, 1000, UartCustomRate::Close, 1, 1020},
                      DivisorCase{"JustAboveTwoPercent", 1021, 1000, UartCustomRate::Off, 1, 1021},
                      DivisorCase{"FarOff", 1500000, 1000000, UartCustomRate::Off, 2, 750000},
                      DivisorCase{"TwiceTheBase", 1500000, 3000000, UartCustomRate::Off, 1, 1500000},
                      DivisorCase{"AboveTwiceTheBase", 1500000, 3000001, UartCustomRate::Impossible, 0, 0},
                      DivisorCase{"RateZero", 1500000, 0, UartCustomRate::Impossible, 0, 0},
                      DivisorCase{"NoOverflowNearTheTop", 4000000000u, 4000000000u, UartCustomRate::Close, 1,
                                  4000000000u}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
