// Outside events and the USB-stick handshake, over the real file functions in the
// sandbox ("/media" and "/app/event" are private tmpfs folders).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "events.h"

namespace
{
void put(const std::string& path, const std::string& content)
{
    std::ofstream(path) << content;
}

bool exists(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string USBINFO = "/media/usbinfo.txt";
const std::string APP_COMMAND = "/app/event/app_command";
const std::string SCRIPT_COMMAND = "/app/event/script_command";

class UsbStick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The set-up empties "/media" and "/app/event": never the machine's own.
        struct statfs fs
        {
        };
        ASSERT_TRUE(statfs("/media", &fs) == 0 && fs.f_type == TMPFS_MAGIC)
            << "run inside tests/sandbox/run-in-sandbox.sh, which gives a private /media";
        EventHandlerInit();
        // Back to "no stick" whatever an earlier test of this process left.
        for (const char* dir : {"/media", "/app/event"})
        {
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove_all(entry);
        }
        EventHandlerIsUSBStickRemoved();
        EventHandlerProcess();
    }

    void announce(const std::string& line, const std::string& folder)
    {
        if (!folder.empty()) mkdir(("/media/" + folder).c_str(), 0777);
        put(USBINFO, line);
    }

    void insert_stick()
    {
        announce("sda1\n", "sda1");
        ASSERT_TRUE(EventHandlerIsUSBStickInserted());
    }

    void confirm_eject(const std::string& text)
    {
        put(APP_COMMAND, text);
        event_trigger(EVENTID_EVENT1);
        EventHandlerProcess();
    }
};

TEST_F(UsbStick, AnnouncementIsConsumedAndTheLineEndCut)
{
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    announce("sda1\n", "sda1");
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
    EXPECT_FALSE(exists(USBINFO)) << "the announcement is deleted";
    EXPECT_STREQ(EventHandlerGetUSBStickPath(), "sda1");
    EXPECT_TRUE(EventHandlerIsUSBStickInserted()) << "the folder is still there";
}

TEST_F(UsbStick, AnnouncementWithoutLineEndWorksToo)
{
    announce("stick", "stick");
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
    EXPECT_STREQ(EventHandlerGetUSBStickPath(), "stick");
}

/* Whatever ends the line, the name is the folder's: a CR left on it names a folder that
 * never exists, and the stick would be gone at the next query. */
TEST_F(UsbStick, AnnouncementLineEndsOfEveryKindAreCut)
{
    for (const char* end : {"\r\n", "\r", "\n", "\r\nsecond line\r\n"})
    {
        SetUp();
        announce(std::string("sdb1") + end, "sdb1");
        EXPECT_TRUE(EventHandlerIsUSBStickInserted()) << "line end " << testing::PrintToString(end);
        EXPECT_STREQ(EventHandlerGetUSBStickPath(), "sdb1") << "line end " << testing::PrintToString(end);
        EXPECT_TRUE(EventHandlerIsUSBStickInserted())
            << "the folder is still there; line end " << testing::PrintToString(end);
        rmdir("/media/sdb1");
    }
}

TEST_F(UsbStick, NamesThatLeaveMediaAreRefused)
{
    // "." is "/media" itself, which always exists: the state would stay "inserted".
    const char* bad[] = {"../etc\n", "a/b\n", "a\\b\n", "..\n", "\n", "", ".\n", "."};
    for (const char* line : bad)
    {
        put(USBINFO, line);
        EXPECT_FALSE(EventHandlerIsUSBStickInserted()) << line;
        EXPECT_TRUE(EventHandlerIsUSBStickRemoved()) << line;
        EXPECT_FALSE(exists(USBINFO)) << "consumed all the same: " << line;
        EXPECT_STREQ(EventHandlerGetUSBStickPath(), "");
    }
}

TEST_F(UsbStick, AnnouncedAndRemovedBeforeTheFirstQuery)
{
    announce("gone\n", ""); // the folder never exists
    EXPECT_TRUE(EventHandlerIsUSBStickInserted()) << "reported once";
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    EXPECT_STREQ(EventHandlerGetUSBStickPath(), "");
}

