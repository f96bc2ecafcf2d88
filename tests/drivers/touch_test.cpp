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
#include <random>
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
#include "touch_sample_time.h"
#include "../support/fifo_rescue.h"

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
    /* The pty hands written bytes to the slave asynchronously; then a read in the middle
     * of a pass, as a screen's update callback makes. tslib stamps the module's samples
     * when it reads them, so this gives them about the time they were written, as an
     * input device's own event times would. */
    void settle()
    {
        std::this_thread::sleep_for(100ms);
        TOUCHSTATE_T ignored;
        touch_get_state(&ignored);
    }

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
 * a release ends it. Samples written together come within a few ms of each other, so
 * a release between two of them is a pen-up glitch and no release: chatter is one
 * touch. A tap whose press and release are both read at one pass is shown pressed
 * first (the hot areas click on the press and the release that follows it). */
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

/* A tap whose press and release fall in two passes that follow each other closely (a
 * fast pass, or a loaded board whose 10 ms task runs late): the press stays shown as
 * long as a tap read at one pass, so the 10 ms task sees the button pressed. On the
 * report's own clock, so no machine's speed matters. */
TEST(TouchReportClock, APressShownShorterThanAQuickTapIsHeldForIt)
{
    constexpr U64 MS = 1000000;
    TouchReport r;
    r.add(10, 20, true, 995 * MS);
    EXPECT_EQ(r.take(1000 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED}));
    r.add(0, 0, false, 1010 * MS);
    EXPECT_EQ(r.take(1016 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED})) << "released after one 16 ms pass";
    EXPECT_EQ(r.take(1049 * MS), (TOUCHSTATE_T{10, 20, TOUCH_PRESSED}));
    EXPECT_EQ(r.take(1050 * MS), (TOUCHSTATE_T{10, 20, TOUCH_RELEASED}));
    EXPECT_EQ(r.take(1066 * MS), (TOUCHSTATE_T{10, 20, TOUCH_RELEASED}));
    /* A press held longer than that is released as soon as its release is one. */
    r.add(30, 40, true, 1990 * MS);
    EXPECT_EQ(r.take(2000 * MS), (TOUCHSTATE_T{30, 40, TOUCH_PRESSED}));
    EXPECT_EQ(r.take(2100 * MS), (TOUCHSTATE_T{30, 40, TOUCH_PRESSED}));
    r.add(0, 0, false, 2105 * MS);
    EXPECT_EQ(r.take(2134 * MS), (TOUCHSTATE_T{30, 40, TOUCH_PRESSED}))
        << "a release of 29 ms may be a glitch";
    EXPECT_EQ(r.take(2135 * MS), (TOUCHSTATE_T{30, 40, TOUCH_RELEASED}));
}

/* Samples at their own times and passes at theirs: what each pass shows. */
struct ClockStep
{
    char kind;           /* 'p' a press sample, 'r' a release sample, 't' a pass */
    U64 ms;              /* the sample's time, or the pass's */
    S32 x, y;            /* a press sample's position, or the position a pass shows */
    TOUCHSTATUS_T shown; /* what a pass shows */
};

struct ClockCase
{
    const char* name;
    std::vector<ClockStep> steps;
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
};

class TouchReportRules : public ::testing::TestWithParam<ClockCase>
{
};

TEST_P(TouchReportRules, EachPassShowsWhatTheSamplesTimesSay)
{
    constexpr U64 MS = 1000000;
    TouchReport r;
    for (size_t i = 0; i < GetParam().steps.size(); ++i)
    {
        const ClockStep& s = GetParam().steps[i];
        if (s.kind == 'p') r.add(s.x, s.y, true, s.ms * MS);
        if (s.kind == 'r') r.add(0, 0, false, s.ms * MS);
        if (s.kind == 't')
        {
            EXPECT_EQ(r.take(s.ms * MS), (TOUCHSTATE_T{s.x, s.y, s.shown}))
                << "step " << i << ", pass at " << s.ms;
        }
    }
}

constexpr TOUCHSTATUS_T P = TOUCH_PRESSED;
constexpr TOUCHSTATUS_T R = TOUCH_RELEASED;

/* Ten taps of 2 ms with releases of 3 ms, at 100 + 5 i ms, read at one pass. */
std::vector<ClockStep> ten_quick_taps_then(std::vector<ClockStep> passes)
{
    std::vector<ClockStep> out;
    for (U64 i = 0; i < 10; ++i)
    {
        out.push_back({'p', 100 + 5 * i, static_cast<S32>(10 * i), 1, P});
        out.push_back({'r', 102 + 5 * i, 0, 0, R});
    }
    out.insert(out.end(), passes.begin(), passes.end());
    return out;
}

