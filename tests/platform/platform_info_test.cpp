// Platform information: identity record and "PRODUCT_ID", variants, boot loader,
// kernel and root file system versions, MAC address, memory figures and exit code.
// The fixed paths are reached below a temporary folder through the module's test seam.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "platform.h"
#include "platform_info.h"
#include "platform_info_internal.h"

namespace
{
namespace fs = std::filesystem;

// Fixture that gives each test an empty root folder and a freshly reset module. The module keeps
// what it has read for the life of the process, so without the reset a value found by one test
// would answer the next one. The helpers put files below root_ in the formats the module reads,
// and a test controls caching by choosing whether to write them before or after the first getter
// call.
class PlatformInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hmi-platinfo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        platform_info_test_reset();
        platform_info_test_set_root(root_.c_str());
        platform_info_test_set_release(nullptr);
        // A "PRODUCT_ID" inherited from the caller's shell would override the product word of
        // every record written here.
        unsetenv("PRODUCT_ID");
    }
    void TearDown() override
    {
        // The module is taken off the root before the folder is removed and root_ is destroyed, so
        // later calls do not look below a path that is gone.
        platform_info_test_set_root(nullptr);
        platform_info_test_set_release(nullptr);
        platform_info_test_reset();
        unsetenv("PRODUCT_ID");
        fs::remove_all(root_);
    }

    // `rel` must not start with a slash: joining an absolute path to root_ drops root_, and the
    // write would go to the real system path. Missing parent folders are created. The temporary
    // stream is closed at the end of its statement, so the content is in the file before the mode
    // changes or the module reads it.
    void write_file(const std::string& rel, const std::string& content, bool executable = false)
    {
        const fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        if (executable) chmod(p.c_str(), 0755);
    }

    // Lowest byte first, whatever the host's byte order: 0x00123456 becomes 56 34 12 00.
    static std::string le(U32 v)
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    }

    // Four words of 4 bytes make exactly the 16 bytes of a whole record: serial, product, user
    // word 1, user word 2.
    void write_identity(U32 serial, U32 product, U32 user1 = 0, U32 user2 = 0)
    {
        write_file("sys/uid/otp/id.bin", le(serial) + le(product) + le(user1) + le(user2));
    }

    // The script prints a second line with a version of its own, so a reader that goes past the
    // first line shows up as 99. `firstLine` stands inside single quotes in the script and must
    // not contain one.
    void write_bootloader_tool(const std::string& firstLine)
    {
        write_file("usr/sbin/fw_printenv", "#!/bin/sh\nprintf '%s\\n' '" + firstLine + "'\necho second_99\n",
                   true);
    }

    std::string root_;
};

TEST_F(PlatformInfo, IdentityRecordFieldsAreLittleEndianWords)
{
    write_identity(0x00123456, 0, 0xA1B2C3D4, 7);
    EXPECT_EQ(GetPlatformProductSerial(), 0x00123456u);
    EXPECT_EQ(GetPlatformProductId(), 0u);
    EXPECT_EQ(GetPlatformOTPUser1(), 0xA1B2C3D4u);
    EXPECT_EQ(GetPlatformOTPUser2(), 7u);
}

TEST_F(PlatformInfo, MissingOrShortRecordGivesZeroAndIsRetried)
{
    EXPECT_EQ(GetPlatformProductId(), 0u);
    // One byte short of a whole record. The bytes are not zero, so accepting them would give the
    // serial 0x01010101 instead of 0.
    write_file("sys/uid/otp/id.bin", std::string(15, '\x01'));
    EXPECT_EQ(GetPlatformProductSerial(), 0u) << "a short record counts as missing";
    EXPECT_FALSE(PlatformHasTouch());
    write_identity(5, 256);
    EXPECT_EQ(GetPlatformProductSerial(), 5u) << "retried on the next call";
    EXPECT_TRUE(PlatformHasTouch());
    write_identity(6, 0);
    EXPECT_EQ(GetPlatformProductSerial(), 5u) << "never read again once loaded";
}

