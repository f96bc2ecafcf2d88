/* The simulator's files, folders and EEPROM store below "rootfs", each test in a fresh
 * working folder. */
#include <gtest/gtest.h>
#include <windows.h>
#include <direct.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "eeprom.h"
#include "files.h"
#include "platform_info.h"
#include "own_folder.h"

namespace
{
// The paths are relative ("rootfs/..."), so they resolve against the process's working folder.
// SetUp moves that folder to a new one and TearDown moves it back. It is shared by the whole
// process, so these tests must not run in parallel threads.
class ShellFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = own_folder_make("sft");
        // A fatal failure here ends SetUp and GoogleTest skips the test body, so no test writes
        // into the folder the program was started from.
        ASSERT_FALSE(m_folder.empty());
        GetCurrentDirectoryA(MAX_PATH, m_previous);
        ASSERT_EQ(_chdir(m_folder.c_str()), 0);
        // Counts on the locations being numbered from 0 without gaps up to FOLDERLOC_MAX. The
        // empty name stands for the location's own folder.
        for (int i = 0; i < FOLDERLOC_MAX; ++i)
        {
            FolderCreateRecursive(static_cast<FOLDERLOC_T>(i), "");
        }
    }
    void TearDown() override
    {
        // Leave the folder before removing it: Windows does not delete a folder that is a
        // process's working folder.
        _chdir(m_previous);
        own_folder_remove(m_folder);
    }

    // Returns a temporary: its c_str() is valid only until the end of the full expression, so use
    // it directly in a call and do not store the pointer.
    std::string config(const char* suffix) { return std::string(GetPlatformAppName()) + suffix; }

    char m_previous[MAX_PATH] = {};
    std::string m_folder;
};

TEST_F(ShellFiles, FoldersAreCreatedAndTestedWithAnEmptyName)
{
    for (int i = 0; i < FOLDERLOC_MAX; ++i)
    {
        EXPECT_EQ(FolderExists(static_cast<FOLDERLOC_T>(i), ""), 1) << i;
    }
    EXPECT_EQ(FolderExists(FOLDERLOC_APP, "/"), 1);
    EXPECT_EQ(FileExists(FOLDERLOC_APP, ""), 0);
    // Mixed separators and a trailing slash must still give the three nested folders a, a/b and
    // a/b/c.
    EXPECT_EQ(FolderCreateRecursive(FOLDERLOC_TMP, "a\\b/c/"), 1);
    EXPECT_EQ(FolderExists(FOLDERLOC_TMP, "a/b/c"), 1);
    EXPECT_EQ(FolderRemove(FOLDERLOC_TMP, "a/b/c"), 1);
    EXPECT_EQ(FolderExists(FOLDERLOC_TMP, "a/b/c"), 0);
    EXPECT_GT(FolderGetFreeSpace(FOLDERLOC_TMP, ""), 0u);
}

/* A location outside the folder table names no folder: every call refuses it, as on the
 * terminal, and none reaches the first folder ("rootfs/app") in its place. */
