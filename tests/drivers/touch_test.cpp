/* The touch driver through tslib for real: the touch device is a pseudo-terminal read
 * by tslib's touchkit module (5-byte packets: sync and pen bit, then x and y in two
 * 7-bit halves), which the test writes on the master side. The pseudo-terminal is raw
 * from the start, as a touch controller's serial line: in line mode its device would
 * be readable only after a line end, and take control bytes as editing. The module
 * discards what is queued at the first read of each opened device, so the non-blocking
 * tests read once before they touch, and the blocking sampler gets its touch repeated
 * until it has taken one. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "fake_platform.h"
#include "lcd.h"
#include "temp_dir.h"
#include "touch_frame.h"
#include "touch_internal.h"
#include "touch_report.h"

/* States compare whole, and a failed check prints all three fields. */
static bool operator==(const TOUCHSTATE_T& a, const TOUCHSTATE_T& b)
{
    return a.x == b.x && a.y == b.y && a.state == b.state;
}
static void PrintTo(const TOUCHSTATE_T& s, std::ostream* os)
{
    *os << "{x " << s.x << ", y " << s.y << ", state " << static_cast<int>(s.state) << "}";
}

namespace
{
using namespace std::chrono_literals;

/* One packet of the touch device: a position, pressed or released. */
struct PendingSample
{
    S32 x;
    S32 y;
    bool pressed;
};

class Touch : public ::testing::Test
{
protected:
    /* Every case starts from the driver's start values: the module state (calibration
     * in process, point index, last state) outlives a closed device. */
    void SetUp() override
    {
        touch_test_reset();
        fake_platform_reset();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        device = ptsname(master);
        /* Held open for the case, so the raw mode stays whoever opens and closes the
         * device. */
        slave = open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        struct termios raw = {};
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
        TempDir::write(dir.file("ts.conf"), "module_raw touchkit\n");
        setenv("TSLIB_TSDEVICE", device.c_str(), 1);
        setenv("TSLIB_CONFFILE", dir.file("ts.conf").c_str(), 1);
        unsetenv("TSLIB_CALIBFILE");
    }
    void TearDown() override
    {
        touch_test_reset();
        if (slave >= 0) close(slave);
        close(master);
    }

    static void append(std::string& out, S32 x, S32 y, bool pressed)
    {
        out += static_cast<char>(pressed ? 0x81 : 0x80);
        out += static_cast<char>((x >> 7) & 0x7F);
        out += static_cast<char>(x & 0x7F);
        out += static_cast<char>((y >> 7) & 0x7F);
        out += static_cast<char>(y & 0x7F);
    }
    void sample(S32 x, S32 y, bool pressed)
    {
        std::string packet;
        append(packet, x, y, pressed);
        ASSERT_EQ(write(master, packet.data(), packet.size()), 5);
    }
    /* The samples in one write, then the pty's delivery. */
    void queue(const std::vector<PendingSample>& samples)
    {
        std::string out;
        for (const PendingSample& s : samples)
            append(out, s.x, s.y, s.pressed);
        ASSERT_EQ(write(master, out.data(), out.size()), static_cast<ssize_t>(out.size()));
        settle();
    }
    /* Touch-down samples at the given raw positions, then the release, in one write. */
    static std::string touch_of(const std::vector<std::pair<S32, S32>>& points)
    {
        std::string out;
        for (const auto& [x, y] : points)
            append(out, x, y, true);
        append(out, 0, 0, false);
        return out;
    }
    /* First read of a freshly opened device: nothing is waiting, so nothing is lost. */
    void prime()
    {
        TOUCHSTATE_T ignored;
        touch_get_state(&ignored);
    }
    /* The first read of a main-loop pass: the frame of the pass before has been shown.
     * Passes lie further apart than the shortest time a state is reported. */
    static void next_pass(TOUCHSTATE_T* pState)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(TouchReport::MIN_STATE_MS + 20));
        touch_frame_shown();
        touch_get_state(pState);
    }
    /* Runs the sampler while the same touch is repeated every 300 ms. A sampler that
     * takes none within 20 s is ended by the exit signal, so the case fails instead of
     * hanging. */
    BOOL sample_while_touching(TOUCHCALIBRATION_T* pCal, S32 sx, S32 sy, const std::string& touch)
    {
        std::atomic<bool> done{false};
        std::thread toucher(
            [&]
            {
                const auto limit = std::chrono::steady_clock::now() + 20s;
                while (!done.load())
                {
                    if (std::chrono::steady_clock::now() > limit)
                    {
                        ADD_FAILURE() << "the sampler took no touch within 20 s";
                        fake_platform_signal_exit();
                        break;
                    }
                    std::this_thread::sleep_for(300ms);
                    if (write(master, touch.data(), touch.size()) != static_cast<ssize_t>(touch.size()))
                        break;
                }
            });
        const BOOL got = touch_calibration_sample(pCal, sx, sy);
        done.store(true);
        toucher.join();
        return got;
    }
    /* A calibration point sampled from one touch of three samples, in a fresh calibration;
     * what the sampler says is not looked at. */
    BOOL calibration_point_of_one_touch()
    {
        touch_init();
        touch_start_calibration();
        TOUCHCALIBRATION_T cal = {};
        testing::internal::CaptureStdout();
        const BOOL got =
            sample_while_touching(&cal, 50, 60, touch_of({{200, 1100}, {800, 1600}, {300, 1200}}));
        testing::internal::GetCapturedStdout();
        return got;
    }
    /* The pty hands written bytes to the slave asynchronously. */
    void settle() { std::this_thread::sleep_for(100ms); }

    TempDir dir;
    int master = -1;
    int slave = -1;
    std::string device;
};

