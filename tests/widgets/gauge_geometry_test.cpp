/* Dial gauge geometry: where the markers, numbers, needle, hub and dial image land for
 * the scale cases a designer would check. The drawing calls are recorded here instead of
 * drawn, in the order they are made, so every angle is read back from the vertices the
 * gauge hands to the polygon fill. */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>
#include "gauge.h"
#include "gauge_fixture.h"
#include "test_image.h"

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

struct Image
{
    U32 elementId;
    S32 x, y;
    const BITMAPA* image;
    U32 opacity;
    ALPHACONTROL_T alpha;
    LAYER_T layer;
};

std::vector<Polygon> g_polys;
std::vector<Number> g_numbers;
U32 g_numFontSize = 0;
int g_images = 0;
std::vector<Image> g_imageCalls;
/* Every drawing call in order: 'p' polygon, 'n' number, 'i' image. */
std::string g_order;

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
        g_imageCalls.clear();
        g_order.clear();
    }
};
} // namespace

/* ---- Recording stand-ins for the drawing calls ------------------------------------ */
void PolyFillAAEle(U32 elementId, S32 n, const VERTEX_T* v, U16, U32, LAYER_T layer)
{
    g_polys.push_back({elementId, std::vector<VERTEX_T>(v, v + n), layer});
    g_order += 'p';
}
void NumSetFont(FONT_INDEX_T, U32 size, FTF_HORIZONTAL_ALIGNMENT_T, U32)
{
    g_numFontSize = size;
}
void outnumxyftExEle(U32, S32 x, S32 y, const char* str, U16, U32, LAYER_T)
{
    g_numbers.push_back({x, y, str});
    g_order += 'n';
}
void outimageExEle(U32 elementId, S32 x, S32 y, const BITMAPA* image, U32 opacity, ALPHACONTROL_T alpha,
                   LAYER_T layer)
{
    ++g_images;
    g_imageCalls.push_back({elementId, x, y, image, opacity, alpha, layer});
    g_order += 'i';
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

/* A caller's marker counts beyond what the scale can show, one marker per pixel of its
 * rim (radius 100 units: 628 pixels at scale 1): such a count draws none of its markers,
 * and the major markers keep their places. Never a loop of billions, an overflow or a
 * division by zero. */
struct MarkerCountCase
{
    const char* name;
    int major, minor;
    float scale;
    size_t polygons, numbers;
};

std::ostream& operator<<(std::ostream& os, const MarkerCountCase& c)
{
    return os << c.name;
}

class MarkerCounts : public GaugeGeometry, public ::testing::WithParamInterface<MarkerCountCase>
{
};

TEST_P(MarkerCounts, ACountTheScaleCannotShowDrawsNoneOfItsMarkers)
{
    const MarkerCountCase& c = GetParam();
    GAUGE_T g = make_gauge();
    const TestImage dial(20, 20, 0x2222);
    g.bgimg = dial.get();
    g.markersMajor = c.major;
    g.markersMinor = c.minor;
    g.scaleFactor = c.scale;
    vGaugeCreate(&g);
    EXPECT_EQ(g_images, 1) << "the dial image is drawn whatever the counts";
    EXPECT_EQ(g_polys.size(), c.polygons);
    EXPECT_EQ(g_numbers.size(), c.numbers);
    for (const Polygon& p : g_polys)
        for (const VERTEX_T& v : p.v)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    if (c.major == 5 && c.polygons == 5)
    {
        const double majors[] = {-135, -67.5, 0, 67.5, 135};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(wrap(marker_angle(g, g_polys[i]) - majors[i]), 0.0, 0.05) << "major " << i;
    }
    if (c.polygons > 2 && c.major == 2)
    {
        // Evenly spread from start to end: the last minor one step before the end.
        const double step = 270.0 / (c.minor + 1);
        EXPECT_NEAR(wrap(marker_angle(g, g_polys[c.polygons - 2]) - (135 - step)), 0.0, 0.05);
        EXPECT_NEAR(wrap(marker_angle(g, g_polys.back()) - 135), 0.0, 0.05);
    }
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerCounts,
    ::testing::Values(MarkerCountCase{"minor_int_max", 5, kIntMax, 1.0f, 5, 5},
                      MarkerCountCase{"minor_minus_one", 5, -1, 1.0f, 5, 5},
                      MarkerCountCase{"minor_int_min", 5, kIntMin, 1.0f, 5, 5},
                      MarkerCountCase{"major_100000", 100000, 2, 1.0f, 0, 0},
                      MarkerCountCase{"major_int_max", kIntMax, 0, 1.0f, 0, 0},
                      MarkerCountCase{"major_and_minor_int_max", kIntMax, kIntMax, 1.0f, 0, 0},
                      MarkerCountCase{"minors_a_pixel_apart_are_drawn", 2, 600, 1.0f, 602, 2},
                      MarkerCountCase{"minors_closer_than_a_pixel_are_not", 2, 700, 1.0f, 2, 2},
                      MarkerCountCase{"a_small_scale_shows_fewer", 5, 20, 0.1f, 5, 5},
                      MarkerCountCase{"a_huge_scale_still_shows_a_bounded_count", 2, kIntMax - 1, 1e30f, 2,
                                      2}),
    [](const ::testing::TestParamInfo<MarkerCountCase>& info) { return std::string(info.param.name); });

struct NeedleCase
{
    const char* name;
    float min, max, value;
    double expectedDeg;
    DIRECTION_T dir = DIRECTION_ClockWise;
};

std::ostream& operator<<(std::ostream& os, const NeedleCase& c)
{
    return os << c.name;
}

class NeedleAngle : public GaugeGeometry, public ::testing::WithParamInterface<NeedleCase>
{
};

TEST_P(NeedleAngle, PointsWhereTheValueLies)
{
    const NeedleCase& c = GetParam();
    GAUGE_T g = make_gauge(c.dir);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, NeedleAngle,
    ::testing::Values(
        NeedleCase{"middle_points_up", 0, 100, 50, 0}, NeedleCase{"above_pins_end", 0, 100, 150, 135},
        NeedleCase{"below_pins_start", 0, 100, -20, -135}, NeedleCase{"range_20_80_high", 20, 80, 100, 135},
        NeedleCase{"range_20_80_low", 20, 80, 10, -135}, NeedleCase{"nan_is_minimum", 0, 100, NAN, -135},
        NeedleCase{"empty_range_rests_at_start", 50, 50, 70, -135},
        /* -135 to -225 the short way: 0.9 degrees per unit */
        NeedleCase{"ccw_middle_points_down", 0, 100, 50, -180, DIRECTION_CounterClockWise},
        NeedleCase{"ccw_quarter", 0, 100, 25, -157.5, DIRECTION_CounterClockWise},
        NeedleCase{"ccw_above_pins_end", 0, 100, 150, -225, DIRECTION_CounterClockWise},
        NeedleCase{"ccw_below_pins_start", 0, 100, -20, -135, DIRECTION_CounterClockWise}),
    [](const ::testing::TestParamInfo<NeedleCase>& info) { return std::string(info.param.name); });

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
    const TestImage hub(21, 15, 0x1234); // odd sizes: the halves are taken with >> 1
    g.needleBoss = hub.get();
    g.xOffset = 30; // moves the dial image only
    g.yOffset = -20;
    vGaugeUpdate(&g, 10);
    EXPECT_EQ(g_order, "pi") << "the hub covers the needle's base";
    ASSERT_EQ(g_imageCalls.size(), 1u);
    const Image& im = g_imageCalls[0];
    EXPECT_EQ(im.image, hub.get());
    EXPECT_EQ(im.x, 400 - 10);
    EXPECT_EQ(im.y, 240 - 7);
    EXPECT_EQ(im.elementId, 7u);
    EXPECT_EQ(im.layer, LAYER2);
    EXPECT_EQ(im.alpha, ALPHA_INVARIANT);
    EXPECT_EQ(im.opacity, 100u);
}

