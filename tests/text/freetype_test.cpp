// The renderer over real FreeType and the compiled-in fonts: the mended failure paths
// (a row FreeType cannot open, glyphs too big for the small-bitmap cache), long texts
// through the cache budget, and scenes compared with reviewed goldens. The goldens were
// made with FreeType 2.12.1 as Debian builds it and the font files of data/fonts.md;
// with another version or other files the comparisons are skipped (the rest still runs).
#include "freetype_api.h"
#include "text_output.h"

#include "dirtyrect.h"
#include "gfx_fixture.h"
#include "lcd_graphics.h"
#include "png_writer.h"
#include "testplatform.h"
#include "text_box.h"
#include "text_glyph_source.h"
#include "text_run_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef HMI_FONTS_AS_RECORDED
#define HMI_FONTS_AS_RECORDED 0
#endif

namespace
{
// The version the goldens were made with.
constexpr int kGoldenMajor = 2, kGoldenMinor = 12, kGoldenPatch = 1;

// The six fonts and a seventh row FreeType cannot open.
const U8 GARBAGE[64] = {1, 2, 3, 4};
const U32 GARBAGE_SIZE = sizeof(GARBAGE);
FTF_FONT_DATA_T m_table[7];
constexpr U32 kBrokenRow = 6;

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    // Goldens must not depend on the environment's FreeType properties (hinting engine,
    // stem darkening ...), which FT_Init_FreeType reads.
#ifdef _WIN32
    _putenv("FREETYPE_PROPERTIES=");
#else
    unsetenv("FREETYPE_PROPERTIES");
#endif
    for (U32 i = 0; i < 6; ++i)
        m_table[i] = gpaFreetypeFontData[i];
    m_table[kBrokenRow] = {GARBAGE, &GARBAGE_SIZE, FTF_RENDER_TYPE_ALPHABLEND};
    ASSERT_EQ(FTFInit(m_table, 7), 0);
}

bool BackChanged(U16 background)
{
    for (S32 i = 0; i < 2 * W() * H(); ++i)
        if (back()[i] != background) return true;
    return false;
}

class RealFreeType : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartOnce();
        gfx_reset(kProduct800);
    }
};

std::string VersionText()
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib, &major, &minor, &patch);
    FT_Done_FreeType(lib);
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%d.%d", major, minor, patch);
    return text;
}

U64 Fnv1a(const U16* p, size_t n)
{
    U64 h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
    {
        h = (h ^ (p[i] & 0xFF)) * 1099511628211ull;
        h = (h ^ (p[i] >> 8)) * 1099511628211ull;
    }
    return h;
}

std::map<std::string, std::string> Goldens()
{
    std::map<std::string, std::string> m;
    std::ifstream f(HMI_TEXT_SCENES_DIR "/goldens.txt");
    std::string name, hash;
    while (f >> name >> hash)
        m[name] = hash;
    return m;
}

// Composes the layers, writes the PNG when asked, and compares with the golden.
void FinishScene(const std::string& name)
{
    U16* buf = tp_display_buffer(tp_current_buffer());
    DirtyRectEnable(FALSE);
    merge_layers();
    DirtyRectEnable(TRUE);
    char hash[24];
    std::snprintf(hash, sizeof(hash), "%016llx", (unsigned long long)Fnv1a(buf, (size_t)(W() * H())));
    const char* dir = std::getenv("HMI_WRITE_TEXT_SCENES");
    if (dir != nullptr && *dir != '\0')
    {
        const std::string path = std::string(dir) + "/" + name + ".png";
        ASSERT_TRUE(write_png_rgb565(path.c_str(), buf, W(), H()));
        std::printf("scene %s %s\n", name.c_str(), hash);
    }
    const std::string version = VersionText();
    if (version != "2.12.1" || !HMI_FONTS_AS_RECORDED)
    {
        GTEST_SKIP() << "goldens were made with FreeType " << kGoldenMajor << "." << kGoldenMinor << "."
                     << kGoldenPatch << " and the fonts of data/fonts.md; this is FreeType " << version
                     << (HMI_FONTS_AS_RECORDED ? "" : " with other font files") << ": scene not compared";
    }
    // FreeType's rasterizer takes other arithmetic paths on 32-bit ARM; where that moves a
    // pixel the scene has a golden of its own for the architecture.
#if defined(__arm__)
    const std::string arch = "@armhf";
#else
    const std::string arch = "";
#endif
    const auto goldens = Goldens();
    auto it = goldens.find(name + arch);
    if (it == goldens.end()) it = goldens.find(name);
    ASSERT_NE(it, goldens.end()) << "no golden for scene " << name;
    EXPECT_EQ(it->second, hash) << "scene " << name
                                << " differs from its golden; look at it (HMI_WRITE_TEXT_SCENES=dir) and"
                                   " regenerate goldens.txt only if the change is intended";
}
// One line per font row, the five scripts of row 0.
void DrawAllRows()
{
    vLcdBlankerEx(MAKERGB565(16, 24, 40), ALPHA_COLOR);
    struct Line
    {
        U32 font, size;
        const char* text;
    };
    const Line lines[] = {
        {FONT_INDEX_TTARIAL, 22, "Row 0: AVATAR Wolf Tokyo, fjord 0123"},
        {FONT_INDEX_TTARIAL, 18, "Ελληνικά Кириллица עברית العربية"},
        {FONT_INDEX_TTCOURIER, 20, "Row 1: typewriter 0123 Жж שלום"},
        {FONT_INDEX_TTCOURIERBDNUM, 32, "-12.5 : 0123456789"},
        {FONT_INDEX_TTFUTURE, 24, "Row 3: Future Ωμέγα Жёлтый"},
        {FONT_INDEX_TTCOMIC, 26, "Row 4: informal hand Привет"},
        {FONT_INDEX_TTMICRO, 24, "ROW 5: AVANT TOWER WAY 0123"},
    };
    S32 y = 10;
    for (const Line& l : lines)
    {
        FTF_TEXTBOX_T box = TextBox(20, y, 779, y + 60, l.font, l.size);
        FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, l.text, 100);
        y += (S32)l.size + 16;
    }
}