TEST_F(Touch, StateIsNoneUntilTheFirstSample)
{
    touch_init();
    TOUCHSTATE_T state = {7, 7, TOUCH_UNKNOWN};
    touch_get_state(&state);
    EXPECT_EQ(state.state, TOUCH_NONE);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
}

/* All pending samples are read and the newest is kept; a release keeps the last
 * pressed position. */
TEST_F(Touch, StateFollowsTheNewestPendingSample)
{
    touch_init();
    prime();
    sample(10, 11, true);
    sample(20, 21, true);
    sample(300, 301, true);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    EXPECT_EQ(state, (TOUCHSTATE_T{300, 301, TOUCH_PRESSED}));

    sample(5000, 5000, false);
    settle();
    next_pass(&state);
    EXPECT_EQ(state, (TOUCHSTATE_T{300, 301, TOUCH_RELEASED}));

    next_pass(&state);
    EXPECT_EQ(state.state, TOUCH_RELEASED) << "no new sample changes nothing";
}

/* Samples read at one pass give one state, at the newest position: a held touch moves,
 * a release ends it. Two exceptions keep what the user meant: a tap whose press and
 * release are both read at one pass is shown pressed first (the hot areas click on the
 * press and the release that follows it), and a release followed by a press while the
 * touch is shown down (a pen-up glitch) is no release. Nothing older is replayed. */
struct PendingCase
{
    const char* name;
    std::vector<PendingSample> before;  /* read by one call first */
    std::vector<PendingSample> pending; /* then all queued before the next call */
    std::vector<TOUCHSTATE_T> reported; /* what that call and the following ones report */
    friend void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }
};

/* Ten taps at x 10, 20 ... 100, y 1 ... 10, pending together. */
std::vector<PendingSample> ten_taps(void)
{
    std::vector<PendingSample> out;
    for (S32 i = 1; i <= 10; ++i)
    {
        out.push_back({10 * i, i, true});
        out.push_back({0, 0, false});
    }
    return out;
}

class TouchPending : public Touch, public ::testing::WithParamInterface<PendingCase>
{
};

