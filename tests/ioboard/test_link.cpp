/* Table tests of the link: checksum, hexadecimal fields, and the sentence reader's
 * edge cases, fed straight into the reader's buffer. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ioboard_private.h"
#include "test_doubles.h"

namespace
{
/* A sentence as the board would send it, checksum computed here independently. */
std::string framed(const std::string& text, bool lower = false)
{
    unsigned sum = 0;
    // The star counts towards the sum, so it is appended before the loop; the two checksum digits
    // and the CR stay outside it.
    const std::string body = text + "*";
    for (unsigned char c : body)
        sum += c;
    char cs[3];
    // The mask keeps the sum to two digits, which with the terminating NUL fill cs exactly.
    snprintf(cs, sizeof cs, lower ? "%02x" : "%02X", sum & 0xFF);
    return body + cs + "\r";
}

/* The text followed straight by the checksum over it, with no "*" between: the sum
 * itself is right, only the star is missing. */
std::string checksummed_without_star(const std::string& text)
{
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    char cs[3];
    snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return text + cs + "\r";
}

// The reader lives in the global m_data, so every test starts from a reset driver and an empty
// log; the checks on log lines rely on that.
class Reader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test_log_install();
        test_log_clear();
        ioboard_reset_for_test();
    }
    /* Scans the bytes; returns every sentence accepted. */
    std::vector<std::string> scan(const std::string& bytes)
    {
        // The bytes must fit into rxBuffer, as the copy does not check their length.
        IOBOARDREADER_T* r = &m_data.reader;
        std::memcpy(r->rxBuffer, bytes.data(), bytes.size());
        r->rxCount = static_cast<U32>(bytes.size());
        // Only the receive position is rewound here. A sentence begun in an earlier call stays in
        // the reader, so a test can split one over two calls.
        r->rxIndex = 0;
        std::vector<std::string> out;
        while (ioboard_scan_sentence(r))
            out.emplace_back(r->sentence);
        return out;
    }
};
} // namespace

TEST(Checksum, SumOfDollarToStarModulo256)
{
    // The first sum is 0xA5 and the second exactly 0xFF, so neither wraps; the last is 0x1FE, cut
    // to 0xFE. No text may contain a NUL, since strlen gives the length.
    struct Case
    {
        const char* text;
        U8 sum;
    } cases[] = {
        {"$W*", 0x24 + 0x57 + 0x2A},
        {"$T,1*", (0x24 + 0x54 + 0x2C + 0x31 + 0x2A) & 0xFF},
        {"", 0},
        {"\xFF\xFF", 0xFE}, /* wraps */
    };
    for (const Case& c : cases)
        EXPECT_EQ(ioboard_checksum(c.text, static_cast<U32>(strlen(c.text))), c.sum) << c.text;
}

