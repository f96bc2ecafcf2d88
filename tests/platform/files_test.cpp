// Files and folders below the fixed folder table, run in the sandbox so that "/app",
// "/media" and "/tmp" are private tmpfs folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include "files.h"

namespace
{
// One row of the path table. The size is what the call is told, not the real length of the buffer,
// so short buffers can be tried without a separate array.
struct PathCase
{
    FOLDERLOC_T location;
    const char* rel;
    U32 size;
    const char* expected;
};

TEST(Files, FullPathTable)
{
    // Backslashes become slashes and trailing slashes are dropped. A path that is too long is cut
    // to size - 1 characters and the call still succeeds: with size 3, "/tmp" becomes "/t".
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
        // Without a terminator from the call, the text would run on into the Z characters and the
        // comparison would fail.
        memset(buf, 'Z', sizeof(buf));
        EXPECT_TRUE(FolderGetFullPath(c.location, c.rel, buf, c.size));
        std::string expected = c.expected;
        // The row for "abcdef" with size 6 names the text after the cut; trimming then takes the
        // slash away too.
        if (expected == "/tmp/") expected = "/tmp"; // trailing slash removed
        EXPECT_EQ(std::string(buf), expected) << (c.rel ? c.rel : "(null)") << " size " << c.size;
    }
}

TEST(Files, RootSlashIsNeverRemoved)
{
    // Room for one character: "/app" is cut to "/". Trimming that slash as well would leave an
    // empty path, so a lone slash has to stay.
    char buf[2];
    EXPECT_TRUE(FolderGetFullPath(FOLDERLOC_APP, "", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "/");
}

// The steps build on each other: the folder can be removed only after the file has been moved out
// of it, and the file is deleted last.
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
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "nothing"), -1);
    // Unlike FolderCreateRecursive, which takes an existing folder as success.
    EXPECT_FALSE(FolderCreate(FOLDERLOC_TMP, "dir")) << "exists already";
    EXPECT_FALSE(FolderRemove(FOLDERLOC_TMP, "dir")) << "not empty";
    EXPECT_TRUE(FileRename(FOLDERLOC_TMP, "dir/file.txt", FOLDERLOC_TMP, "moved.txt"));
    EXPECT_TRUE(FileExists(FOLDERLOC_TMP, "moved.txt"));
    // rename cannot move a file between mounts, and "/tmp" and "/media" are separate ones in the
    // sandbox. The file stays where it was, which the removal below needs.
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
    // The existing name "blocker" must not be mistaken for a finished level: nothing can be
    // created below a plain file, so the whole call has to fail.
    EXPECT_FALSE(FolderCreateRecursive(FOLDERLOC_TMP, "blocker/sub/leaf"));
    EXPECT_FALSE(FolderExists(FOLDERLOC_TMP, "blocker/sub"));
}

TEST(Files, StreamFunctions)
{
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "s.txt", "w+");
    ASSERT_NE(f, nullptr);
    // Two lines of nine characters each; the positions below count from this.
    EXPECT_EQ(FileWrite(f, "line one\nline two\n", 18), 18u);
    EXPECT_TRUE(FileFlush(f));
    EXPECT_TRUE(FileSync(f));
    EXPECT_EQ(FilePosition(f), 18);
    EXPECT_TRUE(FileSeek(f, 5, 5)) << "an unknown origin seeks from the start";
    EXPECT_EQ(FilePosition(f), 5);
    // Origin 1 is relative to the current position: 5 + 2 = 7.
    EXPECT_TRUE(FileSeek(f, 2, 1));
    EXPECT_EQ(FilePosition(f), 7);
    // Origin 2 counts from the end: 18 - 4 = 14.
    EXPECT_TRUE(FileSeek(f, -4, 2));
    EXPECT_EQ(FilePosition(f), 14);
    // A target before the start of the file is refused.
    EXPECT_FALSE(FileSeek(f, -100, 0));
    EXPECT_TRUE(FileSeek(f, 0, 0));
    // Six bytes hold five characters and the terminator, so the first line is split and the next
    // call continues with "one".
    char line[6];
    ASSERT_NE(FileGetString(f, line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "line ") << "at most n - 1 characters";
    char rest[64];
    ASSERT_NE(FileGetString(f, rest, sizeof(rest)), nullptr);
    EXPECT_STREQ(rest, "one\n") << "the line end is kept";
    char buf[64];
    // Nine of the 18 bytes are left. Asking for 64 runs into the end, which is what sets the
    // end-of-file state tested next.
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
    // Opened with fopen directly, because FileOpen refuses devices.
    f = fopen("/dev/null", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(FileSync(f)) << "/dev/null cannot be synced to storage";
    fclose(f);
}
} // namespace

