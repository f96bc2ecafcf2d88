// The compiled-in assets: every font row opens in FreeType with the properties the
// renderer relies on (Unicode charmap 0, outlines, kerning where the row needs it, the
// scripts it must cover), and the kit's images have their sizes and the BITMAPA layout.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "font_data.h"
#include "kit_images.h"
#include "text_output.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{
// Checks the compiled-in font table through FreeType itself, and the kit images by reading their
// headers and a few chosen pixels. Each font test gets a fresh library from the fixture, opens
// rows with Open(), and frees the faces before TearDown() closes the library. The tests cover
// table order, charmap and outlines, kerning, script coverage and the exact contents of the number
// font. The image test needs no FreeType and stands apart from the fixture.
class FontRows : public ::testing::Test
{
protected:
    // ASSERT stops the test here if the library fails to start, since every later call needs it.
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&lib), 0); }
    void TearDown() override { FT_Done_FreeType(lib); }

    // Opens face 0 of a row directly from the compiled-in bytes. FreeType does not copy them, so
    // they must outlive the face. A failure is recorded without stopping the test and returns
    // null, which is why callers that go on to read the face check it first. The caller owns the
    // face and must free it.
    FT_Face Open(U32 row)
    {
        const FTF_FONT_DATA_T& f = gpaFreetypeFontData[row];
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Memory_Face(lib, f.pFontData, (FT_Long)*f.pFontDataLength, 0, &face), 0) << row;
        return face;
    }

    FT_Library lib = nullptr;
};

// A few letters of each script (capital and small where the script has them).
const std::vector<FT_ULong> LATIN = {'A', 'z', 0xE9};
// Capital and small alpha and omega: the first and last letters of each case, so a font holding
// only part of the alphabet is likely to show up.
const std::vector<FT_ULong> GREEK = {0x391, 0x3A9, 0x3B1, 0x3C9};
const std::vector<FT_ULong> CYRILLIC = {0x410, 0x42F, 0x430, 0x44F};
const std::vector<FT_ULong> HEBREW = {0x5D0, 0x5E9, 0x5EA};
const std::vector<FT_ULong> ARABIC = {0x627, 0x628, 0x644, 0x64A};

void ExpectCovers(FT_Face face, const std::vector<FT_ULong>& chars, const char* script)
{
    // Glyph index 0 is FreeType's answer for a character the charmap lacks. The loop reports every
    // missing character, not just the first.
    for (FT_ULong c : chars)
        EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << script << " U+" << std::hex << c;
}
} // namespace

TEST_F(FontRows, TableHasSixRowsInIndexOrder)
{
    EXPECT_EQ(gFreetypeNumFonts, 6u);
    // These comparisons are between addresses, not contents: each index constant must select the
    // row that points at exactly that font's array.
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTARIAL].pFontData, TTFONT_ARIAL);
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTCOURIER].pFontData, TTFONT_COURIER);
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTCOURIERBDNUM].pFontData, TTFONT_COURBDNUM);
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTFUTURE].pFontData, TTFONT_FUTURE);
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTCOMIC].pFontData, TTFONT_COMIC);
    EXPECT_EQ(gpaFreetypeFontData[FONT_INDEX_TTMICRO].pFontData, TTFONT_MICRO);
    EXPECT_EQ(*gpaFreetypeFontData[FONT_INDEX_TTCOURIERBDNUM].pFontDataLength, TTFONT_COURBDNUM_SIZE);
    for (U32 row = 0; row < gFreetypeNumFonts; ++row)
    {
        EXPECT_EQ(gpaFreetypeFontData[row].RenderMode, (U32)FTF_RENDER_TYPE_ALPHABLEND);
        // Every file starts with the TrueType version tag 0x00010000 (glyf outlines).
        const U8* d = gpaFreetypeFontData[row].pFontData;
        // The bytes are joined most significant first, as TrueType files store them: 0, 1, 0, 0
        // gives 1 << 16, which is 0x00010000.
        EXPECT_EQ((d[0] << 24) | (d[1] << 16) | (d[2] << 8) | d[3], 0x00010000) << row;
    }
}

TEST_F(FontRows, EveryRowHasUnicodeCharmapZeroAndOutlines)
{
    for (U32 row = 0; row < gFreetypeNumFonts; ++row)
    {
        FT_Face face = Open(row);
        ASSERT_NE(face, nullptr);
        ASSERT_GT(face->num_charmaps, 0) << row;
        // Position matters here: a Unicode charmap elsewhere in the list would not satisfy code
        // that selects charmap 0.
        EXPECT_EQ(face->charmaps[0]->encoding, FT_ENCODING_UNICODE) << row;
        EXPECT_TRUE(FT_IS_SCALABLE(face)) << row;
        EXPECT_TRUE(FT_IS_SFNT(face)) << row;
        // glyf outlines: FreeType loads an outline glyph for 'A' or '0'.
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
        // Charmap 0 is selected explicitly, so the lookup below does not depend on which charmap
        // FreeType chose when opening the face.
        FT_Set_Charmap(face, face->charmaps[0]);
        // The number font has no letters, so it is probed with a digit.
        const FT_UInt g = FT_Get_Char_Index(face, row == FONT_INDEX_TTCOURIERBDNUM ? '0' : 'A');
        ASSERT_NE(g, 0u) << row;
        // Embedded bitmaps are ruled out; otherwise a font carrying one for this size could return
        // a bitmap glyph and fail the format check.
        ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP), 0);
        EXPECT_EQ(face->glyph->format, FT_GLYPH_FORMAT_OUTLINE) << row;
        FT_Done_Face(face);
    }
}

