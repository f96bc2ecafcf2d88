/* What the display driver accepts of a frame buffer, where its screen buffers lie, how
 * a frame reaches rows longer than the variant's, and its clock pacing. */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "lcd_geometry.h"
#include "lcd_layout.h"

namespace
{
// Checks the display driver's arithmetic on hand-made mode descriptions, with no frame buffer
// device. A mode is requested, checked for fit and turned into a layout; the layout says whether a
// picture can be composed in place or has to be copied row by row, and the last tests cover the
// frame rate and the time of the next frame. Tables of named cases drive the fit and layout
// checks, and both they and the timing helper build their modes here.
struct fb_var_screeninfo screen(U32 xres, U32 yres, U32 xvirt, U32 yvirt, U32 bpp)
{
    // Zeroed so that offsets and timings not set here are 0; the last frame rate check relies on
    // that.
    struct fb_var_screeninfo info = {};
    info.xres = xres;
    info.yres = yres;
    info.xres_virtual = xvirt;
    info.yres_virtual = yvirt;
    info.bits_per_pixel = bpp;
    return info;
}

struct GeometryCase
{
    const char* name;
    struct fb_var_screeninfo info;
    bool fits;
    // GoogleTest finds this by argument-dependent lookup and shows the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }
};

class LcdGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(LcdGeometry, ThreeSixteenBitScreensOfTheVariantMustFit)
{
    EXPECT_EQ(lcd_geometry_fits(GetParam().info, 800, 480), GetParam().fits);
}

// The refused modes sit close to accepted ones: 1439 rows is one less than 3 x 480, TooLow has
// 1440 virtual rows but shows only 400, and VirtualNarrower has rows to spare but only 640 pixels
// in each.
INSTANTIATE_TEST_SUITE_P(
    Cases, LcdGeometry,
    ::testing::Values(GeometryCase{"ThreeScreens", screen(800, 480, 800, 1440, 16), true},
                      GeometryCase{"MoreThanThree", screen(800, 480, 800, 2048, 16), true},
                      /* Accepted: the picture is composed at its top left with the
                       * device's stride (LcdLayout below). */
                      GeometryCase{"LargerPanel", screen(1024, 768, 1024, 2304, 16), true},
                      GeometryCase{"OneRowShort", screen(800, 480, 800, 1439, 16), false},
                      GeometryCase{"SingleScreen", screen(800, 480, 800, 480, 16), false},
                      GeometryCase{"ThirtyTwoBits", screen(800, 480, 800, 1440, 32), false},
                      GeometryCase{"TooNarrow", screen(640, 480, 640, 1440, 16), false},
                      GeometryCase{"TooLow", screen(800, 400, 800, 1440, 16), false},
                      GeometryCase{"VirtualNarrower", screen(800, 480, 640, 1800, 16), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LcdGeometryRequest, AsksForSixteenBitsAndThreeScreensAtOffsetZero)
{
    // Depth, virtual size and both offsets start out different from what is expected, so none of
    // them can pass by being copied through; only the visible size is kept.
    struct fb_var_screeninfo info = screen(800, 480, 1024, 480, 32);
    info.yoffset = 480;
    info.xoffset = 4;
    const struct fb_var_screeninfo want = lcd_geometry_request(info);
    EXPECT_EQ(want.bits_per_pixel, 16u);
    EXPECT_EQ(want.xres, 800u);
    EXPECT_EQ(want.yres, 480u);
    // The virtual width shrinks from 1024 to the visible 800, which leaves no unseen pixels at the
    // end of a row.
    EXPECT_EQ(want.xres_virtual, 800u);
    EXPECT_EQ(want.yres_virtual, 1440u);
    EXPECT_EQ(want.xoffset, 0u);
    EXPECT_EQ(want.yoffset, 0u);
    // What the driver asks for has to pass its own acceptance check.
    EXPECT_TRUE(lcd_geometry_fits(want, 800, 480));
}

struct LayoutCase
{
    const char* name;
    struct fb_var_screeninfo info;
    U32 lineLength; /* as the driver reports it; 0: none */
    U32 width;      /* the variant's picture */
    U32 height;
    bool accepted;
    // Expected results from here on; they are not compared when the mode is refused, so such a
    // case leaves them at 0.
    U32 rowBytes;
    size_t screenBytes;
    // Three screens: 3 x 768000 = 2304000 for the 800 x 480 panel.
    size_t mapBytes;
    bool direct;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class LcdLayoutOf : public ::testing::TestWithParam<LayoutCase>
{
};

/* Buffers lie one device screen (yres rows of the device's stride) apart; the toolkit
 * composes in place only where a device row is exactly one row of the picture. */
TEST_P(LcdLayoutOf, BuffersFollowTheDeviceStride)
{
    const LayoutCase& c = GetParam();
    LcdLayout layout = {};
    ASSERT_EQ(lcd_layout_of(c.info, c.lineLength, c.width, c.height, &layout), c.accepted);
    // Nothing is expected of the layout's contents after a refusal.
    if (!c.accepted) return;
    EXPECT_EQ(layout.rowBytes, c.rowBytes);
    EXPECT_EQ(layout.screenBytes, c.screenBytes);
    EXPECT_EQ(layout.mapBytes, c.mapBytes);
    EXPECT_EQ(layout.direct, c.direct);
}

// PaddedRows: 1664 x 480 = 798720 bytes a screen, and not direct because a picture row is 800 x 2
// = 1600 bytes. With a line length of 0 the stride comes from the virtual width, 1024 x 2 = 2048.
// A reported 1000 is below the 1600 bytes of a visible row and is refused. A taller panel stays
// direct, since only the row length decides, while its screens lie 1600 x 600 = 960000 bytes
// apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, LcdLayoutOf,
    ::testing::Values(LayoutCase{"VariantsOwnPanel", screen(800, 480, 800, 1440, 16), 1600, 800, 480, true,
                                 1600, 768000, 2304000, true},
                      LayoutCase{"KeypadVariantOnItsPanel", screen(320, 240, 320, 720, 16), 640, 320, 240,
                                 true, 640, 153600, 460800, true},
                      LayoutCase{"LargerPanel", screen(1024, 768, 1024, 2304, 16), 2048, 800, 480, true, 2048,
                                 1572864, 4718592, false},
                      LayoutCase{"KeypadVariantOnTheWidePanel", screen(800, 480, 800, 1440, 16), 1600, 320,
                                 240, true, 1600, 768000, 2304000, false},
                      LayoutCase{"PaddedRows", screen(800, 480, 800, 1440, 16), 1664, 800, 480, true, 1664,
                                 798720, 2396160, false},
                      LayoutCase{"TallerPanelOfTheSameWidth", screen(800, 600, 800, 1800, 16), 1600, 800, 480,
                                 true, 1600, 960000, 2880000, true},
                      LayoutCase{"WiderVirtualScreen", screen(800, 480, 1024, 1440, 16), 2048, 800, 480, true,
                                 2048, 983040, 2949120, false},
                      LayoutCase{"NoLineLengthFromTheDriver", screen(800, 480, 1024, 1440, 16), 0, 800, 480,
                                 true, 2048, 983040, 2949120, false},
                      LayoutCase{"LineShorterThanAVisibleRow", screen(800, 480, 800, 1440, 16), 1000, 800,
                                 480, false, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LcdCopyFrame, RowsLandAtTheDeviceStrideAndTheRestOfEachRowStays)
{
    constexpr U32 W = 3, H = 2, STRIDE = 10; /* 5 device pixels a row */
    const U16 frame[W * H] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    // Three device rows for a picture of two: the third shows a copy that runs too far, and 0xEEEE
    // marks pixels that must stay untouched. The second picture row starts at index 5, which is 10
    // bytes on.
    std::vector<U16> device(STRIDE / 2 * 3, 0xEEEE);
    lcd_copy_frame(frame, W, H, reinterpret_cast<U8*>(device.data()), STRIDE);
    EXPECT_EQ(device, (std::vector<U16>{0x1111, 0x2222, 0x3333, 0xEEEE, 0xEEEE, 0x4444, 0x5555, 0x6666,
                                        0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE}));
}

// Splits each blanking total into two margins and a sync length that add up to it again: 256
// becomes 128 + 118 + 10, and 45 becomes 22 + 21 + 2. The subtractions are unsigned, so hblank
// must be at least 19 and vblank at least 3, or a margin wraps round.
struct fb_var_screeninfo timed(U32 pixclockPs, U32 hblank, U32 vblank)
{
    struct fb_var_screeninfo info = screen(800, 480, 800, 1440, 16);
    info.pixclock = pixclockPs;
    info.left_margin = hblank / 2;
    info.right_margin = hblank - hblank / 2 - 10;
    info.hsync_len = 10;
    info.upper_margin = vblank / 2;
    info.lower_margin = vblank - vblank / 2 - 2;
    info.vsync_len = 2;
    return info;
}

TEST(LcdFrameRate, FromTheModeTimings)
{
    /* 1056 x 525 clocks per frame: 30030 ps gives 60.06 Hz, 36000 ps 50.1 Hz. */
    EXPECT_EQ(lcd_frame_rate_hz(timed(30030, 256, 45)), 60u);
    // The answer is in whole hertz; 60.06 and 50.1 do not show whether it is rounded or cut off.
    EXPECT_EQ(lcd_frame_rate_hz(timed(36000, 256, 45)), 50u);
}

TEST(LcdFrameRate, MissingOrImplausibleTimingsGiveSixtyHertz)
{
    // A pixel clock of 0 means no timing is known and could not be divided by.
    EXPECT_EQ(lcd_frame_rate_hz(timed(0, 256, 45)), 60u);
    // With 554400 clocks a frame, 1 ps would mean about 1.8 million frames a second, and the
    // 4000000 ps below about 0.45.
    EXPECT_EQ(lcd_frame_rate_hz(timed(1, 256, 45)), 60u);
    EXPECT_EQ(lcd_frame_rate_hz(timed(4000000, 256, 45)), 60u);
    // This mode has neither a pixel clock nor margins.
    EXPECT_EQ(lcd_frame_rate_hz(screen(800, 480, 800, 1440, 16)), 60u);
}

TEST(LcdFramePacing, OnePeriodAfterThePreviousFrame)
{
    // The arguments are the previous frame's time, the present time and the period. The deadline
    // counts from the previous frame, so the 5 already spent shorten the wait: 1000 + 16, not 1005
    // + 16.
    EXPECT_EQ(lcd_next_frame_deadline(1000, 1005, 16), 1016u);
    EXPECT_EQ(lcd_next_frame_deadline(1000, 1000, 16), 1016u);
}

TEST(LcdFramePacing, LateFrameIsShownAtOnceWithoutCatchingUp)
{
    // 1016 has long passed, so the present time is returned and the missed periods are dropped.
    EXPECT_EQ(lcd_next_frame_deadline(1000, 5000, 16), 5000u);
    /* The frame after a late one waits a whole period again. */
    EXPECT_EQ(lcd_next_frame_deadline(5000, 5001, 16), 5016u);
}

TEST(LcdFramePacing, NeverWaitsMoreThanOnePeriod)
{
    // Here the clock reads earlier than the previous frame. Counting from that frame would give
    // 1016, a wait of 116; the deadline is held to 900 + 16 instead.
    EXPECT_EQ(lcd_next_frame_deadline(1000, 900, 16), 916u);
}
} // namespace
