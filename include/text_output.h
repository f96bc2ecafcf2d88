/* Text output API: the font table, the current text and number font settings, and the
 * functions that turn a point with alignments, or a framed box, into a text box for the
 * renderer. The widgets and the application write all their text through these. */
#ifndef TEXT_OUTPUT_H
#define TEXT_OUTPUT_H

#include "kit_types.h"

/* The six compiled-in fonts in FONT_INDEX_T order (library assets). */
extern const FTF_FONT_DATA_T gpaFreetypeFontData[];
extern const U32 gFreetypeNumFonts;

/* Nominal sizes in pixels. */
#define FONT5 8
#define FONT7 10
#define FONT8 12
#define FONT10 14
#define FONT12 16
#define FONT14 20
#define NUM7 10
#define NUM12 14
#define NUM14 16
#define NUM19 22
#define NUM32 32

#define LEFT_TXT HORIZONTAL_ALIGNMENT_LEFT
#define CENTER_TXT HORIZONTAL_ALIGNMENT_CENTRE
#define RIGHT_TXT HORIZONTAL_ALIGNMENT_RIGHT

/* Store size, alignment and spacing; the font index only when it names a row (0..5). */
void TextSetFont(FONT_INDEX_T fontIndex, U32 font_size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing);
void NumSetFont(FONT_INDEX_T fontIndex, U32 font_size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing);

/* Text placed against the point (x, y) by the two alignments; the point is clamped into
 * the layer first. */
void outtextxyExEle(U32 elementId, S32 x, S32 y, const char* str, FONT_INDEX_T fontIndex, U32 font_size,
                    FTF_HORIZONTAL_ALIGNMENT_T hAlign, FTF_VERTICAL_ALIGNMENT_T vAlign, U32 spacing,
                    U16 colour, U32 opacity, LAYER_T layer);
/* The same with the current text settings, top-aligned. */
void outtextxyftExEle(U32 elementId, S32 x, S32 y, const char* str, U16 colour, U32 opacity, LAYER_T layer);
/* A number with the current number settings, top-aligned; a centred number stays inside
 * the screen width. */
void outnumxyftExEle(U32 elementId, S32 x, S32 y, const char* str, U16 colour, U32 opacity, LAYER_T layer);
/* A box cleared to 0xFFFF, an optional frame, and the text at its top edge with the
 * current text alignment. */
void DrawTextBoxExEle(U32 elementId, S32 left, S32 top, S32 width, S32 height, THICKNESS_T border_thickness,
                      U16 border_colour, U32 font_size, U32 font_type, U16 font_colour, const char* str,
                      U32 opacity, LAYER_T layer);

#define outtextxyEx(x, y, str, fontIndex, font_size, hAlign, vAlign, spacing, colour, opacity, layer)        \
    outtextxyExEle(ELEMENTID_INVALID, (x), (y), (str), (fontIndex), (font_size), (hAlign), (vAlign),         \
                   (spacing), (colour), (opacity), (layer))
#define outtextxyftEx(x, y, str, colour, opacity, layer)                                                     \
    outtextxyftExEle(ELEMENTID_INVALID, (x), (y), (str), (colour), (opacity), (layer))
#define outnumxyftEx(x, y, str, colour, opacity, layer)                                                      \
    outnumxyftExEle(ELEMENTID_INVALID, (x), (y), (str), (colour), (opacity), (layer))
#define DrawTextBoxEx(left, top, width, height, border_thickness, border_colour, font_size, font_type,       \
                      font_colour, str, opacity, layer)                                                      \
    DrawTextBoxExEle(ELEMENTID_INVALID, (left), (top), (width), (height), (border_thickness),                \
                     (border_colour), (font_size), (font_type), (font_colour), (str), (opacity), (layer))

#endif /* TEXT_OUTPUT_H */
