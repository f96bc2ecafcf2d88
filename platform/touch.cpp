/* The touch screen through tslib: non-blocking calibrated reads for the hot areas, and
 * the calibration mode with a blocking raw sampler (median of one touch) that writes
 * the calibration file tslib's linear module then applies. A fit whose file cannot be
 * written is applied by this driver itself until the driver is closed; a file the
 * linear module cannot apply is never used (it would divide by zero or leave the touch
 * dead): the screen is calibrated again. */
#include "lcd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/input.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/select.h>
#include <unistd.h>

#include <tslib.h>

#include "platform.h"
#include "platform_info.h"
#include "touch_calibration.h"
#include "touch_frame.h"
#include "touch_internal.h"
#include "touch_report.h"
#include "touch_sample_time.h"
#include "watchdog.h"

namespace
{
constexpr const char* DEFAULT_TOUCH_DEVICE = "/dev/input/event0";
/* How often the blocking sampler looks at the exit flag while nobody touches. */
constexpr int EXIT_POLL_MS = 100;
/* Bounds one call's catch-up with a controller that reports faster than the frames. */
constexpr int MAX_SAMPLES_PER_READ = 256;
/* Bounds the discarding of queued input when calibration starts. */
constexpr int MAX_DISCARDED_SAMPLES = 4096;
constexpr size_t CALIBRATION_TEXT_MAX = 128;
/* What tslib is given as its calibration file while the real one is there but is no
 * file: a path that no system can open, so its linear module keeps its defaults. */
constexpr const char* UNOPENABLE_CALIBRATION_PATH = "/dev/null/pointercal";

struct TouchModule
{
    struct tsdev* pTsDev = nullptr;
    /* The device stamps its samples on the monotonic clock (else on the wall clock). */
    bool monotonicStamps = false;
    /* Written by touch_init on the main thread, read by the 10 ms task. */
    std::atomic<BOOL> isCalibrated{0};
    /* The calibration file is there but holds no fit: tslib's linear module must not
     * see a touch until a calibration replaced it. */
    bool fileUnusable = false;
    bool saidUnusable = false;
    BOOL isCalibrationInProcess = 0;
    TouchReport report;
    /* The state of this pass was taken; the next frame shown clears it. */
    bool stateTaken = false;
    S32 pointIndex = 0;
    /* A fit that could not be saved: tslib's linear module takes its coefficients only
     * from the file, so this driver applies them to raw samples until the next saved
     * calibration or the end of the program. */
    bool hasRunFit = false;
    S32 runFit[7] = {};
};

TouchModule m_touch;

const char* device_name(void)
{
    const char* name = getenv("TSLIB_TSDEVICE");
    return name != nullptr ? name : DEFAULT_TOUCH_DEVICE;
}

S64 timespec_ns(clockid_t id)
{
    struct timespec t = {};
    clock_gettime(id, &t);
    return static_cast<S64>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

/* The clock of the passes and of the samples. */
U64 monotonic_ns(void)
{
    return static_cast<U64>(timespec_ns(CLOCK_MONOTONIC));
}

void close_device(void)
{
    if (m_touch.pTsDev != nullptr) ts_close(m_touch.pTsDev);
    m_touch.pTsDev = nullptr;
}

/* Whether the calibration path is there but no regular file (a FIFO, a folder, a
 * device): no calibration, and nothing to open blocking. */
bool calibration_path_is_no_file(const char* path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

/* tslib's linear module opens the calibration file itself, blocking, inside ts_config:
 * a FIFO there would hold the program for ever. Such a path is not usable anyway (it is
 * said and calibrated as such): for its configuration tslib is given one it cannot
 * open, and the real one is kept for this driver. */
int configure_device(void)
{
    const char* path = getenv("TSLIB_CALIBFILE");
    if (!calibration_path_is_no_file(path)) return ts_config(m_touch.pTsDev);
    const std::string kept(path);
    setenv("TSLIB_CALIBFILE", UNOPENABLE_CALIBRATION_PATH, 1);
    const int result = ts_config(m_touch.pTsDev);
    setenv("TSLIB_CALIBFILE", kept.c_str(), 1);
    return result;
}

bool open_device(int nonBlocking)
{
    m_touch.pTsDev = ts_open(device_name(), nonBlocking);
    if (m_touch.pTsDev == nullptr)
    {
        perror("ts_open");
        return false;
    }
    if (configure_device() != 0) perror("ts_config");
    /* An evdev device stamps its events on the wall clock unless asked otherwise; other
     * devices (a serial controller) refuse the request, and tslib stamps the wall clock. */
    int clock = CLOCK_MONOTONIC;
    m_touch.monotonicStamps = ioctl(ts_fd(m_touch.pTsDev), EVIOCSCLOCKID, &clock) == 0;
    return true;
}

TouchReadClock read_clock(void)
{
    const U64 monotonic = monotonic_ns();
    return {monotonic, timespec_ns(CLOCK_REALTIME) - static_cast<S64>(monotonic), m_touch.monotonicStamps};
}

/* One sample for normal use: calibrated by tslib, or raw with the fit of this run. */
int read_sample(struct ts_sample* pSample)
{
    if (!m_touch.hasRunFit) return ts_read(m_touch.pTsDev, pSample, 1);
    const int got = ts_read_raw(m_touch.pTsDev, pSample, 1);
    if (got == 1)
    {
        const S64 x = pSample->x;
        const S64 y = pSample->y;
        const S32* a = m_touch.runFit;
        pSample->x = static_cast<int>((a[0] + a[1] * x + a[2] * y) / a[6]);
        pSample->y = static_cast<int>((a[3] + a[4] * x + a[5] * y) / a[6]);
    }
    return got;
}

void keep_fit_for_this_run(const S32 (&a)[7])
{
    for (int i = 0; i < 7; ++i)
        m_touch.runFit[i] = a[i];
    m_touch.hasRunFit = a[6] != 0;
}

/* One raw sample from the blocking device. Waits in short slices so that a SIGTERM
 * during a calibration that nobody finishes still ends the program, and so that a
 * watchdog which could not be switched off (feed) is fed while nobody touches.
 * 1: a sample, 0: the exit was signalled, -1: a read error. */
int read_raw_sample(struct ts_sample* pSample, bool feed)
{
    const int fd = ts_fd(m_touch.pTsDev);
    for (;;)
    {
        if (feed) watchdog_refresh();
        if (IsPlatformExitSignaled()) return 0;
        struct pollfd pfd = {fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, EXIT_POLL_MS);
        if (ready < 0 && errno != EINTR) return -1;
        if (ready <= 0) continue;
        const int got = ts_read_raw(m_touch.pTsDev, pSample, 1);
        if (got < 0) return -1;
        if (got == 1) return 1;
        /* Events without a whole sample yet: wait for the rest. */
    }
}

/* The median position of one touch, from its first pressed sample up to the release. */
BOOL _touch_get_xy(S32* pX, S32* pY, bool feed)
{
    if (m_touch.pTsDev == nullptr) return 0;
    struct ts_sample sample;
    if (read_raw_sample(&sample, feed) != 1 || sample.pressure == 0) return 0;

    TouchSamples samples;
    samples.add(sample.x, sample.y);
    for (;;)
    {
        if (read_raw_sample(&sample, feed) != 1) return 0;
        if (sample.pressure == 0) break;
        samples.add(sample.x, sample.y);
    }
    printf("Took %d samples...\n", samples.count);
    return touch_median_point(samples, pX, pY);
}

/* Whether the calibration file holds a fit; one that is there without a fit is said
 * (once a run) and marked, so that no touch reaches the linear module. */
bool calibration_file_holds_a_fit(const char* path)
{
    if (path == nullptr) return false;
    if (touch_calibration_file_usable(path)) return true;
    struct stat st;
    if (stat(path, &st) != 0 && errno == ENOENT) return false; /* none yet, or a link to none */
    m_touch.fileUnusable = true;
    if (!m_touch.saidUnusable)
    {
        printf("Touch: calibration file %s is not usable; calibrating\n", path);
        m_touch.saidUnusable = true;
    }
    return false;
}
} // namespace

void touch_init(void)
{
    const bool opened = open_device(1);
    m_touch.fileUnusable = false;
    /* Without a touch device there is nothing to calibrate: asking for it would hold
     * the calibration screen up for ever. */
    bool calibrated = !opened || m_touch.hasRunFit;
    if (opened && !m_touch.hasRunFit) calibrated = calibration_file_holds_a_fit(getenv("TSLIB_CALIBFILE"));
    m_touch.isCalibrated.store(calibrated ? 1 : 0);
}

void touch_deinit(void)
{
    /* The driver starts afresh at the next touch_init. */
    close_device();
    m_touch.isCalibrated.store(0);
    m_touch.isCalibrationInProcess = 0;
    m_touch.report.reset();
    m_touch.stateTaken = false;
    m_touch.pointIndex = 0;
    m_touch.hasRunFit = false;
    m_touch.fileUnusable = false;
    m_touch.saidUnusable = false;
}

void touch_get_state(TOUCHSTATE_T* pState)
{
    if (m_touch.pTsDev != nullptr && !m_touch.isCalibrationInProcess && !m_touch.fileUnusable)
    {
        /* Everything pending, so the state does not lag behind a fast controller. */
        const TouchReadClock clock = read_clock();
        struct ts_sample sample;
        for (int i = 0; i < MAX_SAMPLES_PER_READ && read_sample(&sample) == 1; ++i)
            m_touch.report.add(sample.x, sample.y, sample.pressure != 0,
                               touch_sample_ns(sample.tv.tv_sec, sample.tv.tv_usec, clock));
        if (!m_touch.stateTaken)
        {
            m_touch.report.take(monotonic_ns());
            m_touch.stateTaken = true;
        }
    }
    if (pState != nullptr) *pState = m_touch.report.last();
}

void touch_frame_shown(void)
{
    m_touch.stateTaken = false;
}

BOOL touch_is_calibrated(void)
{
    return (m_touch.isCalibrated.load() != 0 || !PlatformHasTouch()) ? 1 : 0;
}

void touch_start_calibration(void)
{
    m_touch.isCalibrationInProcess = 1;
    /* Input queued before is discarded below, and what was read of it and not shown yet
     * goes with it: it was meant for the screen that is left. */
    m_touch.report.flush();
    close_device();
    if (!open_device(0)) return;

    const int fd = ts_fd(m_touch.pTsDev);
    for (int i = 0; i < MAX_DISCARDED_SAMPLES; ++i)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval none = {0, 0};
        if (select(fd + 1, &readable, nullptr, nullptr, &none) <= 0) break;
        struct ts_sample sample;
        if (ts_read_raw(m_touch.pTsDev, &sample, 1) < 0)
        {
            perror("ts_read");
            break;
        }
    }
}

BOOL touch_calibration_sample(TOUCHCALIBRATION_T* pCal, S32 screenX, S32 screenY)
{
    if (pCal == nullptr) return 0;
    const S32 i = m_touch.pointIndex;
    S32 rawX = 0;
    S32 rawY = 0;
    BOOL got;
    /* The wait for a touch may take longer than the watchdog's time-out. A driver
     * that refuses the switch-off (nowayout) leaves the card on: then it is fed. */
    if (watchdog_is_enabled())
    {
        watchdog_enable(0);
        got = _touch_get_xy(&rawX, &rawY, watchdog_is_enabled() != 0);
        watchdog_enable(1);
    }
    else
    {
        got = _touch_get_xy(&rawX, &rawY, false);
    }
    if (!got) return 0;
    m_touch.pointIndex = touch_record_point(pCal, i, rawX, rawY, screenX, screenY);
    return 1;
}

BOOL touch_calibrate(TOUCHCALIBRATION_T* pCal)
{
    if (pCal == nullptr || !touch_calibration_fit(pCal)) return 0;

    /* From here on the fit is good: when it cannot be saved it is still used for this
     * run (the answer stays 0, and the caller tells it from a rejected fit by a[6]). */
    const char* path = getenv("TSLIB_CALIBFILE");
    if (path == nullptr)
    {
        puts("Could not calibrate, no calibration file");
        keep_fit_for_this_run(pCal->a);
        return 0;
    }
    PLATFORMINFO_T info = {};
    GetPlatformInfo(&info);
    char text[CALIBRATION_TEXT_MAX];
    const int length =
        touch_format_calibration(text, sizeof(text), pCal->a, info.screenWidth, info.screenHeight);
    if (length < 0)
    {
        keep_fit_for_this_run(pCal->a);
        return 0;
    }

    switch (touch_write_calibration_file(path, text, static_cast<size_t>(length)))
    {
        case CalibrationFileResult::Written:
            m_touch.hasRunFit = false; /* tslib reads the new file at touch_init */
            return 1;
        case CalibrationFileResult::OpenFailed:
            puts("Could not calibrate, no calibration file");
            keep_fit_for_this_run(pCal->a);
            return 0;
        case CalibrationFileResult::WriteFailed:
        default:
            printf("Could not write calibration file %s!\n", path);
            keep_fit_for_this_run(pCal->a);
            return 0;
    }
}

void touch_end_calibration(void)
{
    close_device();
    touch_init();
    /* The press shown when calibration began ended long ago: the first touch on the
     * screen that follows must be a press of its own. */
    m_touch.report.release();
    m_touch.isCalibrationInProcess = 0;
}

void touch_test_reset(void)
{
    touch_deinit();
}
