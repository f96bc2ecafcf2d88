/* The touch calibration arithmetic and file: median sampler, point record,
 * least-squares fit, file line and its safe replacement, and which files hold a fit. */
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_faults.h"
#include "temp_dir.h"
#include "touch_calibration.h"

namespace
{
// Checks the steps of a touch calibration in the order they build on each other: samples become a
// median point, points fill a record of five, the fit turns them into seven coefficients scaled by
// 65536, and these become a text line that replaces a file. The arithmetic tests work in memory,
// while the file tests each get a fresh temporary folder. The fit prints its outcome, so its tests
// capture standard output around the call and some compare the text.
struct MedianCase
{
    const char* name;
    std::vector<S32> values;
    S32 median;
    // GoogleTest finds this friend by argument type and prints the case name instead of the raw
    // bytes of the struct.
    friend void PrintTo(const MedianCase& c, std::ostream* os) { *os << c.name; }
};

class TouchMedian : public ::testing::TestWithParam<MedianCase>
{
};

TEST_P(TouchMedian, MiddleValueOrTruncatedMeanOfTheMiddlePair)
{
    // A local copy keeps the shared parameter unchanged even if the function reorders the array it
    // gets.
    std::vector<S32> values = GetParam().values;
    EXPECT_EQ(touch_median(values.data(), static_cast<int>(values.size())), GetParam().median);
}

// An even count averages the two middle values and drops the fraction towards zero: 100 and 203
// give 303 / 2 = 151, and -5 and -2 give -7 / 2 = -3, not -4. The pair near 2147483647 has a sum
// that does not fit in 32 bits, and an empty list gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchMedian,
    ::testing::Values(MedianCase{"One", {417}, 417}, MedianCase{"TwoMean", {100, 203}, 151},
                      MedianCase{"EvenTruncatesTowardsZero", {-3, 0}, -1},
                      MedianCase{"EvenNegativePair", {-5, -2}, -3}, MedianCase{"OddUnsorted", {9, 1, 5}, 5},
                      MedianCase{"EvenUnsorted", {4, 1, 3, 2}, 2},
                      MedianCase{"OutlierIgnored", {500, 501, 4095, 499, 502}, 501},
                      MedianCase{"NoOverflowOfThePair", {2147483647, 2147483645}, 2147483646},
                      MedianCase{"Empty", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchSampler, OneSampleIsItsOwnPosition)
{
    TouchSamples samples;
    samples.add(1234, 567);
    S32 x = 0, y = 0;
    ASSERT_EQ(touch_median_point(samples, &x, &y), 1);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, 567);
}

// Each axis is reduced on its own: x is (100 + 200) / 2 = 150, y is 701 / 2 = 350 after
// truncation.
TEST(TouchSampler, TwoSamplesGiveTheirMeanPerAxis)
{
    TouchSamples samples;
    samples.add(100, 301);
    samples.add(200, 400);
    S32 x = 0, y = 0;
    ASSERT_EQ(touch_median_point(samples, &x, &y), 1);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 350);
}

/* 200 pressed samples: only the first 127 count. Rising x: median of 0..126 is 63;
 * falling y: the first 127 are 1199 down to 1073, median 1136. */
TEST(TouchSampler, TwoHundredSamplesKeepTheFirst127)
{
    TouchSamples samples;
    for (S32 i = 0; i < 200; ++i)
        samples.add(i, 1199 - i);
    EXPECT_EQ(samples.count, 127);
    S32 x = 0, y = 0;
    ASSERT_EQ(touch_median_point(samples, &x, &y), 1);
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, 1136);
}

// Without samples the result is 0 and the outputs are not written: x keeps its 5, and y may even
// be null.
TEST(TouchSampler, NoSamplesNoPoint)
{
    TouchSamples samples;
    S32 x = 5;
    EXPECT_EQ(touch_median_point(samples, &x, nullptr), 0);
    EXPECT_EQ(x, 5);
}

