/* A synthetic glyph source for exact tests of the text renderer: three fonts with known
 * metrics, glyph shapes, kerning pairs and failures, and a count of held cache nodes. */
#ifndef SYNTHETIC_GLYPHS_H
#define SYNTHETIC_GLYPHS_H

#include "text_glyph_source.h"

/* Fonts: 0 kerns, 1 does not, 2 cannot be had at any height (size lookup fails). */
constexpr U32 kSynthFonts = 3;
constexpr U32 kSynthKerningFont = 0;
constexpr U32 kSynthPlainFont = 1;
constexpr U32 kSynthBrokenFont = 2;

/* Metrics of every font: ascender 8.3 px (A = 8 after rounding down), descender -3 px. */
constexpr S32 kSynthAscent = 8;
constexpr S32 kSynthDescent = 3;

/* Ordinary glyph (any code point not listed below, glyph index = code point): 3 x 4
 * bitmap, left 1, top 4 (sits on the baseline), advance 5, full coverage. */
constexpr int kGlyphW = 3, kGlyphH = 4, kGlyphLeft = 1, kGlyphTop = 4, kGlyphAdvance = 5;
/* 'X' is not in the font: glyph index 0, the missing-glyph shape (2 x 2, left 0, top 2,
 * advance 4). */
constexpr int kMissingW = 2, kMissingH = 2, kMissingAdvance = 4;
/* 'F' has a glyph index but its bitmap cannot be had. */
/* 'g' has a descender: 3 x 6, top 3 (3 rows above the baseline, 3 below). */
/* 'M' fills its whole advance: 5 x 4, left 0, top 4, so a line of them has no gaps. */
/* '#' has a coverage gradient 0, 64, 128 / 255, 1, 0 (3 x 2, top 2). */
/* Kerning in font 0: "AV" -2.5 px (floors to -3), "To" +1.25 px (floors to +1). */
constexpr S32 kKernAV = -3, kKernTo = 1;

void SynthInstall();   /* makes the renderer draw from the synthetic source */
void SynthUninstall(); /* back to FreeType */
/* Nodes looked up and not yet released; lookups made. */
int SynthHeldNodes();
int SynthLookups();
void SynthResetCounters();

#endif /* SYNTHETIC_GLYPHS_H */