TEST_F(GaugeGeometry, DialImageIsCentredWithItsOffsetsBeforeTheMarkers)
{
    GAUGE_T g = make_gauge();
    const TestImage dial(201, 150, 0x4321);
    g.bgimg = dial.get();
    g.xOffset = 5;
    g.yOffset = -3;
    g.markersMinor = 0;
    vGaugeCreate(&g);
    ASSERT_EQ(g_imageCalls.size(), 1u);
    EXPECT_EQ(g_order.substr(0, 2), "ip") << "the face is drawn over the dial image";
    const Image& im = g_imageCalls[0];
    EXPECT_EQ(im.image, dial.get());
    EXPECT_EQ(im.x, 400 - 100 + 5);
    EXPECT_EQ(im.y, 240 - 75 - 3);
    EXPECT_EQ(im.layer, LAYER1);
    EXPECT_EQ(im.alpha, ALPHA_INVARIANT);
    EXPECT_EQ(im.opacity, 100u);
}

/* A scale number of 10 characters or more does not fit: it is shown as dashes, which
 * cannot be read as a value, never cut to a plausible wrong one. */
struct ScaleTextCase
{
    const char* name;
    float min, max;
    const char* minText;
    const char* maxText;
};

class ScaleText : public GaugeGeometry, public ::testing::WithParamInterface<ScaleTextCase>
{
};