/* Six taps 40 ms apart read at one pass: the first is shown, four wait, one is dropped. */
std::vector<ClockStep> six_taps_then(std::vector<ClockStep> passes)
{
    std::vector<ClockStep> out;
    for (U64 i = 0; i < 6; ++i)
    {
        out.push_back({'p', 100 + 45 * i, static_cast<S32>(i + 1), 0, P});
        out.push_back({'r', 105 + 45 * i, 0, 0, R});
    }
    out.insert(out.end(), passes.begin(), passes.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchReportRules,
    ::testing::Values(
        /* A pass falls inside a release of 20 ms: still pressed, then pressed on. */
        ClockCase{"GlitchAcrossAPassIsNoRelease",
                  {{'p', 0, 5, 6, P},
                   {'t', 10, 5, 6, P},
                   {'r', 15, 0, 0, R},
                   {'t', 20, 5, 6, P},
                   {'p', 35, 7, 8, P},
                   {'t', 50, 7, 8, P},
                   {'t', 100, 7, 8, P}}},
        /* The release is shown once 30 ms have passed without a press. */
        ClockCase{"ReleaseShownAfterThirtyMs",
                  {{'p', 0, 5, 6, P},
                   {'t', 10, 5, 6, P},
                   {'r', 110, 0, 0, R},
                   {'t', 120, 5, 6, P},
                   {'t', 139, 5, 6, P},
                   {'t', 140, 5, 6, R},
                   {'t', 160, 5, 6, R}}},
        /* A release of exactly 30 ms is one: the first touch clicks, the second is new. */
        ClockCase{"ReleaseOfThirtyMsIsARelease",
                  {{'p', 0, 5, 6, P},
                   {'t', 100, 5, 6, P},
                   {'r', 110, 0, 0, R},
                   {'t', 120, 5, 6, P},
                   {'p', 140, 7, 8, P},
                   {'t', 150, 5, 6, R},
                   {'t', 160, 7, 8, P}}},
        /* A tap read at one pass is shown pressed for 50 ms, then released. */
        ClockCase{"QuickTapReadAtOnePass",
                  {{'p', 0, 5, 6, P},
                   {'r', 5, 0, 0, R},
                   {'t', 40, 5, 6, P},
                   {'t', 89, 5, 6, P},
                   {'t', 90, 5, 6, R},
                   {'t', 130, 5, 6, R}}},
        /* Two taps 40 ms apart, the second read while the first is shown: both click. */
        ClockCase{"SecondTapWaitsForTheFirst",
                  {{'p', 0, 5, 6, P},
                   {'r', 5, 0, 0, R},
                   {'t', 10, 5, 6, P},
                   {'p', 45, 7, 8, P},
                   {'r', 50, 0, 0, R},
                   {'t', 55, 5, 6, P},
                   {'t', 60, 5, 6, R},
                   {'t', 80, 7, 8, P},
                   {'t', 129, 7, 8, P},
                   {'t', 130, 7, 8, R},
                   {'t', 150, 7, 8, R}}},
        /* Ten taps back to back, as a stopped program reads them: one touch. */
        ClockCase{"TenTapsBackToBackAreOneTouch", ten_quick_taps_then({{'t', 160, 90, 1, P},
                                                                       {'t', 209, 90, 1, P},
                                                                       {'t', 210, 90, 1, R},
                                                                       {'t', 260, 90, 1, R}})},
        ClockCase{"AtMostFourWaitBehindTheTapShown", six_taps_then({{'t', 400, 1, 0, P},
                                                                    {'t', 450, 1, 0, R},
                                                                    {'t', 460, 2, 0, P},
                                                                    {'t', 510, 2, 0, R},
                                                                    {'t', 520, 3, 0, P},
                                                                    {'t', 570, 3, 0, R},
                                                                    {'t', 580, 4, 0, P},
                                                                    {'t', 630, 4, 0, R},
                                                                    {'t', 640, 5, 0, P},
                                                                    {'t', 690, 5, 0, R},
                                                                    {'t', 700, 5, 0, R}})},
        /* A finger held behind a tap is shown when the tap has been, at its newest place. */
        ClockCase{"HeldFingerAfterTheTapsAhead",
                  {{'p', 0, 5, 6, P},
                   {'r', 5, 0, 0, R},
                   {'p', 40, 7, 8, P},
                   {'t', 50, 5, 6, P},
                   {'p', 60, 9, 10, P},
                   {'t', 100, 5, 6, R},
                   {'t', 110, 9, 10, P},
                   {'t', 500, 9, 10, P}}},
        /* A sample stamped before the one ahead of it counts at that one's time. */
        ClockCase{"SampleStampedEarlierCountsAtThePreviousTime",
                  {{'p', 100, 5, 6, P}, {'r', 110, 0, 0, R}, {'p', 20, 7, 8, P}, {'t', 200, 7, 8, P}}}),
    [](const auto& info) { return std::string(info.param.name); });

/* After calibration the touch is shown released until a new press; what was read before
 * is forgotten. */
TEST(TouchReportClock, ReleaseShowsReleasedAndForgetsWhatWasRead)
{
    constexpr U64 MS = 1000000;
    TouchReport r;
    r.add(5, 6, true, 0);
    EXPECT_EQ(r.take(10 * MS), (TOUCHSTATE_T{5, 6, TOUCH_PRESSED}));
    r.add(0, 0, false, 20 * MS);
    r.add(7, 8, true, 30 * MS);
    r.release();
    EXPECT_EQ(r.last(), (TOUCHSTATE_T{5, 6, TOUCH_RELEASED}));
    EXPECT_EQ(r.take(500 * MS), (TOUCHSTATE_T{5, 6, TOUCH_RELEASED}));
    r.add(9, 10, true, 510 * MS);
    EXPECT_EQ(r.take(520 * MS), (TOUCHSTATE_T{9, 10, TOUCH_PRESSED}));
}

/* What the hot areas make of the passes: a press edge presses, the release edge after
 * it clicks where it is shown. */
struct ClickCounter
{
    std::vector<std::pair<S32, S32>> clicks;
    TOUCHSTATUS_T last = TOUCH_NONE;
    U64 pressedAtNs = 0;
    U64 shortestPressNs = UINT64_MAX;
    void pass(const TOUCHSTATE_T& s, U64 nowNs)
    {
        if (s.state == TOUCH_PRESSED && last != TOUCH_PRESSED) pressedAtNs = nowNs;
        if (s.state == TOUCH_RELEASED && last == TOUCH_PRESSED)
        {
            clicks.push_back({s.x, s.y});
            shortestPressNs = std::min(shortestPressNs, nowNs - pressedAtNs);
        }
        last = s.state;
    }
};

struct TimedSample
{
    U64 ns;
    S32 x, y;
    bool pressed;
};

/* Passes of 33 to 100 ms over the samples: each pass reads what came before it. */
template <typename OnPass>
void run_passes(TouchReport& r, const std::vector<TimedSample>& samples, std::mt19937& rng, U64 untilNs,
                OnPass onPass)
{
    constexpr U64 MS = 1000000;
    std::uniform_int_distribution<U64> passMs(33, 100);
    size_t next = 0;
    for (U64 now = passMs(rng) * MS; now < untilNs; now += passMs(rng) * MS)
    {
        for (; next < samples.size() && samples[next].ns <= now; ++next)
            r.add(samples[next].x, samples[next].y, samples[next].pressed, samples[next].ns);
        onPass(r.take(now), now, next);
    }
}

/* Bursts of five taps 80 to 160 ms apart, each held 5 to 40 ms, under passes of 33 to
 * 100 ms: every tap clicks once, at its own place, shown pressed for 50 ms at least. */
TEST(TouchReportSimulation, TapsEightyToOneSixtyMsApartAreNoneLost)
{
    constexpr U64 MS = 1000000;
    int lost = 0;
    int taps = 0;
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<U64> gapMs(80, 160);
        std::uniform_int_distribution<U64> holdMs(5, 40);
        std::vector<TimedSample> samples;
        std::vector<std::pair<S32, S32>> expected;
        U64 at = 200 * MS;
        for (S32 i = 0; i < 5; ++i)
        {
            const U64 hold = holdMs(rng) * MS;
            samples.push_back({at, 100 + 10 * i, 200, true});
            samples.push_back({at + hold / 2, 101 + 10 * i, 201, true});
            samples.push_back({at + hold, 0, 0, false});
            expected.push_back({101 + 10 * i, 201});
            at += gapMs(rng) * MS;
        }
        TouchReport r;
        ClickCounter hotAreas;
        run_passes(r, samples, rng, at + 2000 * MS,
                   [&](const TOUCHSTATE_T& s, U64 now, size_t) { hotAreas.pass(s, now); });
        taps += 5;
        lost += 5 - static_cast<int>(hotAreas.clicks.size());
        EXPECT_EQ(hotAreas.clicks, expected) << "seed " << seed;
        EXPECT_GE(hotAreas.shortestPressNs, TouchReport::MIN_STATE_MS * MS) << "seed " << seed;
    }
    EXPECT_EQ(lost, 0) << lost << " of " << taps << " taps lost";
}