TEST(Hex, U32FieldsOfEveryWidth)
{
    // The value is checked for failing fields too. Digits count by their position in the full
    // width: in "12G4" the 1 lands at bit 12 and the 2 at bit 8, giving 0x1200.
    struct Case
    {
        const char* text;
        U32 digits;
        BOOL ok;
        U32 value;
    } cases[] = {
        {"", 0, 1, 0},
        {"7", 1, 1, 7},
        {"aF", 2, 1, 0xAF},
        {"Ff", 2, 1, 0xFF},
        {"1234", 4, 1, 0x1234},
        {"DEADBEEF", 8, 1, 0xDEADBEEF},
        {"12G4", 4, 0, 0x1200}, /* digits taken so far */
        {"G", 1, 0, 0},
        {" 1", 2, 0, 0},
        {"123456789", 9, 1, 0x23456789}, /* the first digit's shift is 32: adds nothing */
        {"FFFFFFFFFF", 10, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        // A non-zero start value proves that the result is written even for an empty field or a
        // bad first digit, where 0 is expected.
        U32 v = 0xAAAAAAAA;
        EXPECT_EQ(ioboard_convert_asciihex_to_u32(c.text, c.digits, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Hex, U16TakesExactlyFourDigits)
{
    U16 v = 0;
    // The fifth character is a valid digit, so reading it would change the result.
    EXPECT_EQ(ioboard_convert_asciihex_to_u16("beef1", &v), 1);
    EXPECT_EQ(v, 0xBEEF);
    EXPECT_EQ(ioboard_convert_asciihex_to_u16("12*4", &v), 0);
    EXPECT_EQ(v, 0x1200);
}

TEST_F(Reader, AcceptsUpperAndLowerCaseChecksum)
{
    // This text sums to 0x2C2 with its star, so the digits are "C2" or "c2" and the letter case
    // really matters.
    const std::string w = "$W,b,03,A,07";
    EXPECT_EQ(scan(framed(w)), std::vector<std::string>{w + "*" + framed(w).substr(w.size() + 1, 2)});
    const auto lower = scan(framed(w, true));
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower[0].substr(0, w.size()), w);
}

TEST_F(Reader, DropsWrongChecksumSilentlyAndGoesOn)
{
    std::string bad = framed("$W,b,03,A,07");
    // The last character is the CR, so size - 2 is the second checksum digit. Here C2 becomes C0:
    // still valid hexadecimal, but the wrong sum.
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    const auto got = scan(bad + framed("$P,0001"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 7), "$P,0001");
    EXPECT_TRUE(test_log_lines().empty());
}

TEST_F(Reader, EdgeCasesOfTheByteRules)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts; /* accepted sentences without their checksum */
    } cases[] = {
        {"shorter than six with CR", "$A*\r" + framed("$B"), {"$B"}},
        {"bytes before the first dollar", "noise*12\r\n" + framed("$P,0001"), {"$P,0001"}},
        {"stray dollar restarts", "$W,b,0" + framed("$P,0002"), {"$P,0002"}},
        {"NUL discards", "$P,00" + std::string(1, '\0') + "03*XX\r" + framed("$P,0004"), {"$P,0004"}},
        {"CR alone is ignored", "\r\r" + framed("$P,0005"), {"$P,0005"}},
        {"doubled CR returns the sentence once", framed("$P,0006") + "\r", {"$P,0006"}},
        {"star in the wrong place", "$P,0007*1\r" + framed("$P,0008"), {"$P,0008"}},
        {"non-hex checksum", "$P,0009*G1\r", {}},
        {"no star before a right checksum",
         checksummed_without_star("$P,0010,") + framed("$P,0011"),
         {"$P,0011"}},
    };
    for (const Case& c : cases)
    {
        // Without this reset, bytes left from one case, such as an unfinished sentence, could
        // affect the next.
        ioboard_reset_for_test();
        const auto got = scan(c.bytes);
        ASSERT_EQ(got.size(), c.texts.size()) << c.name;
        // An accepted sentence keeps its star and two digits but not the CR, so dropping three
        // characters leaves the text.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].substr(0, got[i].size() - 3), c.texts[i]) << c.name;
    }
}

TEST_F(Reader, LongestSentenceIsCollectedOneMoreOverruns)
{
    /* 1022 characters from the "$" before the CR: "$" + body + "*CC". */
    const std::string body(1022 - 4, 'A');
    const std::string longest = framed("$" + body);
    ASSERT_EQ(longest.size(), 1023u);
    const auto got = scan(longest);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 1022u);
    EXPECT_TRUE(test_log_lines().empty());

    // One more "A" makes 1023 characters before the CR. The good sentence behind it in the same
    // buffer shows that reading recovers after the overrun.
    const std::string tooLong = framed("$" + body + "A");
    EXPECT_TRUE(scan(tooLong + framed("$P,0001")).size() == 1);
    EXPECT_EQ(test_log_count("I/O Board: Sentence buffer overrun!"), 1);
}

TEST_F(Reader, SentenceSpanningTwoReadsIsJoined)
{
    const std::string s = framed("$P,1234");
    // The first call ends after "$P,1" with no CR, so nothing is returned yet; the second supplies
    // "234", the checksum and the CR.
    EXPECT_TRUE(scan(s.substr(0, 4)).empty());
    const auto got = scan(s.substr(4));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 7), "$P,1234");
}
