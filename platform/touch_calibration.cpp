/* Median sampler arithmetic, five-point least-squares calibration and the calibration
 * file of the touch screen. */
#include "touch_calibration.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"
#include "whole_file_save.h"

namespace
{
constexpr int POINTS = 5;
constexpr float SCALE = 65536.0f;
constexpr S32 A6 = 65536;
constexpr double DET_MIN = 0.1;
/* A usable file is one short line; more than this is not a calibration. */
constexpr size_t CALIBRATION_FILE_MAX = 256;
/* Links followed to the file a calibration is saved to, as the kernel does. */
constexpr int MAX_LINKS = 40;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/* One decimal integer of int's range at pos, after spaces, ended by a space or the end
 * of the text. tslib's linear module splits the line at spaces only. */
bool next_integer(const char* pText, size_t length, size_t& pos, long& value)
{
    while (pos < length && pText[pos] == ' ')
        ++pos;
    size_t end = pos;
    if (end < length && (pText[end] == '-' || pText[end] == '+')) ++end;
    const size_t digits = end;
    long long v = 0;
    while (end < length && pText[end] >= '0' && pText[end] <= '9')
    {
        v = v * 10 + (pText[end] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
        ++end;
    }
    if (end == digits) return false;
    if (end < length && pText[end] != ' ') return false;
    if (pText[pos] == '-') v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<long>(v);
    pos = end;
    return true;
}

bool only_spaces(const char* pText, size_t length, size_t pos)
{
    for (; pos < length; ++pos)
        if (pText[pos] != ' ') return false;
    return true;
}

/* The file a save to path lands in: path itself, or the end of its chain of links
 * (which need not exist yet). Empty when the chain does not end. */
std::string save_target(const char* path)
{
    std::string at(path);
    for (int i = 0; i < MAX_LINKS; ++i)
    {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char link[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), link, sizeof(link) - 1);
        if (n <= 0) return at;
        link[n] = '\0';
        at = (link[0] == '/') ? std::string(link) : folder_of(at) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

/* A product formed as a 32-bit integer, as the fit has always done; it wraps instead of
 * being undefined for raw values that no touch controller reports. */
float product32(S32 u, S32 v)
{
    // Multiplying as unsigned makes overflow wrap. 4095 * 4095 = 16769025 fits, while 50000 *
    // 50000 comes out as -1794967296.
    return static_cast<float>(static_cast<S32>(static_cast<U32>(u) * static_cast<U32>(v)));
}

/* Truncating conversion that stays defined for coefficients out of range. */
S32 to_s32(double value)
{
    if (std::isnan(value)) return 0;
    // Casting an out-of-range double to an integer is undefined, so both ends clamp first. An
    // offset of 40000 scales to 2621440000 and becomes 2147483647.
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return static_cast<S32>(-2147483647 - 1);
    return static_cast<S32>(value);
}

/* Fits one screen axis: coefficients c0, c1, c2 from the inverse matrix. */
void fit_axis(const TOUCHCALIBRATION_T& cal, const S32 (&screen)[5], float a, float b, float c, float e,
              float f, float i, S32* pOut)
{
    // Right-hand side of the normal equations: the sums of screen, screen * raw x and screen * raw
    // y.
    float z = 0.0f, zx = 0.0f, zy = 0.0f;
    for (int j = 0; j < POINTS; ++j)
    {
        z += static_cast<float>(screen[j]);
        zx += product32(screen[j], cal.x[j]);
        zy += product32(screen[j], cal.y[j]);
    }
    // The inverse matrix is symmetric, so six values serve all nine places. The result reads
    // screen = c0 + c1 * rawX + c2 * rawY.
    const float c0 = a * z + b * zx + c * zy;
    const float c1 = b * z + e * zx + f * zy;
    const float c2 = c * z + f * zx + i * zy;
    // A c1 of 0.25 is stored as 16384; raw 400 then contributes 16384 * 400 / 65536 = 100 pixels.
    pOut[0] = to_s32(static_cast<double>(c0 * SCALE));
    pOut[1] = to_s32(static_cast<double>(c1 * SCALE));
    pOut[2] = to_s32(static_cast<double>(c2 * SCALE));
    printf("%f %f %f\n", static_cast<double>(c0), static_cast<double>(c1), static_cast<double>(c2));
}
} // namespace

// Sorts the caller's array in place, so its original order is lost. For 10, 20, 30, 41 the result
// is (20 + 30) / 2 = 25.
S32 touch_median(S32* pValues, int n)
{
    if (pValues == nullptr || n <= 0) return 0;
    std::sort(pValues, pValues + n);
    const int m = n / 2;
    if (n % 2 != 0) return pValues[m];
    /* 64 bits: the sum of two raw values must not overflow; division truncates
     * towards zero. */
    return static_cast<S32>((static_cast<S64>(pValues[m - 1]) + pValues[m]) / 2);
}

// Each axis is sorted on its own, so afterwards x[k] and y[k] no longer belong to the same sample.
// The result may be a point that was never sampled: (1,9), (2,1), (3,5) gives (2,5).
BOOL touch_median_point(TouchSamples& samples, S32* pX, S32* pY)
{
    if (samples.count <= 0) return 0;
    const S32 x = touch_median(samples.x.data(), samples.count);
    const S32 y = touch_median(samples.y.data(), samples.count);
    if (pX != nullptr) *pX = x;
    if (pY != nullptr) *pY = y;
    return 1;
}

// Returns the index for the next point. After index 4 it wraps to 0, so a further round overwrites
// the earlier points; an index out of range also starts at 0.
S32 touch_record_point(TOUCHCALIBRATION_T* pCal, S32 index, S32 rawX, S32 rawY, S32 screenX, S32 screenY)
{
    if (index < 0 || index >= POINTS) index = 0;
    pCal->x[index] = rawX;
    pCal->y[index] = rawY;
    pCal->xs[index] = screenX;
    pCal->ys[index] = screenY;
    return (index + 1) % POINTS;
}

// Solves both screen axes with one inverse matrix, since it depends only on the raw points. A
// rejected fit returns before pCal->a is touched, so a[6] keeps its previous value.
BOOL touch_calibration_fit(TOUCHCALIBRATION_T* pCal)
{
    const TOUCHCALIBRATION_T& cal = *pCal;
    float sx = 0.0f, sy = 0.0f, sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    for (int j = 0; j < POINTS; ++j)
    {
        sx += static_cast<float>(cal.x[j]);
        sy += static_cast<float>(cal.y[j]);
        sxx += product32(cal.x[j], cal.x[j]);
        syy += product32(cal.y[j], cal.y[j]);
        sxy += product32(cal.x[j], cal.y[j]);
    }
    const float n = static_cast<float>(POINTS);

    // First-row cofactors of the symmetric matrix (n sx sy; sx sxx sxy; sy sxy syy). The
    // determinant is expanded along that same row.
    const float p = sxx * syy - sxy * sxy;
    const float q = sy * sxy - sx * syy;
    const float r = sx * sxy - sy * sxx;
    const float det = n * p + sx * q + sy * r;
    // The determinant approaches zero when the raw points coincide or lie on one line; they then
    // fix no unique mapping, and dividing by it would give meaningless coefficients.
    if (static_cast<double>(det) > -DET_MIN && static_cast<double>(det) < DET_MIN)
    {
        printf("ts_calibrate: determinant is too small -- %f\n", static_cast<double>(det));
        puts("Calibration failed.");
        return 0;
    }

    const float a = p / det;
    const float b = q / det;
    const float c = r / det;
    const float e = (n * syy - sy * sy) / det;
    const float f = (sx * sy - n * sxy) / det;
    const float i = (n * sxx - sx * sx) / det;

    fit_axis(cal, cal.xs, a, b, c, e, f, i, &pCal->a[0]);
    fit_axis(cal, cal.ys, a, b, c, e, f, i, &pCal->a[3]);
    pCal->a[6] = A6;

    printf("Calibration constants: ");
    for (S32 v : pCal->a)
        printf("%d ", static_cast<int>(v));
    printf("\n");
    return 1;
}

// The file order differs from the array: each axis puts its x and y factors before its offset,
// hence a[1], a[2], a[0]. Text that does not fit gives -1, so a truncated line is never written.
int touch_format_calibration(char* pText, size_t size, const S32 (&a)[7], U32 width, U32 height)
{
    const int n = snprintf(pText, size, "%d %d %d %d %d %d %d %d %d", static_cast<int>(a[1]),
                           static_cast<int>(a[2]), static_cast<int>(a[0]), static_cast<int>(a[4]),
                           static_cast<int>(a[5]), static_cast<int>(a[3]), static_cast<int>(a[6]),
                           static_cast<int>(width), static_cast<int>(height));
    if (n < 0 || static_cast<size_t>(n) >= size) return -1;
    return n;
}

bool touch_calibration_text_usable(const char* pText, size_t length)
{
    if (pText == nullptr) return false;
    /* The line may end with a line end. */
    while (length > 0 && is_space(pText[length - 1]))
        --length;
    size_t pos = 0;
    long a[7] = {};
    for (long& v : a)
        if (!next_integer(pText, length, pos, v)) return false;
    if (a[6] == 0) return false;
    if (only_spaces(pText, length, pos)) return true;
    long resolution = 0;
    if (!next_integer(pText, length, pos, resolution) || !next_integer(pText, length, pos, resolution))
        return false;
    return only_spaces(pText, length, pos);
}

bool touch_calibration_file_usable(const char* path)
{
    if (path == nullptr) return false;
    const int fd = open_regular_fd(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    /* One byte more than a usable file can hold tells a longer file. */
    char text[CALIBRATION_FILE_MAX + 1];
    const size_t length = read_up_to(fd, text, sizeof(text));
    close(fd);
    return length <= CALIBRATION_FILE_MAX && touch_calibration_text_usable(text, length);
}

CalibrationFileResult touch_write_calibration_file(const char* path, const char* pText, size_t length)
{
    const std::string target = save_target(path);
    if (target.empty()) return CalibrationFileResult::WriteFailed;
    const std::string temp = target + ".tmp";
    SaveOutcome outcome = write_new_file(temp.c_str(), pText, length, 0644);
    if (outcome) outcome = rename_into_place(temp.c_str(), target.c_str());
    if (outcome) return CalibrationFileResult::Written;
    errno = outcome.error;
    return outcome.failed == SaveStep::Create ? CalibrationFileResult::OpenFailed
                                              : CalibrationFileResult::WriteFailed;
}