TEST_P(TouchPending, EachPassShowsTheNewestStateAndAQuickTapOnce)
{
    const PendingCase& c = GetParam();
    touch_init();
    prime();
    TOUCHSTATE_T state;
    if (!c.before.empty())
    {
        queue(c.before);
        next_pass(&state);
    }
    queue(c.pending);
    for (size_t i = 0; i < c.reported.size(); ++i)
    {
        next_pass(&state);
        EXPECT_EQ(state, c.reported[i]) << "pass " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchPending,
    ::testing::Values(
        PendingCase{"TapWithinOnePass",
                    {},
                    {{100, 200, true}, {0, 0, false}},
                    {{100, 200, TOUCH_PRESSED}, {100, 200, TOUCH_RELEASED}, {100, 200, TOUCH_RELEASED}}},
        PendingCase{"TapThatMovedWithinOnePass",
                    {},
                    {{10, 11, true}, {20, 21, true}, {0, 0, false}},
                    {{20, 21, TOUCH_PRESSED}, {20, 21, TOUCH_RELEASED}}},
        /* Chatter read at once is one tap, at the newest press: one click at most. */
        PendingCase{"TwoTapsWithinOnePassAreOne",
                    {},
                    {{30, 31, true}, {0, 0, false}, {40, 41, true}, {0, 0, false}},
                    {{40, 41, TOUCH_PRESSED}, {40, 41, TOUCH_RELEASED}, {40, 41, TOUCH_RELEASED}}},
        PendingCase{"TenTapsWithinOnePassAreOne",
                    {},
                    ten_taps(),
                    {{100, 10, TOUCH_PRESSED},
                     {100, 10, TOUCH_RELEASED},
                     {100, 10, TOUCH_RELEASED},
                     {100, 10, TOUCH_RELEASED}}},
        PendingCase{"TapsEndingPressedAreOnePress",
                    {},
                    {{30, 31, true}, {0, 0, false}, {40, 41, true}},
                    {{40, 41, TOUCH_PRESSED}, {40, 41, TOUCH_PRESSED}}},
        /* A pen-up glitch under a held finger. */
        PendingCase{"ReleaseAndNewPressWhileHeldIsNoRelease",
                    {{5, 6, true}},
                    {{0, 0, false}, {60, 61, true}},
                    {{60, 61, TOUCH_PRESSED}, {60, 61, TOUCH_PRESSED}}},
        PendingCase{"GlitchesWhileHeldThenTheLift",
                    {{5, 6, true}},
                    {{0, 0, false}, {7, 8, true}, {0, 0, false}, {9, 10, true}, {0, 0, false}},
                    {{9, 10, TOUCH_RELEASED}, {9, 10, TOUCH_RELEASED}}},
        PendingCase{"ReleaseWhileHeld",
                    {{5, 6, true}},
                    {{0, 0, false}},
                    {{5, 6, TOUCH_RELEASED}, {5, 6, TOUCH_RELEASED}}},
        PendingCase{"HeldTouchMovesToTheNewestPosition",
                    {{5, 6, true}},
                    {{7, 8, true}, {9, 10, true}},
                    {{9, 10, TOUCH_PRESSED}, {9, 10, TOUCH_PRESSED}}}),
    [](const auto& info) { return std::string(info.param.name); });

/* A drag whose controller drops the pressure to zero now and then: every pass shows the
 * finger where it was read last, and the touch never lets go. */
TEST_F(Touch, DragWithPenUpGlitchesFollowsTheNewestPositionEveryPass)
{
    touch_init();
    prime();
    sample(100, 50, true);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    ASSERT_EQ(state.state, TOUCH_PRESSED);
    for (S32 i = 1; i <= 8; ++i)
    {
        queue({{100 + 20 * i - 10, 50, true}, {0, 0, false}, {100 + 20 * i, 50, true}});
        next_pass(&state);
        EXPECT_EQ(state, (TOUCHSTATE_T{100 + 20 * i, 50, TOUCH_PRESSED})) << "step " << i;
    }
}

/* A press read while a quick tap is still shown is a new touch: the tap is released
 * first (its click), then the pass shows what was read last. */
TEST_F(Touch, AfterALatchedTapItsReleaseThenTheNewestState)
{
    touch_init();
    prime();
    sample(80, 81, true);
    sample(0, 0, false);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    ASSERT_EQ(state.state, TOUCH_PRESSED);
    EXPECT_EQ(state.x, 80);
    sample(90, 91, true);
    settle();
    next_pass(&state);
    EXPECT_EQ(state.state, TOUCH_RELEASED);
    EXPECT_EQ(state.x, 80);
    next_pass(&state);
    EXPECT_EQ(state, (TOUCHSTATE_T{90, 91, TOUCH_PRESSED}));
}

/* The hot areas read the state first in a pass, a screen's update callback reads it
 * again later in the same pass. A tap whose press and release arrive between the two
 * reads must not be taken by the second one: every read of a pass agrees, and the tap
 * reaches the hot areas' reads of the next two passes. */
/* A tap whose press and release fall in two passes that follow each other closely (a
 * fast pass, or a loaded board whose 10 ms task runs late): the press stays shown as
 * long as a tap read at one pass, so the 10 ms task sees the button pressed. On the
 * report's own clock, so no machine's speed matters. */
TEST(TouchReportClock, APressShownShorterThanAQuickTapIsHeldForIt)
{
    constexpr U64 MS = 1000000;
    TouchReport r;
    r.add(10, 20, true);
    EXPECT_EQ(r.take(1000 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED}));
    r.add(0, 0, false);
    EXPECT_EQ(r.take(1016 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED})) << "released after one 16 ms pass";
    EXPECT_EQ(r.take(1049 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED}));
    EXPECT_EQ(r.take(1050 * MS), (TOUCHSTATE_T{10, 20, TOUCH_RELEASED}));
    EXPECT_EQ(r.take(1066 * MS), (TOUCHSTATE_T{10, 20, TOUCH_RELEASED}));
    /* A press held longer than that is released at once. */
    r.add(30, 40, true);
    EXPECT_EQ(r.take(2000 * MS), (TOUCHSTATE_T{30, 40, TOUCH_PRESSED}));
    EXPECT_EQ(r.take(2100 * MS), (TOUCHSTATE_T{30, 40, TOUCH_PRESSED}));
    r.add(0, 0, false);
    EXPECT_EQ(r.take(2116 * MS), (TOUCHSTATE_T{30, 40, TOUCH_RELEASED}));
}

