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
#include "own_folder.h"

namespace
{
class GwEeprom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = own_folder_make("gwe");
        ASSERT_FALSE(m_folder.empty());
        GetCurrentDirectoryA(MAX_PATH, m_previous);
        ASSERT_EQ(_chdir(m_folder.c_str()), 0);
        FolderCreateRecursive(FOLDERLOC_CONFIG, "");
    }
    void TearDown() override
    {
        _chdir(m_previous);
        own_folder_remove(m_folder);
    }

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
    std::string m_folder;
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
    const std::vector<U8> mainDuring = contents("-eeprom.dat");
    const std::vector<U8> oldDuring = contents("-eeprom.dat.old");
    CloseHandle(held);
    EXPECT_EQ(mainDuring, main) << "the main file changed though the save failed";
    EXPECT_EQ(oldDuring, old) << "the fallback file was lost though the save failed";
    U8 byte = 0;
    eeprom_read(2, &byte, 1);
    EXPECT_EQ(byte, 0x03) << "the image in memory keeps the write";
    // The next write saves every change so far.
    eeprom_write(3, &three, 1);
    std::vector<U8> want = image(0xFF, 0, 0x01);
    want[1] = 0x02;
    want[2] = 0x03;
    want[3] = 0x03;
    EXPECT_EQ(contents("-eeprom.dat"), want);
    EXPECT_EQ(contents("-eeprom.dat.old"), main);
}

/* One way a save step can fail: what stands in the way, set up before the save and taken
 * away after it. */
struct Obstacle
{
    const char* name; /* the case's name in the test list */
    const char* what;
    const char* suffix; /* the file it stands on */
    bool folder;        /* a folder at that path instead of an open file */
    DWORD share;        /* for an open file: the sharing its holder allows */
};

/* Every step of the save in turn: the temporary file cannot be written, cannot be renamed
 * (held open without delete sharing, so also not removed), the main file cannot be moved
 * or replaced, or the ".old" file cannot be replaced. */
const Obstacle kObstacles[] = {
    {"TemporaryHeldWritable", "temporary file held open, writable", "-eeprom.dat.tmp", false,
     FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"TemporaryHeldReadOnly", "temporary file held open, read only", "-eeprom.dat.tmp", false,
     FILE_SHARE_READ},
    {"FolderAtTemporary", "folder at the temporary path", "-eeprom.dat.tmp", true, 0},
    {"MainHeldWritable", "main file held open, writable", "-eeprom.dat", false,
     FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"MainHeldReadOnly", "main file held open, read only", "-eeprom.dat", false, FILE_SHARE_READ},
    {"OldHeldWritable", ".old file held open, writable", "-eeprom.dat.old", false,
     FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"OldHeldReadOnly", ".old file held open, read only", "-eeprom.dat.old", false, FILE_SHARE_READ},
    {"FolderAtOld", "folder at the .old path", "-eeprom.dat.old", true, 0},
};

void PrintTo(const Obstacle& o, std::ostream* os)
{
    *os << o.what;
}

class GwEepromStep : public GwEeprom, public ::testing::WithParamInterface<Obstacle>
{
protected:
    /* The byte at offset 0 of the image a fresh start reads. */
    static U8 byte_after_restart()
    {
        eeprom_init();
        U8 byte = 0;
        eeprom_read(0, &byte, 1);
        return byte;
    }
};

/* Saves of 0xA1 and then 0xB2 complete; a third save, of 0xC3, meets the obstacle; two
 * more saves are tried while it stands (as the application keeps writing). Each save is
 * made whole or leaves both files as they were, so a restart while it still stands, and
 * one after it is gone, read 0xB2 or the last value 0xC5: never the older 0xA1 nor an
 * erased image. After the obstacle is gone, the next save is read back after a restart. */
TEST_P(GwEepromStep, RestartReadsTheLastWholeImageWhateverStepFailed)
{
    const Obstacle& o = GetParam();
    eeprom_init();
    U8 value = 0xA1;
    eeprom_write(0, &value, 1);
    value = 0xB2;
    eeprom_write(0, &value, 1);
    ASSERT_EQ(contents("-eeprom.dat"), image(0xFF, 0, 0xB2));
    ASSERT_EQ(contents("-eeprom.dat.old"), image(0xFF, 0, 0xA1));

    const std::string at = path(o.suffix);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (o.folder)
    {
        DeleteFileA(at.c_str());
        ASSERT_TRUE(CreateDirectoryA(at.c_str(), nullptr)) << o.what;
    }
    else
    {
        held = CreateFileA(at.c_str(), GENERIC_READ, o.share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << o.what;
    }
    for (const U8 v : {U8{0xC3}, U8{0xC4}, U8{0xC5}})
        eeprom_write(0, &v, 1);

    /* Each save either is made whole or leaves both files as they were. */
    const std::vector<U8> mainDuring = contents("-eeprom.dat");
    const std::vector<U8> oldDuring = contents("-eeprom.dat.old");
    const bool asTheyWere = mainDuring == image(0xFF, 0, 0xB2) && oldDuring == image(0xFF, 0, 0xA1);
    EXPECT_TRUE(asTheyWere || mainDuring == image(0xFF, 0, 0xC5))
        << o.what << ": main file of " << mainDuring.size() << " bytes starting 0x" << std::hex
        << (mainDuring.empty() ? 0 : int{mainDuring[0]}) << ", .old file of " << std::dec << oldDuring.size()
        << " bytes starting 0x" << std::hex << (oldDuring.empty() ? 0 : int{oldDuring[0]});

    const U8 during = byte_after_restart();
    EXPECT_TRUE(during == 0xB2 || during == 0xC5)
        << o.what << ": a restart while it stands reads 0x" << std::hex << int{during};

    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (o.folder) RemoveDirectoryA(at.c_str());
    const U8 after = byte_after_restart();
    EXPECT_TRUE(after == 0xB2 || after == 0xC5)
        << o.what << ": a restart after it is gone reads 0x" << std::hex << int{after};

    value = 0xD6;
    eeprom_write(0, &value, 1);
    EXPECT_EQ(byte_after_restart(), 0xD6) << o.what << ": the save after it is gone";
}

INSTANTIATE_TEST_SUITE_P(EachStep, GwEepromStep, ::testing::ValuesIn(kObstacles),
                         [](const ::testing::TestParamInfo<Obstacle>& info)
                         { return std::string(info.param.name); });
} // namespace
