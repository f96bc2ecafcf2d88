// EEPROM store: load rules (main file, ".old" fallback, erased image), the writer
// thread's saves and their order, bounds, a program killed during saves always leaving
// one complete image, and failed saves said to the user. Runs in the sandbox:
// "/app/data/config" is a private tmpfs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "eeprom.h"
#include "fifo_rescue.h"
#include "folder_faults.h"
#include "platform_info.h"

namespace
{
using Bytes = std::vector<U8>;

std::string main_file()
{
    return std::string("/app/data/config/") + GetPlatformAppName() + "-eeprom.dat";
}
std::string old_file()
{
    return main_file() + ".old";
}

// The temporary stream is closed at the end of the statement, so the content is in the file before
// a following eeprom_init reads it.
void write_file(const std::string& path, const Bytes& content)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// Returns false and leaves the output alone if the file cannot be opened; an empty file is a
// success with no bytes.
bool read_file(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

/* The saved file as a whole image: readable and of the EEPROM's size. */
testing::AssertionResult read_whole_image(const std::string& path, Bytes& out)
{
    if (!read_file(path, out)) return testing::AssertionFailure() << path << " cannot be read";
    if (out.size() != static_cast<size_t>(EEPROM_SIZE))
        return testing::AssertionFailure()
               << path << " holds " << out.size() << " bytes, not " << EEPROM_SIZE;
    return testing::AssertionSuccess();
}

Bytes image_of(U8 value, size_t size = EEPROM_SIZE)
{
    // The round brackets matter: with braces this would be a list of two bytes instead of size
    // copies of value.
    return Bytes(size, value);
}

Bytes read_image()
{
    // Filled with 0 and not 0xFF, so a read that does nothing cannot pass for an erased image.
    Bytes image(EEPROM_SIZE, 0);
    eeprom_read(0, image.data(), EEPROM_SIZE);
    return image;
}

class Eeprom : public ::testing::Test
{
protected:
    void SetUp() override { remove_files(); }
    void TearDown() override
    {
        eeprom_deinit();
        remove_files();
    }
    /* Folders and FIFOs of the cases that put them there go too. */
    static void remove_files()
    {
        for (const std::string& f : {main_file(), old_file(), main_file() + ".tmp"})
        {
            if (unlink(f.c_str()) != 0) rmdir(f.c_str());
        }
    }
};

TEST_F(Eeprom, NoFilesGiveAnErasedImageAndOneWriteSavesAWholeFile)
{
    eeprom_init();
    EXPECT_EQ(read_image(), image_of(0xFF));
    const U8 value = 0x42;
    eeprom_write(100, &value, 1);
    eeprom_deinit();
    Bytes saved;
    ASSERT_TRUE(read_whole_image(main_file(), saved));
    EXPECT_EQ(saved[100], 0x42);
    EXPECT_EQ(saved[99], 0xFF);
}

TEST_F(Eeprom, WriterSavesWithoutBeingStopped)
{
    eeprom_init();
    const U8 value = 0x5A;
    eeprom_write(7, &value, 1);
    Bytes saved;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The file may be absent or incomplete while a save is running, so a failed look only means
    // another try. The size is tested before byte 7 is indexed.
    while (!(read_file(main_file(), saved) && saved.size() == EEPROM_SIZE && saved[7] == 0x5A))
    {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the writer thread never saved";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(Eeprom, ShortMainFileFallsBackToOld)
{
    write_file(main_file(), image_of(0x11, 100));
    write_file(old_file(), image_of(0x22));
    eeprom_init();
    EXPECT_EQ(read_image(), image_of(0x22));
}

TEST_F(Eeprom, LongMainFileGivesItsFirst32KiB)
{
    Bytes longer = image_of(0x33, EEPROM_SIZE + 10);
    // A different last byte shows that the cut is made exactly at EEPROM_SIZE; the valid ".old"
    // with 0x22 would show up if the long file were rejected.
    longer[EEPROM_SIZE - 1] = 0x44;
    write_file(main_file(), longer);
    write_file(old_file(), image_of(0x22));
    eeprom_init();
    const Bytes image = read_image();
    EXPECT_EQ(image[0], 0x33);
    EXPECT_EQ(image[EEPROM_SIZE - 1], 0x44);
}

TEST_F(Eeprom, BothFilesShortGiveAnErasedImage)
{
    // One byte too few already counts as short, so this is the edge of the length check.
    write_file(main_file(), image_of(0x11, EEPROM_SIZE - 1));
    write_file(old_file(), image_of(0x22, 5));
    eeprom_init();
    EXPECT_EQ(read_image(), image_of(0xFF));
}

TEST_F(Eeprom, QuickWritesBeforeDeinitAreAllSaved)
{
    eeprom_init();
    const U8 a[] = {1, 2, 3};
    const U8 b[] = {9};
    eeprom_write(0, a, sizeof(a));
    eeprom_write(EEPROM_SIZE - 1, b, sizeof(b));
    eeprom_deinit();
    Bytes saved;
    ASSERT_TRUE(read_whole_image(main_file(), saved));
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[2], 3);
    EXPECT_EQ(saved[EEPROM_SIZE - 1], 9);
}

TEST_F(Eeprom, SaveKeepsThePreviousCompleteImageAsOld)
{
    write_file(main_file(), image_of(0x10));
    eeprom_init();
    const U8 v = 0x20;
    eeprom_write(0, &v, 1);
    eeprom_deinit();
    Bytes main;
    Bytes old;
    ASSERT_TRUE(read_file(main_file(), main));
    ASSERT_TRUE(read_file(old_file(), old));
    EXPECT_EQ(old, image_of(0x10));
    EXPECT_EQ(main[0], 0x20);
    // Byte 1 was never written, so it shows that the save started from the loaded image and not
    // from an erased one.
    EXPECT_EQ(main[1], 0x10);
}

TEST_F(Eeprom, DamagedMainFileNeverReplacesAGoodOld)
{
    write_file(main_file(), image_of(0x11, 100));
    write_file(old_file(), image_of(0x22));
    eeprom_init();
    const U8 v = 0x33;
    eeprom_write(0, &v, 1);
    eeprom_deinit();
    Bytes old;
    ASSERT_TRUE(read_file(old_file(), old));
    // The image came from ".old" because the main file had only 100 bytes. If the save moved that
    // short file to ".old", the last complete copy would be lost until the new file is finished.
    EXPECT_EQ(old, image_of(0x22));
}

TEST_F(Eeprom, OutOfBoundsAccessIsRefused)
{
    eeprom_init();
    // The buffer holds 0, the source 7 and the erased image 0xFF, so each possible outcome leaves
    // a different value.
    U8 buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const U8 src[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    eeprom_write(EEPROM_SIZE - 4, src, sizeof(src)); // would run 4 bytes past the end
    // 0xFFFFFFF8 + 8 is 0 in 32 bits, so a check that only compares the sum with the size would
    // let this through.
    eeprom_write(0xFFFFFFF8u, src, sizeof(src));     // offset + length wraps
    eeprom_read(EEPROM_SIZE - 4, buf, sizeof(buf));
    EXPECT_EQ(buf[0], 0) << "destination untouched";
    eeprom_read(EEPROM_SIZE - 4, buf, 4);
    EXPECT_EQ(buf[0], 0xFF) << "image unchanged by the refused writes";
    eeprom_write(EEPROM_SIZE, src, 0); // empty access at the end is fine
    eeprom_read(EEPROM_SIZE, buf, 0);
}

TEST_F(Eeprom, ImageStaysUsableAfterDeinit)
{
    eeprom_init();
    eeprom_deinit();
    const U8 v = 5;
    // No writer is running any more; only the image in memory is checked here, not the file.
    eeprom_write(3, &v, 1);
    U8 back = 0;
    eeprom_read(3, &back, 1);
    EXPECT_EQ(back, 5);
    eeprom_deinit(); // a second stop does nothing
}

/* The image the next start would load: main file if complete, else ".old". */
bool loadable_image(Bytes& image)
{
    Bytes content;
    // A short main file is treated like a missing one, and a longer one is cut to EEPROM_SIZE, as
    // in the load tests above.
    if (read_file(main_file(), content) && content.size() >= EEPROM_SIZE)
    {
        image.assign(content.begin(), content.begin() + EEPROM_SIZE);
        return true;
    }
    if (read_file(old_file(), content) && content.size() >= EEPROM_SIZE)
    {
        image.assign(content.begin(), content.begin() + EEPROM_SIZE);
        return true;
    }
    return false;
}

TEST_F(Eeprom, KilledDuringSavesAlwaysLeavesACompleteImage)
{
    std::mt19937 rng(12345);
    bool saved_once = false;
    for (int round = 0; round < 30; ++round)
    {
        // Mostly short lives that end in the middle of saves; the last few long enough for
        // saves to complete even on a slow or emulated machine.
        const unsigned killAfterUs = (round < 25 ? 200 : 300000) + rng() % 20000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            eeprom_init();
            for (unsigned k = 1;; ++k)
            {
                const Bytes image = image_of(static_cast<U8>(k % 250 + 1));
                eeprom_write(0, image.data(), EEPROM_SIZE);
                usleep(k % 3 * 300);
            }
        }
        usleep(killAfterUs);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        Bytes image;
        if (!loadable_image(image))
        {
            // Only before the very first save may there be nothing at all.
            EXPECT_FALSE(saved_once) << "round " << round << ": no complete copy left";
            continue;
        }
        saved_once = true;
        const U8 first = image[0];
        EXPECT_EQ(image, image_of(first)) << "round " << round << ": a torn image";
    }
    EXPECT_TRUE(saved_once) << "no save ever completed: the test did not test anything";
}

/* fd 1 into a pipe that the test reads while the writer thread runs. */
class StdoutPipe
{
public:
    StdoutPipe()
    {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int fds[2];
        if (pipe(fds) != 0) return;
        read_ = fds[0];
        fcntl(read_, F_SETFL, O_NONBLOCK);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
    }
    /* What was caught goes on to the real output: gtest's own lines are among it. */
    ~StdoutPipe()
    {
        text();
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(read_);
        fwrite(text_.data(), 1, text_.size(), stdout);
    }
    const std::string& text()
    {
        fflush(stdout);
        char buf[4096];
        ssize_t n;
        while ((n = read(read_, buf, sizeof(buf))) > 0)
            text_.append(buf, static_cast<size_t>(n));
        return text_;
    }
    size_t count(const std::string& what)
    {
        const std::string& all = text();
        size_t n = 0;
        for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1))
            ++n;
        return n;
    }
    /* Generous: the writer thread saves at once, but the host may be busy. */
    bool wait_count(const std::string& what, size_t n)
    {
        for (int i = 0; i < 600; ++i)
        {
            if (count(what) >= n) return true;
            usleep(50000);
        }
        return false;
    }

private:
    int saved_ = -1;
    int read_ = -1;
    std::string text_;
};

const std::string SAVE_FAILED = "EEPROM: Failed to save ";

/* A change whose save fails is said, once for a run of failed saves; the image stays in
 * memory, and once the fault is gone the next change is saved. */
TEST_F(Eeprom, AFolderAtTheImagePathFailsTheSaveSaidOnce)
{
    ASSERT_EQ(mkdir(main_file().c_str(), 0755), 0);
    StdoutPipe out;
    eeprom_init();
    const U8 first = 0x11;
    eeprom_write(10, &first, 1);
    ASSERT_TRUE(out.wait_count(SAVE_FAILED, 1)) << "the failed save is not said: " << out.text();
    EXPECT_NE(out.text().find(SAVE_FAILED + main_file()), std::string::npos) << out.text();
    const U8 second = 0x22;
    eeprom_write(11, &second, 1);
    eeprom_deinit(); /* the second save has run */
    EXPECT_EQ(out.count(SAVE_FAILED), 1u) << out.text();
    U8 back[2] = {};
    eeprom_read(10, back, 2);
    EXPECT_EQ(back[0], first);
    EXPECT_EQ(back[1], second);

    // The folder goes: the next change is saved with everything kept in memory.
    ASSERT_EQ(rmdir(main_file().c_str()), 0);
    eeprom_init();
    eeprom_write(10, &first, 1);
    eeprom_write(11, &second, 1);
    eeprom_deinit();
    Bytes saved;
    ASSERT_TRUE(read_whole_image(main_file(), saved));
    EXPECT_EQ(saved[10], first);
    EXPECT_EQ(saved[11], second);
    rmdir((main_file() + ".tmp").c_str());
}

/* A file system too small for the image: the save fails on the full file system. */
TEST_F(Eeprom, AFullFileSystemFailsTheSaveSaidOnce)
{
    ASSERT_EQ(mount("eeprom-full", "/app/data/config", "tmpfs", 0, "size=16k"), 0)
        << "the sandbox mounts as root: " << strerror(errno);
    struct Unmount
    {
        ~Unmount() { umount2("/app/data/config", MNT_DETACH); }
    } unmount;
    StdoutPipe out;
    eeprom_init();
    const Bytes image = image_of(0x5A);
    eeprom_write(0, image.data(), EEPROM_SIZE);
    ASSERT_TRUE(out.wait_count(SAVE_FAILED, 1)) << "the failed save is not said: " << out.text();
    eeprom_write(0, image.data(), 100);
    eeprom_deinit();
    EXPECT_EQ(out.count(SAVE_FAILED), 1u) << out.text();
    EXPECT_NE(out.text().find(strerror(ENOSPC)), std::string::npos) << out.text();
    EXPECT_EQ(read_image(), image) << "the image stays in memory";
    struct stat st
    {
    };
    EXPECT_NE(stat(main_file().c_str(), &st), 0) << "no partial image left as the main file";
}

/* A FIFO at the main file: the load does not wait for a writer, falls back to the
 * ".old" copy and says why; the next save puts a real image in its place. */
TEST_F(Eeprom, AFifoAtTheMainFileIsNotLoadedAndTheOldCopyIs)
{
    write_file(old_file(), image_of(0x3C));
    ASSERT_EQ(mkfifo(main_file().c_str(), 0644), 0);
    FifoRescue rescue(main_file()); /* ends each load waiting in its open or read */
    StdoutPipe out;
    eeprom_init();
    EXPECT_FALSE(rescue.stop()) << "the load waited for a writer of the FIFO";
    EXPECT_EQ(read_image(), image_of(0x3C));
    EXPECT_EQ(out.count("EEPROM: " + main_file() + " is not a regular file"), 1u) << out.text();
    const U8 value = 0x01;
    eeprom_write(0, &value, 1);
    eeprom_deinit();
    Bytes saved;
    ASSERT_TRUE(read_whole_image(main_file(), saved));
    EXPECT_EQ(saved[0], 0x01);
    EXPECT_EQ(saved[1], 0x3C);
    EXPECT_EQ(out.count(SAVE_FAILED), 0u) << out.text();
}

/* A power cut during a save leaves a partial temporary file behind. The next save must
 * replace it, not fail on it: else that change is lost at the next start. */
TEST_F(Eeprom, ATemporaryFileLeftByAPowerCutDoesNotFailTheNextSave)
{
    write_file(main_file(), image_of(0x10));
    write_file(main_file() + ".tmp", image_of(0x77, 1000));
    StdoutPipe out;
    eeprom_init();
    const U8 value = 0x21;
    eeprom_write(5, &value, 1);
    eeprom_deinit();
    EXPECT_EQ(out.count(SAVE_FAILED), 0u) << out.text();

    // The next start.
    eeprom_init();
    const Bytes image = read_image();
    EXPECT_EQ(image[5], 0x21) << "the change was lost";
    EXPECT_EQ(image[4], 0x10);
    EXPECT_EQ(image[999], 0x10) << "nothing of the partial file";
}

/* Said once for a run of failed saves, and once more for a later run after a save that
 * succeeded, all in one run of the program. A folder at the temporary name makes saves
 * fail; without it they succeed. */
TEST_F(Eeprom, FailedSavesAfterASuccessfulOneAreSaidAgain)
{
    const std::string tmp = main_file() + ".tmp";
    StdoutPipe out;
    eeprom_init();
    const auto saved_value = [](U8 value)
    {
        Bytes saved;
        return read_file(main_file(), saved) && saved.size() == EEPROM_SIZE && saved[0] == value;
    };

    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    const U8 first = 0x01;
    eeprom_write(0, &first, 1);
    ASSERT_TRUE(out.wait_count(SAVE_FAILED, 1)) << "the first failure is not said: " << out.text();

    ASSERT_EQ(rmdir(tmp.c_str()), 0);
    const U8 second = 0x02;
    eeprom_write(0, &second, 1);
    for (int i = 0; i < 600 && !saved_value(second); ++i)
        usleep(50000);
    ASSERT_TRUE(saved_value(second)) << "the save after the fault went never came: " << out.text();

    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    const U8 third = 0x03;
    eeprom_write(0, &third, 1);
    EXPECT_TRUE(out.wait_count(SAVE_FAILED, 2))
        << "the failure after a good save is not said: " << out.text();
    eeprom_deinit();
    EXPECT_EQ(out.count(SAVE_FAILED), 2u) << out.text();
}

/* The folder's own sync after the renames: it makes the renames durable, so a folder
 * that cannot be opened or synced is a failed save, said as one (once for the run of
 * failures). Without the fault the same run says nothing. */
struct FolderSyncCase
{
    const char* name;
    FolderFault fault;
    size_t said; /* lines "EEPROM: Failed to save" */
    friend void PrintTo(const FolderSyncCase& c, std::ostream* os) { *os << c.name; }
};

class EepromFolderSync : public Eeprom, public ::testing::WithParamInterface<FolderSyncCase>
{
};

size_t count_in(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(EepromFolderSync, AFailedFolderSyncIsAFailedSave)
{
    const FolderSyncCase& c = GetParam();
    /* Two saves, one after the other: the second starts after the first took its
     * snapshot, which the main file shows. */
    const FolderFaultRun run = run_with_folder_fault(
        "/app/data/config", c.fault,
        []
        {
            eeprom_init();
            const U8 first = 0x61;
            eeprom_write(0, &first, 1);
            for (int i = 0; i < 600; ++i)
            {
                Bytes saved;
                if (read_file(main_file(), saved) && saved.size() == EEPROM_SIZE && saved[0] == first) break;
                usleep(50000);
            }
            const U8 second = 0x62;
            eeprom_write(1, &second, 1);
            eeprom_deinit();
            return 0;
        });
    if (!run.setUp)
    {
        GTEST_SKIP() << "no system-call filter with a supervisor here";
    }
    ASSERT_EQ(run.status, 0) << run.output;
    if (c.fault != FolderFault::None)
    {
        EXPECT_GE(run.faults, 2) << "both saves met the fault";
    }
    EXPECT_EQ(count_in(run.output, SAVE_FAILED), c.said) << run.output;
    if (c.said > 0)
    {
        const std::string line =
            SAVE_FAILED + main_file() + " (" + strerror(EIO) + "): the settings are kept in memory only\n";
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
    Bytes saved;
    ASSERT_TRUE(read_whole_image(main_file(), saved)) << "the renames went through all the same";
    EXPECT_EQ(saved[0], 0x61);
    EXPECT_EQ(saved[1], 0x62);
}

INSTANTIATE_TEST_SUITE_P(Cases, EepromFolderSync,
                         ::testing::Values(FolderSyncCase{"NoFault", FolderFault::None, 0},
                                           FolderSyncCase{"FolderOpenFails", FolderFault::Open, 1},
                                           FolderSyncCase{"FolderFsyncFails", FolderFault::Fsync, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
