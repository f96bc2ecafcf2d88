/* Fuzzer of the touch calibration from the controller's raw samples to the calibration
 * file: five touches of 1 to 200 raw samples each at the calibration screen's five
 * points, their medians, the fit and the file that touch_calibrate writes.
 * Every input: each point is the median of its touch's first 127 samples; the
 * calibration either writes one line of nine decimal integers, a1 a2 a0 a4 a5 a3 65536
 * width height, of the coefficients it computed (a file the next start counts as a
 * calibration), or is refused and leaves the old file as it was. Inputs in panel form (raw = a panel's linear
 * image of the screen plus a few units of noise) must also be accepted, and the file's mapping must put every
 * touched raw point where the least-squares fit of the five points puts it, within
 * what the file's integer coefficients can express. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "lcd.h"
#include "touch_calibration.h"

namespace
{
constexpr int POINTS = 5;
constexpr int MAX_SAMPLES = 200;
constexpr int KEPT = 127; /* samples of one touch that count */
constexpr long A6 = 65536;
constexpr double FLOAT_SLACK_PX = 0.5; /* single-precision fit against the exact one */
const std::string OLD_FILE = "old calibration";

std::string m_file;

void fail(const char* what)
{
    fprintf(stderr, "touch calibration fuzzer: %s\n", what);
    abort();
}

struct Point
{
    S32 x, y;
};

/* The calibration screen's points for a W x H screen. */
void screen_points(int w, int h, Point (&out)[POINTS])
{
    out[0] = {50, 50};
    out[1] = {w - 40, 50};
    out[2] = {w - 40, h - 40};
    out[3] = {50, h - 40};
    out[4] = {w / 2, h / 2};
}

/* Median of the first 127 values: the middle one, or the mean of the middle two
 * truncated towards zero. */
S32 median(std::vector<S32> v)
{
    if (v.size() > KEPT) v.resize(KEPT);
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    if (v.size() % 2 != 0) return v[m];
    return static_cast<S32>((static_cast<long long>(v[m - 1]) + v[m]) / 2);
}

/* Parses the file: exactly nine decimal integers separated by single spaces, no line
 * end, nothing else. */
bool nine_numbers(const std::string& text, long (&out)[9])
{
    size_t at = 0;
    for (int k = 0; k < 9; ++k)
    {
        if (k > 0)
        {
            if (at >= text.size() || text[at] != ' ') return false;
            ++at;
        }
        const size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == digits || at - digits > 10) return false;
        out[k] = strtol(text.substr(start, at - start).c_str(), nullptr, 10);
    }
    return at == text.size();
}

/* Least-squares fit of screen = c0 + c1 x + c2 y over the five points, solved exactly
 * enough in long double (Cramer's rule on the normal equations); false when the raw
 * points do not span the plane. */