// The returned index is the next point to fill and is fed back in. k = 0 to 4 fill points 0 to 4,
// then k = 5 wraps round and overwrites point 0 with 1005, leaving 1 as the next index.
TEST(TouchCalibrationPoints, SixthPointFillsPointZeroAgain)
{
    TOUCHCALIBRATION_T cal = {};
    S32 index = 0;
    for (S32 k = 0; k < 6; ++k)
        index = touch_record_point(&cal, index, 1000 + k, 2000 + k, 10 + k, 20 + k);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(cal.x[0], 1005);
    EXPECT_EQ(cal.y[0], 2005);
    EXPECT_EQ(cal.xs[0], 15);
    EXPECT_EQ(cal.ys[0], 25);
    EXPECT_EQ(cal.x[4], 1004);
    EXPECT_EQ(cal.ys[4], 24);
    EXPECT_EQ(touch_record_point(&cal, 7, 1, 2, 3, 4), 1) << "an index out of range starts at point 0";
    EXPECT_EQ(cal.x[0], 1);
}

// Pairs raw and screen positions by index. The array references accept exactly five points, and
// the coefficients start at zero.
TOUCHCALIBRATION_T five_points(const S32 (&raw)[5][2], const S32 (&screen)[5][2])
{
    TOUCHCALIBRATION_T cal = {};
    for (int j = 0; j < 5; ++j)
    {
        cal.x[j] = raw[j][0];
        cal.y[j] = raw[j][1];
        cal.xs[j] = screen[j][0];
        cal.ys[j] = screen[j][1];
    }
    return cal;
}

/* The calibration screen's five points on the 800 x 480 terminal. */
constexpr S32 SCREEN_POINTS[5][2] = {{50, 50}, {760, 50}, {760, 440}, {50, 440}, {400, 240}};

// A slope of 1 is 65536 here; 65535 is accepted too, since a single-precision result just below 1
// loses its fraction when it becomes an integer. a[1] and a[5] are the slopes along the own axis,
// a[2] and a[4] the cross terms, a[0] and a[3] the offsets.
TEST(TouchCalibrationFit, RawEqualToScreenGivesTheIdentity)
{
    TOUCHCALIBRATION_T cal = five_points(SCREEN_POINTS, SCREEN_POINTS);
    testing::internal::CaptureStdout();
    ASSERT_EQ(touch_calibration_fit(&cal), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cal.a[1] == 65536 || cal.a[1] == 65535) << cal.a[1];
    EXPECT_TRUE(cal.a[5] == 65536 || cal.a[5] == 65535) << cal.a[5];
    EXPECT_EQ(cal.a[2], 0);
    EXPECT_EQ(cal.a[4], 0);
    /* The offsets carry single-precision noise of a few units in 65536: below a
     * thousandth of a pixel. */
    EXPECT_LT(std::abs(cal.a[0]), 65536 / 1000);
    EXPECT_LT(std::abs(cal.a[3]), 65536 / 1000);
    EXPECT_EQ(cal.a[6], 65536);
    // The expected text is built from the fitted values, so it holds for either accepted rounding.
    std::string constants = "Calibration constants: ";
    for (S32 a : cal.a)
        constants += std::to_string(a) + " ";
    constants += "\n";
    EXPECT_NE(out.find(constants), std::string::npos) << out;
}

/* A resistive panel: 12-bit raw values, swapped and mirrored axes would be wrong, so
 * the raw y grows downwards like the screen's. Screen = raw / 5 + offset. */
