/* Anti-aliased lines and polygons, and the vertex transforms. */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "gfx_fixture.h"
#include "lcd_graphics.h"

namespace
{
constexpr U32 kId = 55;

bool same(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

/* Half mix of a colour with a destination, per channel c - ((c - d) >> 1). */
U16 ref_half(U16 c, U16 d)
{
    auto ch = [](S32 cc, S32 dd) { return cc - ((cc - dd) >> 1); };
    const S32 r = ch(c >> 11, d >> 11), g = ch((c >> 5) & 63, (d >> 5) & 63), b = ch(c & 31, d & 31);
    return static_cast<U16>((r << 11) | (g << 5) | b);
}

/* Mix at destination weight w: c - floor(w * (c - d) / 65536). */
U16 ref_mix(U16 c, U16 d, S64 w)
{
    auto ch = [w](S64 cc, S64 dd)
    { return cc - static_cast<S64>(std::floor(static_cast<double>(w) * (cc - dd) / 65536.0)); };
    const S64 r = ch(c >> 11, d >> 11), g = ch((c >> 5) & 63, (d >> 5) & 63), b = ch(c & 31, d & 31);
    return static_cast<U16>((r << 11) | (g << 5) | b);
}

U16 at(const U16* layer, S32 x, S32 y)
{
    return layer[y * W() + x];
}
} // namespace

TEST(LineAA, HorizontalLineEnds)
{
    gfx_reset(kProduct800);
    const U16 bg = 0x4208, c = 0xF81F;
    std::fill_n(back(), W() * 2 * H(), bg);
    LineAAEle(kId, 10, 20, 15, 20, c, 100, LAYER1);
    for (S32 x = 11; x <= 14; ++x)
    {
        EXPECT_EQ(at(back(), x, 19), c) << x;
        EXPECT_EQ(at(back(), x, 20), c) << x;
        EXPECT_EQ(at(back(), x, 21), bg) << x;
    }
    EXPECT_EQ(at(back(), 10, 20), ref_half(c, bg));
    EXPECT_EQ(at(back(), 15, 19), ref_half(c, bg));
    EXPECT_EQ(at(back(), 15, 20), c);
    EXPECT_EQ(at(back(), 10, 19), bg);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {9, 19, 17, 22}));
}

TEST(LineAA, RewrittenFrontPixelsBecomeOpaque)
{
    gfx_reset(kProduct800);
    std::fill_n(back(), W() * 2 * H(), 0x1111);
    std::fill_n(front(), W() * 2 * H(), 0xFFFF);
    LineAAEle(kId, 10, 20, 15, 20, RED, 100, LAYER2);
    EXPECT_EQ(at(front(), 12, 21), 0x1111); /* rewritten with the back pixel seen there */
    EXPECT_EQ(at(front(), 10, 20), ref_half(RED, 0x1111));
}

TEST(LineAA, PointAndOpacityZero)
{
    gfx_reset(kProduct800);
    LineAAEle(kId, 30, 40, 30, 40, GREEN, 100, LAYER1);
    EXPECT_EQ(at(back(), 30, 40), GREEN);
    EXPECT_EQ(at(back(), 30, 39), ref_half(GREEN, 0));
    gfx_reset(kProduct800);
    LineAAEle(kId, 30, 40, 60, 90, GREEN, 0, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), 0), W() * 2 * H());
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {29, 39, 62, 92}));
}

TEST(LineAA, SteepLineWalksRows)
{
    gfx_reset(kProduct800);
    const U16 c = 0xFFE0;
    LineAAEle(kId, 5, 0, 6, 40, c, 100, LAYER1);
    /* rows 1..39: three pixels around the exact column 5 + m / 40 */
    for (S32 m = 1; m < 40; ++m)
    {
        const S64 minor = (5 << 16) + m * ((1 << 16) / 40);
        const S32 n = static_cast<S32>(minor >> 16);
        const S64 f = minor & 0xFFFF;
        EXPECT_EQ(at(back(), n - 1, m), ref_mix(c, 0, f)) << m;
        EXPECT_EQ(at(back(), n, m), c) << m;
        EXPECT_EQ(at(back(), n + 1, m), ref_mix(c, 0, 65536 - f)) << m;
        EXPECT_EQ(at(back(), n + 2, m), 0) << m;
        EXPECT_EQ(at(back(), n - 2, m), 0) << m;
    }
}