TEST_F(PlatformInfo, ProductIdFromTheEnvironmentOverridesTheRecord)
{
    write_identity(1, 0);
    setenv("PRODUCT_ID", "256", 1);
    PLATFORMINFO_T info{};
    GetPlatformInfo(&info);
    EXPECT_EQ(info.productId, 256u);
    EXPECT_EQ(info.hasTouch, 1);
    EXPECT_EQ(info.screenWidth, 800u);
    EXPECT_EQ(info.screenHeight, 480u);
    EXPECT_TRUE(PlatformHasTouch());
    // The record was loaded by the calls above with 256 in force, so changing the variable now
    // must have no effect.
    setenv("PRODUCT_ID", "0", 1);
    EXPECT_EQ(GetPlatformProductId(), 256u) << "read only at the first complete load";
}

TEST_F(PlatformInfo, ProductIdFromTheEnvironmentIsIgnoredWithoutARecord)
{
    setenv("PRODUCT_ID", "256", 1);
    EXPECT_EQ(GetPlatformProductId(), 0u);
    EXPECT_FALSE(PlatformHasTouch());
    PLATFORMINFO_T info{};
    GetPlatformInfo(&info);
    EXPECT_EQ(info.screenWidth, 320u);
}

struct VariantCase
{
    const char* name;
    bool record;
    U32 product;
    PLATFORMINFO_T expected;
    BOOL touch;
};

