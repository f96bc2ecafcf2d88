// The terminal program's process spine over recording stand-ins of the drivers: driver
// start-up order, version gate, signal handling before and after start-up, the banner,
// the shutdown order, shutdown callbacks and the fatal-signal handler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>
#include "buzzer.h"
#include "can_driver.h"
#include "dirtyrect.h"
#include "eeprom.h"
#include "events.h"
#include "keypad.h"
#include "lcd.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_info_internal.h"
#include "platform_os.h"
#include "process_internal.h"
#include "watchdog.h"

namespace
{
std::vector<std::string> g_calls;
void call(const std::string& name)
{
    g_calls.push_back(name);
}
using Calls = std::vector<std::string>;
} // namespace

// ---- stand-ins ----------------------------------------------------------------------
void watchdog_init(void)
{
    call("watchdog_init");
}
void watchdog_deinit(void)
{
    call("watchdog_deinit");
}
// The count is part of the recorded text, so the start-up case also checks the 20. TRUE reports a
// timer that started.
BOOL timer_init(U32 n)
{
    call("timer_init(" + std::to_string(n) + ")");
    return TRUE;
}
void timer_process(void)
{
    call("timer_process");
}
void gpio_init(void)
{
    call("gpio_init");
}
void keypad_init(void)
{
    call("keypad_init");
}
void keypad_set_backlight_level(U8 l)
{
    call("keypad_set_backlight_level(" + std::to_string(l) + ")");
}
void buzzer_init(void)
{
    call("buzzer_init");
}
void buzzer_out(U32 on)
{
    call("buzzer_out(" + std::to_string(on) + ")");
}
void eeprom_init(void)
{
    call("eeprom_init");
}
void eeprom_deinit(void)
{
    call("eeprom_deinit");
}
void lcd_init(void)
{
    call("lcd_init");
}
void lcd_deinit(void)
{
    call("lcd_deinit");
}
void lcd_set_backlight_level(U8 l)
{
    call("lcd_set_backlight_level(" + std::to_string(l) + ")");
}
void DirtyRectInit(void)
{
    call("DirtyRectInit");
}
// The port in the text tells the two closes of the shutdown apart.
S32 can_close(U32 port)
{
    call("can_close(" + std::to_string(port) + ")");
    return 0;
}
BOOL ioboard_close(void)
{
    call("ioboard_close");
    return TRUE;
}
// Records the event as its number: SIGUSR1 is expected to give 0 and SIGUSR2 to give 1.
void event_trigger(EVENTID_T id)
{
    call("event_trigger(" + std::to_string(id) + ")");
}