namespace
{
// What is found at a path, without going through the functions under test.
struct stat_info
{
    bool exists;
    bool folder;
};
stat_info look(const char* path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a dangling link counts as existing.
    const bool exists = lstat(path, &st) == 0;
    // The mode is looked at only after lstat has succeeded; otherwise the structure was never
    // filled in.
    return {exists, exists && S_ISDIR(st.st_mode)};
}

/* A location outside the folder table must never become a path from the root: with the
 * relative paths below, "/tmp/..." would be reached. (The enumeration's values run to 15
 * in C++; C callers may pass any number, which takes the same check.) */
TEST(Files, UnknownLocationsAreRefusedByEveryCall)
{
    // Removes what an aborted earlier run may have left, since mkdir fails on an existing folder.
    std::filesystem::remove_all("/tmp/outside");
    ASSERT_EQ(mkdir("/tmp/outside", 0777), 0);
    ASSERT_EQ(mkdir("/tmp/outside/empty", 0777), 0);
    std::ofstream("/tmp/outside/file.txt") << "secret\n";
    // The first value behind the table, one in between and the largest one the enumeration can
    // hold.
    const FOLDERLOC_T unknown[] = {FOLDERLOC_MAX, static_cast<FOLDERLOC_T>(9), static_cast<FOLDERLOC_T>(15)};
    for (const FOLDERLOC_T loc : unknown)
    {
        SCOPED_TRACE(static_cast<int>(loc));
        char buf[64];
        memset(buf, 'Z', sizeof(buf));
        EXPECT_FALSE(FolderGetFullPath(loc, "tmp/outside", buf, sizeof(buf)));
        // A refused call still writes an empty string, so a caller that ignores the result does
        // not use old buffer content as a path.
        EXPECT_STREQ(buf, "");
        EXPECT_FALSE(FolderExists(loc, "tmp/outside"));
        EXPECT_FALSE(FileExists(loc, "tmp/outside/file.txt"));
        EXPECT_EQ(FileSize(loc, "tmp/outside/file.txt"), -1);
        EXPECT_EQ(FolderGetFreeSpace(loc, "tmp/outside"), 0u);
        FILE_T* f = FileOpen(loc, "tmp/outside/file.txt", "r");
        EXPECT_EQ(f, nullptr);
        // The stream is null here when the refusal works, so this line also relies on FileClose
        // accepting null.
        FileClose(f);
        EXPECT_EQ(FileOpen(loc, "tmp/outside/new.txt", "w"), nullptr);
        EXPECT_FALSE(look("/tmp/outside/new.txt").exists);
        EXPECT_FALSE(FolderCreate(loc, "tmp/outside/made"));
        EXPECT_FALSE(FolderCreateRecursive(loc, "tmp/outside/deep/er"));
        EXPECT_FALSE(look("/tmp/outside/made").exists);
        EXPECT_FALSE(look("/tmp/outside/deep").exists);
        EXPECT_FALSE(FolderRemove(loc, "tmp/outside/empty"));
        EXPECT_TRUE(look("/tmp/outside/empty").folder);
        // The unknown location is tried once as source and once as destination; the other side is
        // valid, so each must be checked on its own.
        EXPECT_FALSE(FileRename(loc, "tmp/outside/file.txt", FOLDERLOC_TMP, "taken.txt"));
        EXPECT_FALSE(FileRename(FOLDERLOC_TMP, "outside/file.txt", loc, "tmp/outside/moved.txt"));
        EXPECT_FALSE(FileRemove(loc, "tmp/outside/file.txt"));
        // The file must survive every refused call, as the next location in the loop starts from
        // the same state.
        EXPECT_TRUE(look("/tmp/outside/file.txt").exists);
    }
    EXPECT_FALSE(look("/tmp/taken.txt").exists);
    std::filesystem::remove_all("/tmp/outside");
}
} // namespace

namespace
{
/* Opens with a generous limit; a call that would block for ever is let go by opening the
 * FIFO's other end, and reported. */
bool opens_without_waiting(const char* name, const char* mode, FILE_T** result)
{
    // std::launch::async forces a separate thread, so an open that blocks holds that thread and
    // not the test.
    auto call = std::async(std::launch::async, [=] { return FileOpen(FOLDERLOC_TMP, name, mode); });
    const bool done = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!done)
    {
        // On Linux, opening a FIFO for both reading and writing does not wait and supplies both a
        // reader and a writer, so the held open can finish. Without this the future could never
        // complete and the test would hang.
        const int other = open((std::string("/tmp/") + name).c_str(), O_RDWR | O_NONBLOCK);
        // The descriptor stays open until the held call has returned; closing it first could take
        // the other end away again too early.
        call.wait();
        if (other >= 0) close(other);
    }
    *result = call.get();
    return done;
}

/* The command files and the stick's announcement come from outside: a FIFO or a device
 * there must neither hold the caller (the 10 ms task, the main loop) nor be read. */
