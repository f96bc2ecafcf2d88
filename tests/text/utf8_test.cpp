// The UTF-8 decoder: sequence lengths by first byte, continuation bytes, truncation, the
// code point formulas and the forms that are passed on rather than refused.
#include "utf8_decode.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    const char* bytes;
    U32 length; // 0: the text ends here
    U32 codePoint;
};

const Case CASES[] = {
    {"ascii", "A", 1, 0x41},
    {"del", "\x7F", 1, 0x7F},
    {"nul ends", "", 0, 0},
    {"continuation as first byte", "\x80", 0, 0},
    {"overlong two-byte lead C0", "\xC0\x80", 0, 0},
    {"overlong two-byte lead C1", "\xC1\xBF", 0, 0},
    {"two bytes, lowest", "\xC2\x80", 2, 0x80},
    {"two bytes e-acute", "\xC3\xA9", 2, 0xE9},
    {"two bytes, highest", "\xDF\xBF", 2, 0x7FF},
    {"three bytes euro", "\xE2\x82\xAC", 3, 0x20AC},
    {"three bytes overlong passed on", "\xE0\x81\x81", 3, 0x41},
    {"three bytes overlong zero ends", "\xE0\x80\x80", 0, 0},
    {"surrogate passed on", "\xED\xA0\x80", 3, 0xD800},
    {"three bytes, highest", "\xEF\xBF\xBF", 3, 0xFFFF},
    {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
    {"four bytes, overlong passed on", "\xF0\x80\x81\x81", 4, 0x41},
    {"four bytes above 10FFFF passed on", "\xF4\xBF\xBF\xBF", 4, 0x13FFFF},
    {"lead F5 invalid", "\xF5\x80\x80\x80", 0, 0},
    {"lead FF invalid", "\xFF", 0, 0},
    {"bad continuation", "\xC3(", 0, 0},
    {"bad second continuation", "\xE2\x82(", 0, 0},
    {"truncated two", "\xC3", 0, 0},
    {"truncated three", "\xE2\x82", 0, 0},
    {"truncated four", "\xF0\x9F\x98", 0, 0},
};
} // namespace

TEST(Utf8, Table)
{
    for (const Case& c : CASES)
    {
        U32 cp = 0xDEADBEEF;
        EXPECT_EQ(Utf8DecodeNext(c.bytes, &cp), c.length) << c.name;
        if (c.length != 0)
        {
            EXPECT_EQ(cp, c.codePoint) << c.name;
        }
    }
}

TEST(Utf8, TruncatedSequenceDoesNotReadPastTheTerminator)
{
    // The lead byte sits at the very end of an exact-size buffer: decoding must stop at
    // the NUL (ASan would flag a read past it).
    static const char buf[2] = {'\xF0', '\0'};
    U32 cp = 0;
    EXPECT_EQ(Utf8DecodeNext(buf, &cp), 0u);
}