TEST_F(PlatformInfo, VariantTable)
{
    // Only 0 and 256 are known products. 512 and 1 check that the id is compared as a whole, and
    // that an unknown one is reported as 0xFFFFFFFF with an empty screen, not as the raw number.
    // No record gives the same variant as product 0.
    const VariantCase cases[] = {
        {"no record", false, 0, {0, 0, 320, 240, 0x02040207u}, 0},
        {"product 0", true, 0, {0, 0, 320, 240, 0x02040207u}, 0},
        {"product 256", true, 256, {256, 1, 800, 480, 0x0208020Eu}, 1},
        {"product 512", true, 512, {0xFFFFFFFFu, 0, 0, 0, 0}, 0},
        {"product 1", true, 1, {0xFFFFFFFFu, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        fs::remove_all(fs::path(root_) / "sys");
        if (c.record) write_identity(9, c.product);
        // Filled with ones so that a field the call leaves untouched differs from the zeros
        // expected for an unknown product.
        PLATFORMINFO_T info{1, 1, 1, 1, 1};
        GetPlatformInfo(&info);
        EXPECT_EQ(info.productId, c.expected.productId) << c.name;
        EXPECT_EQ(info.hasTouch, c.expected.hasTouch) << c.name;
        EXPECT_EQ(info.screenWidth, c.expected.screenWidth) << c.name;
        EXPECT_EQ(info.screenHeight, c.expected.screenHeight) << c.name;
        EXPECT_EQ(info.reserved, c.expected.reserved) << c.name;
        EXPECT_EQ(PlatformHasTouch(), c.touch) << c.name;
    }
}

// Unlike the record's own getters, which try again until a record is there, the variant keeps its
// first answer even when that was given without a record.
TEST_F(PlatformInfo, InfoIsFixedAfterTheFirstCall)
{
    PLATFORMINFO_T info{};
    GetPlatformInfo(&info); // no record: keypad variant
    write_identity(1, 256);
    GetPlatformInfo(&info);
    EXPECT_EQ(info.screenWidth, 320u);
    EXPECT_EQ(info.productId, 0u);
}

TEST_F(PlatformInfo, MacAddressTakesTheSerialsLowThreeBytes)
{
    U8 without[ETHERNETMACADDR_LEN];
    GetPlatformEthernetMACAddress(without);
    EXPECT_EQ(without[3], 0);
    EXPECT_EQ(without[4], 0);
    EXPECT_EQ(without[5], 0);
    // The top byte 0xAB has no place in the address: only 12 34 56 may appear, highest byte first,
    // although the record stores the serial lowest byte first.
    write_identity(0xAB123456, 0);
    U8 mac[ETHERNETMACADDR_LEN];
    GetPlatformEthernetMACAddress(mac);
    EXPECT_EQ(mac[0], without[0]);
    EXPECT_EQ(mac[1], without[1]);
    EXPECT_EQ(mac[2], without[2]);
    EXPECT_EQ(mac[3], 0x12);
    EXPECT_EQ(mac[4], 0x34);
    EXPECT_EQ(mac[5], 0x56);
}

struct BootCase
{
    const char* line;
    U32 expected;
};

TEST_F(PlatformInfo, BootloaderVersionIsTheNumberAfterTheFirstUnderscore)
{
    // In "u-boot_1_2" the number starts after the first underscore and ends at the second, giving
    // 1 and not 2. Without an underscore the answer is the default 1, but "trailing_" has one with
    // no digits after it and so gives 0.
    const BootCase cases[] = {
        {"u-boot_1_2", 1}, {"2016.03_42", 42}, {"no-underscore-here", 1}, {"v_7x", 7}, {"trailing_", 0},
    };
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        write_bootloader_tool(c.line);
        EXPECT_EQ(GetPlatformBootloaderVersion(), c.expected) << c.line;
    }
}

TEST_F(PlatformInfo, BootloaderToolMissingGivesOneAndRunsOnce)
{
    EXPECT_EQ(GetPlatformBootloaderVersion(), 1u);
    write_bootloader_tool("x_5");
    EXPECT_EQ(GetPlatformBootloaderVersion(), 1u) << "fixed after the first call";
}

struct ReleaseCase
{
    const char* release;
    S32 expected;
};

TEST_F(PlatformInfo, KernelVersionFollowsTheLastDash)
{
    // Only the text after the last dash counts. "2.6.35-rt-101" gives 101, while "6.1.0-28-amd64"
    // leaves "amd64", which has no leading digits and gives 0 although 28 stands before it. Digits
    // end at the first other character, so "7abc" is 7.
    const ReleaseCase cases[] = {
        {"2.6.35.3-101", 101}, {"2.6.35-rt-101", 101}, {"3.0", 0}, {"6.1.0-28-amd64", 0}, {"4.1-7abc", 7},
    };
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        platform_info_test_set_release(c.release);
        EXPECT_EQ(GetPlatformOSVersion(), c.expected) << c.release;
    }
}

// 0 stands for "not found" and is asked again; the first other value stays, so the later release
// ending in 5 is not seen.
TEST_F(PlatformInfo, KernelVersionZeroIsRetriedAndAFoundOneKept)
{
    platform_info_test_set_release("3.0");
    EXPECT_EQ(GetPlatformOSVersion(), 0);
    platform_info_test_set_release("3.0-120");
    EXPECT_EQ(GetPlatformOSVersion(), 120);
    platform_info_test_set_release("3.0-5");
    EXPECT_EQ(GetPlatformOSVersion(), 120);
}

struct RootfsCase
{
    const char* name;
    std::string content;
    U32 expected;
};

TEST_F(PlatformInfo, RootfsVersionTable)
{
    // The long number is cut after ten characters, 1234567890, which still fits 32 bits.
    const RootfsCase cases[] = {
        {"with line end", "100\n", 100}, {"first ten bytes only", "12345678901234", 1234567890u},
        {"empty file", "", 0},           {"not a number", "abc", 0},
        {"leading blank", " 77", 77},
    };
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        write_file("etc/VERSION", c.content);
        EXPECT_EQ(GetPlatformRootFSVersion(), c.expected) << c.name;
    }
    // The last case left 77 in the module; without this reset the missing file would not be
    // noticed.
    platform_info_test_reset();
    fs::remove(fs::path(root_) / "etc/VERSION");
    EXPECT_EQ(GetPlatformRootFSVersion(), 0u) << "missing file";
    write_file("etc/VERSION", "101");
    EXPECT_EQ(GetPlatformRootFSVersion(), 101u) << "0 is retried";
}

