/* Where the text renderer gets its glyphs: FreeType's caches in the program, a
 * synthetic source in the tests, so layout, clipping and blending can be
 * checked exactly. */
#ifndef TEXT_GLYPH_SOURCE_H
#define TEXT_GLYPH_SOURCE_H

#include "kit_types.h"

/* One glyph's coverage bitmap and metrics, as FreeType's small bitmaps hold
 * them. */
typedef struct
{
    const U8* buffer; /* coverage 0..255, rows pitch bytes apart; null for an
                         empty glyph */
    int width;
    int height;
    int left; /* columns from the pen to the first bitmap column */
    int top;  /* rows from the top bitmap row up to the baseline */
    int pitch;
    int xadvance;
} FTF_GLYPH_BITMAP_T;

typedef struct
{
    /* The source can draw (FreeType started). */
    BOOL (*isReady)(void);
    /* Rows of the font table. */
    U32 (*numFonts)(void);
    /* Ascender and descender in 26.6 pixels and whether the face kerns; FALSE
     * when the font cannot be had at that height. */
    BOOL(*lookupSize)
    (U32 fontIndex, U32 height, S32* pAscender, S32* pDescender, BOOL* pHasKerning);
    /* Glyph index of a code point in charmap 0; 0 for a character the font lacks.
     */
    U32 (*charIndex)(U32 fontIndex, U32 codePoint);
    /* Horizontal kerning of a glyph pair in 26.6 pixels. */
    S32 (*kerning)(U32 fontIndex, U32 height, U32 leftGlyph, U32 rightGlyph);
    /* The glyph's bitmap, held through *ppNode until release; FALSE when it
     * cannot be had. */
    BOOL(*lookupGlyph)
    (U32 fontIndex, U32 height, U32 glyphIndex, FTF_GLYPH_BITMAP_T* pGlyph, void** ppNode);
    void (*release)(void* pNode);
} FTF_GLYPH_SOURCE_T;

/* The FreeType source of the program. */
const FTF_GLYPH_SOURCE_T* FTFFreeTypeGlyphSource(void);
/* Replaces the renderer's source (null: back to FreeType); returns the previous
 * one. */
const FTF_GLYPH_SOURCE_T* FTFSetGlyphSource(const FTF_GLYPH_SOURCE_T* pSource);

#endif /* TEXT_GLYPH_SOURCE_H */