TEST(Files, OpenRefusesWhatIsNotARegularFileWithoutWaiting)
{
    ASSERT_EQ(mkfifo("/tmp/fifo", 0666), 0);
    // Creating a device node needs privileges, which the test must have in the sandbox.
    ASSERT_EQ(mknod("/tmp/device", S_IFCHR | 0666, makedev(1, 3)), 0); // the null device
    struct Case
    {
        const char* name;
        const char* mode;
    } cases[] = {{"fifo", "r"},  {"fifo", "rb"},  {"fifo", "w"},  {"fifo", "a"},
                 {"fifo", "r+"}, {"device", "r"}, {"device", "w"}};
    // A plain open of the FIFO for reading or writing alone would wait for the other end. "r+" on
    // the FIFO and the device would open at once, so those rows show that the kind of file is
    // checked, not just the waiting.
    for (const Case& c : cases)
    {
        FILE_T* f = nullptr;
        EXPECT_TRUE(opens_without_waiting(c.name, c.mode, &f)) << c.name << " " << c.mode << ": blocked";
        EXPECT_EQ(f, nullptr) << c.name << " " << c.mode;
        FileClose(f);
    }
    // FileExists is therefore true for more than regular files: success does not mean that
    // FileOpen will take the name.
    EXPECT_TRUE(FileExists(FOLDERLOC_TMP, "fifo")) << "it exists all the same, and is left alone";
    unlink("/tmp/fifo");
    unlink("/tmp/device");
}

/* What the mode text asks of a regular file is what fopen would do. */
TEST(Files, OpenModesOfARegularFile)
{
    std::ofstream("/tmp/modes.txt") << "abc";
    FILE_T* f = FileOpen(FOLDERLOC_TMP, "modes.txt", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileWrite(f, "d", 1), 1u);
    FileClose(f);
    // Three characters plus the appended one.
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "modes.txt"), 4) << "append keeps the content";
    f = FileOpen(FOLDERLOC_TMP, "modes.txt", "r+");
    ASSERT_NE(f, nullptr);
    // Zero-filled, so the two characters read below are already terminated for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(FileRead(f, buf, 2), 2u);
    EXPECT_STREQ(buf, "ab");
    FileClose(f);
    // The x asks for a new file only; the existing one must be neither opened nor emptied.
    EXPECT_EQ(FileOpen(FOLDERLOC_TMP, "modes.txt", "wx"), nullptr) << "exclusive create of an existing file";
    f = FileOpen(FOLDERLOC_TMP, "modes.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileRead(f, buf, 1), 0u) << "write-only";
    FileClose(f);
    // Nothing was written through this stream, so the open alone has cut the file to 0.
    EXPECT_EQ(FileSize(FOLDERLOC_TMP, "modes.txt"), 0) << "w empties the file";
    // Unknown or empty mode text is refused; no default mode is assumed.
    EXPECT_EQ(FileOpen(FOLDERLOC_TMP, "modes.txt", "q"), nullptr) << "not a mode";
    EXPECT_EQ(FileOpen(FOLDERLOC_TMP, "modes.txt", ""), nullptr);
    EXPECT_EQ(FileOpen(FOLDERLOC_TMP, "missing.txt", "r"), nullptr);
    f = FileOpen(FOLDERLOC_TMP, "created.txt", "w+");
    ASSERT_NE(f, nullptr);
    FilePutString(f, "xy");
    // Besides going back to the start, the seek is required by the C standard between writing and
    // reading on the same stream.
    EXPECT_TRUE(FileSeek(f, 0, 0));
    EXPECT_EQ(FileRead(f, buf, 8), 2u);
    FileClose(f);
    unlink("/tmp/modes.txt");
    unlink("/tmp/created.txt");
}
} // namespace

namespace
{
// The path is resolved first and judged afterwards, and the result must be a folder strictly below
// the location. "in/sub/.." ends at "/media/in" and passes; "in/.." ends at "/media" itself and
// does not.
TEST(Files, FolderExistsInsideResolvesLinksAndDots)
{
    std::filesystem::remove_all("/media/in");
    ASSERT_EQ(mkdir("/media/in", 0777), 0);
    ASSERT_EQ(mkdir("/media/in/sub", 0777), 0);
    std::ofstream("/media/in/file") << "x";
    ASSERT_EQ(symlink("/media/in/sub", "/media/in/to_sub"), 0);
    ASSERT_EQ(symlink("/tmp", "/media/in/to_tmp"), 0);
    // A relative link target counts from the folder that holds the link, so ".." is "/media". That
    // alone is refused, but "in/to_media/in" leads back to "/media/in" and is accepted.
    ASSERT_EQ(symlink("..", "/media/in/to_media"), 0);
    // A link without a target cannot be resolved and counts as no folder.
    ASSERT_EQ(symlink("/nowhere", "/media/in/dangling"), 0);
    struct Case
    {
        const char* rel;
        BOOL inside;
    } cases[] = {
        {"in", 1},        {"in/sub", 1}, {"in\\sub\\", 1}, {"in/to_sub", 1},   {"in/sub/..", 1},
        {"", 0},          {".", 0},      {"in/..", 0},     {"in/to_media", 0}, {"in/to_media/in", 1},
        {"in/to_tmp", 0}, {"..", 0},     {"in/file", 0},   {"in/missing", 0},  {"in/dangling", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderExistsInside(FOLDERLOC_MEDIA, c.rel), c.inside) << c.rel;
    // Seen from the root, "media/in" would be a real folder, so only the check of the location can
    // refuse it.
    EXPECT_FALSE(FolderExistsInside(FOLDERLOC_MAX, "media/in"));
    // remove_all deletes the links themselves and does not follow them, so "/tmp" keeps its
    // content.
    std::filesystem::remove_all("/media/in");
}
} // namespace