// Alignments in framed boxes, a line clipped at both box edges, front-layer text at four
// opacities with spacing, a centred point text and a right-aligned number.
void DrawAlignmentOpacityLayers()
{
    vLcdBlankerEx(MAKERGB565(200, 200, 190), ALPHA_COLOR);
    for (S32 i = 0; i < 4; ++i)
        blockfillEx(0, 240 + i * 60, 799, 299 + i * 60, MAKERGB565(60 * i, 40, 160 - 30 * i), 100, LAYER1);
    // Framed boxes with the three horizontal and three vertical alignments.
    const FTF_HORIZONTAL_ALIGNMENT_T hs[3] = {HORIZONTAL_ALIGNMENT_LEFT, HORIZONTAL_ALIGNMENT_CENTRE,
                                              HORIZONTAL_ALIGNMENT_RIGHT};
    const FTF_VERTICAL_ALIGNMENT_T vs[3] = {VERTICAL_ALIGNMENT_TOP, VERTICAL_ALIGNMENT_CENTRE,
                                            VERTICAL_ALIGNMENT_BOTTOM};
    for (int i = 0; i < 3; ++i)
    {
        const S32 l = 20 + i * 260;
        rectangleEx(l - 1, 19, l + 240, 100, NORMAL, SOLID, BLACK, 100, LAYER1);
        FTF_TEXTBOX_T box = TextBox(l, 20, l + 239, 99, FONT_INDEX_TTARIAL, 20, NAVY);
        box.TextHorizontalAlignment = hs[i];
        box.TextVerticalAlignment = vs[i];
        FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, "Align gjpq", 100);
    }
    // A centred line wider than its box, clipped at both edges.
    rectangleEx(299, 119, 500, 170, NORMAL, SOLID, RED, 100, LAYER1);
    FTF_TEXTBOX_T wide = TextBox(300, 120, 499, 169, FONT_INDEX_TTARIAL, 28, MAROON);
    wide.TextHorizontalAlignment = HORIZONTAL_ALIGNMENT_CENTRE;
    FTFBlitTextBoxExEle(ELEMENTID_INVALID, &wide, "clipped at both box edges", 100);
    // Front-layer text over the coloured bands at four opacities, and spacing.
    const U32 opacities[4] = {25, 50, 75, 100};
    for (int i = 0; i < 4; ++i)
    {
        FTF_TEXTBOX_T box =
            TextBox(20, 250 + i * 60, 779, 299 + i * 60, FONT_INDEX_TTFUTURE, 30, WHITE_TEXT, LAYER2);
        box.CharSpacingAdjust = i;
        char text[64];
        std::snprintf(text, sizeof(text), "opacity %u%%, spacing %d", opacities[i], i);
        FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, text, opacities[i]);
    }
    // Text through the API at a point, top-aligned at row 200, and a number.
    outtextxyEx(400, 200, "outtextxyEx centred at (400, 200)", FONT_INDEX_TTCOURIER, 16,
                HORIZONTAL_ALIGNMENT_CENTRE, VERTICAL_ALIGNMENT_TOP, 0, BLACK, 100, LAYER1);
    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, 22, HORIZONTAL_ALIGNMENT_RIGHT, 3);
    outnumxyftEx(780, 200, "-123.45", BLUE, 100, LAYER1);
}

