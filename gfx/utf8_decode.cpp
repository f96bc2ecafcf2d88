// UTF-8 decoder of the text renderer. Lengths come from the first byte; every
// following byte must be a continuation byte. Overlong three- and four-byte
// forms, surrogates and values up to 0x13FFFF are passed on as they are (the
// font shows its missing glyph).
#include "utf8_decode.h"

namespace
{
// Length of a sequence by its first byte; 0 marks a byte that cannot start one.
constexpr U32 SequenceLength(U8 b0)
{
    if (b0 <= 0x7Fu) return 1;
    if (b0 <= 0xC1u) return 0;
    if (b0 <= 0xDFu) return 2;
    if (b0 <= 0xEFu) return 3;
    if (b0 <= 0xF4u) return 4;
    return 0;
}

constexpr bool IsContinuation(U8 b)
{
    return (b & 0xC0u) == 0x80u;
}

constexpr U32 LEAD_MASK[5] = {0u, 0x7Fu, 0x1Fu, 0x0Fu, 0x07u};
} // namespace

U32 Utf8DecodeNext(const char* p, U32* pCodePoint)
{
    const U8* s = reinterpret_cast<const U8*>(p);
    const U32 length = SequenceLength(s[0]);
    if (length == 0) return 0;
    U32 cp = s[0] & LEAD_MASK[length];
    for (U32 i = 1; i < length; ++i)
    {
        // The terminating NUL is no continuation byte, so a truncated sequence
        // stops here without reading past the text.
        if (!IsContinuation(s[i])) return 0;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    if (cp == 0) return 0;
    *pCodePoint = cp;
    return length;
}
