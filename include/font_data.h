/* The six TrueType files of the font table, compiled into the program as byte arrays at
 * build time (data/), each with a 32-bit word holding its length in bytes. */
#ifndef FONT_DATA_H
#define FONT_DATA_H

#include "kit_types.h"

extern const U8 TTFONT_ARIAL[];
extern const U32 TTFONT_ARIAL_SIZE;
extern const U8 TTFONT_COURIER[];
extern const U32 TTFONT_COURIER_SIZE;
extern const U8 TTFONT_COURBDNUM[];
extern const U32 TTFONT_COURBDNUM_SIZE;
extern const U8 TTFONT_FUTURE[];
extern const U32 TTFONT_FUTURE_SIZE;
extern const U8 TTFONT_COMIC[];
extern const U32 TTFONT_COMIC_SIZE;
extern const U8 TTFONT_MICRO[];
extern const U32 TTFONT_MICRO_SIZE;

#endif /* FONT_DATA_H */
