/* The simulator's EEPROM saves under Wine, each test in a fresh working folder: a save
 * that cannot be completed, or a damaged main file, never costs the last complete image. */
#include <gtest/gtest.h>
#include <windows.h>
#include <direct.h>
#include <string>
#include <vector>
#include "eeprom.h"
#include "files.h"
#include "platform_info.h"

namespace
{
// Checks how EEPROM saves treat the main file, its .old fallback and the .tmp file, by comparing
// whole files on disk with expected images. The fixture moves the process into a new folder before
// the EEPROM code runs, so no test meets the files of another. Tests plant files with write_file,
// go through eeprom_init, eeprom_read and eeprom_write, and look at the outcome with contents.
// eeprom_init has to come after the planted files, because it loads the image from them.
class GwEeprom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        char folder[MAX_PATH];
        GetTempFileNameA(temp, "gwe", 0, folder);
        // GetTempFileNameA creates an empty file to reserve the name; it must go before a folder
        // can take that name.
        DeleteFileA(folder);
        ASSERT_EQ(_mkdir(folder), 0);
        GetCurrentDirectoryA(MAX_PATH, m_previous);
        ASSERT_EQ(_chdir(folder), 0);
        FolderCreateRecursive(FOLDERLOC_CONFIG, "");
    }
    void TearDown() override { _chdir(m_previous); }

    static std::string path(const char* suffix)
    {
        char full[MAX_PATH];
        FolderGetFullPath(FOLDERLOC_CONFIG, (std::string(GetPlatformAppName()) + suffix).c_str(), full,
                          sizeof full);
        return full;
    }
    static std::vector<U8> contents(const char* suffix)
    {
        std::vector<U8> bytes;
        FILE* f = std::fopen(path(suffix).c_str(), "rb");
        // A missing file reads as an empty vector, which can't equal a full image, so a lost file
        // fails the comparison.
        if (f == nullptr) return bytes;
        U8 b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            bytes.insert(bytes.end(), b, b + n);
        std::fclose(f);
        return bytes;
    }
    static void write_file(const char* suffix, const std::vector<U8>& bytes)
    {
        FILE* f = std::fopen(path(suffix).c_str(), "wb");
        // Being in a helper, this assertion ends write_file alone; the calling test runs on,
        // marked as failed.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static std::vector<U8> image(U8 fill) { return std::vector<U8>(EEPROM_SIZE, fill); }
    static std::vector<U8> image(U8 fill, U32 at, U8 value)
    {
        std::vector<U8> v = image(fill);
        v[at] = value;
        return v;
    }

    char m_previous[MAX_PATH] = {};
};

TEST_F(GwEeprom, DamagedMainFileDoesNotReplaceACompleteOldFile)
{
    write_file("-eeprom.dat.old", image(0x11));
    write_file("-eeprom.dat", {1, 2, 3, 4, 5}); // cut short, as by a crash
    eeprom_init();
    U8 byte = 0;
    eeprom_read(10, &byte, 1);
    ASSERT_EQ(byte, 0x11) << "the image comes from the .old file";
    const U8 value = 0x22;
    eeprom_write(10, &value, 1);
    EXPECT_EQ(contents("-eeprom.dat"), image(0x11, 10, 0x22));
    // The save must not move the five-byte main file over .old, which would destroy the one
    // complete image on disk.
    EXPECT_EQ(contents("-eeprom.dat.old"), image(0x11)) << "the complete fallback was given up";
    EXPECT_EQ(FileExists(FOLDERLOC_CONFIG, (std::string(GetPlatformAppName()) + "-eeprom.dat.tmp").c_str()),
              0);
}

TEST_F(GwEeprom, SaveThatCannotBeCompletedLeavesBothFilesAndTheNextWriteSavesAll)
{
    eeprom_init();
    const U8 one = 0x01, two = 0x02, three = 0x03;
    eeprom_write(0, &one, 1);
    eeprom_write(1, &two, 1); // main: 01 02 FF..., .old: 01 FF...
    const std::vector<U8> main = contents("-eeprom.dat");
    const std::vector<U8> old = contents("-eeprom.dat.old");
    ASSERT_EQ(main.size(), EEPROM_SIZE);
    ASSERT_EQ(old.size(), EEPROM_SIZE);
    // Another program holds the main file open (reading, sharing reads only), so it
    // can be neither replaced nor moved.
    const HANDLE held = CreateFileA(path("-eeprom.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    eeprom_write(2, &three, 1);
    // Reading still works while the handle is open, because it shares reads.
    const std::vector<U8> mainDuring = contents("-eeprom.dat");
    const std::vector<U8> oldDuring = contents("-eeprom.dat.old");
    // Released before the checks and before the next write, which has to be able to replace the
    // main file.
    CloseHandle(held);
    EXPECT_EQ(mainDuring, main) << "the main file changed though the save failed";
    EXPECT_EQ(oldDuring, old) << "the fallback file was lost though the save failed";
    U8 byte = 0;
    eeprom_read(2, &byte, 1);
    EXPECT_EQ(byte, 0x03) << "the image in memory keeps the write";
    // The next write saves every change so far.
    eeprom_write(3, &three, 1);
    // No file existed at the start, so bytes never written hold 0xFF.
    std::vector<U8> want = image(0xFF, 0, 0x01);
    want[1] = 0x02;
    want[2] = 0x03;
    want[3] = 0x03;
    EXPECT_EQ(contents("-eeprom.dat"), want);
    // The fallback is the main file from before the failed save, 01 02 FF..., so that failure used
    // up no generation.
    EXPECT_EQ(contents("-eeprom.dat.old"), main);
}
} // namespace