// A scene is drawn twice: first every text from FreeType, then every text from the run
// cache; both must match the golden.
void DrawSceneTwice(const std::string& name, const std::function<void()>& draw)
{
    TextRunCacheClear();
    gfx_reset(kProduct800);
    draw();
    FinishScene(name);
    const TEXT_RUN_CACHE_STATS_T first = TextRunCacheStats();
    EXPECT_EQ(first.stored, first.misses) << name << ": every text of the scene fits the cache";
    gfx_reset(kProduct800);
    draw();
    const TEXT_RUN_CACHE_STATS_T second = TextRunCacheStats();
    EXPECT_EQ(second.misses, first.misses) << name << ": the second time every text comes from the cache";
    EXPECT_EQ(second.hits - first.hits, first.hits + first.misses) << name;
    FinishScene(name);
}

// Texts of every kind the renderer meets, in both layers, at several opacities, with
// spacing that makes glyphs overlap, clipped boxes, a missing glyph and a text too long
// for the cache. Returns both layers and the glyph counts.
std::vector<U16> DrawCacheScene(std::vector<U32>* counts, bool reversed = false)
{
    gfx_reset(kProduct800);
    vLcdBlankerEx(MAKERGB565(30, 60, 90), ALPHA_COLOR);
    blockfillEx(0, 200, 799, 300, MAKERGB565(200, 180, 40), 100, LAYER1);
    struct Text
    {
        U32 font, size;
        FTF_HORIZONTAL_ALIGNMENT_T h;
        FTF_VERTICAL_ALIGNMENT_T v;
        int spacing;
        LAYER_T layer;
        U32 opacity;
        FTF_RECT_T rect;
        const char* text;
    };
    static const std::string longText(254, 'W'); // past a quarter of the cache at 20 px
    const Text texts[] = {
        {0,
         22,
         HORIZONTAL_ALIGNMENT_LEFT,
         VERTICAL_ALIGNMENT_TOP,
         0,
         LAYER1,
         100,
         {10, 10, 799, 60},
         "AVATAR Wolf"},
        {2,
         13,
         HORIZONTAL_ALIGNMENT_CENTRE,
         VERTICAL_ALIGNMENT_TOP,
         1,
         LAYER1,
         100,
         {0, 70, 200, 100},
         "100"},
        {0,
         30,
         HORIZONTAL_ALIGNMENT_CENTRE,
         VERTICAL_ALIGNMENT_CENTRE,
         0,
         LAYER1,
         100,
         {288, 360, 512, 400},
         "USB Inserted"},
        {3,
         24,
         HORIZONTAL_ALIGNMENT_RIGHT,
         VERTICAL_ALIGNMENT_BOTTOM,
         2,
         LAYER2,
         50,
         {0, 200, 790, 300},
         "Ωμέγα Жёлтый"},
        {1,
         16,
         HORIZONTAL_ALIGNMENT_LEFT,
         VERTICAL_ALIGNMENT_CENTRE,
         -6,
         LAYER2,
         75,
         {20, 220, 799, 280},
         "overlapping glyphs"},
        {5,
         20,
         HORIZONTAL_ALIGNMENT_CENTRE,
         VERTICAL_ALIGNMENT_TOP,
         4,
         LAYER1,
         100,
         {300, 120, 420, 170},
         "CLIPPED AT BOTH EDGES"},
        {2, 24, HORIZONTAL_ALIGNMENT_LEFT, VERTICAL_ALIGNMENT_TOP, 0, LAYER1, 100, {600, 10, 799, 60}, "A-1"},
        {4,
         18,
         HORIZONTAL_ALIGNMENT_LEFT,
         VERTICAL_ALIGNMENT_TOP,
         0,
         LAYER2,
         25,
         {10, 420, 799, 479},
         "Привет"},
        {0,
         20,
         HORIZONTAL_ALIGNMENT_LEFT,
         VERTICAL_ALIGNMENT_TOP,
         -10,
         LAYER1,
         100,
         {0, 320, 799, 350},
         longText.c_str()},
    };
    counts->clear();
    std::vector<Text> order(std::begin(texts), std::end(texts));
    if (reversed) std::reverse(order.begin(), order.end());
    for (const Text& t : order)
    {
        FTF_TEXTBOX_T box = TextBox(t.rect.Left, t.rect.Top, t.rect.Right, t.rect.Bottom, t.font, t.size,
                                    MAKERGB565(250, 240, 230), t.layer);
        box.TextHorizontalAlignment = t.h;
        box.TextVerticalAlignment = t.v;
        box.CharSpacingAdjust = t.spacing;
        counts->push_back(FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, t.text, t.opacity));
    }
    std::vector<U16> layers(back(), back() + 2 * W() * H());
    layers.insert(layers.end(), front(), front() + 2 * W() * H());
    return layers;
}

