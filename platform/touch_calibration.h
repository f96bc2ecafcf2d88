/* The touch screen's calibration arithmetic and its file: the median of one touch's
 * raw samples, the five-point record, the least-squares fit whose coefficients tslib's
 * linear module applies, and the one-line calibration file. No device access here. */
#ifndef TOUCH_CALIBRATION_H
#define TOUCH_CALIBRATION_H

#include <array>
#include <cstddef>

#include "kit_types.h"

/* The pressed samples of one touch. The sampler's array has 128 slots and the last is
 * scratch for the samples that no longer fit, so the first 127 are kept. */
struct TouchSamples
{
    static constexpr int SLOTS = 128;
    static constexpr int KEPT = SLOTS - 1;
    std::array<S32, SLOTS> x{};
    std::array<S32, SLOTS> y{};
    int count = 0;

    void add(S32 rawX, S32 rawY)
    {
        const int slot = count < KEPT ? count : KEPT;
        x[static_cast<size_t>(slot)] = rawX;
        y[static_cast<size_t>(slot)] = rawY;
        if (count < KEPT) ++count;
    }
};

/* Median of n values (sorted in place): the middle one for odd n, the mean of the two
 * middle ones truncated towards zero for even n. 0 for n <= 0. */
S32 touch_median(S32* pValues, int n);

/* Median point of the kept samples; 0 when there are none. */
BOOL touch_median_point(TouchSamples& samples, S32* pX, S32* pY);

/* Stores one accepted point at index (0 to 4) and answers the next index, wrapping to 0
 * after the fifth. An index outside 0 to 4 starts again at point 0. */
S32 touch_record_point(TOUCHCALIBRATION_T* pCal, S32 index, S32 rawX, S32 rawY, S32 screenX, S32 screenY);

/* Least-squares fit of screen = c0 + c1 x + c2 y per axis over the five points, in
 * single precision, coefficients scaled by 65536 into pCal->a (a[6] = 65536). Prints
 * the fit like tslib's calibrator. 0 when the points do not span the plane. */
BOOL touch_calibration_fit(TOUCHCALIBRATION_T* pCal);

/* The file's one line, "a1 a2 a0 a4 a5 a3 a6 width height", without a line end. Answers
 * the length of the text, or -1 when it does not fit. */
int touch_format_calibration(char* pText, size_t size, const S32 (&a)[7], U32 width, U32 height);

/* Whether the text of a calibration file is one tslib's linear module can apply: seven
 * integers (of int's range) with a non-zero seventh, optionally the resolution (two more
 * integers), separated by spaces, the line perhaps ended by white space. */
bool touch_calibration_text_usable(const char* pText, size_t length);

/* Whether the file at path is a regular file whose text is usable. Never blocks: a FIFO
 * or device there is not usable. */
bool touch_calibration_file_usable(const char* path);

enum class CalibrationFileResult
{
    Written,
    OpenFailed, /* the folder is missing or not writable: nothing changed */
    WriteFailed /* not saved: the old file is untouched, or (its folder could not be
                 * synced) replaced by the new one that a power cut may still undo */
};

/* Replaces the file at path by the text as a whole: a new temporary file beside it
 * (whatever was at that name is removed, never opened), written, synced and renamed
 * over the old one, then the folder synced, so a failure never leaves a truncated
 * calibration behind. A path that is a symbolic link is saved to the link's target
 * (the temporary file beside the target), so the link stays. Never blocks on what it
 * finds at either name. */
CalibrationFileResult touch_write_calibration_file(const char* path, const char* pText, size_t length);

#endif /* TOUCH_CALIBRATION_H */