/* A finger held for 3 s, moving, with pen-up glitches of 1 to 29 ms now and then: every
 * pass shows it pressed at the newest place read, and only the lift clicks. */
TEST(TouchReportSimulation, GlitchesShorterThanThirtyMsNeverClick)
{
    constexpr U64 MS = 1000000;
    int clicksWhileHeld = 0;
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<U64> glitchMs(1, 29);
        std::uniform_int_distribution<U64> betweenMs(20, 300);
        std::vector<TimedSample> samples;
        U64 at = 100 * MS;
        S32 x = 100;
        samples.push_back({at, x, 50, true});
        const U64 liftNs = 3100 * MS;
        while (true)
        {
            at += betweenMs(rng) * MS;
            const U64 glitch = glitchMs(rng) * MS;
            if (at + glitch >= liftNs) break;
            samples.push_back({at, 0, 0, false});
            samples.push_back({at + glitch, ++x, 50, true});
        }
        samples.push_back({liftNs, 0, 0, false});
        TouchReport r;
        ClickCounter hotAreas;
        run_passes(r, samples, rng, liftNs + 1000 * MS,
                   [&](const TOUCHSTATE_T& s, U64 now, size_t read)
                   {
                       hotAreas.pass(s, now);
                       if (read == 0 || now >= liftNs + TouchReport::MIN_RELEASE_MS * MS) return;
                       /* The newest pressed sample read so far. */
                       S32 newest = 0;
                       for (size_t i = 0; i < read; ++i)
                           if (samples[i].pressed) newest = samples[i].x;
                       EXPECT_EQ(s, (TOUCHSTATE_T{newest, 50, TOUCH_PRESSED}))
                           << "seed " << seed << " at " << now / MS;
                   });
        if (hotAreas.clicks.size() != 1) ++clicksWhileHeld;
        EXPECT_EQ(hotAreas.clicks.size(), 1u) << "seed " << seed;
    }
    EXPECT_EQ(clicksWhileHeld, 0) << "runs with other than one click";
}