TEST_F(UsbStick, FullHandshake)
{
    insert_stick();
    EventHandlerUSBStickEject();
    EXPECT_EQ(slurp(SCRIPT_COMMAND), "USBSTICK_EJECT") << "bare text, no line end";
    EXPECT_FALSE(EventHandlerIsUSBStickInserted()) << "ejecting";
    confirm_eject("USBSTICK_EJECTREADY\n");
    EXPECT_FALSE(exists(APP_COMMAND)) << "the command file is deleted";
    EXPECT_TRUE(EventHandlerIsUSBStickEjected());
    rmdir("/media/sda1");
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    EXPECT_STREQ(EventHandlerGetUSBStickPath(), "");
}

TEST_F(UsbStick, EjectWithoutAStickWritesNothing)
{
    EventHandlerUSBStickEject();
    EXPECT_FALSE(exists(SCRIPT_COMMAND));
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
}

TEST_F(UsbStick, ConfirmationIsTakenOnlyWithAStick)
{
    confirm_eject("USBSTICK_EJECTREADY");
    EXPECT_FALSE(exists(APP_COMMAND)) << "read and deleted";
    EXPECT_FALSE(EventHandlerIsUSBStickEjected()) << "no stick: it must not stick at ejected";
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    // Inserted without an eject request: taken.
    insert_stick();
    confirm_eject("USBSTICK_EJECTREADY and more");
    EXPECT_TRUE(EventHandlerIsUSBStickEjected());
}

TEST_F(UsbStick, OtherCommandTextsAreDeletedAndIgnored)
{
    insert_stick();
    EventHandlerUSBStickEject();
    confirm_eject("USBSTICK_EJECT");
    EXPECT_FALSE(exists(APP_COMMAND));
    EXPECT_FALSE(EventHandlerIsUSBStickEjected());
    confirm_eject("usbstick_ejectready");
    EXPECT_FALSE(EventHandlerIsUSBStickEjected()) << "case-sensitive";
}

TEST_F(UsbStick, EventWithoutCommandFileDoesNothing)
{
    insert_stick();
    event_trigger(EVENTID_EVENT1);
    EventHandlerProcess();
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
}

TEST_F(UsbStick, SecondEventReplacesTheFirstBeforeThePass)
{
    insert_stick();
    put(APP_COMMAND, "USBSTICK_EJECTREADY");
    event_trigger(EVENTID_EVENT1);
    event_trigger(EVENTID_EVENT2);
    EventHandlerProcess();
    EXPECT_TRUE(exists(APP_COMMAND)) << "only the second event was handled: nothing read";
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
    event_trigger(static_cast<EVENTID_T>(2)); // ids above 1 are ignored
    EventHandlerProcess();
    EXPECT_TRUE(exists(APP_COMMAND));
}

TEST_F(UsbStick, EventIsHandledOnlyOnce)
{
    insert_stick();
    event_trigger(EVENTID_EVENT1);
    EventHandlerProcess();
    put(APP_COMMAND, "USBSTICK_EJECTREADY");
    EventHandlerProcess(); // no new event
    EXPECT_TRUE(exists(APP_COMMAND));
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
}