namespace
{
class Process : public ::testing::Test
{
protected:
    /* Every case starts from the spine's start values: the exit code and flag (in the
     * platform information block), the initialised flag and an empty callback table. */
    void SetUp() override
    {
        g_calls.clear();
        platform_info_test_reset();
        platform_test_clear_initialised();
        platform_test_clear_shutdown_callbacks();
    }
    void TearDown() override
    {
        // Cases set these overrides and leave them set, and SetUp does not clear them, so they
        // must be dropped here or they would leak into the next case.
        platform_info_test_set_release(nullptr);
        platform_info_test_set_root(nullptr);
        platform_info_test_reset();
        platform_test_clear_initialised();
        platform_test_clear_shutdown_callbacks();
    }
};

TEST_F(Process, DriversStartInTheirFixedOrder)
{
    platform_init();
    // Comparing the whole list also catches an extra or a missing call. The buzzer is silenced
    // straight after its start, and both backlights come on after the display is ready.
    EXPECT_EQ(g_calls, (Calls{"watchdog_init", "timer_init(20)", "gpio_init", "keypad_init", "buzzer_init",
                              "buzzer_out(0)", "eeprom_init", "lcd_init", "DirtyRectInit",
                              "lcd_set_backlight_level(255)", "keypad_set_backlight_level(255)"}));
}

void first_callback(void)
{
    call("callback A");
}
void second_callback(void)
{
    call("callback B");
}

TEST_F(Process, ShutdownOrderStopsTheIoBoardBeforeTheDrivers)
{
    ASSERT_TRUE(PlatformShutdownRegisterCallback(first_callback));
    ASSERT_TRUE(PlatformShutdownRegisterCallback(second_callback));
    // The shutdown prints its own line, which is captured here so that its exact text can be
    // checked.
    testing::internal::CaptureStdout();
    platform_shutdown();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Shutdown...\n");
    // Callbacks run first, in the order they were registered, while the drivers are still up. The
    // watchdog is the last to stop.
    EXPECT_EQ(g_calls, (Calls{"callback A", "callback B", "ioboard_close", "lcd_deinit", "eeprom_deinit",
                              "buzzer_out(0)", "can_close(0)", "can_close(1)", "watchdog_deinit"}));
}

// The fixture does not reset this counter, so a case that uses it must set it to 0 first.
int g_counted = 0;
void counted(void)
{
    ++g_counted;
}

TEST_F(Process, ShutdownCallbackTableHoldsTwentyAndIsNotCleared)
{
    g_counted = 0;
    for (int i = 0; i < MAX_PLATFORM_SHUTDOWN_FUNCS; ++i)
        ASSERT_TRUE(PlatformShutdownRegisterCallback(counted)) << i;
    // A different function is offered for the full table, so that a wrongly accepted one would
    // leave its own trace in the call list.
    EXPECT_FALSE(PlatformShutdownRegisterCallback(first_callback)) << "the 21st is refused";
    DoPlatformShutdownCallbacks();
    EXPECT_EQ(g_counted, 20) << "the same callback may sit in several slots";
    // Running the callbacks does not empty the table: the second run adds another 20 to the count.
    DoPlatformShutdownCallbacks();
    EXPECT_EQ(g_counted, 40);
    // The refused callback must not have run in either pass.
    EXPECT_TRUE(std::find(g_calls.begin(), g_calls.end(), "callback A") == g_calls.end());
}

struct GateCase
{
    U32 kernel;
    U32 rootfs;
    BOOL passes;
};

TEST_F(Process, VersionGateTable)
{
    // The rows sit on the limits: kernel 101 with root file system 100 passes, and one less in
    // either fails. A high number in one does not make up for a low one in the other.
    const GateCase cases[] = {
        {100, 200, FALSE}, {101, 99, FALSE},         {101, 100, TRUE}, {0, 500, FALSE},
        {500, 0, FALSE},   {0xFFFFFFFFu, 100, TRUE}, // a negative kernel number compares unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform_version_gate_passes(c.kernel, c.rootfs), c.passes) << c.kernel << " " << c.rootfs;
}

TEST_F(Process, VersionGateReadsThePlatformAndAsksRootfsOnlyAfterTheKernel)
{
    // mkdtemp fills in the X characters in place, so the array must be writable.
    char root[] = "/tmp/hmi-gate-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string etc = std::string(root) + "/etc";
    mkdir(etc.c_str(), 0755);
    FILE* f = fopen((etc + "/VERSION").c_str(), "w");
    fputs("100\n", f);
    fclose(f);
    platform_info_test_set_root(root);

    platform_info_test_set_release("2.6.35.3-100");
    EXPECT_FALSE(platform_version_gate());
    // The root file system version is high enough, so it was the kernel number that made the gate
    // fail.
    EXPECT_EQ(GetPlatformRootFSVersion(), 100u);
    // A kernel version once found is kept, so without the reset the gate would go on using 100.
    // The reset leaves the root override in place, and the passing gate below still reads the same
    // VERSION file.
    platform_info_test_reset();
    platform_info_test_set_release("2.6.35.3");
    EXPECT_FALSE(platform_version_gate()) << "no '-': kernel version 0";
    platform_info_test_reset();
    platform_info_test_set_release("2.6.35.3-101");
    EXPECT_TRUE(platform_version_gate());
    // rmdir removes empty folders only, hence the order from the file outwards.
    remove((etc + "/VERSION").c_str());
    rmdir(etc.c_str());
    rmdir(root);
}

TEST_F(Process, BannerNamesTheHardwareAndTheVersions)
{
    // With nothing below this root the banner shows the fallbacks: boot loader 1, root file system
    // 0 and the hardware name for product 0.
    platform_info_test_set_root("/nonexistent-root");
    platform_info_test_set_release("4.1-120");
    testing::internal::CaptureStdout();
    platform_print_banner();
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches at the start only, so this is a prefix check. It stops before
    // the memory figures, which differ between machines.
    EXPECT_EQ(out.rfind("Hardware: PelmarA\nBootloader Version: 1\nKernel Version: 120\nRootFS Version: "
                        "0\nOS Memory: Total ",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(" KB, Free "), std::string::npos);
}

struct HardwareCase
{
    bool record;
    U32 product;
    const char* name;
};

TEST_F(Process, BannerHardwareNameFollowsTheProductId)
{
    char root[] = "/tmp/hmi-banner-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string dir = std::string(root) + "/sys/uid/otp";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    // Every non-zero product here gives PelmarB, even 0x200 and 7, which are not tied to a known
    // screen variant.
    const HardwareCase cases[] = {
        {false, 0, "PelmarA"},    {true, 0, "PelmarA"}, {true, 0x100, "PelmarB"},
        {true, 0x200, "PelmarB"}, {true, 7, "PelmarB"},
    };
    for (const auto& c : cases)
    {
        platform_info_test_reset();
        platform_info_test_set_root(root);
        const std::string file = dir + "/id.bin";
        // Takes away the previous row's record, so a row without one really runs without one.
        remove(file.c_str());
        if (c.record)
        {
            // Serial 1, then the product with its low byte first: 0x100 is stored as 00 01 00 00.
            // Just two product bytes are filled in, so a row's product must stay below 0x10000.
            // The array is 16 bytes long and the rest is zero.
            const U8 rec[16] = {1, 0, 0, 0, static_cast<U8>(c.product), static_cast<U8>(c.product >> 8),
                                0, 0};
            FILE* f = fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(rec, 1, sizeof(rec), f);
            fclose(f);
        }
        testing::internal::CaptureStdout();
        platform_print_banner();
        const std::string out = testing::internal::GetCapturedStdout();
        // The line end in the expected text makes sure the whole name matches and not just its
        // beginning.
        EXPECT_EQ(out.rfind(std::string("Hardware: ") + c.name + "\n", 0), 0u) << c.product << ": " << out;
    }
    ASSERT_EQ(system((std::string("rm -rf ") + root).c_str()), 0);
}

TEST_F(Process, SignalsBeforeStartUpAreDroppedAndAfterItHandled)
{
    // Death-free part first: before platform_set_initialised nothing reaches the services.
    EXPECT_FALSE(platform_handle_signal(SIGALRM));
    EXPECT_FALSE(platform_handle_signal(SIGUSR1));
    EXPECT_FALSE(platform_handle_signal(SIGUSR2));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(platform_is_initialised());
    platform_set_initialised();
    // The return value tells the signal thread whether to end: false keeps it waiting for more
    // signals, true is for SIGTERM.
    EXPECT_FALSE(platform_handle_signal(SIGALRM));
    EXPECT_FALSE(platform_handle_signal(SIGUSR1));
    EXPECT_FALSE(platform_handle_signal(SIGUSR2));
    // The list holds one entry for each signal sent after start-up, which also shows that the
    // earlier three were dropped and not queued.
    EXPECT_EQ(g_calls, (Calls{"timer_process", "event_trigger(0)", "event_trigger(1)"}));
    EXPECT_FALSE(IsPlatformExitSignaled());
    EXPECT_TRUE(platform_handle_signal(SIGTERM)) << "the signal thread ends";
    EXPECT_TRUE(IsPlatformExitSignaled());
    EXPECT_EQ(GetPlatformExitCode(), 0);
}

TEST_F(Process, UnexpectedSignalEndsTheProcessWithMinusOne)
{
    // The child's exit code of -1 reaches the parent as its low eight bits, 255. The empty pattern
    // accepts any error output.
    EXPECT_EXIT(platform_handle_signal(SIGHUP), testing::ExitedWithCode(255), "");
}

// The text is a regular expression matched against the child's error output, so the parentheses
// around the signal number are escaped.
struct FatalCase
{
    int sig;
    const char* text;
};

TEST_F(Process, FatalSignalPrintsItsNameOnceAndEndsByThatSignal)
{
    // Signals the sanitizers leave to the program.
    const FatalCase cases[] = {
        {SIGABRT, "SIGNAL: Aborted\\(6\\):\n"},
        {SIGILL, "SIGNAL: Illegal instruction\\(4\\):\n"},
        {SIGSYS, "SIGNAL: Bad system call\\(31\\):\n"},
    };
    // KilledBySignal asks for death by the signal itself, so a handler that printed its text and
    // then called exit would fail here.
    for (const auto& c : cases)
    {
        EXPECT_EXIT(
            {
                StackTraceInstall();
                raise(c.sig);
            },
            testing::KilledBySignal(c.sig), c.text);
    }
}
// raise sends the signal to the calling thread, so the handler runs on the created thread and not
// on the main one.
void* aborts_at_once(THREADHANDLE_T*, void*)
{
    raise(SIGABRT);
    return nullptr;
}

// If the abort ended just the thread, the join would return and the child would leave with code 0,
// which KilledBySignal rejects.
TEST_F(Process, FatalSignalInAThreadOfTheKitEndsTheWholeProcess)
{
    // The thread installs the handler itself; the process must end, not hang.
    EXPECT_EXIT(
        {
            THREADHANDLE_T h = nullptr;
            ThreadCreate(&h, aborts_at_once, nullptr, 3);
            ThreadJoin(&h);
            _exit(0);
        },
        testing::KilledBySignal(SIGABRT), "SIGNAL: Aborted\\(6\\):\n");
}

} // namespace
