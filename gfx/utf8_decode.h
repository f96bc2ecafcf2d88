/* UTF-8 decoding for the text renderer: one code point at a time, with no state
 * kept between texts, so a bad sequence in one text never affects the next. */
#ifndef UTF8_DECODE_H
#define UTF8_DECODE_H

#include "kit_types.h"

/* Decodes the sequence starting at p (a NUL-terminated text). Returns the
 * number of bytes it used (1..4) and stores the code point; returns 0 at the
 * terminating NUL, at a decoded code point of 0, and at an invalid or truncated
 * sequence: the text ends there. */
U32 Utf8DecodeNext(const char* p, U32* pCodePoint);

#endif /* UTF8_DECODE_H */
