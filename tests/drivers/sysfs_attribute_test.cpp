/* read_attribute, write_attribute and file_exists over plain files through libsysfs.
 * A plain file is not sysfs: libsysfs writes without truncating, so these tests only
 * write over empty files or with values at least as long as the old ones. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform.h"
#include "temp_dir.h"

namespace
{
class SysfsAttribute : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(SysfsAttribute, ReadCopiesTheValueWithItsLineEnd)
{
    const std::string path = dir.file("brightness");
    TempDir::write(path, "127\n");
    char buffer[32] = "garbage";
    EXPECT_EQ(read_attribute(path.c_str(), buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "127\n");
}

TEST_F(SysfsAttribute, ReadCutsTheValueToTheBufferAndTerminatesIt)
{
    const std::string path = dir.file("rx_bytes");
    TempDir::write(path, "123456789\n");
    char buffer[5];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(read_attribute(path.c_str(), buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "1234");
}

TEST_F(SysfsAttribute, MissingAttributeIsReportedAndLeavesTheBufferEmpty)
{
    const std::string path = dir.file("missing");
    char buffer[16] = "old";
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_attribute(path.c_str(), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening attribute " + path + "!\n");
    EXPECT_STREQ(buffer, "");
}

/* A write-only attribute opens but cannot be read: the attribute must still be closed
 * (the leak checker of the sanitizer build fails this test otherwise). */
TEST_F(SysfsAttribute, FailedReadIsReportedAndReleasesTheAttribute)
{
    const std::string path = dir.file("export");
    TempDir::write(path, "");
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    char buffer[16] = "old";
    testing::internal::CaptureStdout();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(read_attribute(path.c_str(), buffer, sizeof(buffer)), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Error reading attribute " + path + "!\n");
    EXPECT_STREQ(buffer, "");
}

TEST_F(SysfsAttribute, WriteStoresTheTextWithoutTerminator)
{
    const std::string path = dir.file("direction");
    TempDir::write(path, "");
    EXPECT_EQ(write_attribute(path.c_str(), "out"), 1);
    EXPECT_EQ(TempDir::read(path), "out");
}

TEST_F(SysfsAttribute, WriteToAMissingAttributeIsReported)
{
    const std::string path = dir.file("none");
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_attribute(path.c_str(), "1"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening attribute " + path + "!\n");
}

TEST_F(SysfsAttribute, RefusedWriteIsReportedWithPathAndValue)
{
    const std::string path = dir.file("readonly");
    TempDir::write(path, "1");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_attribute(path.c_str(), "255"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error writing attribute " + path + " with value 255!\n");
    EXPECT_EQ(TempDir::read(path), "1");
}

TEST_F(SysfsAttribute, FileExistsFollowsStat)
{
    const std::string path = dir.file("present");
    TempDir::write(path, "x");
    EXPECT_EQ(file_exists(path.c_str()), 1);
    EXPECT_EQ(file_exists(dir.path().c_str()), 1);
    EXPECT_EQ(file_exists(dir.file("absent").c_str()), 0);
    EXPECT_EQ(file_exists(""), 0);
}
} // namespace
