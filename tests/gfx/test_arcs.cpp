/* Arcs: which part of the circle is drawn for given angles, the ring widths, the radius
 * and width clamps, and the reported box. */
#include <gtest/gtest.h>
#include <cmath>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
constexpr U32 kId = 66;
constexpr S32 kCx = 400, kCy = 300;
constexpr double kPi = 3.14159265358979323846;

bool same(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

/* Arc angle (counter-clockwise from +x, as the arc takes its angles) of a layer pixel. */
double arc_angle(S32 x, S32 y)
{
    double a = std::atan2(-(y - kCy), x - kCx) * 180.0 / kPi;
    if (a < 0) a += 360.0;
    return a;
}

/* Drawn pixels counted by sectors of arc angle (8 sectors of 45 degrees). */
std::array<int, 8> sectors(U16 colour)
{
    std::array<int, 8> s{};
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (back()[y * W() + x] == colour)
            {
                const double a = arc_angle(x, y);
                ++s[static_cast<size_t>(std::min(7, static_cast<int>(a / 45.0)))];
            }
    return s;
}

bool angle_in(double a, double from, double to) /* counter-clockwise from..to */
{
    if (from <= to) return a >= from && a <= to;
    return a >= from || a <= to;
}

/* Every drawn pixel lies on the rings and within the arc (1.5 degrees of slack for the
 * pixel grid); the arc is covered without gaps along its middle. */
void check_arc(double from, double to, S32 radius, S32 width)
{
    int drawn = 0;
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
            if (back()[y * W() + x] == RED)
            {
                ++drawn;
                const double d = std::hypot(x - kCx, y - kCy);
                ASSERT_LE(d, radius + 1.0) << x << "," << y;
                ASSERT_GE(d, radius - width + 1 - 1.0) << x << "," << y;
                const double a = arc_angle(x, y);
                ASSERT_TRUE(angle_in(a, from - 1.5, to + 1.5) || angle_in(a + 360, from - 1.5, to + 1.5) ||
                            angle_in(a - 360, from - 1.5, to + 1.5))
                    << x << "," << y << " at " << a;
            }
    ASSERT_GT(drawn, 0);
    const double span = (to >= from) ? to - from : to + 360 - from;
    for (double t = from + 2; t < from + span - 2; t += 0.25)
    {
        const double rad = t * kPi / 180.0, r = radius - (width - 1) / 2.0;
        const S32 x = static_cast<S32>(std::lround(kCx + r * std::cos(rad)));
        const S32 y = static_cast<S32>(std::lround(kCy - r * std::sin(rad)));
        ASSERT_EQ(back()[y * W() + x], RED) << "gap at " << t;
    }
}
} // namespace

TEST(Arc, ThreeQuartersOpenAtTheBottom)
{
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 100, -45.0f, 225.0f, 3, RED, LAYER1);
    const auto s = sectors(RED);
    EXPECT_LE(s[5] + s[6], 8) << "225..315 (the bottom quarter) holds only end pixels";
    for (int k : {0, 1, 2, 3, 4, 7})
        EXPECT_GT(s[static_cast<size_t>(k)], 100) << k;
    check_arc(315, 225, 100, 3);
}

TEST(Arc, ExchangedAnglesDrawTheBottomQuarter)
{
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 100, 225.0f, -45.0f, 3, RED, LAYER1);
    const auto s = sectors(RED);
    EXPECT_GT(s[5], 100);
    EXPECT_GT(s[6], 100);
    for (int k : {0, 1, 2, 3, 4, 7})
        EXPECT_LE(s[static_cast<size_t>(k)], 6) << k; /* end pixels only */
    check_arc(225, 315, 100, 3);
}

TEST(Arc, VariousArcsStayOnTheirAngles)
{
    struct Case
    {
        float start, end;
    };
    const Case cases[] = {{10, 80}, {30, 300}, {200, 100},     {90, 91},  {0, 330},
                          {330, 0}, {0, 40},   {720 + 10, 80}, {-350, 80}};
    for (const Case& k : cases)
    {
        gfx_reset(kProduct800);
        gfDrawArcExEle(kId, kCx, kCy, 150, k.start, k.end, 4, RED, LAYER1);
        const double from = std::fmod(std::fmod(k.start, 360.0) + 360.0, 360.0);
        const double to = std::fmod(std::fmod(k.end, 360.0) + 360.0, 360.0);
        SCOPED_TRACE(::testing::Message() << k.start << ".." << k.end);
        check_arc(from, to, 150, 4);
    }
}