// Distinct texts at 30 pixels (about 2 KB of glyph runs each), drawn off screen, until
// the cache has evicted n more runs.
void FillCacheUntilEvicted(U32 n)
{
    const U32 target = TextRunCacheStats().evicted + n;
    for (int i = 0; TextRunCacheStats().evicted < target; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "filler %d", i);
        FTF_TEXTBOX_T box = TextBox(0, 700, 799, 959, FONT_INDEX_TTARIAL, 30);
        FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, text, 100);
    }
}
} // namespace

TEST_F(RealFreeType, RowFreeTypeCannotOpenDrawsAndReportsNothing)
{
    FTF_TEXTBOX_T box = TextBox(10, 10, 700, 200, kBrokenRow, 20);
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "Hello", 100), 0u);
    EXPECT_FALSE(BackChanged(0));
    EXPECT_EQ(DirtyRectGetFirst(), nullptr);
    box.FontIndex = 7; // beyond the table
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "Hello", 100), 0u);
}

/* FreeType's cache keeps a handful of sizes; once they are all taken, the next size is
 * made by recycling the oldest one. A row whose face cannot be opened must still draw
 * nothing then, and leave the cache sound for the rows that follow. */
TEST_F(RealFreeType, RowFreeTypeCannotOpenAfterEverySizeIsTakenDrawsNothing)
{
    // Sizes of one face only, so that none leaves the cache with its face.
    for (U32 height = 10; height < 20; ++height)
    {
        FTF_TEXTBOX_T box = TextBox(10, 10, 700, 200, FONT_INDEX_TTARIAL, height);
        EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "8", 100), 1u) << "height " << height;
    }
    SetUp();
    FTF_TEXTBOX_T broken = TextBox(10, 10, 700, 200, kBrokenRow, 21);
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &broken, "Hello", 100), 0u);
    EXPECT_FALSE(BackChanged(0));
    FTF_TEXTBOX_T good = TextBox(10, 10, 700, 200, FONT_INDEX_TTARIAL, 22);
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &good, "Hello", 100), 5u);
    EXPECT_TRUE(BackChanged(0));
}

TEST_F(RealFreeType, GlyphTooBigForTheCacheIsLeftOut)
{
    // At 100 pixels every glyph fits the cache's 8-bit fields; at 400 'W' is wider than
    // 255 pixels and its advance beyond 127: it is left out, not drawn as nothing and
    // counted.
    FTF_TEXTBOX_T box = TextBox(0, 0, 799, 959, FONT_INDEX_TTARIAL, 100);
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "W", 100), 1u);
    EXPECT_TRUE(BackChanged(0));
    SetUp();
    box.FontHeight = 400;
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "W", 100), 0u);
    EXPECT_FALSE(BackChanged(0));
}

TEST_F(RealFreeType, MissingCharacterIsDrawnAsTheMissingGlyph)
{
    // The number font holds no letters: 'A' becomes glyph 0, which is still drawn.
    FTF_TEXTBOX_T box = TextBox(10, 10, 700, 200, FONT_INDEX_TTCOURIERBDNUM, 24);
    EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, "A", 100), 1u);
    EXPECT_TRUE(BackChanged(0));
}

TEST_F(RealFreeType, EveryScriptOfRowZeroIsOneGlyphPerCodePoint)
{
    struct Case
    {
        const char* text;
        U32 codePoints;
    };
    const Case cases[] = {{"Grüße", 5}, {"Ελλάδα", 6}, {"Привет", 6}, {"שלום", 4}, {"مرحبا", 5}};
    for (const Case& c : cases)
    {
        FTF_TEXTBOX_T box = TextBox(10, 10, 700, 200, FONT_INDEX_TTARIAL, 20);
        EXPECT_EQ(FTFBlitTextBoxExEle(1, &box, c.text, 100), c.codePoints) << c.text;
    }
}