TEST_F(PlatformInfo, MemoryFiguresArePlausibleByteCounts)
{
    U64 total64 = 0;
    U64 free64 = 0;
    ASSERT_TRUE(GetPlatformMemoryUsageBytes(&total64, &free64));
    EXPECT_GT(total64, 16u * 1024 * 1024);
    // The figures are the system's own: total RAM times the memory unit, in 64 bits. A
    // kernel never reports more free than total RAM, but a user-mode emulator (the armhf
    // tests run under one) can, so free <= total is asked only where the system says so.
    struct sysinfo si = {};
    ASSERT_EQ(sysinfo(&si), 0);
    // The cast comes before the multiplication, so the product is formed in 64 bits even where
    // `totalram` is a 32-bit type. Total memory can be compared exactly; free memory changes
    // between two calls and is only checked against a bound.
    EXPECT_EQ(total64, static_cast<U64>(si.totalram) * si.mem_unit);
    const bool systemConsistent = si.freeram <= si.totalram;
    if (systemConsistent)
    {
        EXPECT_LE(free64, total64);
    }
    U32 total = 1;
    U32 free = 1;
    ASSERT_TRUE(GetPlatformMemoryUsage(&total, &free));
    // Saturated, never wrapped: a machine with 4 GiB or more must not look small.
    const U64 cap = 0xFFFFFFFFu;
    // With 8 GiB the byte count is 0x200000000, whose low 32 bits are 0; the expected answer is
    // 0xFFFFFFFF.
    EXPECT_EQ(total, static_cast<U32>(total64 > cap ? cap : total64));
    if (systemConsistent)
    {
        EXPECT_LE(free, total);
    }
}

TEST_F(PlatformInfo, AppNameIsTheShortProgramName)
{
    // The expected text is the name of this test's executable, so renaming the build target means
    // changing it here.
    const std::string name = GetPlatformAppName();
    EXPECT_EQ(name, "platform_info_test");
}

TEST_F(PlatformInfo, ExitCodeAndFlag)
{
    // These two checks hold only while nothing has set an exit code yet; setting one, even a
    // negative one, is what raises the flag.
    EXPECT_FALSE(IsPlatformExitSignaled());
    EXPECT_EQ(GetPlatformExitCode(), 0);
    SetPlatformExitCode(-3);
    EXPECT_TRUE(IsPlatformExitSignaled());
    EXPECT_EQ(GetPlatformExitCode(), -3);
}
} // namespace

namespace
{
/* Reads output written to fd 1 while it lives; the module's notices go there. */
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Text still buffered from before belongs to the real output and must leave before fd 1 is
        // redirected.
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        char tmpl[] = "/tmp/hmi-platinfo-out-XXXXXX";
        file_ = mkstemp(tmpl);
        // The open descriptor keeps the file usable without its name, so nothing is left in "/tmp"
        // even if the test dies.
        unlink(tmpl);
        dup2(file_, STDOUT_FILENO);
    }
    ~StdoutCapture() { text(); }
    // Ends the capture on the first call: flushes into the file, puts the real fd 1 back, then
    // reads the file from its start. Later calls, the destructor's among them, find saved_ at -1
    // and return the stored text without printing it twice.
    std::string text()
    {
        if (saved_ < 0) return text_;
        fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
        lseek(file_, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(file_, buf, sizeof(buf))) > 0)
            text_.append(buf, static_cast<size_t>(n));
        close(file_);
        /* On to the real output too: gtest's own lines are among it. */
        fwrite(text_.data(), 1, text_.size(), stdout);
        return text_;
    }