TEST_F(Touch, ReadsWithinOnePassAgreeSoTheNextPassGetsTheTap)
{
    touch_init();
    prime();
    TOUCHSTATE_T hotAreas;
    next_pass(&hotAreas);
    EXPECT_EQ(hotAreas.state, TOUCH_NONE);
    sample(70, 71, true);
    sample(0, 0, false);
    settle();
    TOUCHSTATE_T update;
    touch_get_state(&update);
    EXPECT_EQ(update.state, TOUCH_NONE) << "the pass's state";
    next_pass(&hotAreas);
    EXPECT_EQ(hotAreas, (TOUCHSTATE_T{70, 71, TOUCH_PRESSED}));
    touch_get_state(&update);
    EXPECT_EQ(update.state, TOUCH_PRESSED) << "the pass's state";
    next_pass(&hotAreas);
    EXPECT_EQ(hotAreas.state, TOUCH_RELEASED);
    EXPECT_EQ(hotAreas.x, 70);
}

/* The application's 10 ms task sees a button's press flag only if it stays up over its
 * ticks: a quick tap is reported as pressed for a while, however fast the passes come. */
TEST_F(Touch, QuickTapStaysPressedForFiftyMilliseconds)
{
    touch_init();
    prime();
    sample(80, 81, true);
    sample(0, 0, false);
    settle();
    const auto before = std::chrono::steady_clock::now();
    TOUCHSTATE_T state;
    touch_frame_shown();
    touch_get_state(&state);
    ASSERT_EQ(state.state, TOUCH_PRESSED);
    int pressedPasses = 1;
    const auto limit = before + 20s;
    while (state.state == TOUCH_PRESSED && std::chrono::steady_clock::now() < limit)
    {
        touch_frame_shown();
        touch_get_state(&state);
        if (state.state == TOUCH_PRESSED) ++pressedPasses;
    }
    const auto releasedBy = std::chrono::steady_clock::now();
    ASSERT_EQ(state.state, TOUCH_RELEASED);
    EXPECT_GE(releasedBy - before, std::chrono::milliseconds(TouchReport::MIN_STATE_MS));
    EXPECT_GT(pressedPasses, 1) << "passes without a pause still see the press";
}