TEST(TouchCalibrationFit, ScaledAndShiftedPanelIsRecovered)
{
    S32 raw[5][2];
    for (int j = 0; j < 5; ++j)
    {
        // The inverse of the expected fit: screen (50, 50) becomes raw (150, 300), and 20 + 150 /
        // 5 and -10 + 300 / 5 both lead back to 50.
        raw[j][0] = (SCREEN_POINTS[j][0] - 20) * 5;
        raw[j][1] = (SCREEN_POINTS[j][1] + 10) * 5;
    }
    TOUCHCALIBRATION_T cal = five_points(raw, SCREEN_POINTS);
    testing::internal::CaptureStdout();
    ASSERT_EQ(touch_calibration_fit(&cal), 1);
    testing::internal::GetCapturedStdout();
    /* x = 20 + raw x / 5, y = -10 + raw y / 5, times 65536. */
    EXPECT_NEAR(cal.a[0], 20 * 65536, 65536 * 0.01);
    // Slopes need a tighter tolerance than offsets because their error grows with the raw value:
    // 0.0005 at raw x 3700 is already 1.85 pixels.
    EXPECT_NEAR(cal.a[1], 65536 / 5, 65536 * 0.0005);
    EXPECT_NEAR(cal.a[2], 0, 65536 * 0.0005);
    EXPECT_NEAR(cal.a[3], -10 * 65536, 65536 * 0.01);
    EXPECT_NEAR(cal.a[4], 0, 65536 * 0.0005);
    EXPECT_NEAR(cal.a[5], 65536 / 5, 65536 * 0.0005);
    EXPECT_EQ(cal.a[6], 65536);
}

TEST(TouchCalibrationFit, FivePointsAtOneRawPositionFail)
{
    const S32 same[5][2] = {{300, 300}, {300, 300}, {300, 300}, {300, 300}, {300, 300}};
    TOUCHCALIBRATION_T cal = five_points(same, SCREEN_POINTS);
    // 77 is a marker that shows whether a rejected fit has touched the coefficients.
    for (S32& a : cal.a)
        a = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibration_fit(&cal), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ts_calibrate: determinant is too small -- 0.000000\nCalibration failed.\n");
    EXPECT_EQ(cal.a[0], 77) << "a failed fit leaves the coefficients alone";
}

// Raw x equals raw y at each point, so the equations for the two slopes coincide and no unique
// plane fits, although the points differ.
TEST(TouchCalibrationFit, PointsOnOneLineFail)
{
    const S32 line[5][2] = {{100, 100}, {200, 200}, {300, 300}, {400, 400}, {500, 500}};
    TOUCHCALIBRATION_T cal = five_points(line, SCREEN_POINTS);
    testing::internal::CaptureStdout();
    EXPECT_EQ(touch_calibration_fit(&cal), 0);
    testing::internal::GetCapturedStdout();
}

/* Raw values no controller gives must still end in a defined result. Their products,
 * formed in 32 bits, wrap to small numbers, while the sums of the raw values themselves
 * stay near 2^31: the determinant is -5 * 2^64 in single precision, the raw spread
 * vanishes against it, and the fit is the centroid of the screen points (2020 / 5 = 404,
 * 1220 / 5 = 244) with no slope, well inside the coefficients' range. */