TEST_F(ShellFiles, UnknownLocationsAreRefusedByEveryCall)
{
    // Bait in the first folder: a call that wrongly fell back to it would find this file of 3
    // bytes, and could remove the folder "empty" because nothing is in it.
    FILE_T* pFile = FileOpen(FOLDERLOC_APP, "here.txt", "w");
    ASSERT_NE(pFile, nullptr);
    FilePutString(pFile, "abc");
    FileClose(pFile);
    ASSERT_EQ(FolderCreate(FOLDERLOC_APP, "empty"), 1);
    // 0xFFFFFFFF is -1 as a signed number, so a signed comparison with the upper bound alone would
    // let it through.
    for (const U32 value : {static_cast<U32>(FOLDERLOC_MAX), 9u, 0xFFFFFFFFu})
    {
        const FOLDERLOC_T unknown = static_cast<FOLDERLOC_T>(value);
        char buffer[260] = "unchanged";
        EXPECT_EQ(FolderGetFullPath(unknown, "here.txt", buffer, sizeof buffer), 0) << value;
        EXPECT_EQ(std::string(buffer).find("rootfs"), std::string::npos) << value << ": " << buffer;
        // A null buffer of size 0 must be refused without a write to it.
        EXPECT_EQ(FolderGetFullPath(unknown, "", nullptr, 0), 0) << value;
        EXPECT_EQ(FolderExists(unknown, ""), 0) << value;
        EXPECT_EQ(FolderExists(unknown, "empty"), 0) << value;
        EXPECT_EQ(FolderExistsInside(unknown, "empty"), 0) << value;
        EXPECT_EQ(FolderGetFreeSpace(unknown, ""), 0u) << value;
        EXPECT_EQ(FileExists(unknown, "here.txt"), 0) << value;
        EXPECT_EQ(FileSize(unknown, "here.txt"), -1) << value;
        for (const char* mode : {"r", "w"})
        {
            // Reading aims at the file that exists and writing at a new name, so a wrong fallback
            // shows either as an opened file or as a "new.txt" left behind.
            FILE_T* pOpened = FileOpen(unknown, mode[0] == 'r' ? "here.txt" : "new.txt", mode);
            EXPECT_EQ(pOpened, nullptr) << value << " " << mode;
            // After the expected refusal this passes a null pointer, so the test relies on
            // FileClose accepting one.
            FileClose(pOpened);
        }
        EXPECT_EQ(FolderCreate(unknown, "made"), 0) << value;
        EXPECT_EQ(FolderCreateRecursive(unknown, "deep/er"), 0) << value;
        EXPECT_EQ(FileRename(unknown, "here.txt", FOLDERLOC_TMP, "moved.txt"), 0) << value;
        // Here the source does exist, so only the unknown target can be the reason for the
        // refusal.
        EXPECT_EQ(FileRename(FOLDERLOC_APP, "here.txt", unknown, "moved.txt"), 0) << value;
        EXPECT_EQ(FileRemove(unknown, "here.txt"), 0) << value;
        EXPECT_EQ(FolderRemove(unknown, "empty"), 0) << value;
    }
    /* Nothing happened in the first folder. */
    EXPECT_EQ(FileSize(FOLDERLOC_APP, "here.txt"), 3);
    EXPECT_EQ(FolderExists(FOLDERLOC_APP, "empty"), 1);
    EXPECT_EQ(FileExists(FOLDERLOC_APP, "new.txt"), 0);
    EXPECT_EQ(FileExists(FOLDERLOC_APP, "moved.txt"), 0);
    EXPECT_EQ(FileExists(FOLDERLOC_TMP, "moved.txt"), 0);
    EXPECT_EQ(FolderExists(FOLDERLOC_APP, "made"), 0);
    EXPECT_EQ(FolderExists(FOLDERLOC_APP, "deep"), 0);
}

/* A path that does not fit is refused, never cut: in the caller's buffer, and in the
 * simulator's own 259 characters, where no file function reaches the cut name instead. */
