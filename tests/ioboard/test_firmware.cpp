/* Loading the firmware file: size rules, checksum correction, and the length field
 * that would cover the checksum itself. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fifo_rescue.h"
#include "firmware_file.h"
#include "ioboard_private.h"
#include "test_doubles.h"

namespace
{
class Firmware : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ioboard_fw_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_prefix = m_dir + "/ioboard";
        g_ioboardFirmwarePrefix = m_prefix.c_str();
        test_log_install();
        test_log_clear();
        ioboard_reset_for_test();
        m_data.productId = 256;
        m_path = m_prefix + "256.bin";
    }
    void TearDown() override
    {
        unlink(m_path.c_str());
        rmdir(m_dir.c_str());
        g_ioboardFirmwarePrefix = "/app/bin/ioboard";
        ioboard_reset_for_test();
    }
    unsigned stored_checksum() const
    {
        return (m_pIOBoardFirmware[fw::CHECKSUM] << 8) | m_pIOBoardFirmware[fw::CHECKSUM + 1];
    }
    std::string m_dir, m_prefix, m_path;
};
} // namespace

TEST_F(Firmware, MissingFileIsReportedWithItsPath)
{
    EXPECT_FALSE(ioboard_read_firmware());
    EXPECT_EQ(m_pIOBoardFirmware, nullptr);
    EXPECT_EQ(test_log_count("I/O Board: Failed to open firmware file " + m_path + "!"), 1);
}

TEST_F(Firmware, SizeRules)
{
    auto img = fw::image(6);
    img.pop_back();
    ASSERT_TRUE(fw::write(m_path, img)); /* 33791 bytes */
    EXPECT_FALSE(ioboard_read_firmware());
    EXPECT_EQ(m_pIOBoardFirmware, nullptr);
    EXPECT_TRUE(test_log_lines().empty());

    img = fw::image(6);
    img.push_back(0x55); /* 33793 bytes: the first 33792 are the image */
    ASSERT_TRUE(fw::write(m_path, img));
    EXPECT_TRUE(ioboard_read_firmware());
    ASSERT_NE(m_pIOBoardFirmware, nullptr);
    EXPECT_EQ(m_pIOBoardFirmware[fw::VERSION], 6);
    EXPECT_EQ(m_pIOBoardFirmware[fw::SIZE - 1], 0xFF);
    EXPECT_TRUE(test_log_lines().empty()); /* checksum was right */
}

TEST_F(Firmware, WrongChecksumIsCorrectedInMemoryOnly)
{
    const auto good = fw::image(9);
    const unsigned right = (good[fw::CHECKSUM] << 8) | good[fw::CHECKSUM + 1];
    ASSERT_TRUE(fw::write(m_path, fw::image(9, 40, 3)));
    EXPECT_TRUE(ioboard_read_firmware());
    EXPECT_EQ(stored_checksum(), right);
    EXPECT_EQ(test_log_count("I/O Board: Checksums in firmware file " + m_path + " corrected"), 1);
}

TEST_F(Firmware, LengthZeroNeedsChecksumZero)
{
    ASSERT_TRUE(fw::write(m_path, fw::image(9, 40, 0, 0)));
    EXPECT_TRUE(ioboard_read_firmware());
    EXPECT_EQ(stored_checksum(), 0u);
    EXPECT_TRUE(test_log_lines().empty());

    ASSERT_TRUE(fw::write(m_path, fw::image(9, 40, 5, 0)));
    EXPECT_TRUE(ioboard_read_firmware());
    EXPECT_EQ(stored_checksum(), 0u);
    EXPECT_EQ(test_log_lines().size(), 1u);
}

TEST_F(Firmware, LengthCoveringTheChecksumIsRefused)
{
    for (uint32_t length : {0x7DFDu, 0x7E00u, 0xFFFFu})
    {
        test_log_clear();
        ASSERT_TRUE(fw::write(m_path, fw::image(9, 40, 0, length)));
        EXPECT_FALSE(ioboard_read_firmware()) << length;
        EXPECT_EQ(m_pIOBoardFirmware, nullptr);
        EXPECT_EQ(test_log_lines().size(), 1u);
    }
    /* The longest length that stops short of the checksum is taken. */
    ASSERT_TRUE(fw::write(m_path, fw::image(9, 40, 0, 0x7DFC)));
    EXPECT_TRUE(ioboard_read_firmware());
}

/* 0xFF in the version byte is what a board without a valid application reports: flashed,
 * the board would report it again and be erased and flashed on every pass. */
TEST_F(Firmware, ApplicationVersion255IsRefused)
{
    ASSERT_TRUE(fw::write(m_path, fw::image(0xFF)));
    EXPECT_FALSE(ioboard_read_firmware());
    EXPECT_EQ(m_pIOBoardFirmware, nullptr);
    const auto lines = test_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(m_path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("255"), std::string::npos) << lines[0];

    ASSERT_TRUE(fw::write(m_path, fw::image(0xFE))); /* the highest real version */
    EXPECT_TRUE(ioboard_read_firmware());
}

/* A FIFO (or a folder) at the firmware path: the driver does not wait for a writer
 * while it holds its mutex; there is no image, and why is said. */
TEST_F(Firmware, FileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    for (const bool fifo : {true, false})
    {
        test_log_clear();
        ASSERT_EQ(fifo ? mkfifo(m_path.c_str(), 0644) : mkdir(m_path.c_str(), 0755), 0);
        FifoRescue rescue(m_path);
        EXPECT_FALSE(ioboard_read_firmware());
        EXPECT_FALSE(rescue.stop()) << "the load waited for a writer of the FIFO";
        EXPECT_EQ(m_pIOBoardFirmware, nullptr);
        EXPECT_EQ(test_log_count("I/O Board: Firmware file " + m_path + " is not a regular file!"), 1)
            << (fifo ? "FIFO" : "folder");
        if (fifo)
            unlink(m_path.c_str());
        else
            rmdir(m_path.c_str());
    }
}