private:
    int saved_ = -1;
    int file_ = -1;
    std::string text_;
};

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

/* After a long time, opens the FIFO for writing and closes it again, again and again,
 * which ends each reader waiting in its open or read; finish() tells whether a reader
 * needed it. */
class FifoRescue
{
public:
    explicit FifoRescue(const std::string& path)
        : thread_(
              [this, path]
              {
                  // Up to 300 waits of 100 ms, about 30 seconds, before stepping in. done_ is
                  // looked at after every wait, so finish() is held up by about one wait at most.
                  for (int i = 0; i < 300 && !done_; ++i)
                      usleep(100000);
                  /* Every later reader too: a missing record is tried again on each call. */
                  while (!done_)
                  {
                      // With O_NONBLOCK, opening a FIFO for writing fails at once when no reader
                      // has it open. Success therefore proves that a reader was there, and came_
                      // records exactly that. A folder cannot be opened for writing, so it never
                      // sets came_.
                      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0)
                      {
                          came_ = true;
                          close(fd);
                      }
                      usleep(100000);
                  }
              })
    {
    }
    ~FifoRescue() { finish(); }
    // Joins before reading came_, so the answer is final. It may be called again, as the
    // destructor does after an explicit call.
    bool finish()
    {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return came_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> came_{false};
    // Declared last because members are built in this order: the thread reads both flags as soon
    // as it starts.
    std::thread thread_;
};
} // namespace

/* A FIFO (or a folder) where the identity record or the root file system's version
 * lies: nothing waits for a writer, the file counts as missing, and that it is no file
 * is said once, however often the value is asked again. */
TEST_F(PlatformInfo, IdentityRecordOrVersionThatIsNoFileIsNotReadAndSaidOnce)
{
    struct Case
    {
        const char* rel;
        bool fifo;
    };
    // The first and third case use the same path, as do the second and fourth, so expecting one
    // notice in each relies on the module being reset at the start of every case.
    const Case cases[] = {{"sys/uid/otp/id.bin", true},
                          {"etc/VERSION", true},
                          {"sys/uid/otp/id.bin", false},
                          {"etc/VERSION", false}};
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        const fs::path p = fs::path(root_) / c.rel;
        fs::remove_all(p);
        fs::create_directories(p.parent_path());
        ASSERT_EQ(c.fifo ? mkfifo(p.c_str(), 0644) : mkdir(p.c_str(), 0755), 0) << c.rel;
        const std::string what = std::string(c.rel) + (c.fifo ? " as a FIFO" : " as a folder");
        StdoutCapture out;
        FifoRescue rescue(p.string());
        U32 first = 0;
        U32 second = 0;
        if (std::string(c.rel) == "etc/VERSION")
        {
            first = GetPlatformRootFSVersion();
            second = GetPlatformRootFSVersion();
        }
        else
        {
            // Three calls that each look for the missing record again, yet only one notice may
            // come out of them.
            first = GetPlatformProductId();
            second = GetPlatformProductSerial();
            EXPECT_FALSE(PlatformHasTouch()) << what;
        }
        // Stops the helper thread while output is still captured; a failure message printed here
        // is passed on when text() copies the capture to the real output.
        EXPECT_FALSE(rescue.finish()) << what << ": the read waited for a writer";
        EXPECT_EQ(first, 0u) << what;
        EXPECT_EQ(second, 0u) << what;
        const std::string said = out.text();
        EXPECT_EQ(count_of(said, "Platform: " + p.string() + " is not a regular file"), 1u)
            << what << ": " << said;
        fs::remove_all(p);
    }
    // Once a real file is there, it is read.
    platform_info_test_reset();
    write_identity(9, 256);
    write_file("etc/VERSION", "120\n");
    EXPECT_EQ(GetPlatformProductSerial(), 9u);
    EXPECT_EQ(GetPlatformRootFSVersion(), 120u);
}