TEST_P(ScaleText, ShowsTheValueOrDashes)
{
    const ScaleTextCase& c = GetParam();
    GAUGE_T g = make_gauge();
    g.minValue = c.min;
    g.maxValue = c.max;
    g.markersMajor = 2;
    g.markersMinor = 0;
    vGaugeCreate(&g);
    ASSERT_EQ(g_numbers.size(), 2u);
    EXPECT_EQ(g_numbers[0].text, c.minText);
    EXPECT_EQ(g_numbers[1].text, c.maxText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleText,
    ::testing::Values(ScaleTextCase{"nine_digits_fit", 0, 999999936.0f, "0", "999999936"},
                      ScaleTextCase{"a_billion_does_not", 0, 1e9f, "0", "---"},
                      ScaleTextCase{"minus_and_eight_digits_fit", -99999992.0f, 0, "-99999992", "0"},
                      ScaleTextCase{"minus_a_hundred_million_does_not", -1e8f, 0, "---", "0"},
                      ScaleTextCase{"rounded_to_ten_digits_does_not", 0, 999999999.5f, "0", "---"},
                      ScaleTextCase{"not_a_number", NAN, 100, "---", "---"},
                      ScaleTextCase{"infinite_end_makes_every_step_no_number", 0, INFINITY, "---", "---"}),
    [](const ::testing::TestParamInfo<ScaleTextCase>& info) { return std::string(info.param.name); });

/* A scale factor that is not a positive number gives no usable gauge: nothing is drawn
 * (the value is still kept), as for a gauge with too few markers. */
class BadScaleFactor : public GaugeGeometry, public ::testing::WithParamInterface<float>
{
};

TEST_P(BadScaleFactor, DrawsNothing)
{
    GAUGE_T g = make_gauge();
    const TestImage image(20, 20, 0x1111);
    g.bgimg = image.get();
    g.needleBoss = image.get();
    g.scaleFactor = GetParam();
    vGaugeCreate(&g);
    vGaugeUpdate(&g, 42);
    EXPECT_EQ(g_order, "");
    EXPECT_EQ(g.previousValue, 42.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScaleFactor,
                         ::testing::Values(-1.0f, -0.001f, 0.0f, NAN, INFINITY, -INFINITY));

/* A huge but finite scale factor still draws, with sizes and positions held at the ends
 * of their ranges instead of converted out of range. */
TEST_F(GaugeGeometry, HugeScaleFactorSaturatesTheNumberSizeAndPositions)
{
    GAUGE_T g = make_gauge();
    g.scaleFactor = 1e30f;
    g.markersMinor = 0;
    vGaugeCreate(&g);
    EXPECT_EQ(g_numFontSize, std::numeric_limits<U32>::max());
    ASSERT_EQ(g_numbers.size(), 5u);
    // Number 2 sits straight up: its anchor and lift are far above the screen.
    EXPECT_EQ(g_numbers[2].y, std::numeric_limits<S32>::min());
}
