/* The driver over the terminal's own serial port driver when the board's line hangs up:
 * as a lost carrier does (the line hung up under the driver, the board still there), and
 * for good (the fake board program killed while it streams). A hung-up descriptor polls
 * readable, reads nothing and refuses writes for as long as it stays open. */
#include "session_fixture.h"

#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

/* Sessions whose line hangs up while the board streams. */
class HungUpSession : public Session
{
protected:
    /* The board behaves as `from` says from the hang-up on. Skips the test where the
     * system refuses the hang-up. */
    void hang_up_while_streaming(const fakeio::Misbehaviour& from = {})
    {
        board->install_application(7);
        board->start();
        ASSERT_TRUE(ioboard_open());
        ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
        board->set_misbehaviour(from);
        if (!board->hang_up()) GTEST_SKIP() << "the line cannot be hung up here (TIOCVHANGUP)";
    }
    bool hung_up() { return !IsSkipped() && !HasFatalFailure(); }
};

/* The board is there and serving all along: once the driver has noticed the dead line
 * (the stream's 1 s read wait) it must find the board again as after a silent spell, a
 * probe pass (about 1.26 s) and the start-up check later. 20 s is generous. */
TEST_F(HungUpSession, LineComesBackRunningWhileTheBoardServes)
{
    hang_up_while_streaming();
    if (!hung_up()) return;
    const auto hungUp = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; })) << "the dead line was never noticed";
    const bool back = wait_until([] { return ioboard_is_running() == 1; }, 20000);
    RecordProperty("running_again_ms", static_cast<int>(seconds_since(hungUp) * 1000));
    EXPECT_TRUE(back) << "not running again " << seconds_since(hungUp) << " s after the hang-up";
    EXPECT_GE(board->count("$x"), 2) << "the board's application was started again";
    EXPECT_TRUE(logged("I/O Board: Timeout receiving data!"));
}

/* The same hang-up with the board gone silent: a board that does not answer is still not
 * found, and it is retried at a silent board's pace without spinning. */
TEST_F(HungUpSession, LineWithASilentBoardIsRetriedAtItsPaceAndNeverFound)
{
    fakeio::Misbehaviour silent;
    silent.silent = true;
    hang_up_while_streaming(silent);
    if (!hung_up()) return;
    const int starts = board->count("$x");
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; }));
    expect_retries_at_a_silent_boards_pace([] {});
    U32 boot = 9, app = 9;
    EXPECT_EQ(ioboard_get_version_info(&boot, &app), 0);
    EXPECT_EQ(board->count("$x"), starts) << "an answer was taken for the silent board";
}

#ifdef FAKE_IOBOARD_PROGRAM
TEST_F(Session, HungUpLineIsRetriedAtTheSilentBoardsPaceWithoutSpinning)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {FAKE_IOBOARD_PROGRAM, "--pty", nullptr};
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
    ASSERT_TRUE(ioboard_open());
    const bool streaming = wait_until([] { return ioboard_is_running() == 1; });

    /* Killed while it streams: its end of the line closes with the process. */
    expect_retries_at_a_silent_boards_pace(
        [&]
        {
            kill(pid, SIGKILL);
            int status = 0;
            EXPECT_EQ(waitpid(pid, &status, 0), pid);
        });
    EXPECT_TRUE(streaming) << "the board program never streamed";
    EXPECT_EQ(ioboard_close(), 1);
}
#endif