TEST_F(UsbStick, QueriesOnTheSignalThreadAndEventsOnTheMainThreadShareTheStateSafely)
{
    // The 10 ms task polls from one thread while the main loop takes events on another;
    // the TSan build checks that the shared state is serialised.
    insert_stick();
    std::atomic<bool> stop{false};
    std::thread tenMsTask(
        [&]
        {
            while (!stop)
            {
                EventHandlerIsUSBStickInserted();
                EventHandlerIsUSBStickEjected();
                EventHandlerGetUSBStickPath();
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        if (i % 20 == 0) put(APP_COMMAND, "USBSTICK_EJECTREADY");
        event_trigger(i % 2 == 0 ? EVENTID_EVENT1 : EVENTID_EVENT2);
        EventHandlerProcess();
        EventHandlerUSBStickEject();
    }
    stop = true;
    tenMsTask.join();
    EXPECT_TRUE(EventHandlerIsUSBStickEjected());
}

TEST_F(UsbStick, StickFolderMustBeARealFolderBelowMedia)
{
    mkdir("/media/sda1", 0777);
    mkdir("/app/event/private", 0777);
    struct Case
    {
        const char* name;
        const char* target; // of the symbolic link /media/<name>
        bool taken;
    } cases[] = {
        {"etc", "/etc", false},       {"config", "/app/event/private", false},
        {"self", ".", false},         // "/media" itself
        {"up", "..", false},          // the root
        {"usb", "/media/sda1", true}, // a link to a real stick folder below "/media"
        {"rel", "sda1", true},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(symlink(c.target, ("/media/" + std::string(c.name)).c_str()), 0) << c.name;
        announce(std::string(c.name) + "\n", "");
        EXPECT_EQ(EventHandlerIsUSBStickInserted(), c.taken) << c.name;
        EXPECT_STREQ(EventHandlerGetUSBStickPath(), c.taken ? c.name : "") << c.name;
        EXPECT_FALSE(exists(USBINFO)) << "consumed all the same: " << c.name;
        unlink(("/media/" + std::string(c.name)).c_str());
        EXPECT_TRUE(EventHandlerIsUSBStickRemoved()) << c.name;
    }
}

TEST_F(UsbStick, StickFolderReplacedByALinkOutOfMediaIsNoStick)
{
    insert_stick();
    rmdir("/media/sda1");
    ASSERT_EQ(symlink("/app/event", "/media/sda1"), 0);
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    EXPECT_STREQ(EventHandlerGetUSBStickPath(), "");
}

// Runs a call with a generous limit. A call held by a FIFO is let go by opening and
// closing the FIFO's other end (a held reader then sees an end of file, a held writer a
// broken pipe), and reported.
bool returns_without_waiting(const std::function<void()>& call, const std::string& fifo)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    {
        const int other = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (other >= 0) close(other);
    }
    signal(SIGPIPE, previous);
    return false;
}

// The 10 ms task queries the stick state, so the announcement must never hold it: a FIFO
// in its place is no announcement.
TEST_F(UsbStick, AnnouncementThatIsAFifoIsIgnoredWithoutWaiting)
{
    mkdir("/media/sda1", 0777);
    ASSERT_EQ(mkfifo(USBINFO.c_str(), 0666), 0);
    BOOL inserted = TRUE;
    EXPECT_TRUE(returns_without_waiting([&] { inserted = EventHandlerIsUSBStickInserted(); }, USBINFO));
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(EventHandlerIsUSBStickRemoved());
    unlink(USBINFO.c_str());
    insert_stick(); // a real announcement afterwards is taken
}

// The main loop reads "app_command" after SIGUSR1; a FIFO there must not stop the loop.
TEST_F(UsbStick, CommandFileThatIsAFifoIsIgnoredWithoutWaiting)
{
    insert_stick();
    ASSERT_EQ(mkfifo(APP_COMMAND.c_str(), 0666), 0);
    event_trigger(EVENTID_EVENT1);
    EXPECT_TRUE(returns_without_waiting([] { EventHandlerProcess(); }, APP_COMMAND));
    EXPECT_TRUE(EventHandlerIsUSBStickInserted());
    unlink(APP_COMMAND.c_str());
    ASSERT_EQ(mkfifo(SCRIPT_COMMAND.c_str(), 0666), 0);
    EXPECT_TRUE(returns_without_waiting([] { EventHandlerUSBStickEject(); }, SCRIPT_COMMAND));
    unlink(SCRIPT_COMMAND.c_str());
}

// ---- event driver ---------------------------------------------------------------

EVENTID_T g_last = EVENTID_MAX_EVENTS;
int g_count = 0;
void record(EVENTID_T id)
{
    g_last = id;
    ++g_count;
}

TEST(EventDriver, OneCallbackReplacedAndIdsAboveOneIgnored)
{
    g_count = 0;
    event_register(record);
    event_trigger(EVENTID_EVENT2);
    EXPECT_EQ(g_last, EVENTID_EVENT2);
    event_trigger(static_cast<EVENTID_T>(5));
    EXPECT_EQ(g_count, 1);
    event_register(nullptr);
    event_trigger(EVENTID_EVENT1);
    EXPECT_EQ(g_count, 1);
}
} // namespace