TEST(Arc, EqualAnglesDrawOnlyTheEndPixels)
{
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 80, 60.0f, 60.0f, 5, RED, LAYER1);
    const S64 n = std::count(back(), back() + W() * 2 * H(), RED);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 2 * 5 * 2);
}

TEST(Arc, WidthZeroReportsTheInvertedBox)
{
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 80, 0.0f, 180.0f, 0, RED, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), RED), 0);
    ElementFlip();
    GFX_RECT_T r{};
    ASSERT_TRUE(ElementGetPrevRect(kId, &r));
    EXPECT_TRUE(same(r, {W() - 1, 2 * H() - 1, 0, 0}));
}

TEST(Arc, OutsideWritesNothingPartlyOutsideIsCut)
{
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, -500, -500, 100, 0.0f, 359.0f, 2, RED, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), RED), 0);
    ElementFlip();
    GFX_RECT_T r{};
    ASSERT_TRUE(ElementGetPrevRect(kId, &r));
    EXPECT_TRUE(same(r, {W() - 1, 2 * H() - 1, 0, 0}));

    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, 10, 10, 50, 90.0f, 80.0f, 2, RED, LAYER1);
    ElementFlip();
    ASSERT_TRUE(ElementGetPrevRect(kId, &r));
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Right, 60);
    EXPECT_EQ(r.Bottom, 60);
}

TEST(Arc, RadiusAndWidthClamps)
{
    /* a radius above W - 1 is drawn with W - 1 */
    gfx_reset(kProduct320);
    gfDrawArcExEle(kId, 0, 0, 100000, 270.0f, 360.0f, 1, RED, LAYER1);
    EXPECT_EQ(back()[(W() - 1)], RED); /* (W - 1, 0) on the ring */
    /* a width above the radius raises the outer radius and the rings run down to 1 */
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 10, 0.0f, 359.0f, 30, RED, LAYER1);
    EXPECT_EQ(back()[kCy * W() + kCx + 30], RED);
    EXPECT_EQ(back()[kCy * W() + kCx + 1], RED);
    EXPECT_NE(back()[kCy * W() + kCx + 31], RED);
    /* an absurd width is held to the screen (the call ends) and raises the outer radius
     * past every pixel: the upper half-disc from 0 to 180 degrees covers the whole upper
     * half of the screen, down to radius 1 (the centre itself is not on a ring) */
    gfx_reset(kProduct320);
    gfDrawArcExEle(kId, 160, 120, 10, 0.0f, 180.0f, 0xFFFFFFFFu, RED, LAYER1);
    for (S32 y = 0; y < 2 * H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            const bool red = back()[y * W() + x] == RED;
            const bool upper = y < 120 || (y == 120 && x != 160);
            ASSERT_EQ(red, upper) << x << "," << y;
        }
}

/* Angles that are not numbers or infinite count as 0; huge ones are reduced modulo 360
 * at once (the float values are whole multiples of large powers of two, so their
 * remainders are exact and worked out here in double). */
TEST(Arc, NonFiniteAndHugeAnglesAreReduced)
{
    const double hugeStart = std::fmod(static_cast<double>(1e30f), 360.0);
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 50, 1e30f, NAN, 2, RED, LAYER1);
    check_arc(hugeStart, 0.0, 50, 2);

    double hugeEnd = std::fmod(static_cast<double>(3.0e38f), 360.0);
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 50, -INFINITY, 3.0e38f, 2, RED, LAYER1);
    check_arc(0.0, hugeEnd, 50, 2);

    hugeEnd = std::fmod(static_cast<double>(-3.0e38f), 360.0) + 360.0;
    gfx_reset(kProduct800);
    gfDrawArcExEle(kId, kCx, kCy, 50, INFINITY, -3.0e38f, 2, RED, LAYER1);
    check_arc(0.0, hugeEnd, 50, 2);
}

TEST(Arc, AbsurdCentresDrawNothingAndStayDefined)
{
    gfx_reset(kProduct320);
    gfDrawArcExEle(kId, INT32_MIN, INT32_MAX, 300, 10.0f, 200.0f, 3, RED, LAYER1);
    gfDrawArcExEle(kId, INT32_MAX, INT32_MIN, 300, 10.0f, 200.0f, 3, RED, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), RED), 0);
}