TEST_F(FontRows, KerningInRowsZeroAndFive)
{
    for (U32 row : {FONT_INDEX_TTARIAL, FONT_INDEX_TTMICRO})
    {
        FT_Face face = Open(row);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(FT_HAS_KERNING(face)) << row;
        // A classic pair kerns: "AV" or "To" moves closer.
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 40), 0);
        // Both vectors start at zero, so a lookup that fails leaves no adjustment and cannot pass
        // the check below by chance.
        FT_Vector d1{}, d2{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_DEFAULT,
                       &d1);
        FT_Get_Kerning(face, FT_Get_Char_Index(face, 'T'), FT_Get_Char_Index(face, 'o'), FT_KERNING_DEFAULT,
                       &d2);
        // The sum lets either pair prove the point: -64 and 0 pass, while 0 and 0 fail. Values are
        // in 1/64 pixel, so -64 means one pixel closer.
        EXPECT_LT(d1.x + d2.x, 0) << row;
        FT_Done_Face(face);
    }
}

TEST_F(FontRows, ScriptCoverage)
{
    FT_Face f0 = Open(FONT_INDEX_TTARIAL);
    FT_Face f1 = Open(FONT_INDEX_TTCOURIER);
    for (FT_Face f : {f0, f1})
    {
        ExpectCovers(f, LATIN, "Latin");
        ExpectCovers(f, GREEK, "Greek");
        ExpectCovers(f, CYRILLIC, "Cyrillic");
        ExpectCovers(f, HEBREW, "Hebrew");
        ExpectCovers(f, ARABIC, "Arabic");
    }
    // The remaining rows are tested only for the scripts they are required to have; a script left
    // out here is not claimed to be absent.
    FT_Face f3 = Open(FONT_INDEX_TTFUTURE);
    ExpectCovers(f3, LATIN, "Latin");
    ExpectCovers(f3, GREEK, "Greek");
    ExpectCovers(f3, CYRILLIC, "Cyrillic");
    FT_Face f4 = Open(FONT_INDEX_TTCOMIC);
    ExpectCovers(f4, LATIN, "Latin");
    ExpectCovers(f4, CYRILLIC, "Cyrillic");
    FT_Face f5 = Open(FONT_INDEX_TTMICRO);
    ExpectCovers(f5, LATIN, "Latin");
    for (FT_Face f : {f0, f1, f3, f4, f5})
        FT_Done_Face(f);
}

TEST_F(FontRows, NumberFontHoldsExactlyTheNumberCharacters)
{
    FT_Face face = Open(FONT_INDEX_TTCOURIERBDNUM);
    ASSERT_NE(face, nullptr);
    std::vector<FT_ULong> mapped;
    FT_UInt g = 0;
    // FreeType walks the charmap in ascending character order and sets g to 0 at the end. The loop
    // therefore tests g and not c, and an empty charmap gives an empty list.
    for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g))
        mapped.push_back(c);
    // Listed in ascending order to match the walk, since vector equality compares positions too.
    // An extra character fails the test just as a missing one does.
    const std::vector<FT_ULong> expected = {0x20, 0x2D, 0x2E, '0', '1', '2', '3', '4',
                                            '5',  '6',  '7',  '8', '9', ':', 0xAD};
    EXPECT_EQ(mapped, expected);
    // Monospaced: every digit has the same advance.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    FT_Pos advance = -1;
    for (FT_ULong c = '0'; c <= '9'; ++c)
    {
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_DEFAULT), 0);
        // The first digit sets the reference and the others are compared with it; -1 means no
        // digit has been measured yet.
        if (advance < 0) advance = face->glyph->advance.x;
        EXPECT_EQ(face->glyph->advance.x, advance) << (char)c;
    }
    FT_Done_Face(face);
}

TEST(KitImages, SizesAndLayout)
{
    struct Case
    {
        // Points at the compiled-in image; the table owns nothing.
        const BITMAPA* image;
        U32 width, height;
    };
    const Case cases[] = {
        {up, 64, 48},     {up_s, 64, 48},    {down, 64, 48},        {down_s, 64, 48},      {left, 64, 48},
        {left_s, 64, 48}, {right, 64, 48},   {right_s, 64, 48},     {back, 64, 48},        {back_s, 64, 48},
        {blank, 64, 48},  {blank_s, 64, 48}, {needle_boss, 20, 20}, {touch_cross, 20, 20},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(c.image->nb_layer, 0);
        EXPECT_EQ(c.image->x, c.width);
        EXPECT_EQ(c.image->y, c.height);
    }
    // Key images: transparent rounded corners over the bar's background, an opaque middle;
    // pressed and released differ.
    EXPECT_EQ(up->data[0], 0xFFFF);
    // Pixels are stored row by row, so the index is row * width + column: 24 * 64 + 32 = 1568 is
    // the middle of a 64 x 48 key.
    EXPECT_NE(up->data[24 * 64 + 32], 0xFFFF);
    // Twenty pixels left of the middle, at index 1548 (row 24, column 12), the pressed and
    // released images must differ.
    EXPECT_NE(up->data[24 * 64 + 32 - 20], up_s->data[24 * 64 + 32 - 20]);
    // The cross marks its centre pixel (10, 10) and leaves its corners transparent.
    EXPECT_NE(touch_cross->data[10 * 20 + 10], 0xFFFF);
    EXPECT_EQ(touch_cross->data[0], 0xFFFF);
    // The hub is a disc: opaque centre, transparent corners.
    EXPECT_NE(needle_boss->data[10 * 20 + 10], 0xFFFF);
    EXPECT_EQ(needle_boss->data[0], 0xFFFF);
    // Index 19 * 20 + 19 = 399 is the last pixel of a 20 x 20 image, so opposite corners are both
    // checked.
    EXPECT_EQ(needle_boss->data[19 * 20 + 19], 0xFFFF);
}