TEST(LineAA, EndsAreClampedIntoTheLayer)
{
    gfx_reset(kProduct320);
    LineAAEle(kId, -50, 5, 5000, 5, BLUE, 100, LAYER1);
    EXPECT_EQ(at(back(), 0, 5), ref_half(BLUE, 0));
    EXPECT_EQ(at(back(), W() - 1, 5), BLUE);
}

TEST(PolyFillAA, OpacityZeroReportsTheBoxOnly)
{
    gfx_reset(kProduct800);
    const VERTEX_T v[3] = {{100.7f, 50.2f}, {150.0f, 80.9f}, {120.0f, 120.5f}};
    PolyFillAAEle(kId, 3, v, RED, 0, LAYER2);
    EXPECT_EQ(std::count(front(), front() + W() * 2 * H(), 0), W() * 2 * H());
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {98, 48, 154, 124}));
}

TEST(PolyFillAA, BoxPastTheLeftEdgeStartsAtMinusTwo)
{
    gfx_reset(kProduct800);
    const VERTEX_T v[4] = {{-30.0f, 10.0f}, {40.0f, 10.0f}, {40.0f, 30.0f}, {-30.0f, 30.0f}};
    PolyFillAAEle(kId, 4, v, RED, 100, LAYER1);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {-2, 8, 44, 34}));
    /* rows start at column 0 */
    for (S32 y = 11; y < 30; ++y)
    {
        EXPECT_EQ(at(back(), 0, y), RED) << y;
        EXPECT_EQ(at(back(), 40, y), RED) << y;
        EXPECT_EQ(at(back(), 42, y), 0) << y;
    }
}

/* A polygon wholly beside the layer draws nothing: its rows hold only columns outside
 * 0..W-1 (a square at x 900..950 used to paint column 799). Its box is still reported. */
TEST(PolyFillAA, WhollyOffTheLayerDrawsNothing)
{
    struct Case
    {
        float x0, y0, x1, y1;
        GFX_RECT_T box;
    };
    const Case cases[] = {
        {900, 100, 950, 150, {797, 98, 803, 154}},    /* right of the screen */
        {-150, 100, -100, 150, {-2, 98, 4, 154}},     /* left of it */
        {801, 100, 830, 150, {797, 98, 803, 154}},    /* its fringe starts past the edge too */
        {-31, 100, -1, 150, {-2, 98, 4, 154}},        /* up to the last column before it */
        {300, 1000, 350, 1050, {298, 957, 354, 963}}, /* below the layer's rows */
    };
    for (const Case& c : cases)
    {
        gfx_reset(kProduct800);
        const VERTEX_T v[4] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
        for (LAYER_T layer : {LAYER1, LAYER2})
            for (U32 opacity : {100u, 50u})
                PolyFillAAEle(kId, 4, v, RED, opacity, layer);
        EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), 0), W() * 2 * H()) << c.x0 << "," << c.y0;
        EXPECT_EQ(std::count(front(), front() + W() * 2 * H(), 0), W() * 2 * H()) << c.x0 << "," << c.y0;
        GFX_RECT_T r{};
        ASSERT_TRUE(reported_box(kId, &r));
        EXPECT_TRUE(same(r, c.box)) << c.x0 << "," << c.y0 << ": " << r.Left << "," << r.Top << "," << r.Right
                                    << "," << r.Bottom;
    }
}

TEST(PolyFillAA, UShapeIsFilledAcrossItsNotch)
{
    gfx_reset(kProduct800);
    /* a U: arms at x 100..110 and 140..150, joined at the bottom rows 80..90 */
    const VERTEX_T v[8] = {{100, 20}, {110, 20}, {110, 80}, {140, 80},
                           {140, 20}, {150, 20}, {150, 90}, {100, 90}};
    PolyFillAAEle(kId, 8, v, BLUE, 100, LAYER1);
    for (S32 y = 21; y < 90; ++y)
        EXPECT_EQ(at(back(), 125, y), BLUE) << y;
}