bool exact_fit(const Point (&raw)[POINTS], const S32 (&screen)[POINTS], long double (&c)[3])
{
    long double m[3][4] = {};
    for (int j = 0; j < POINTS; ++j)
    {
        const long double row[3] = {1.0L, static_cast<long double>(raw[j].x),
                                    static_cast<long double>(raw[j].y)};
        for (int r = 0; r < 3; ++r)
        {
            for (int k = 0; k < 3; ++k)
                m[r][k] += row[r] * row[k];
            m[r][3] += row[r] * screen[j];
        }
    }
    auto det3 = [](long double a[3][3])
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    long double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            a[r][k] = m[r][k];
    const long double d = det3(a);
    if (d == 0.0L) return false;
    for (int col = 0; col < 3; ++col)
    {
        long double b[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                b[r][k] = k == col ? m[r][3] : m[r][k];
        c[col] = det3(b) / d;
    }
    return true;
}

/* A panel: each raw axis follows one screen axis (either direction; the axes may be
 * swapped) with a slight skew from the other, scaled to 256 to 30255 raw units across
 * the screen, inside 0 to 32767, and starting no farther from 0 than its own span: the
 * screen covers at least half of the controller's range up to its far edge, as on real
 * panels. (The single-precision fit with sums taken from 0 loses the screen when five
 * points crowd far from 0: raw 30852 to 32767 for a whole 800-pixel screen puts the
 * first point at x -337.) */
struct Panel
{
    bool swap = false;
    double ox = 0, oy = 0, kx = 0, ky = 0, skewX = 0, skewY = 0;

    static Panel from(FuzzInput& in, int w, int h)
    {
        constexpr double RAW_MAX = 32767.0;
        constexpr double SKEW = 0.02;
        const uint8_t flags = in.byte();
        Panel p;
        p.swap = (flags & 4) != 0;
        const double spanX = 256 + in.u16() % 30000;
        const double spanY = 256 + in.u16() % 30000;
        const double skew = (static_cast<int>(in.byte()) - 128) / 128.0 * SKEW;
        const double offX = in.u16() / 65535.0 * std::min(spanX, RAW_MAX - spanX * (1 + 2 * SKEW));
        const double offY = in.u16() / 65535.0 * std::min(spanY, RAW_MAX - spanY * (1 + 2 * SKEW));
        const double alongX = p.swap ? h : w, acrossX = p.swap ? w : h;
        const double alongY = p.swap ? w : h, acrossY = p.swap ? h : w;
        p.kx = ((flags & 1) ? -1 : 1) * spanX / alongX;
        p.ky = ((flags & 2) ? -1 : 1) * spanY / alongY;
        p.skewX = skew * spanX / acrossX;
        p.skewY = -skew * spanY / acrossY;
        p.ox = offX + ((flags & 1) ? spanX : 0) + SKEW * spanX;
        p.oy = offY + ((flags & 2) ? spanY : 0) + SKEW * spanY;
        return p;
    }
    Point raw(Point s) const
    {
        const double along = pick(s.y, s.x), across = pick(s.x, s.y);
        const double rx = ox + kx * along + skewX * across;
        const double ry = oy + ky * across + skewY * along;
        return {static_cast<S32>(std::lround(rx)), static_cast<S32>(std::lround(ry))};
    }

private:
    double pick(S32 ifSwapped, S32 otherwise) const { return swap ? ifSwapped : otherwise; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    m_file = fuzz_temp_folder("hmi-touch-calibration-fuzz") + "/pointercal";
    setenv("TSLIB_CALIBFILE", m_file.c_str(), 1);
    /* The fit reports its figures on standard output, which would only slow the runs. */
    if (freopen("/dev/null", "w", stdout) == nullptr) fail("cannot silence standard output");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: flags (bit 0 panel form, bit 1 the 320 x 240 variant); in panel form the
    // panel, then per touch a sample count and a noise bound with the samples' noise;
    // otherwise per touch a sample count and the samples' raw x and y as 32-bit numbers.
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const bool panelForm = (flags & 1) != 0;
    const int w = (flags & 2) != 0 ? 320 : 800;
    const int h = (flags & 2) != 0 ? 240 : 480;
    fake_platform_reset();
    fake_platform_set_touch(1, static_cast<U32>(w), static_cast<U32>(h));
    Point screen[POINTS];
    screen_points(w, h, screen);
    const Panel panel = panelForm ? Panel::from(in, w, h) : Panel{};

    TOUCHCALIBRATION_T cal;
    memset(&cal, 0, sizeof(cal));
    Point raw[POINTS];
    S32 index = 0;
    for (int j = 0; j < POINTS; ++j)
    {
        const int count = 1 + in.byte() % MAX_SAMPLES;
        const int noise = panelForm ? in.byte() % 9 : 0;
        const Point at = panel.raw(screen[j]);
        TouchSamples samples;
        std::vector<S32> xs, ys;
        for (int k = 0; k < count; ++k)
        {
            S32 x, y;
            if (panelForm)
            {
                x = at.x + static_cast<S32>(in.byte() % (2 * noise + 1)) - noise;
                y = at.y + static_cast<S32>(in.byte() % (2 * noise + 1)) - noise;
            }
            else
            {
                x = static_cast<S32>(in.u16() | (static_cast<uint32_t>(in.u16()) << 16));
                y = static_cast<S32>(in.u16() | (static_cast<uint32_t>(in.u16()) << 16));
            }
            samples.add(x, y);
            xs.push_back(x);
            ys.push_back(y);
        }
        if (!touch_median_point(samples, &raw[j].x, &raw[j].y)) fail("a touch with samples gave no point");
        if (raw[j].x != median(xs) || raw[j].y != median(ys)) fail("a point is not the median of its touch");
        index = touch_record_point(&cal, index, raw[j].x, raw[j].y, screen[j].x, screen[j].y);
    }
    if (index != 0) fail("the fifth point did not wrap the point index");

    fuzz_write_file(m_file, OLD_FILE);
    const BOOL done = touch_calibrate(&cal);
    std::string text;
    if (!fuzz_read_file(m_file, text)) fail("the calibration file is gone");
    if (fuzz_exists(m_file + ".tmp")) fail("a temporary file was left behind");
    if (!done)
    {
        if (text != OLD_FILE) fail("a refused calibration changed the file");
        if (touch_calibration_file_usable(m_file.c_str()))
            fail("a file without a fit counts as a calibration");
        if (panelForm) fail("a panel's five spread points were refused");
        return 0;
    }

    long v[9];
    if (!nine_numbers(text, v)) fail("the file is not one line of nine integers");
    const long want[9] = {cal.a[1], cal.a[2], cal.a[0], cal.a[4], cal.a[5], cal.a[3], A6, w, h};
    for (int k = 0; k < 9; ++k)
        if (v[k] != want[k]) fail("the file's numbers are not the fit's coefficients in their order");
    if (!touch_calibration_file_usable(m_file.c_str()))
        fail("a written calibration does not count at the next start");
    if (!panelForm) return 0;

    // The file's meaning: screen x = (a0 + a1 x + a2 y) / a6, likewise y with a3 to a5.
    S32 sx[POINTS], sy[POINTS];
    for (int j = 0; j < POINTS; ++j)
    {
        sx[j] = screen[j].x;
        sy[j] = screen[j].y;
    }
    long double cx[3], cy[3];
    if (!exact_fit(raw, sx, cx) || !exact_fit(raw, sy, cy)) fail("the panel's points do not span the plane");
    for (int j = 0; j < POINTS; ++j)
    {
        const double x = raw[j].x, y = raw[j].y;
        const double fileX = (v[2] + v[0] * x + v[1] * y) / A6;
        const double fileY = (v[5] + v[3] * x + v[4] * y) / A6;
        const double fitX = static_cast<double>(cx[0] + cx[1] * x + cx[2] * y);
        const double fitY = static_cast<double>(cy[0] + cy[1] * x + cy[2] * y);
        /* Truncating each coefficient to a whole 1/65536 moves the point by up to
         * (1 + |x| + |y|) / 65536 pixels. */
        const double slack = (1.0 + std::fabs(x) + std::fabs(y)) / A6 + FLOAT_SLACK_PX;
        if (std::fabs(fileX - fitX) > slack || std::fabs(fileY - fitY) > slack)
        {
            fprintf(stderr, "point %d raw (%d, %d): file (%.2f, %.2f), fit (%.2f, %.2f)\n", j, raw[j].x,
                    raw[j].y, fileX, fileY, fitX, fitY);
            fail("the file does not map a touched point where the fit puts it");
        }
    }
    return 0;
}
