// Files and folders below the fixed folder table, run in the sandbox so that "/app",
// "/media" and "/tmp" are private tmpfs folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include "files.h"

namespace
{
struct PathCase
{
    FOLDERLOC_T location;
    const char* rel;
    U32 size;
    const char* expected;
};

TEST(Files, FullPathTable)
{
    const PathCase cases[] = {
        {FOLDERLOC_APP, "", 4096, "/app"},
        {FOLDERLOC_BIN, "x", 4096, "/app/bin/x"},
        {FOLDERLOC_DATA, "a", 4096, "/app/data/a"},
        {FOLDERLOC_CONFIG, "c.txt", 4096, "/app/data/config/c.txt"},
        {FOLDERLOC_LOG, "l", 4096, "/app/data/log/l"},
        {FOLDERLOC_EVENT, "app_command", 4096, "/app/event/app_command"},
        {FOLDERLOC_MEDIA, "usb\\stick\\", 4096, "/media/usb/stick"},
        {FOLDERLOC_MEDIA, "a//", 4096, "/media/a"},
        {FOLDERLOC_TMP, "a/b/", 8, "/tmp/a"},  // cut to "/tmp/a/" first, then trimmed
        {FOLDERLOC_TMP, "abcdef", 6, "/tmp/"}, // cut to 5 characters: "/tmp/" then trimmed
        {FOLDERLOC_TMP, "", 3, "/t"},
        {FOLDERLOC_TMP, nullptr, 4096, "/tmp"},
    };
    for (const auto& c : cases)
    {
        char buf[4096];
        memset(buf, 'Z', sizeof(buf));
        EXPECT_TRUE(FolderGetFullPath(c.location, c.rel, buf, c.size));
        std::string expected = c.expected;
        if (expected == "/tmp/") expected = "/tmp"; // trailing slash removed
        EXPECT_EQ(std::string(buf), expected) << (c.rel ? c.rel : "(null)") << " size " << c.size;
    }
}

TEST(Files, RootSlashIsNeverRemoved)
{
    char buf[2];
    EXPECT_TRUE(FolderGetFullPath(FOLDERLOC_APP, "", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "/");
}

TEST(Files, ExistsDistinguishesFilesAndFolders)
{
    ASSERT_TRUE(FolderCreate(FOLDERLOC_TMP, "dir"));
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "dir\\file.txt", "w");
    ASSERT_NE(f, nullptr);
    FilePutString(f, "hello\n");
    FileClose(f);
    EXPECT_TRUE(FolderExists(FOLDERLOC_TMP, "dir"));
    EXPECT_FALSE(FileExists(FOLDERLOC_TMP, "dir"));
    EXPECT_TRUE(FileExists(FOLDERLOC_TMP, "dir/file.txt"));
    EXPECT_FALSE(FolderExists(FOLDERLOC_TMP, "dir/file.txt"));
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "dir/file.txt"), 6);
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "nothing"), -1);
    EXPECT_FALSE(FolderCreate(FOLDERLOC_TMP, "dir")) << "exists already";
    EXPECT_FALSE(FolderRemove(FOLDERLOC_TMP, "dir")) << "not empty";
    EXPECT_TRUE(FileRename(FOLDERLOC_TMP, "dir/file.txt", FOLDERLOC_TMP, "moved.txt"));
    EXPECT_TRUE(FileExists(FOLDERLOC_TMP, "moved.txt"));
    EXPECT_FALSE(FileRename(FOLDERLOC_TMP, "moved.txt", FOLDERLOC_MEDIA, "x.txt")) << "another file system";
    EXPECT_TRUE(FolderRemove(FOLDERLOC_TMP, "dir/"));
    EXPECT_TRUE(FileRemove(FOLDERLOC_TMP, "moved.txt"));
    EXPECT_FALSE(FileRemove(FOLDERLOC_TMP, "moved.txt"));
}

TEST(Files, CreateRecursiveMakesEveryLevel)
{
    EXPECT_TRUE(FolderCreateRecursive(FOLDERLOC_DATA, "x/y/z"));
    EXPECT_TRUE(FolderExists(FOLDERLOC_DATA, "x"));
    EXPECT_TRUE(FolderExists(FOLDERLOC_DATA, "x/y"));
    EXPECT_TRUE(FolderExists(FOLDERLOC_DATA, "x/y/z"));
    EXPECT_TRUE(FolderCreateRecursive(FOLDERLOC_DATA, "x\\y\\z\\")) << "already there is success";
}

TEST(Files, CreateRecursiveReportsAFolderThatCouldNotBeMade)
{
    // A plain file stands where a folder of the path must go.
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "blocker", "w");
    ASSERT_NE(f, nullptr);
    FileClose(f);
    EXPECT_FALSE(FolderCreateRecursive(FOLDERLOC_TMP, "blocker/sub/leaf"));
    EXPECT_FALSE(FolderExists(FOLDERLOC_TMP, "blocker/sub"));
}

TEST(Files, StreamFunctions)
{
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "s.txt", "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileWrite(f, "line one\nline two\n", 18), 18u);
    EXPECT_TRUE(FileFlush(f));
    EXPECT_TRUE(FileSync(f));
    EXPECT_EQ(FilePosition(f), 18);
    EXPECT_TRUE(FileSeek(f, 5, 5)) << "an unknown origin seeks from the start";
    EXPECT_EQ(FilePosition(f), 5);
    EXPECT_TRUE(FileSeek(f, 2, 1));
    EXPECT_EQ(FilePosition(f), 7);
    EXPECT_TRUE(FileSeek(f, -4, 2));
    EXPECT_EQ(FilePosition(f), 14);
    EXPECT_FALSE(FileSeek(f, -100, 0));
    EXPECT_TRUE(FileSeek(f, 0, 0));
    char line[6];
    ASSERT_NE(FileGetString(f, line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "line ") << "at most n - 1 characters";
    char rest[64];
    ASSERT_NE(FileGetString(f, rest, sizeof(rest)), nullptr);
    EXPECT_STREQ(rest, "one\n") << "the line end is kept";
    char buf[64];
    EXPECT_EQ(FileRead(f, buf, sizeof(buf)), 9u);
    EXPECT_TRUE(FileIsEof(f));
    EXPECT_EQ(FileGetString(f, rest, sizeof(rest)), nullptr);
    FileClose(f);
    EXPECT_EQ(FileOpen(FOLDERLOC_TMP, "missing/none.txt", "r"), nullptr);
}

TEST(Files, FreeSpaceOfATmpfsIsNonZeroAndOfAMissingPathZero)
{
    EXPECT_GT(FolderGetFreeSpace(FOLDERLOC_TMP, ""), 0u);
    EXPECT_EQ(FolderGetFreeSpace(FOLDERLOC_TMP, "no/such/place"), 0u);
}

TEST(Files, SyncOfAStreamThatCannotBeWrittenFails)
{
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "ro.txt", "w");
    ASSERT_NE(f, nullptr);
    FileClose(f);
    f = fopen("/dev/null", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(FileSync(f)) << "/dev/null cannot be synced to storage";
    fclose(f);
}
} // namespace