TEST(PolyFillAA, TranslucentFillInTheFrontMixesWithTheBackLayer)
{
    gfx_reset(kProduct800);
    std::fill_n(back(), W() * 2 * H(), 0x0000);
    std::fill_n(front(), W() * 2 * H(), 0xF800); /* earlier front content */
    const VERTEX_T v[4] = {{200, 200}, {260, 200}, {260, 240}, {200, 240}};
    PolyFillAAEle(kId, 4, v, 0xFFFF, 50, LAYER2);
    const S64 k = static_cast<S64>(50.0f / 100.0 * 65536.0);
    EXPECT_EQ(at(front(), 230, 220), ref_mix(0xFFFF, 0x0000, 65536 - k));
    EXPECT_EQ(at(front(), 100, 100), 0xF800);
}

TEST(PolyFillAA, OpaqueConvexFillCoversItsInterior)
{
    gfx_reset(kProduct320);
    /* a triangle: every pixel whose centre is well inside is filled */
    const VERTEX_T v[3] = {{20.5f, 20.5f}, {200.25f, 60.75f}, {60.0f, 200.0f}};
    PolyFillAAEle(kId, 3, v, GREEN, 100, LAYER1);
    auto inside = [&](double x, double y)
    {
        auto side = [](double ax, double ay, double bx, double by, double px, double py)
        { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); };
        const double d1 = side(v[0].x, v[0].y, v[1].x, v[1].y, x, y);
        const double d2 = side(v[1].x, v[1].y, v[2].x, v[2].y, x, y);
        const double d3 = side(v[2].x, v[2].y, v[0].x, v[0].y, x, y);
        return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
    };
    int inner = 0;
    for (S32 y = 0; y < H(); ++y)
        for (S32 x = 0; x < W(); ++x)
        {
            /* at least 2 pixels inside on every side */
            bool deep = true;
            for (int dy = -2; dy <= 2 && deep; ++dy)
                for (int dx = -2; dx <= 2 && deep; ++dx)
                    deep = inside(x + dx + 0.5, y + dy + 0.5);
            if (deep)
            {
                ++inner;
                ASSERT_EQ(at(back(), x, y), GREEN) << x << "," << y;
            }
            bool near = false;
            for (int dy = -3; dy <= 3 && !near; ++dy)
                for (int dx = -3; dx <= 3 && !near; ++dx)
                    near = inside(x + dx + 0.5, y + dy + 0.5);
            if (!near)
            {
                ASSERT_EQ(at(back(), x, y), 0) << x << "," << y;
            }
        }
    EXPECT_GT(inner, 5000);
}

TEST(PolyAA, NoVertexReadsNothingBeforeTheList)
{
    gfx_reset(kProduct800);
    /* a heap list of one vertex: any read before it is caught by the address sanitiser */
    std::vector<VERTEX_T> one = {{10, 10}};
    for (S32 count : {0, -1, -100})
    {
        PolyFillAAEle(kId, count, one.data(), RED, 100, LAYER1);
        PolyStrokeAAEle(kId, count, one.data(), RED, 100, LAYER1);
    }
    PolyFillAAEle(kId, 3, nullptr, RED, 100, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), 0), W() * 2 * H());
    /* one vertex marks one point */
    PolyFillAAEle(kId, 1, one.data(), RED, 100, LAYER1);
    EXPECT_EQ(at(back(), 10, 10), RED);
}

TEST(PolyStrokeAA, ClosedOutlineAtFullStrength)
{
    gfx_reset(kProduct800);
    const VERTEX_T v[4] = {{100, 100}, {200, 100}, {200, 150}, {100, 150}};
    PolyStrokeAAEle(kId, 4, v, RED, 30, LAYER1); /* opacity only matters for 0 */
    for (S32 x = 100; x <= 200; x += 10)
    {
        EXPECT_EQ(at(back(), x, 100), RED) << x;
        EXPECT_EQ(at(back(), x, 150), RED) << x;
    }
    for (S32 y = 101; y < 150; y += 7)
    {
        EXPECT_EQ(at(back(), 100, y), RED) << y; /* closing edge drawn */
        EXPECT_EQ(at(back(), 200, y), RED) << y;
    }
    EXPECT_EQ(at(back(), 150, 125), 0);
}

TEST(Vertex, RotateTurnsClockwiseOnTheDisplay)
{
    struct Case
    {
        float deg;
        float x, y;
    };
    const Case cases[] = {{90, 100, 0}, {-90, -100, 0}, {450, 100, 0}, {180, 0, 100}, {0, 0, -100}};
    for (const Case& k : cases)
    {
        const VERTEX_T src = {0, -100};
        VERTEX_T dst{};
        VertexRotateDeg(0, 0, k.deg, 1, &src, &dst);
        EXPECT_NEAR(dst.x, k.x, 1e-3) << k.deg;
        EXPECT_NEAR(dst.y, k.y, 1e-3) << k.deg;
    }
    /* about another centre, in place */
    VERTEX_T v[2] = {{50, 40}, {60, 50}};
    VertexRotateDeg(50, 50, 90, 2, v, v);
    EXPECT_NEAR(v[0].x, 60, 1e-3);
    EXPECT_NEAR(v[0].y, 50, 1e-3);
    EXPECT_NEAR(v[1].x, 50, 1e-3);
    EXPECT_NEAR(v[1].y, 60, 1e-3);
}

/* Far-out angles are reduced modulo one turn (the float 2 pi) at once instead of one
 * turn per step; a point above the centre then lands where the remainder turns it,
 * worked out here in double from the exact float remainder. An angle that is not a
 * number or infinite counts as 0, as the arcs take it. */
TEST(Vertex, HugeAnglesTerminate)
{
    const double turn = 6.2831855f;
    for (float a : {1e9f, -1e9f, 3.0e38f, -3.0e38f, 123456.7f})
    {
        VERTEX_T v = {0, -100};
        VertexRotateRad(0, 0, a, 1, &v, &v);
        double r = std::fmod(static_cast<double>(a), turn);
        if (r < 0) r += turn;
        EXPECT_NEAR(v.x, 100.0 * std::sin(r), 2e-3) << a;
        EXPECT_NEAR(v.y, -100.0 * std::cos(r), 2e-3) << a;
    }
    for (float a : {INFINITY, -INFINITY, NAN})
    {
        VERTEX_T v = {3, -100};
        VertexRotateRad(10, 20, a, 1, &v, &v);
        EXPECT_NEAR(v.x, 3.0f, 1e-3) << a;
        EXPECT_NEAR(v.y, -100.0f, 1e-3) << a;
    }
    /* a few turns more is the same turn */
    VERTEX_T a = {0, -100}, b = {0, -100};
    VertexRotateRad(0, 0, 1.0f + 4 * 6.2831855f, 1, &a, &a);
    VertexRotateRad(0, 0, 1.0f, 1, &b, &b);
    EXPECT_NEAR(a.x, b.x, 1e-2);
    EXPECT_NEAR(a.y, b.y, 1e-2);
}

TEST(Vertex, ScaleTranslateAndCountZero)
{
    VERTEX_T v[2] = {{1.5f, -2.0f}, {3.0f, 4.0f}};
    VertexScale(2.0f, 0.5f, 2, v, v);
    EXPECT_FLOAT_EQ(v[0].x, 3.0f);
    EXPECT_FLOAT_EQ(v[1].y, 2.0f);
    VertexTranslate(10, -1, 2, v, v);
    EXPECT_FLOAT_EQ(v[0].x, 13.0f);
    EXPECT_FLOAT_EQ(v[0].y, -2.0f);
    VertexTranslate(10, -1, 0, v, v);
    VertexScale(0, 0, -1, v, v);
    VertexRotateDeg(0, 0, 90, 0, v, v);
    EXPECT_FLOAT_EQ(v[0].x, 13.0f);
}

TEST(Vertex, FillOfTheBoundingBox)
{
    gfx_reset(kProduct800);
    const VERTEX_T v[3] = {{10.7f, 20.2f}, {30.0f, 25.9f}, {15.0f, 40.5f}};
    VertexFillEle(kId, 3, v, RED, 100, LAYER1);
    GFX_RECT_T r{};
    ASSERT_TRUE(reported_box(kId, &r));
    EXPECT_TRUE(same(r, {8, 18, 32, 42}));
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), RED), 25 * 25);
    /* touching x = 0 or y = 0: nothing */
    gfx_reset(kProduct800);
    const VERTEX_T t[2] = {{0.0f, 20.0f}, {30.0f, 25.0f}};
    VertexFillEle(kId, 2, t, RED, 100, LAYER1);
    EXPECT_EQ(std::count(back(), back() + W() * 2 * H(), RED), 0);
    EXPECT_FALSE(reported_box(kId, &r));
}
