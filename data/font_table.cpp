// The toolkit's font table: the six compiled-in fonts in FONT_INDEX_T order, handed to
// the text renderer at start-up. Which file each row holds is recorded in fonts.md.
#include "font_data.h"
#include "text_output.h"

const FTF_FONT_DATA_T gpaFreetypeFontData[FONT_INDEX_END] = {
    {TTFONT_ARIAL, &TTFONT_ARIAL_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
    {TTFONT_COURIER, &TTFONT_COURIER_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
    {TTFONT_COURBDNUM, &TTFONT_COURBDNUM_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
    {TTFONT_FUTURE, &TTFONT_FUTURE_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
    {TTFONT_COMIC, &TTFONT_COMIC_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
    {TTFONT_MICRO, &TTFONT_MICRO_SIZE, FTF_RENDER_TYPE_ALPHABLEND},
};

const U32 gFreetypeNumFonts = FONT_INDEX_END;