TEST_F(ShellFiles, PathThatDoesNotFitIsRefusedByEveryCall)
{
    char small[17]; /* "rootfs/tmp/abcdef" is 17 characters */
    // Filled with 'X' so that the empty string below proves the call wrote a terminator itself.
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(FolderGetFullPath(FOLDERLOC_TMP, "abcdef", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // One more than the small buffer: 11 for "rootfs/tmp/", 6 for the name and 1 for the
    // terminator.
    char exact[18];
    EXPECT_EQ(FolderGetFullPath(FOLDERLOC_TMP, "abcdef", exact, sizeof exact), 1);
    EXPECT_STREQ(exact, "rootfs/tmp/abcdef");

    // 11 + 300 = 311 characters fit the buffer of 1024 but not the inner limit of 259, so that
    // limit alone must cause the refusal.
    const std::string name(300, 'n');
    char big[1024];
    std::memset(big, 'X', sizeof big);
    EXPECT_EQ(FolderGetFullPath(FOLDERLOC_TMP, name.c_str(), big, sizeof big), 0);
    EXPECT_STREQ(big, "");
    FILE_T* pFile = FileOpen(FOLDERLOC_TMP, name.c_str(), "w");
    EXPECT_EQ(pFile, nullptr);
    FileClose(pFile);
    EXPECT_EQ(FolderCreate(FOLDERLOC_TMP, (name + "d").c_str()), 0);
    EXPECT_EQ(FolderCreateRecursive(FOLDERLOC_TMP, (name + "/e").c_str()), 0);
    /* Nothing was made under the name cut to 259 characters ("rootfs/tmp/" is 11). */
    const std::string cut = name.substr(0, 259 - 11);
    EXPECT_EQ(FileExists(FOLDERLOC_TMP, cut.c_str()), 0);
    EXPECT_EQ(FolderExists(FOLDERLOC_TMP, cut.c_str()), 0);
}

TEST_F(ShellFiles, FolderExistsInsideOnlyBelowTheLocation)
{
    ASSERT_EQ(FolderCreateRecursive(FOLDERLOC_MEDIA, "stick/sub"), 1);
    FILE_T* pFile = FileOpen(FOLDERLOC_MEDIA, "stick/file.txt", "w");
    ASSERT_NE(pFile, nullptr);
    FileClose(pFile);
    // A name counts by where it leads: "stick/sub/.." is "stick", still below the location, while
    // "stick/.." is the location itself and so not inside it. A file is not a folder, so it gives
    // 0 too.
    const struct
    {
        const char* rel;
        BOOL inside;
    } cases[] = {{"stick", 1},    {"stick\\sub\\", 1}, {"stick/sub/..", 1},   {"", 0},       {".", 0},
                 {"stick/..", 0}, {"..", 0},           {"stick/file.txt", 0}, {"missing", 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(FolderExistsInside(FOLDERLOC_MEDIA, c.rel), c.inside) << c.rel;
    }
}

TEST_F(ShellFiles, BinaryFilesAndBackslashNames)
{
    // No folder "sub" exists here: "sub" and ".." must cancel out for the file to land at
    // "one.txt".
    FILE_T* pFile = FileOpen(FOLDERLOC_TMP, "sub\\..\\one.txt", "w");
    ASSERT_NE(pFile, nullptr);
    FilePutString(pFile, "\n");
    FileClose(pFile);
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "one.txt"), 1); /* no CR added */
    EXPECT_EQ(FileExists(FOLDERLOC_TMP, "one.txt"), 1);
    pFile = FileOpen(FOLDERLOC_TMP, "one.txt", "r");
    ASSERT_NE(pFile, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(FileRead(pFile, buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], '\n');
    // The read asked for 8 bytes and got 1, so it has already run into the end.
    EXPECT_EQ(FileIsEof(pFile), 1);
    EXPECT_EQ(FileSeek(pFile, 0, 7), 1); /* unknown origin: from the start */
    EXPECT_EQ(FilePosition(pFile), 0);
    FileClose(pFile);
    EXPECT_EQ(FileRename(FOLDERLOC_TMP, "one.txt", FOLDERLOC_MEDIA, "two.txt"), 1);
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "one.txt"), -1);
    EXPECT_EQ(FileRemove(FOLDERLOC_MEDIA, "two.txt"), 1);
    EXPECT_EQ(FileRemove(FOLDERLOC_MEDIA, "two.txt"), 0);
}

TEST_F(ShellFiles, EepromWritesThroughAndKeepsTheOldFile)
{
    eeprom_init();
    // Starts as 0, so the 0xFF expected below must come from the read.
    U8 byte = 0;
    eeprom_read(100, &byte, 1);
    EXPECT_EQ(byte, 0xFF);
    const U8 value = 0x42;
    eeprom_write(100, &value, 1);
    // Writing one byte stores the whole image. No earlier file existed, so there is no ".old"
    // until the second write.
    EXPECT_EQ(FileSize(FOLDERLOC_CONFIG, config("-eeprom.dat").c_str()), EEPROM_SIZE);
    EXPECT_EQ(FileExists(FOLDERLOC_CONFIG, config("-eeprom.dat.old").c_str()), 0);
    eeprom_write(101, &value, 1);
    EXPECT_EQ(FileExists(FOLDERLOC_CONFIG, config("-eeprom.dat.old").c_str()), 1);
    // Loads the image again, so the value read next must come from the file and not from memory.
    eeprom_init();
    eeprom_read(101, &byte, 1);
    EXPECT_EQ(byte, 0x42);
    /* outside the image: refused, nothing read */
    byte = 0x11;
    eeprom_read(EEPROM_SIZE, &byte, 1);
    EXPECT_EQ(byte, 0x11);
}

TEST_F(ShellFiles, EepromMainFileOfTheWrongLengthGivesWayToTheOldOne)
{
    eeprom_init();
    const U8 value = 0x5A;
    eeprom_write(7, &value, 1);
    eeprom_write(8, &value, 1); /* now main and .old both hold 0x5A at 7 */
    // Mode "w" empties the main file, leaving 5 bytes where EEPROM_SIZE are expected.
    FILE_T* pFile = FileOpen(FOLDERLOC_CONFIG, config("-eeprom.dat").c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    FilePutString(pFile, "short");
    FileClose(pFile);
    eeprom_init();
    U8 byte = 0;
    // Address 7 tells the old image from a blank one, which would give 0xFF. Address 8 tells it
    // from the lost main image, which held 0x5A there.
    eeprom_read(7, &byte, 1);
    EXPECT_EQ(byte, 0x5A);
    eeprom_read(8, &byte, 1);
    EXPECT_EQ(byte, 0xFF); /* .old is the image before the second write */
}
} // namespace