TEST(TouchCalibrationFit, HugeRawValuesGiveTheCentroidOfTheScreenPoints)
{
    const S32 huge[5][2] = {{2147483647, 0}, {-2147483647, 5}, {0, 2147483647}, {1, -2147483647}, {7, 7}};
    TOUCHCALIBRATION_T cal = five_points(huge, SCREEN_POINTS);
    testing::internal::CaptureStdout();
    ASSERT_EQ(touch_calibration_fit(&cal), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const S32 expected[7] = {404 * 65536, 0, 0, 244 * 65536, 0, 0, 65536};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(cal.a[k], expected[k]) << "a[" << k << "]";
    // Converting a NaN or an infinity to an integer is undefined in C++, so neither may turn up in
    // the printed values.
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
}

// The line holds a[1], a[2], a[0], a[4], a[5], a[3], a[6], then width and height; distinct values
// make a swapped pair visible. The result is the length without the terminator, and a buffer that
// is too small gives -1.
TEST(TouchCalibrationLine, CoefficientsInTslibOrderThenTheScreenSize)
{
    const S32 a[7] = {10, 11, -12, 13, 14, 15, 65536};
    char text[128];
    const int n = touch_format_calibration(text, sizeof(text), a, 800, 480);
    EXPECT_EQ(std::string(text), "11 -12 10 14 15 13 65536 800 480");
    EXPECT_EQ(n, 32);
    char tiny[8];
    EXPECT_EQ(touch_format_calibration(tiny, sizeof(tiny), a, 800, 480), -1);
}

// GoogleTest constructs the fixture anew for each test, so no test sees another's files.
class CalibrationFile : public ::testing::Test
{
protected:
    TempDir dir;
};

// The file holds just the given bytes, with no line end added, and the temporary name beside it is
// gone after success.
TEST_F(CalibrationFile, WritesExactlyTheLine)
{
    const std::string path = dir.file("pointercal");
    const std::string line = "65536 0 0 0 65536 0 65536 800 480";
    EXPECT_EQ(touch_write_calibration_file(path.c_str(), line.data(), line.size()),
              CalibrationFileResult::Written);
    EXPECT_EQ(TempDir::read(path), line);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// The old text is longer than the new one, so overwriting without truncation would leave its tail
// behind. The mode must come out as 0644, which lets other users read the file.
TEST_F(CalibrationFile, ReplacesALongerOldFileWhole)
{
    const std::string path = dir.file("pointercal");
    TempDir::write(path, "-123456 -123456 -123456 -123456 -123456 -123456 65536 800 480\n");
    const std::string line = "1 2 3 4 5 6 65536 320 240";
    EXPECT_EQ(touch_write_calibration_file(path.c_str(), line.data(), line.size()),
              CalibrationFileResult::Written);
    EXPECT_EQ(TempDir::read(path), line);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

// Missing parent folders are not created: the open fails and the temporary folder stays empty.
TEST_F(CalibrationFile, MissingFolderWritesNothing)
{
    const std::string path = dir.file("no/such/folder/pointercal");
    const std::string line = "1 2 3 4 5 6 65536 320 240";
    EXPECT_EQ(touch_write_calibration_file(path.c_str(), line.data(), line.size()),
              CalibrationFileResult::OpenFailed);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

/* The final rename fails (a folder holds the name): the failure is reported and no
 * temporary file is left behind. */
TEST_F(CalibrationFile, FailedReplacementIsReportedAndCleanedUp)
{
    const std::string path = dir.file("pointercal");
    std::filesystem::create_directory(path);
    TempDir::write(path + "/keep", "x");
    const std::string line = "1 2 3 4 5 6 65536 320 240";
    EXPECT_EQ(touch_write_calibration_file(path.c_str(), line.data(), line.size()),
              CalibrationFileResult::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(TempDir::read(path + "/keep"), "x");
}

/* Whatever is at the temporary name beside the calibration file (a FIFO or a link put
 * there, a file left by a power cut) is replaced by a new file of the save's own: the
 * save neither waits in the open of a FIFO (the calibration screen would freeze at its
 * end) nor writes through a link into another file. The save runs in a child with a
 * time limit, so a save that waits fails the case instead of hanging it. */
struct TemporaryNameCase
{
    const char* name;
    void (*plant)(const TempDir& dir, const std::string& tmp);
    friend void PrintTo(const TemporaryNameCase& c, std::ostream* os) { *os << c.name; }
};

class CalibrationFileTemporaryName : public CalibrationFile,
                                     public ::testing::WithParamInterface<TemporaryNameCase>
{
};

TEST_P(CalibrationFileTemporaryName, IsReplacedByTheSavesOwnFile)
{
    const std::string path = dir.file("pointercal");
    const std::string tmp = path + ".tmp";
    TempDir::write(dir.file("other"), "kept as it was");
    GetParam().plant(dir, tmp);
    const std::string line = "65536 0 0 0 65536 0 65536 800 480";
    const FolderFaultRun run = run_with_folder_fault(
        dir.path(), FolderFault::None,
        [&]
        { return static_cast<int>(touch_write_calibration_file(path.c_str(), line.data(), line.size())); });
    ASSERT_NE(run.status, -1000) << "the save waited at the temporary name";
    EXPECT_EQ(run.status, static_cast<int>(CalibrationFileResult::Written)) << run.output;
    struct stat st = {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the calibration file is a file of its own, mode " << std::oct
                                     << st.st_mode;
    EXPECT_EQ(TempDir::read(path), line);
    EXPECT_NE(lstat(tmp.c_str(), &st), 0) << "nothing left at the temporary name";
    EXPECT_EQ(TempDir::read(dir.file("other")), "kept as it was");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere"))) << "nothing made through a link";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationFileTemporaryName,
    ::testing::Values(
        TemporaryNameCase{"Fifo", [](const TempDir&, const std::string& tmp)
                          { ASSERT_EQ(mkfifo(tmp.c_str(), 0644), 0); }},
        TemporaryNameCase{"LinkToAnotherFile", [](const TempDir& d, const std::string& tmp)
                          { ASSERT_EQ(symlink(d.file("other").c_str(), tmp.c_str()), 0); }},
        TemporaryNameCase{"LinkToNothing", [](const TempDir& d, const std::string& tmp)
                          { ASSERT_EQ(symlink(d.file("nowhere").c_str(), tmp.c_str()), 0); }},
        TemporaryNameCase{
            "LongerFileLeftByAPowerCut", [](const TempDir&, const std::string& tmp)
            { TempDir::write(tmp, "-123456 -123456 -123456 -123456 -123456 -123456 65536 800 480\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

/* The folder's sync makes the rename durable: a folder that cannot be opened or synced
 * is a failed save (said to the user, who keeps the fit for the run), not a saved one. */
struct CalibrationFolderSyncCase
{
    const char* name;
    FolderFault fault;
    CalibrationFileResult result;
    friend void PrintTo(const CalibrationFolderSyncCase& c, std::ostream* os) { *os << c.name; }
};

class CalibrationFileFolderSync : public CalibrationFile,
                                  public ::testing::WithParamInterface<CalibrationFolderSyncCase>
{
};

TEST_P(CalibrationFileFolderSync, AFailedFolderSyncIsAFailedSave)
{
    const std::string path = dir.file("pointercal");
    const std::string line = "65536 0 0 0 65536 0 65536 800 480";
    const FolderFaultRun run = run_with_folder_fault(
        dir.path(), GetParam().fault,
        [&]
        { return static_cast<int>(touch_write_calibration_file(path.c_str(), line.data(), line.size())); });
    if (!run.setUp)
    {
        GTEST_SKIP() << "no system-call filter with a supervisor here";
    }
    EXPECT_EQ(run.status, static_cast<int>(GetParam().result)) << run.output;
    EXPECT_EQ(run.faults, GetParam().fault == FolderFault::None ? 0 : 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationFileFolderSync,
                         ::testing::Values(CalibrationFolderSyncCase{"NoFault", FolderFault::None,
                                                                     CalibrationFileResult::Written},
                                           CalibrationFolderSyncCase{"FolderOpenFails", FolderFault::Open,
                                                                     CalibrationFileResult::WriteFailed},
                                           CalibrationFolderSyncCase{"FolderFsyncFails", FolderFault::Fsync,
                                                                     CalibrationFileResult::WriteFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

/* A usable file is one short line: at most 256 bytes. A longer file is refused however
 * good its first 256 bytes are; spaces after the line are part of a usable file. */
struct FileLengthCase
{
    const char* name;
    size_t length; /* the line, then spaces up to this length */
    bool usable;
    friend void PrintTo(const FileLengthCase& c, std::ostream* os) { *os << c.name; }
};

class CalibrationFileLength : public CalibrationFile, public ::testing::WithParamInterface<FileLengthCase>
{
};

TEST_P(CalibrationFileLength, OnlyAShortLineIsUsable)
{
    std::string text = "65536 0 0 0 65536 0 65536 800 480";
    text.resize(GetParam().length, ' ');
    const std::string path = dir.file("pointercal");
    TempDir::write(path, text);
    ASSERT_EQ(std::filesystem::file_size(path), GetParam().length);
    EXPECT_EQ(touch_calibration_file_usable(path.c_str()), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationFileLength,
                         ::testing::Values(FileLengthCase{"JustTheLine", 33, true},
                                           FileLengthCase{"PaddedTo256", 256, true},
                                           FileLengthCase{"PaddedTo257", 257, false},
                                           FileLengthCase{"PaddedTo4096", 4096, false}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
