/* Start-up without the application's locks: when the data lock of the records or the
 * send lock of CAN port 0 cannot be made, the program says so and ends with -1 instead
 * of running with no locking between the main and the signal thread. The locks are made
 * once per process: each case runs in a forked child of this binary, whose own process
 * never makes them. Built natively only (see CMakeLists.txt). */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo.h"
#include "testplatform.h"

#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ChildResult
{
    bool exited = false;
    int code = -1;
    std::string output;
};

/* Runs start() in a child with the lock creation failing; standard output comes back
 * through a pipe. A child that goes on past start() says so and exits 0. */
ChildResult run_child(void (*start)(void))
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        tp_reset();
        tp_set_mutex_create_fails(true);
        start();
        std::fputs("started without the lock\n", stdout);
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    char buf[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    }
    return result;
}

struct RefusalCase
{
    void (*start)(void);
    const char* line;
};
} // namespace

TEST(LockRefusal, WithoutItsLockTheApplicationDoesNotStart)
{
    const RefusalCase cases[] = {
        {QuorinInit, "Application: Could not create the data lock, cannot go on!\n"},    // the records' lock
        {start_CAN_463__0004, "CAN 0: Could not create the send lock, cannot go on!\n"}, // port 0's send path
    };
    for (const RefusalCase& c : cases)
    {
        const ChildResult r = run_child(c.start);
        EXPECT_TRUE(r.exited) << c.line;
        EXPECT_EQ(r.code, 255) << c.line; // -1
        EXPECT_EQ(r.output, c.line);
    }
}