TEST_F(Touch, CalibratedOnlyWithAReadableCalibrationFile)
{
    touch_init();
    EXPECT_EQ(touch_is_calibrated(), 0) << "TSLIB_CALIBFILE unset";
    touch_deinit();
    setenv("TSLIB_CALIBFILE", dir.file("missing").c_str(), 1);
    touch_init();
    EXPECT_EQ(touch_is_calibrated(), 0);
    touch_deinit();
    TempDir::write(dir.file("pointercal"), "1 0 0 0 1 0 1 800 480");
    setenv("TSLIB_CALIBFILE", dir.file("pointercal").c_str(), 1);
    touch_init();
    EXPECT_EQ(touch_is_calibrated(), 1);
}

/* tslib's linear module divides by the seventh number of the file and takes a file it
 * cannot parse as it comes: only seven integers with a non-zero seventh (the resolution
 * may follow) count as a calibration. Any other file existing is said, and the screen
 * is calibrated again as without a file. */
struct CalibrationFileCase
{
    const char* name;
    const char* text;
    bool usable;
    friend void PrintTo(const CalibrationFileCase& c, std::ostream* os) { *os << c.name; }
};

class TouchCalibrationFile : public Touch, public ::testing::WithParamInterface<CalibrationFileCase>
{
};

TEST_P(TouchCalibrationFile, CalibratedOnlyWhenTheFileHoldsAUsableFit)
{
    const CalibrationFileCase& c = GetParam();
    const std::string path = dir.file("pointercal");
    TempDir::write(path, c.text);
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    testing::internal::CaptureStdout();
    touch_init();
    EXPECT_EQ(touch_is_calibrated(), c.usable ? 1 : 0);
    /* The calibration ends with touch_init again; the file is said once. */
    touch_start_calibration();
    touch_end_calibration();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "Touch: calibration file " + path + " is not usable; calibrating\n";
    size_t said = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
        ++said;
    EXPECT_EQ(said, c.usable ? 0u : 1u) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchCalibrationFile,
    ::testing::Values(CalibrationFileCase{"WithResolution", "1 0 0 0 1 0 1 800 480", true},
                      CalibrationFileCase{"WithoutResolution", "65536 0 0 0 65536 0 65536", true},
                      CalibrationFileCase{"LineEndAndNegatives", "-2 0 1600 0 -2 960 -65536 800 480\n", true},
                      CalibrationFileCase{"DivisorZero", "1600 0 0 0 960 0 0 800 480", false},
                      CalibrationFileCase{"Empty", "", false},
                      CalibrationFileCase{"Garbage", "garbage not numbers", false},
                      CalibrationFileCase{"SixNumbers", "1 0 0 0 1 0", false},
                      CalibrationFileCase{"NumberThenText", "1 0 0 0 1 0 1x 800 480", false},
                      CalibrationFileCase{"TextAfterTheFit", "1 0 0 0 1 0 1 800 480 more", false},
                      CalibrationFileCase{"BeyondInt", "1 0 0 0 1 0 4294967296 800 480", false},
                      CalibrationFileCase{"Whitespace", " \n\t ", false},
                      CalibrationFileCase{"TabBetweenNumbers", "1\t0 0 0 1 0 1 800 480", false},
                      CalibrationFileCase{"EightNumbers", "1 0 0 0 1 0 1 800", false}),
    [](const auto& info) { return std::string(info.param.name); });

/* With tslib's own linear module in the chain: a file with divisor 0 must not reach a
 * touch (the module would divide by it), and the touch is not used until calibrated. */
TEST_F(Touch, UnusableCalibrationFileIsNeverAppliedToATouch)
{
    TempDir::write(dir.file("ts.conf"), "module_raw touchkit\nmodule linear\n");
    const std::string path = dir.file("pointercal");
    TempDir::write(path, "1600 0 0 0 960 0 0 800 480");
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    testing::internal::CaptureStdout();
    touch_init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(touch_is_calibrated(), 0);
    prime();
    sample(100, 200, true);
    sample(0, 0, false);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    next_pass(&state);
    EXPECT_EQ(state.state, TOUCH_NONE) << "the touch waits for its calibration";
}

