/* Dial gauges. Every shape is a constant vertex list for a scale of radius 100 units,
 * pivot at the origin, zero direction up; it is scaled, turned and moved onto the gauge
 * and filled anti-aliased. Single-precision arithmetic throughout, as the drawn pixels
 * must be the same on every target. */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include "antialias.h"
#include "gauge.h"
#include "gfx_types.h"
#include "outimage.h"
#include "text_output.h"
#include "vertex.h"

namespace
{
constexpr std::array<VERTEX_T, 4> kBigMarker = {{{-1, -88}, {1, -88}, {1, -100}, {-1, -100}}};
constexpr std::array<VERTEX_T, 4> kSmallMarker = {{{-0.5f, -92}, {0.5f, -92}, {0.5f, -100}, {-0.5f, -100}}};
constexpr std::array<VERTEX_T, 1> kDigitPoint = {{{0, -75}}};
constexpr std::array<VERTEX_T, 6> kNeedle = {{{-5, -5}, {0, 0}, {5, -5}, {2, -96}, {0, -100}, {-2, -96}}};

/* A scale number has room for 9 characters. One that needs more (a billion or more, minus
 * a hundred million or less) or is no number at all is shown as dashes, which cannot be
 * read as a value: cutting it would show a plausible wrong one. */
constexpr size_t kNumberMaxChars = 9;
constexpr const char* kNoNumber = "---";

/* A float to an integer type, truncated toward zero and held at the type's ends; NaN is 0.
 * (A plain conversion out of range is undefined.) */
template <typename Int> Int saturate(double v)
{
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (std::isnan(v)) return 0;
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

/* Pixels per shape unit: a gauge whose scale factor is not a positive number has no
 * shape to draw and is not drawn, like one with too few markers. */
bool has_scale(const GAUGE_T& g)
{
    return std::isfinite(g.scaleFactor) && g.scaleFactor > 0.0f;
}

/* Markers a scale can show: one per pixel along its rim (radius 100 units), and of a rim
 * larger than the largest layer no more than go round that layer's edge. A count beyond
 * this would only smear the markers into a ring, and a caller's extreme count must not
 * overflow or keep the pass drawing for long. */
constexpr double kLargestVisibleRim = 2.0 * (MAX_SCREEN_WIDTH + 2.0 * MAX_SCREEN_HEIGHT);

double marker_limit(const GAUGE_T& g)
{
    return std::min(2.0 * std::numbers::pi * 100.0 * static_cast<double>(g.scaleFactor), kLargestVisibleRim);
}

/* The marker counts drawn: major markers only when the scale can show every gap between
 * them (else none at all, and no numbers), minor markers only when a count of 0 or more
 * fits with them. A count that cannot be drawn draws none of its markers; the major
 * markers then still lie one major step apart. */
struct MarkerCounts
{
    int major;
    int minor;
};

MarkerCounts drawn_markers(const GAUGE_T& g)
{
    const double limit = marker_limit(g);
    const double gaps = static_cast<double>(g.markersMajor) - 1.0;
    if (gaps > limit) return {0, 0};
    const double minor = static_cast<double>(g.markersMinor);
    const bool minorFits = g.markersMinor >= 0 && gaps * (minor + 1.0) <= limit;
    return {g.markersMajor, minorFits ? g.markersMinor : 0};
}

/* The scale number of a marker, "%0.0f" when it fits, else kNoNumber. */
void format_number(float value, std::array<char, kNumberMaxChars + 1>& text)
{
    std::array<char, 64> wide{}; /* the widest float, 39 digits and a sign, fits */
    const int n = std::isfinite(value)
                      ? std::snprintf(wide.data(), wide.size(), "%0.0f", static_cast<double>(value))
                      : -1;
    const bool fits = n > 0 && static_cast<size_t>(n) <= kNumberMaxChars;
    const char* shown = fits ? wide.data() : kNoNumber;
    text.fill('\0');
    for (size_t k = 0; k < kNumberMaxChars && shown[k] != '\0'; ++k)
        text[k] = shown[k];
}

/* Clockwise distance from start to end folded into 0..360 (a full turn when they are
 * equal), or the counter-clockwise one. fmod instead of one turn per step keeps far-out
 * angles from looping; within a few turns it gives the same value. */
float total_arc(const GAUGE_T& g)
{
    float arc = (360.0f - g.angleStartDeg) + g.angleEndDeg;
    if (arc > 360.0f)
    {
        arc = std::fmod(arc, 360.0f);
        if (arc == 0.0f) arc = 360.0f;
    }
    else if (arc < 0.0f)
    {
        arc = std::fmod(arc, 360.0f);
        if (arc < 0.0f) arc += 360.0f;
    }
    if (g.arcDirection == DIRECTION_CounterClockWise) arc = 360.0f - arc;
    return arc;
}

/* Scale, turn about the pivot, move onto the centre. */
template <size_t N>
void place(const GAUGE_T& g, const std::array<VERTEX_T, N>& shape, float angleDeg,
           std::array<VERTEX_T, N>& out)
{
    std::array<VERTEX_T, N> scaled;
    std::array<VERTEX_T, N> turned;
    VertexScale(g.scaleFactor, g.scaleFactor, static_cast<S32>(N), shape.data(), scaled.data());
    VertexRotateDeg(0, 0, angleDeg, static_cast<S32>(N), scaled.data(), turned.data());
    VertexTranslate(g.centreX, g.centreY, static_cast<S32>(N), turned.data(), out.data());
}

template <size_t N> void fill_marker(const GAUGE_T& g, const std::array<VERTEX_T, N>& shape, float angleDeg)
{
    std::array<VERTEX_T, N> v;
    place(g, shape, angleDeg, v);
    PolyFillAA(static_cast<S32>(N), v.data(), g.markerColour, 100, LAYER1);
}

void draw_centred_image(const GAUGE_T& g, const void* pImage, S32 dx, S32 dy, LAYER_T layer)
{
    const S32 w = static_cast<S32>(uiGetImageWidth(pImage));
    const S32 h = static_cast<S32>(uiGetImageHeight(pImage));
    outimageExEle(static_cast<U32>(g.elementId), g.centreX - (w >> 1) + dx, g.centreY - (h >> 1) + dy,
                  static_cast<const BITMAPA*>(pImage), 100, ALPHA_INVARIANT, layer);
}
} // namespace

unsigned uiGetImageWidth(const void* pImage)
{
    return pImage == nullptr ? 0u : static_cast<unsigned>(static_cast<const BITMAPA*>(pImage)->x);
}

unsigned uiGetImageHeight(const void* pImage)
{
    return pImage == nullptr ? 0u : static_cast<unsigned>(static_cast<const BITMAPA*>(pImage)->y);
}

void vGaugeCreate(GAUGE_T* pGauge)
{
    if (pGauge == nullptr || pGauge->markersMajor < 2 || !has_scale(*pGauge)) return;
    const GAUGE_T& g = *pGauge;
    const MarkerCounts counts = drawn_markers(g);

    const float majorStep = total_arc(g) / static_cast<float>(g.markersMajor - 1);
    float minorStep = majorStep / static_cast<float>(counts.minor + 1);
    if (g.arcDirection == DIRECTION_CounterClockWise) minorStep = -minorStep;
    float angle = g.angleStartDeg;

    if (g.bgimg != nullptr) draw_centred_image(g, g.bgimg, g.xOffset, g.yOffset, LAYER1);

    NumSetFont(FONT_INDEX_TTCOURIERBDNUM, saturate<U32>(g.scaleFactor * 15.0), HORIZONTAL_ALIGNMENT_CENTRE,
               1);
    const S64 numberLift = saturate<S32>(g.scaleFactor * 8.0);
    const float valueStep = (g.maxValue - g.minValue) / static_cast<float>(g.markersMajor - 1);

    for (int i = 0; i < counts.major; ++i)
    {
        fill_marker(g, kBigMarker, angle);

        std::array<VERTEX_T, 1> anchor;
        place(g, kDigitPoint, angle, anchor);
        const float value = g.minValue + valueStep * static_cast<float>(i);
        std::array<char, kNumberMaxChars + 1> text;
        format_number(value, text);
        const S64 top = saturate<S32>(anchor[0].y) - numberLift;
        outnumxyftExEle(ELEMENTID_INVALID, saturate<S32>(anchor[0].x),
                        saturate<S32>(static_cast<double>(top)), text.data(), g.markerColour, 100, LAYER1);
        angle += minorStep;

        if (i == counts.major - 1) break;
        for (int m = 0; m < counts.minor; ++m)
        {
            fill_marker(g, kSmallMarker, angle);
            angle += minorStep;
        }
    }
}

void vGaugeUpdate(GAUGE_T* pGauge, float value)
{
    if (pGauge == nullptr) return;
    GAUGE_T& g = *pGauge;
    g.previousValue = value;
    if (!has_scale(g)) return;

    /* A value that is not a number (for example written over XCP) pins the needle at the
     * start like any value below the scale. */
    float offset;
    if (value > g.maxValue)
        offset = g.maxValue - g.minValue;
    else if (value < g.minValue || std::isnan(value))
        offset = 0.0f;
    else
        offset = value - g.minValue;

    /* An empty scale (or one without finite ends) has no degrees per unit: the needle
     * then rests on the start angle. */
    const float degreesPer = total_arc(g) / (g.maxValue - g.minValue);
    float turn = offset * degreesPer;
    if (!std::isfinite(turn)) turn = 0.0f;
    const float needleAngle =
        g.arcDirection == DIRECTION_ClockWise ? g.angleStartDeg + turn : g.angleStartDeg - turn;

    std::array<VERTEX_T, kNeedle.size()> v;
    place(g, kNeedle, needleAngle, v);
    PolyFillAAEle(static_cast<U32>(g.elementId), static_cast<S32>(v.size()), v.data(), g.needleColour, 100,
                  LAYER2);

    if (g.needleBoss != nullptr) draw_centred_image(g, g.needleBoss, 0, 0, LAYER2);
}
