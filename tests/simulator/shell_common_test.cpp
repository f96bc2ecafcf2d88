/* The simulator's platform-free window pieces: frame conversion into the bottom-up 32-bit
 * bitmap, the screenshot headers, the pixel grid and the path forming of its files. */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "frame_convert.h"
#include "sim_paths.h"

namespace
{
struct PixelCase
{
    U16 in;
    U32 out;
};

TEST(ShellFrameConvert, PixelTable)
{
    /* Expected values worked out by hand: R5 << 19, G6 << 10, B5 << 3 with alpha 255. */
    const PixelCase cases[] = {
        {0x8000, 0xFF800008u}, /* reserved value taken as 0x8001 */
        {0x8001, 0xFF800008u}, {0x0000, 0xFF000000u}, {0xFFFF, 0xFFF8FCF8u}, {0xF800, 0xFFF80000u},
        {0x07E0, 0xFF00FC00u}, {0x001F, 0xFF0000F8u}, {0x0821, 0xFF080408u}, /* lowest bit of every channel */
    };
    for (const PixelCase& c : cases)
    {
        EXPECT_EQ(sim_rgb565_to_argb(c.in), c.out) << std::hex << c.in;
    }
}

TEST(ShellFrameConvert, RowsBottomUp)
{
    constexpr U32 W = 3;
    constexpr U32 H = 2;
    const U16 source[W * H] = {0xF800, 0x07E0, 0x001F, /* top row */
                               0x0000, 0xFFFF, 0x8000};
    U32 dest[W * H] = {};
    sim_convert_frame(source, dest, W, H);
    /* The top row of the display lands in the last row of the bitmap. */
    EXPECT_EQ(dest[3], 0xFFF80000u);
    EXPECT_EQ(dest[4], 0xFF00FC00u);
    EXPECT_EQ(dest[5], 0xFF0000F8u);
    EXPECT_EQ(dest[0], 0xFF000000u);
    EXPECT_EQ(dest[1], 0xFFF8FCF8u);
    EXPECT_EQ(dest[2], 0xFF800008u);
}

U32 le32(const U8* p)
{
    return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
           static_cast<U32>(p[3]) << 24;
}

TEST(ShellScreenshot, HeadersOf800x480)
{
    U8 h[SIM_BMP_HEADER_SIZE];
    std::memset(h, 0xAA, sizeof h);
    sim_bmp_headers(h, 800, 480);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(le32(h + 2), 1536054u);
    EXPECT_EQ(le32(h + 6), 0u);
    EXPECT_EQ(le32(h + 10), 54u);
    EXPECT_EQ(le32(h + 14), 40u);
    EXPECT_EQ(le32(h + 18), 800u);
    EXPECT_EQ(le32(h + 22), 480u); /* positive: rows bottom-up */
    EXPECT_EQ(h[26] | h[27] << 8, 1);
    EXPECT_EQ(h[28] | h[29] << 8, 32);
    for (size_t i = 30; i < SIM_BMP_HEADER_SIZE; ++i)
    {
        EXPECT_EQ(h[i], 0) << "offset " << i;
    }
}

std::vector<U32> grid(U32 w, U32 h, U32 on, U32 width)
{
    std::vector<U32> pixels(static_cast<size_t>(w) * h, 0xDEADBEEFu);
    sim_build_grid(pixels.data(), w, h, on, width);
    return pixels;
}

TEST(ShellGrid, OffClearsEverything)
{
    for (U32 v : grid(20, 10, 0, 5))
    {
        EXPECT_EQ(v, 0u);
    }
}

TEST(ShellGrid, DottedLinesEveryWidthAndLastRowAndColumnClear)
{
    constexpr U32 W = 21;
    constexpr U32 H = 11;
    const std::vector<U32> g = grid(W, H, 1, 5);
    auto at = [&](U32 x, U32 y) { return g[y * W + x]; };
    /* grid rows 0, 5, 10: every second pixel below the last column */
    EXPECT_EQ(at(0, 0), SIM_GRID_PIXEL);
    EXPECT_EQ(at(2, 5), SIM_GRID_PIXEL);
    EXPECT_EQ(at(1, 5), 0u);
    /* row 10 is the last row and stays clear */
    EXPECT_EQ(at(0, 10), 0u);
    /* even rows in between: the columns 0, 5, 10, 15 */
    EXPECT_EQ(at(5, 2), SIM_GRID_PIXEL);
    EXPECT_EQ(at(15, 4), SIM_GRID_PIXEL);
    EXPECT_EQ(at(4, 2), 0u);
    /* column 20 is the last column: clear even on a grid row */
    EXPECT_EQ(at(20, 0), 0u);
    EXPECT_EQ(at(20, 2), 0u);
    /* odd rows between grid rows are clear */
    EXPECT_EQ(at(0, 3), 0u);
}

TEST(ShellGrid, WidthZeroIsDrawnAsOne)
{
    /* A registry width of 0 must not divide by zero; it acts as 1: every row is a grid
     * row of dots. */
    const std::vector<U32> g = grid(6, 4, 1, 0);
    EXPECT_EQ(g[0], SIM_GRID_PIXEL);
    EXPECT_EQ(g[1], 0u);
    EXPECT_EQ(g[6 + 2], SIM_GRID_PIXEL);
    EXPECT_EQ(g[3 * 6], 0u); /* last row */
}

struct PathCase
{
    FOLDERLOC_T location;
    const char* name;
    const char* expected;
};

TEST(ShellPaths, FormedLikeTheTerminal)
{
    const PathCase cases[] = {
        {FOLDERLOC_APP, "", "rootfs/app"},
        {FOLDERLOC_CONFIG, "a\\b\\c.txt", "rootfs/app/data/config/a/b/c.txt"},
        {FOLDERLOC_CONFIG, "a/b/c.txt", "rootfs/app/data/config/a/b/c.txt"},
        {FOLDERLOC_TMP, "x//", "rootfs/tmp/x"},
        {FOLDERLOC_MEDIA, "d\\", "rootfs/media/d"},
        {FOLDERLOC_EVENT, nullptr, "rootfs/app/event"},
        {FOLDERLOC_LOG, "l", "rootfs/app/data/log/l"},
        {FOLDERLOC_BIN, "b", "rootfs/app/bin/b"},
        {FOLDERLOC_DATA, "d", "rootfs/app/data/d"},
    };
    for (const PathCase& c : cases)
    {
        char buffer[SIM_PATH_SIZE];
        ASSERT_EQ(sim_form_path(c.location, c.name, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.expected);
    }
}

/* A path of up to 259 characters is formed whole; one that does not fit in the buffer is
 * refused (0 and an empty text), never cut: a cut path names another file, and names that
 * differ only in their ends ("x-eeprom.dat", "x-eeprom.dat.old") would become one. What
 * counts is the path as formed, after its trailing slashes are removed. */
struct FitCase
{
    const char* what;
    std::string name;
    U32 size;
    std::string expected; /* empty: refused */
};

TEST(ShellPaths, PathThatDoesNotFitIsRefusedNotCut)
{
    /* "rootfs/tmp/" is 11 characters: a name of 248 makes a path of 259. */
    const std::string path259 = "rootfs/tmp/" + std::string(248, 'n');
    const FitCase cases[] = {
        {"259 characters", std::string(248, 'n'), SIM_PATH_SIZE, path259},
        {"260 characters", std::string(249, 'n'), SIM_PATH_SIZE, ""},
        {"400 characters", std::string(389, 'n'), SIM_PATH_SIZE, ""},
        {"259 once its trailing slashes are gone", std::string(248, 'n') + "//\\", SIM_PATH_SIZE, path259},
        {"260 once a trailing slash is gone", std::string(249, 'n') + "/", SIM_PATH_SIZE, ""},
        {"a buffer of exactly the folder", "", 11, "rootfs/tmp"},
        {"a buffer one short of the folder", "", 10, ""},
        {"a buffer of two characters", "", 2, ""},
    };
    for (const FitCase& c : cases)
    {
        char buffer[SIM_PATH_SIZE];
        std::memset(buffer, 'X', sizeof buffer);
        const BOOL formed = sim_form_path(FOLDERLOC_TMP, c.name.c_str(), buffer, c.size);
        EXPECT_EQ(formed, c.expected.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(std::string(buffer), c.expected) << c.what;
    }
}
} // namespace
