/* Rendered glyph runs of the text renderer. A run is what collecting one text gave:
 * for a font, height, spacing and text, the line's width, the font's ascender and
 * descender, and each glyph's pen position, metrics and a copy of its coverage. A text
 * drawn again is then placed, clipped and blended from the run without a FreeType
 * lookup. Colour, opacity, box and layer are applied at every draw and are no part of
 * a run, so a cached draw writes exactly the pixels of an uncached one.
 *
 * Fixed memory, nothing allocated: the runs' bytes live in one ring of
 * TEXT_RUN_CACHE_BYTES, their entries in a table of sets. Storing a run evicts every
 * run whose bytes it overwrites and, in a full set, the oldest run of that set. A run
 * larger than a quarter of the ring is not kept. Main thread only, like the renderer. */
#ifndef TEXT_RUN_CACHE_H
#define TEXT_RUN_CACHE_H

#include <span>
#include "kit_types.h"
#include "text_glyph_source.h"

#define TEXT_RUN_CACHE_BYTES (128u * 1024u)

/* What a run is found by. The text is the whole NUL-terminated string. */
typedef struct
{
    U32 font;
    U32 height;
    int spacing;
    const char* text;
    U32 textLength;
    U32 hash;
} TEXT_RUN_KEY_T;

/* The line of a run. */
typedef struct
{
    U32 count; /* glyphs collected */
    S64 width; /* final pen position */
    S32 ascender;
    S32 descender; /* 26.6, as the glyph source gives them */
} TEXT_RUN_LINE_T;

/* One glyph of a run: its pen position and bitmap. A found run's bitmaps point into
 * the cache and stay valid until the next store or clear. */
typedef struct
{
    S64 pen;
    FTF_GLYPH_BITMAP_T bitmap;
} TEXT_RUN_GLYPH_T;

typedef struct
{
    U32 hits;
    U32 misses;
    U32 stored;
    U32 evicted;
} TEXT_RUN_CACHE_STATS_T;

TEXT_RUN_KEY_T TextRunKey(U32 font, U32 height, int spacing, const char* text);
/* On a hit fills the line and its first line.count glyphs (glyphs holds at least
 * FTF_MAX_GLYPHS) and returns TRUE. */
BOOL TextRunFind(const TEXT_RUN_KEY_T* key, TEXT_RUN_LINE_T* line, std::span<TEXT_RUN_GLYPH_T> glyphs);
/* Keeps a copy of the run (bitmaps included) when it fits. */
void TextRunStore(const TEXT_RUN_KEY_T* key, const TEXT_RUN_LINE_T* line,
                  std::span<const TEXT_RUN_GLYPH_T> glyphs);
/* Drops every run and zeroes the counts: the fonts or the glyph source changed. */
void TextRunCacheClear(void);
TEXT_RUN_CACHE_STATS_T TextRunCacheStats(void);

#endif /* TEXT_RUN_CACHE_H */
