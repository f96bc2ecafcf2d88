/* The fake board itself, as the rig will use it: over a connected socket, and as the
 * standalone program on a pseudo-terminal. */
#include "session_fixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// POSIX leaves this declaration to the program; it is handed to posix_spawn so the child inherits
// the test's environment.
extern char** environ;

namespace
{
/* Bytes from fd until `enough` holds for what came, or ms have passed. */
std::string read_until(int fd, int ms, const std::function<bool(const std::string&)>& enough)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!enough(got) && std::chrono::steady_clock::now() < end)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0)
        {
            char buf[512];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    return got;
}

std::string read_reply(int fd, int timeoutMs = 3000)
{
    return read_until(fd, timeoutMs,
                      [](const std::string& got) { return got.find('\r') != std::string::npos; });
}

/* Every byte that arrives within ms. */
std::string read_for(int fd, int ms)
{
    return read_until(fd, ms, [](const std::string&) { return false; });
}

/* The letters of the sentences in the bytes, in order. */
std::string letters(const std::string& bytes)
{
    std::string out;
    for (size_t at = bytes.find('$'); at != std::string::npos; at = bytes.find('$', at + 1))
        if (at + 1 < bytes.size()) out += bytes[at + 1];
    return out;
}
} // namespace

/* The board with application 7 on one end of a socket pair; the test holds the other. */
class FakeBoardOverSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        board = std::make_unique<fakeio::FakeBoard>(sv[0]); /* owns sv[0] */
        board->install_application(7);
        board->start();
    }
    // The board is stopped before it is destroyed, and its end of the pair is not closed here
    // because it owns it. The checks cover a SetUp that failed before either existed.
    void TearDown() override
    {
        if (board) board->stop();
        board.reset();
        if (sv[1] >= 0) close(sv[1]);
    }
    int sv[2] = {-1, -1};
    std::unique_ptr<fakeio::FakeBoard> board;
};

TEST_F(FakeBoardOverSocket, Answers)
{
    const std::string w = fakeio::FakeBoard::sentence("$W");
    ASSERT_EQ(write(sv[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
    // Bootloader 3, application 7 as installed by the fixture, hardware 0x21.
    EXPECT_EQ(read_reply(sv[1]), fakeio::FakeBoard::sentence("$W,b,03,A,07,H,21"));
}

/* The driver writes upper-case checksum digits; the board takes nothing else, so every
 * session shows a driver that would not. */
TEST_F(FakeBoardOverSocket, TakesOnlyUpperCaseChecksumsFromTheHost)
{
    struct Case
    {
        const char* bytes;
        bool taken;
    } cases[] = {
        {"$W*a5\r", false}, /* "$W*" sums to 0xA5 */
        {"$W*A6\r", false}, /* wrong sum */
        {"$W*A\r", false},  {"W*A5\r", false}, {"$W*A5\r", true},
    };
    int rejected = 0;
    for (const Case& c : cases)
    {
        ASSERT_EQ(write(sv[1], c.bytes, strlen(c.bytes)), static_cast<ssize_t>(strlen(c.bytes)));
        const std::string reply = read_reply(sv[1], c.taken ? 3000 : 300);
        EXPECT_EQ(reply.empty(), !c.taken) << c.bytes << " -> " << reply;
        rejected += c.taken ? 0 : 1;
        EXPECT_EQ(board->rejected(), rejected) << c.bytes;
    }
    EXPECT_EQ(board->count("$W"), 1);
}

/* A started application stays quiet until "$T" selects a stream set, as the driver's
 * start-up check expects; then it streams the set (every 20 ms by default). */
TEST_F(FakeBoardOverSocket, StartedApplicationStreamsOnlyOnceASetIsSelected)
{
    auto send = [&](const std::string& text)
    {
        const std::string s = fakeio::FakeBoard::sentence(text);
        ASSERT_EQ(write(sv[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    };
    send("$x");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!board->in_application() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(board->in_application());
    /* Fifteen frames' time: a board that streamed would have sent some. */
    EXPECT_EQ(letters(read_for(sv[1], 300)), "");
    send("$T,1");
    const std::string got = read_until(
        sv[1], 5000, [](const std::string& s) { return letters(s).find("TkILeSGP") != std::string::npos; });
    EXPECT_NE(letters(got).find("TkILeSGP"), std::string::npos) << got;
}

/* Asked for it, the board writes a stream frame right behind its next version reply, in
 * the same write; the reply after that comes alone. */
TEST_F(FakeBoardOverSocket, StreamsAFrameBehindTheNextVersionReplyWhenAsked)
{
    fakeio::Misbehaviour m;
    m.streamBehindVersionReplies = 1;
    board->set_misbehaviour(m);
    const std::string w = fakeio::FakeBoard::sentence("$W");
    const std::string reply = fakeio::FakeBoard::sentence("$W,b,03,A,07,H,21");
    ASSERT_EQ(write(sv[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
    const std::string got = read_until(
        sv[1], 5000, [](const std::string& s) { return std::count(s.begin(), s.end(), '\r') >= 8; });
    EXPECT_EQ(got.substr(0, reply.size()), reply);
    EXPECT_EQ(letters(got), "WkILeSGP") << got;
    ASSERT_EQ(write(sv[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
    EXPECT_EQ(read_reply(sv[1]), reply);
    EXPECT_EQ(read_for(sv[1], 100), "");
}

#ifdef FAKE_IOBOARD_PROGRAM
TEST_F(Session, StandaloneProgramServesTheDriver)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {FAKE_IOBOARD_PROGRAM, "--pty", "--app-version", "9", "--supply", "1000",
                          "--reference",        "4096",  nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, FAKE_IOBOARD_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string path;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        path += c;
    close(out[0]);
    ASSERT_FALSE(path.empty());
    test_uart_set_device(path);
    EXPECT_TRUE(ioboard_open());
    EXPECT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    float v = 0;
    EXPECT_TRUE(ioboard_get_supply_voltage(&v));
    EXPECT_NEAR(v, 11.0f, 1e-4f);
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v9, Hardware 0x21"));
    ioboard_close();
    kill(pid, SIGTERM);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif
