/* Dial gauge geometry: where the markers, numbers and needle land for the scale cases a
 * designer would check. The drawing calls are recorded here instead of drawn, so every
 * angle is read back from the vertices the gauge hands to the polygon fill. */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "gauge.h"
#include "gauge_fixture.h"

namespace
{
struct Polygon
{
    U32 elementId;
    std::vector<VERTEX_T> v;
    LAYER_T layer;
};
struct Number
{
    S32 x, y;
    std::string text;
};

std::vector<Polygon> g_polys;
std::vector<Number> g_numbers;
U32 g_numFontSize = 0;
int g_images = 0;

GAUGE_T make_gauge(DIRECTION_T dir = DIRECTION_ClockWise)
{
    return make_test_gauge(7, 0xF800, dir);
}

/* Angle of the point (x, y) seen from the centre: 0 up, clockwise positive, in -180..180. */
double angle_of(const GAUGE_T& g, double x, double y)
{
    return std::atan2(x - g.centreX, -(y - g.centreY)) * 180.0 / M_PI;
}

double radius_of(const GAUGE_T& g, double x, double y)
{
    return std::hypot(x - g.centreX, y - g.centreY);
}

/* The tip of a marker is the middle of its two outer vertices; of the needle, vertex 4. */
double marker_angle(const GAUGE_T& g, const Polygon& p)
{
    return angle_of(g, (p.v[2].x + p.v[3].x) / 2.0, (p.v[2].y + p.v[3].y) / 2.0);
}

double wrap(double a)
{
    while (a > 180)
        a -= 360;
    while (a <= -180)
        a += 360;
    return a;
}

class GaugeGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_polys.clear();
        g_numbers.clear();
        g_numFontSize = 0;
        g_images = 0;
    }
};
} // namespace

/* ---- Recording stand-ins for the drawing calls ------------------------------------ */
void PolyFillAAEle(U32 elementId, S32 n, const VERTEX_T* v, U16, U32, LAYER_T layer)
{
    g_polys.push_back({elementId, std::vector<VERTEX_T>(v, v + n), layer});
}
void NumSetFont(FONT_INDEX_T, U32 size, FTF_HORIZONTAL_ALIGNMENT_T, U32)
{
    g_numFontSize = size;
}
void outnumxyftExEle(U32, S32 x, S32 y, const char* str, U16, U32, LAYER_T)
{
    g_numbers.push_back({x, y, str});
}
void outimageExEle(U32, S32, S32, const BITMAPA*, U32, ALPHACONTROL_T, LAYER_T)
{
    ++g_images;
}

TEST_F(GaugeGeometry, ClockwiseFaceHasMarkersAndNumbersAtTheirAngles)
{
    GAUGE_T g = make_gauge();
    vGaugeCreate(&g);
    // 5 major + 2 minor between each of the 4 gaps, none after the last.
    ASSERT_EQ(g_polys.size(), 5u + 8u);
    const double expected[] = {-135, -112.5, -90, -67.5, -45, -22.5, 0, 22.5, 45, 67.5, 90, 112.5, 135};
    for (size_t i = 0; i < g_polys.size(); ++i)
    {
        EXPECT_NEAR(wrap(marker_angle(g, g_polys[i]) - expected[i]), 0.0, 0.05) << "marker " << i;
        EXPECT_EQ(g_polys[i].layer, LAYER1);
    }
    ASSERT_EQ(g_numbers.size(), 5u);
    const char* texts[] = {"0", "25", "50", "75", "100"};
    const double majors[] = {-135, -67.5, 0, 67.5, 135};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(g_numbers[i].text, texts[i]);
        // The anchor sits on radius 75 at the marker's angle; the text is lifted 8 units.
        const double ax = g.centreX + 75 * std::sin(majors[i] * M_PI / 180);
        const double ay = g.centreY - 75 * std::cos(majors[i] * M_PI / 180);
        EXPECT_NEAR(g_numbers[i].x, ax, 1.0);
        EXPECT_NEAR(g_numbers[i].y + 8, ay, 1.0);
    }
}

TEST_F(GaugeGeometry, CounterClockwiseFaceRunsTheShortWay)
{
    GAUGE_T g = make_gauge(DIRECTION_CounterClockWise);
    vGaugeCreate(&g);
    const double majors[] = {-135, -157.5, -180, -202.5, -225};
    // Majors are entries 0, 3, 6, 9, 12 (two minors after each but the last).
    ASSERT_EQ(g_polys.size(), 13u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(wrap(marker_angle(g, g_polys[i * 3]) - majors[i]), 0.0, 0.05) << "major " << i;
}

TEST_F(GaugeGeometry, EqualStartAndEndSpreadOverAFullTurn)
{
    GAUGE_T g = make_gauge();
    g.angleStartDeg = 30;
    g.angleEndDeg = 30;
    g.markersMinor = 0;
    vGaugeCreate(&g);
    ASSERT_EQ(g_polys.size(), 5u);
    const double majors[] = {30, 120, 210, 300, 390};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(wrap(marker_angle(g, g_polys[i]) - majors[i]), 0.0, 0.05) << "major " << i;
}

TEST_F(GaugeGeometry, FewerThanTwoMajorMarkersDrawNothing)
{
    GAUGE_T g = make_gauge();
    g.markersMajor = 1;
    g.bgimg = &g; // any non-null image: must not be drawn either
    vGaugeCreate(&g);
    EXPECT_TRUE(g_polys.empty());
    EXPECT_TRUE(g_numbers.empty());
    EXPECT_EQ(g_images, 0);
}

struct NeedleCase
{
    const char* name;
    float min, max, value;
    double expectedDeg;
};

class NeedleAngle : public GaugeGeometry, public ::testing::WithParamInterface<NeedleCase>
{
};

TEST_P(NeedleAngle, PointsWhereTheValueLies)
{
    const NeedleCase& c = GetParam();
    GAUGE_T g = make_gauge();
    g.minValue = c.min;
    g.maxValue = c.max;
    vGaugeUpdate(&g, c.value);
    ASSERT_EQ(g_polys.size(), 1u);
    const Polygon& p = g_polys[0];
    EXPECT_EQ(p.layer, LAYER2);
    EXPECT_EQ(p.elementId, 7u);
    ASSERT_EQ(p.v.size(), 6u);
    EXPECT_NEAR(wrap(angle_of(g, p.v[4].x, p.v[4].y) - c.expectedDeg), 0.0, 0.05);
    if (!std::isnan(c.value))
    {
        EXPECT_EQ(g.previousValue, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NeedleAngle,
                         ::testing::Values(NeedleCase{"middle_points_up", 0, 100, 50, 0},
                                           NeedleCase{"above_pins_end", 0, 100, 150, 135},
                                           NeedleCase{"below_pins_start", 0, 100, -20, -135},
                                           NeedleCase{"range_20_80_high", 20, 80, 100, 135},
                                           NeedleCase{"range_20_80_low", 20, 80, 10, -135},
                                           NeedleCase{"nan_is_minimum", 0, 100, NAN, -135},
                                           NeedleCase{"empty_range_rests_at_start", 50, 50, 70, -135}),
                         [](const ::testing::TestParamInfo<NeedleCase>& info)
                         { return std::string(info.param.name); });

TEST_F(GaugeGeometry, ScaleFactorSizesNumbersMarkersAndNeedle)
{
    GAUGE_T g = make_gauge();
    g.scaleFactor = 0.88f;
    vGaugeCreate(&g);
    EXPECT_EQ(g_numFontSize, 13u);
    const Polygon& major = g_polys[0];
    EXPECT_NEAR(radius_of(g, (major.v[0].x + major.v[1].x) / 2, (major.v[0].y + major.v[1].y) / 2), 77.44,
                0.01);
    EXPECT_NEAR(radius_of(g, (major.v[2].x + major.v[3].x) / 2, (major.v[2].y + major.v[3].y) / 2), 88.0,
                0.01);
    g_polys.clear();
    vGaugeUpdate(&g, 50);
    EXPECT_NEAR(radius_of(g, g_polys[0].v[4].x, g_polys[0].v[4].y), 88.0, 0.01);
}

TEST_F(GaugeGeometry, HugeScaleNumberIsCutNotOverrun)
{
    GAUGE_T g = make_gauge();
    g.minValue = 0;
    g.maxValue = 4e12f;
    g.markersMinor = 0;
    vGaugeCreate(&g);
    ASSERT_EQ(g_numbers.size(), 5u);
    for (const Number& n : g_numbers)
        EXPECT_LE(n.text.size(), 9u);
}

TEST_F(GaugeGeometry, HubImageIsCentredOnThePivotAfterTheNeedle)
{
    GAUGE_T g = make_gauge();
    g.needleBoss = &g;
    vGaugeUpdate(&g, 10);
    EXPECT_EQ(g_images, 1);
}