TEST_F(RealFreeType, LongTextsAtManySizesRunThroughTheCacheBudget)
{
    // 254 glyphs of many shapes at sizes from 8 to 106 pixels (every row's ASCII glyphs fit
    // the small-bitmap cache up to about 110): far more bitmaps than the 1 MiB budget
    // holds, so the cache evicts between and within calls.
    std::string text;
    for (int i = 0; i < 254; ++i)
        text += (char)('!' + (i * 7) % 90);
    for (U32 size = 8; size <= 106; size += 7)
    {
        for (U32 font = 0; font < 6; ++font)
        {
            FTF_TEXTBOX_T box = TextBox(0, 0, 799, 959, font, size);
            EXPECT_EQ(FTFBlitTextBoxExEle(ELEMENTID_INVALID, &box, text.c_str(), 100), 254u)
                << "font " << font << " size " << size;
        }
    }
}

TEST_F(RealFreeType, AGlyphStaysCachedWhileTheBudgetHasRoom)
{
    // A glyph once rendered is served from the small-bitmap cache as long as the 1 MiB
    // budget has room: other glyphs at another size in between (a few kilobytes) must
    // not push it out, so the second lookup hands back the same bitmap.
    const FTF_GLYPH_SOURCE_T* ft = FTFFreeTypeGlyphSource();
    const U32 a = ft->charIndex(FONT_INDEX_TTARIAL, 'A');
    FTF_GLYPH_BITMAP_T first{}, again{}, other{};
    void* node = nullptr;
    ASSERT_TRUE(ft->lookupGlyph(FONT_INDEX_TTARIAL, 21, a, &first, &node));
    ft->release(node);
    ASSERT_NE(first.buffer, nullptr);
    for (const char* c = "0123456789abcdefghijklmnopqrstuvwxyz"; *c != '\0'; ++c)
    {
        ASSERT_TRUE(
            ft->lookupGlyph(FONT_INDEX_TTARIAL, 9, ft->charIndex(FONT_INDEX_TTARIAL, *c), &other, &node));
        ft->release(node);
    }
    ASSERT_TRUE(ft->lookupGlyph(FONT_INDEX_TTARIAL, 21, a, &again, &node));
    ft->release(node);
    EXPECT_EQ(again.buffer, first.buffer)
        << "the glyph was rendered again: the cache dropped it with room to spare";
}

TEST_F(RealFreeType, TextFromTheRunCacheHasThePixelsOfTextFromFreeType)
{
    // References from FreeType alone: the scene in both orders, each from an empty cache.
    std::vector<U32> uncachedCounts, reversedCounts, counts;
    TextRunCacheClear();
    const std::vector<U16> reversed = DrawCacheScene(&reversedCounts, true);
    TextRunCacheClear();
    const std::vector<U16> uncached = DrawCacheScene(&uncachedCounts);
    const TEXT_RUN_CACHE_STATS_T s0 = TextRunCacheStats();
    ASSERT_EQ(s0.hits, 0u);
    ASSERT_EQ(s0.stored, s0.misses - 1) << "all but the long text are kept";

    // Every text again, from the cache.
    EXPECT_TRUE(DrawCacheScene(&counts) == uncached) << "cached";
    EXPECT_EQ(counts, uncachedCounts);
    const TEXT_RUN_CACHE_STATS_T s1 = TextRunCacheStats();
    EXPECT_EQ(s1.hits - s0.hits, s0.stored);

    // Other texts until the ring wraps onto the scene's first runs: those are gone, the
    // later ones still there (drawn first here, before the new runs reach them).
    FillCacheUntilEvicted(2);
    const TEXT_RUN_CACHE_STATS_T s2 = TextRunCacheStats();
    EXPECT_TRUE(DrawCacheScene(&counts, true) == reversed) << "partly evicted";
    EXPECT_EQ(counts, reversedCounts);
    const TEXT_RUN_CACHE_STATS_T s3 = TextRunCacheStats();
    EXPECT_GT(s3.hits, s2.hits);
    EXPECT_GT(s3.misses - s2.misses, 2u);

    // After the ring has gone round several times nothing of the scene is left.
    FillCacheUntilEvicted(300);
    const TEXT_RUN_CACHE_STATS_T s4 = TextRunCacheStats();
    EXPECT_TRUE(DrawCacheScene(&counts) == uncached) << "evicted";
    EXPECT_EQ(counts, uncachedCounts);
    EXPECT_EQ(TextRunCacheStats().hits, s4.hits);
}

TEST_F(RealFreeType, SceneAllRows)
{
    DrawSceneTwice("all_rows", DrawAllRows);
}

TEST_F(RealFreeType, SceneAlignmentOpacityAndLayers)
{
    DrawSceneTwice("alignment_opacity_layers", DrawAlignmentOpacityLayers);
}