/* The sample times on the monotonic clock, from what tslib hands over. */
struct SampleTimeCase
{
    const char* name;
    S64 seconds, microseconds;
    bool monotonicStamps;
    U64 want;
    friend void PrintTo(const SampleTimeCase& c, std::ostream* os) { *os << c.name; }
};

class TouchSampleTime : public ::testing::TestWithParam<SampleTimeCase>
{
};

TEST_P(TouchSampleTime, IsOnTheMonotonicClockAndNeverAfterTheRead)
{
    /* Read at 500 s of the monotonic clock, the wall clock 1700000000 s ahead. */
    const TouchReadClock clock{500000000000ULL, 1700000000LL * 1000000000LL, GetParam().monotonicStamps};
    EXPECT_EQ(touch_sample_ns(GetParam().seconds, GetParam().microseconds, clock), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TouchSampleTime,
    ::testing::Values(SampleTimeCase{"Monotonic", 499, 250000, true, 499250000000ULL},
                      SampleTimeCase{"WallClockMovedByTheOffset", 1700000499, 250000, false, 499250000000ULL},
                      SampleTimeCase{"AbsentIsTheRead", 0, 0, false, 500000000000ULL},
                      SampleTimeCase{"AbsentMonotonicIsTheRead", 0, 0, true, 500000000000ULL},
                      SampleTimeCase{"LaterThanTheReadIsTheRead", 501, 0, true, 500000000000ULL},
                      SampleTimeCase{"WallClockLaterThanTheReadIsTheRead", 1700000600, 0, false,
                                     500000000000ULL},
                      SampleTimeCase{"WallClockBeforeTheStartIsTheStart", 100, 0, false, 0},
                      SampleTimeCase{"MicrosecondsOutOfRangeIsTheRead", 499, 1000000, true, 500000000000ULL},
                      SampleTimeCase{"NegativeSecondsIsTheStart", -5, 0, true, 0},
                      SampleTimeCase{"BeyondAnyClockIsTheRead", INT64_MAX, 0, false, 500000000000ULL}),
    [](const auto& info) { return std::string(info.param.name); });

/* The hot areas read the state first in a pass, a screen's update callback reads it
 * again later in the same pass. A tap whose press and release arrive between the two
 * reads must not be taken by the second one: every read of a pass agrees, and the tap
 * reaches the hot areas' reads of the next two passes. */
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

/* With tslib's linear module in the chain, which opens the calibration file itself: a
 * FIFO at the calibration path must not hold touch_init (nor the start of calibration)
 * in that open. It is no calibration: said, and calibrated; the sampler still works. */
TEST_F(Touch, CalibrationPathThatIsAFifoHoldsNothing)
{
    TempDir::write(dir.file("ts.conf"), "module_raw touchkit\nmodule linear\n");
    const std::string path = dir.file("pointercal");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    setenv("TSLIB_CALIBFILE", path.c_str(), 1);
    FifoRescue rescue(path);
    testing::internal::CaptureStdout();
    touch_init();
    EXPECT_EQ(touch_is_calibrated(), 0);
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = {};
    const BOOL got = sample_while_touching(&cal, 50, 60, touch_of({{200, 1100}, {800, 1600}, {300, 1200}}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(rescue.stop()) << "an open of the FIFO waited for a writer";
    EXPECT_NE(out.find("Touch: calibration file " + path + " is not usable; calibrating\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(got, 1);
    EXPECT_EQ(cal.x[0], 300);
    EXPECT_EQ(cal.y[0], 1200);
    EXPECT_STREQ(getenv("TSLIB_CALIBFILE"), path.c_str()) << "the program's own path stays";
}

/* A calibration file that is a regular file, also through a link, is still opened and
 * applied by tslib's linear module (x twice and y three times the raw value). */
TEST_F(Touch, RegularCalibrationFileIsAppliedByTheLinearModule)
{
    TempDir::write(dir.file("ts.conf"), "module_raw touchkit\nmodule linear\n");
    TempDir::write(dir.file("fit"), "2 0 0 0 3 0 1");
    ASSERT_EQ(symlink(dir.file("fit").c_str(), dir.file("link").c_str()), 0);
    for (const char* name : {"fit", "link"})
    {
        SCOPED_TRACE(name);
        setenv("TSLIB_CALIBFILE", dir.file(name).c_str(), 1);
        touch_init();
        EXPECT_EQ(touch_is_calibrated(), 1);
        prime();
        sample(100, 50, true);
        settle();
        TOUCHSTATE_T state;
        next_pass(&state);
        EXPECT_EQ(state, (TOUCHSTATE_T{200, 150, TOUCH_PRESSED}));
        touch_deinit();
    }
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

/* A finger on the screen when calibration begins (the press that asked for it): after
 * calibration the touch is shown released, so the first tap on the screen that follows
 * is a press of its own and clicks. */
TEST_F(Touch, PressShownWhenCalibrationBeginsIsReleasedAfterIt)
{
    touch_init();
    prime();
    sample(40, 41, true);
    settle();
    TOUCHSTATE_T state;
    next_pass(&state);
    ASSERT_EQ(state, (TOUCHSTATE_T{40, 41, TOUCH_PRESSED}));
    touch_start_calibration();
    touch_end_calibration();
    prime();
    next_pass(&state);
    EXPECT_EQ(state, (TOUCHSTATE_T{40, 41, TOUCH_RELEASED})) << "after calibration";
    queue({{300, 310, true}, {0, 0, false}});
    std::vector<TOUCHSTATE_T> passes;
    for (int i = 0; i < 3; ++i)
    {
        next_pass(&state);
        passes.push_back(state);
    }
    EXPECT_EQ(passes, (std::vector<TOUCHSTATE_T>{
                          {300, 310, TOUCH_PRESSED}, {300, 310, TOUCH_RELEASED}, {300, 310, TOUCH_RELEASED}}))
        << "the first tap after calibration: a press, then its release";
}

/* A tap read after the pass took its state (by a screen's update callback) and before
 * calibration began belongs to the screen that was left: after calibration it must not
 * come back as a press. A tap after calibration clicks once. */
TEST_F(Touch, TapReadBeforeCalibrationBeginsIsNoPressAfterIt)
{
    touch_init();
    prime();
    TOUCHSTATE_T state;
    next_pass(&state);
    ASSERT_EQ(state.state, TOUCH_NONE);
    queue({{50, 51, true}, {0, 0, false}});
    touch_start_calibration();
    touch_end_calibration();
    prime();
    for (int i = 0; i < 3; ++i)
    {
        next_pass(&state);
        EXPECT_NE(state.state, TOUCH_PRESSED) << "pass " << i << " after calibration";
    }
    queue({{60, 61, true}, {0, 0, false}});
    std::vector<TOUCHSTATE_T> passes;
    for (int i = 0; i < 3; ++i)
    {
        next_pass(&state);
        passes.push_back(state);
    }
    EXPECT_EQ(passes, (std::vector<TOUCHSTATE_T>{
                          {60, 61, TOUCH_PRESSED}, {60, 61, TOUCH_RELEASED}, {60, 61, TOUCH_RELEASED}}));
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
