/* The text renderer: one line of UTF-8 text in a TrueType font, anti-aliased through
 * FreeType's glyph caches, placed in a text box by two alignments, clipped to the box and
 * the layer and blended into a layer with an opacity. */
#ifndef FREETYPE_API_H
#define FREETYPE_API_H

#include "kit_types.h"

/* Inclusive edges in layer coordinates. */
typedef struct
{
    int Left;
    int Top;
    int Right;
    int Bottom;
} FTF_RECT_T;

typedef struct
{
    FTF_RECT_T Rect;
    unsigned FontIndex;  /* row of the font table, also FreeType's face id */
    unsigned FontHeight; /* nominal height in pixels */
    LAYER_T Layer;
    U16 TextColour;
    FTF_HORIZONTAL_ALIGNMENT_T TextHorizontalAlignment;
    FTF_VERTICAL_ALIGNMENT_T TextVerticalAlignment;
    int CharSpacingAdjust; /* pixels between two glyphs, may be negative */
} FTF_TEXTBOX_T;

/* Glyphs one call collects at most: a widget text holds up to 254 characters, and every
 * character is at least one byte. Longer texts are cut there. */
#define FTF_MAX_GLYPHS 254

/* Starts FreeType and its caches (1 MiB budget) over the font table; faces open on first
 * use. Returns FreeType's error code, 0 on success. */
S32 FTFInit(const FTF_FONT_DATA_T* pFontTable, U32 numFonts);

/* Draws the text into the box and reports the drawn box to the dirty rectangles and the
 * element. Returns the number of glyphs collected, also those outside the box. */
U32 FTFBlitTextBoxExEle(U32 elementId, const FTF_TEXTBOX_T* pTextBox, const char* pText, U32 opacity);

#define FTFBlitTextBoxEx(pTextBox, pText, opacity)                                                           \
    FTFBlitTextBoxExEle(ELEMENTID_INVALID, (pTextBox), (pText), (opacity))
#define FTFBlitTextBoxEle(elementId, pTextBox, pText)                                                        \
    FTFBlitTextBoxExEle((elementId), (pTextBox), (pText), 100)
#define FTFBlitTextBox(pTextBox, pText) FTFBlitTextBoxExEle(ELEMENTID_INVALID, (pTextBox), (pText), 100)

/* The face requester handed to FreeType's cache manager (face id = font table row).
 * Declared only where FreeType's headers are included. */
#ifdef FTCACHE_H_
FT_Error FTCFaceRequester(FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* pFace);
#endif

#endif /* FREETYPE_API_H */