/* The application's 10 ms task asks touch_is_calibrated on the signal thread while the
 * main thread ends a calibration (touch_init decides the flag again): no data race. */
TEST_F(Touch, CalibratedFlagIsReadAcrossThreadsWhileTheMainThreadDecidesIt)
{
    TempDir::write(dir.file("pointercal"), "1 0 0 0 1 0 1 800 480");
    setenv("TSLIB_CALIBFILE", dir.file("pointercal").c_str(), 1);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread tenMsTask(
        [&]
        {
            while (!done.load())
            {
                (void)touch_is_calibrated();
                reads.fetch_add(1);
            }
        });
    /* Until the two threads have overlapped for a while, however the machine is loaded. */
    const auto limit = std::chrono::steady_clock::now() + 20s;
    for (int i = 0; (i < 20 || reads.load() < 1000) && std::chrono::steady_clock::now() < limit; ++i)
    {
        touch_start_calibration();
        touch_end_calibration();
    }
    done.store(true);
    tenMsTask.join();
    EXPECT_EQ(touch_is_calibrated(), 1);
}

/* Without touch hardware there is nothing to calibrate: the calibration screen must
 * not be asked for. */
TEST_F(Touch, WithoutTouchHardwareTheScreenCountsAsCalibrated)
{
    fake_platform_set_touch(0, 320, 240);
    EXPECT_EQ(touch_is_calibrated(), 1) << "keypad variant";

    fake_platform_set_touch(1, 800, 480);
    setenv("TSLIB_TSDEVICE", dir.file("no-such-device").c_str(), 1);
    testing::internal::CaptureStderr();
    touch_init();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ts_open"), std::string::npos);
    EXPECT_EQ(touch_is_calibrated(), 1) << "touch variant whose device is missing";
    TOUCHSTATE_T state;
    touch_get_state(&state);
    EXPECT_EQ(state.state, TOUCH_NONE);
    TOUCHCALIBRATION_T cal = {};
    EXPECT_EQ(touch_calibration_sample(&cal, 50, 50), 0) << "no device, no point";
}

TEST_F(Touch, CalibrationSampleIsTheMedianOfOneTouchWithTheWatchdogOff)
{
    fake_watchdog_set_enabled(1);
    touch_init();
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = {};
    testing::internal::CaptureStdout();
    const BOOL got = sample_while_touching(
        &cal, 50, 60, touch_of({{200, 1100}, {800, 1600}, {300, 1200}, {1000, 1850}, {700, 1500}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Took 5 samples...\n");
    ASSERT_EQ(got, 1);
    EXPECT_EQ(cal.x[0], 700);
    EXPECT_EQ(cal.y[0], 1500);
    EXPECT_EQ(cal.xs[0], 50);
    EXPECT_EQ(cal.ys[0], 60);
    EXPECT_EQ(fake_watchdog_enable_calls(), (std::vector<BOOL>{0, 1}));
}

/* A driver loaded with nowayout keeps its card running when asked to stop it: the
 * wait for a touch, longer than the card's time-out, must feed it meanwhile. */
TEST_F(Touch, CalibrationSampleFeedsAWatchdogThatCannotBeSwitchedOff)
{
    fake_watchdog_set_enabled(1);
    fake_watchdog_refuse_disable(1);
    ASSERT_EQ(calibration_point_of_one_touch(), 1);
    EXPECT_GE(fake_watchdog_refreshes(), 1) << "the watchdog was fed while waiting";
    EXPECT_EQ(fake_watchdog_enable_calls(), (std::vector<BOOL>{0, 1}));
}

/* The card that was switched off is not fed. */
TEST_F(Touch, CalibrationSampleDoesNotFeedAWatchdogSwitchedOff)
{
    fake_watchdog_set_enabled(1);
    ASSERT_EQ(calibration_point_of_one_touch(), 1);
    EXPECT_EQ(fake_watchdog_refreshes(), 0);
}

TEST_F(Touch, StateIsNotReadDuringCalibration)
{
    touch_init();
    prime();
    sample(40, 41, true);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    ASSERT_EQ(state.state, TOUCH_PRESSED);
    touch_start_calibration();
    sample(900, 901, true);
    settle();
    next_pass(&state);
    EXPECT_EQ(state.x, 40);
    EXPECT_EQ(state.state, TOUCH_PRESSED);
}

/* A calibration nobody finishes must not hold the program when it is told to end. */
TEST_F(Touch, WaitForATouchEndsWhenTheExitIsSignalled)
{
    touch_init();
    touch_start_calibration();
    std::thread terminator(
        []
        {
            std::this_thread::sleep_for(300ms);
            fake_platform_signal_exit();
        });
    TOUCHCALIBRATION_T cal = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(touch_calibration_sample(&cal, 50, 50), 0);
    terminator.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(Touch, TouchWithoutPressedSampleGivesNoPoint)
{
    touch_init();
    touch_start_calibration();
    std::string release;
    append(release, 0, 0, false);
    TOUCHCALIBRATION_T cal = {};
    EXPECT_EQ(sample_while_touching(&cal, 50, 50, release), 0);
}

std::vector<long> numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<long> out;
    long v;
    while (in >> v)
        out.push_back(v);
    return out;
}

TOUCHCALIBRATION_T identity(void)
{
    const S32 points[5][2] = {{50, 50}, {760, 50}, {760, 440}, {50, 440}, {400, 240}};
    TOUCHCALIBRATION_T cal = {};
    for (int j = 0; j < 5; ++j)
    {
        cal.x[j] = cal.xs[j] = points[j][0];
        cal.y[j] = cal.ys[j] = points[j][1];
    }
    return cal;
}

TEST_F(Touch, CalibrateWritesTheFileThatMakesTheScreenCalibrated)
{
    const std::string path = dir.file("pointercal");
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    touch_init();
    ASSERT_EQ(touch_is_calibrated(), 0);
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = identity();
    testing::internal::CaptureStdout();
    ASSERT_EQ(touch_calibrate(&cal), 1);
    testing::internal::GetCapturedStdout();
    const std::string text = TempDir::read(path);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "no line end";
    const std::vector<long> v = numbers(text);
    ASSERT_EQ(v.size(), 9u) << text;
    EXPECT_EQ(v[0], cal.a[1]);
    EXPECT_EQ(v[1], cal.a[2]);
    EXPECT_EQ(v[2], cal.a[0]);
    EXPECT_EQ(v[3], cal.a[4]);
    EXPECT_EQ(v[4], cal.a[5]);
    EXPECT_EQ(v[5], cal.a[3]);
    EXPECT_EQ(v[6], 65536);
    EXPECT_EQ(v[7], 800);
    EXPECT_EQ(v[8], 480);
    touch_end_calibration();
    EXPECT_EQ(touch_is_calibrated(), 1);
}

/* A calibration file that is a link (to a writable place, say, from a read-only
 * folder) is saved to the link's target: the link stays, the target has the new fit. */
struct LinkCase
{
    const char* name;
    const char* linkTarget; /* as written in the link, relative to the link's folder */
    const char* target;     /* the file that must get the fit, relative to dir */
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class TouchCalibrationLink : public Touch, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(TouchCalibrationLink, CalibrationIsSavedThroughALinkToItsTarget)
{
    const LinkCase& c = GetParam();
    ASSERT_EQ(mkdir(dir.file("etc").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
    TempDir::write(dir.file("data/pointercal"), "1 0 0 0 1 0 1 800 480");
    ASSERT_EQ(symlink("../data/pointercal", dir.file("etc/second").c_str()), 0);
    const std::string target =
        std::string(c.linkTarget).rfind("/", 0) == 0 ? dir.file(c.linkTarget + 1) : c.linkTarget;
    const std::string link = dir.file("etc/pointercal");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    setenv("TSLIB_CALIBFILE", link.c_str(), 1);
    touch_init();
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = identity();
    testing::internal::CaptureStdout();
    const BOOL saved = touch_calibrate(&cal);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 1);
    struct stat st = {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    const std::vector<long> v = numbers(TempDir::read(dir.file(c.target)));
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[0], cal.a[1]) << "the new fit, not the old file's 1";
    EXPECT_NEAR(v[0], 65536, 2);
    EXPECT_EQ(v[6], 65536);
    /* Nothing left behind by the save in either folder. */
    for (const char* folder : {"etc", "data"})
    {
        DIR* d = opendir(dir.file(folder).c_str());
        ASSERT_NE(d, nullptr);
        while (const dirent* e = readdir(d))
            EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << folder << "/" << e->d_name;
        closedir(d);
    }
    touch_end_calibration();
    EXPECT_EQ(touch_is_calibrated(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchCalibrationLink,
                         ::testing::Values(LinkCase{"Relative", "../data/pointercal", "data/pointercal"},
                                           LinkCase{"Absolute", "/data/pointercal", "data/pointercal"},
                                           LinkCase{"ThroughASecondLink", "second", "data/pointercal"},
                                           LinkCase{"TargetNotYetThere", "../data/new", "data/new"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Touch, CalibrateWithoutAFileNameOrFolderFails)
{
    TOUCHCALIBRATION_T cal = identity();
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibrate(&cal), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not calibrate, no calibration file\n"), std::string::npos) << out;

    setenv("TSLIB_CALIBFILE", dir.file("missing/pointercal").c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibrate(&cal), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not calibrate, no calibration file\n"), std::string::npos) << out;
}

/* A read-only or full file system must not cost the user the calibration just made:
 * the fit is used for the rest of the run, and a[6] tells it from a rejected fit. */
TEST_F(Touch, FitThatCannotBeSavedIsUsedForTheRun)
{
    setenv("TSLIB_CALIBFILE", dir.file("missing/pointercal").c_str(), 1);
    touch_init();
    ASSERT_EQ(touch_is_calibrated(), 0);
    touch_start_calibration();
    // Raw = 2 x screen + 100 across, 3 x screen + 50 down.
    TOUCHCALIBRATION_T cal = identity();
    for (int j = 0; j < 5; ++j)
    {
        cal.x[j] = 2 * cal.xs[j] + 100;
        cal.y[j] = 3 * cal.ys[j] + 50;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibrate(&cal), 0) << "no file was written";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cal.a[6], 65536) << "the fit itself was made";
    touch_end_calibration();
    EXPECT_EQ(touch_is_calibrated(), 1);

    prime();
    const S32 screen[][2] = {{50, 50}, {400, 240}, {700, 400}};
    for (const auto& [sx, sy] : screen)
    {
        sample(2 * sx + 100, 3 * sy + 50, true);
        settle();
        TOUCHSTATE_T state;
        next_pass(&state);
        EXPECT_EQ(state.state, TOUCH_PRESSED);
        EXPECT_NEAR(state.x, sx, 1) << "screen " << sx << ", " << sy;
        EXPECT_NEAR(state.y, sy, 1) << "screen " << sx << ", " << sy;
    }
}

/* A calibration path that holds no fit and cannot be replaced (a folder there): the new
 * fit is used for the run, and the touch works with it. */
TEST_F(Touch, UnusableFileThatCannotBeReplacedStillGivesTheFitOfTheRun)
{
    TempDir::write(dir.file("ts.conf"), "module_raw touchkit\nmodule linear\n");
    const std::string path = dir.file("pointercal");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    testing::internal::CaptureStdout();
    touch_init();
    ASSERT_EQ(touch_is_calibrated(), 0);
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = identity();
    EXPECT_EQ(touch_calibrate(&cal), 0);
    touch_end_calibration();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("is not usable; calibrating"), std::string::npos) << out;
    EXPECT_EQ(touch_is_calibrated(), 1);
    prime();
    sample(300, 200, true);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    EXPECT_EQ(state.state, TOUCH_PRESSED);
    EXPECT_NEAR(state.x, 300, 1);
    EXPECT_NEAR(state.y, 200, 1);
}

TEST_F(Touch, FailedFitWritesNoFileAndKeepsTheOldOne)
{
    const std::string path = dir.file("pointercal");
    TempDir::write(path, "old");
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    TOUCHCALIBRATION_T cal = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibrate(&cal), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TempDir::read(path), "old");
}
} // namespace
