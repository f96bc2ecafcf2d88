// The real hmiapp in the sandbox: the warning screen without a frame buffer, the main
// loop past the version gate, outside events and the SIGTERM shutdown with exit code 0;
// a program without real-time rights or without its 10 ms timer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono;

class Hmiapp
{
public:
    /* beforeExec runs in the child: how the system restricts the program. */
    explicit Hmiapp(const std::vector<std::string>& env, const std::function<void()>& beforeExec = {})
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0)
        {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            for (const auto& e : env)
                putenv(const_cast<char*>(e.c_str()));
            if (beforeExec) beforeExec();
            execl(HMIAPP_PATH, HMIAPP_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~Hmiapp()
    {
        if (pid_ > 0 && !reaped_)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    /* Reads output until it contains text, or the process ended, or the time is up. */
    bool wait_for_output(const std::string& text, seconds limit = seconds(60))
    {
        const auto until = steady_clock::now() + limit;
        while (output_.find(text) == std::string::npos)
        {
            if (steady_clock::now() > until) return false;
            pollfd p{out_, POLLIN, 0};
            poll(&p, 1, 50);
            char buf[4096];
            const ssize_t n = read(out_, buf, sizeof(buf));
            if (n > 0) output_.append(buf, static_cast<size_t>(n));
            if (n == 0 && exited()) return output_.find(text) != std::string::npos;
        }
        return true;
    }

    bool exited()
    {
        if (reaped_) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    /* Exit status after the process ended by itself within the limit; -1000 otherwise. */
    int wait_exit(seconds limit = seconds(60))
    {
        const auto until = steady_clock::now() + limit;
        while (!exited())
        {
            if (steady_clock::now() > until) return -1000;
            usleep(10000);
        }
        drain();
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
    }

    /* Takes what is left in the pipe once the process has ended. */
    void drain()
    {
        char buf[4096];
        for (;;)
        {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) return;
            const ssize_t n = read(out_, buf, sizeof(buf));
            if (n <= 0) return;
            output_.append(buf, static_cast<size_t>(n));
        }
    }

    void signal(int sig) { kill(pid_, sig); }
    const std::string& output() const { return output_; }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string output_;
};

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::vector<std::string> environment(const char* release)
{
    std::vector<std::string> env = {"WATCHDOG_OFF=1", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    if (release != nullptr)
    {
        env.push_back(std::string("LD_PRELOAD=") + FAKE_UNAME_LIB);
        env.push_back(std::string("FAKE_UNAME_RELEASE=") + release);
    }
    return env;
}

TEST(Hmiapp, WarningScreenWithoutFrameBufferThenSigtermShutsDownWithZero)
{
    write_text("/etc/VERSION", "150\n");
    Hmiapp app(environment("2.6.35.3-100")); // kernel 100: the gate fails
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.wait_for_output("RootFS Version: 150\n")) << app.output();
    EXPECT_NE(app.output().find("Hardware: PelmarA\nBootloader Version: 1\nKernel Version: 100\n"),
              std::string::npos)
        << app.output();
    EXPECT_TRUE(app.wait_for_output(" KB\n")) << "the memory line follows: " << app.output();
    EXPECT_NE(app.output().find("OS Memory: Total "), std::string::npos);
    usleep(700000); // a few red and white turns with no /dev/fb0
    EXPECT_FALSE(app.exited()) << app.output();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0) << app.output();
    EXPECT_NE(app.output().find("Shutdown...\n"), std::string::npos) << app.output();
}

TEST(Hmiapp, UnparsableKernelReleaseGivesTheWarningScreen)
{
    write_text("/etc/VERSION", "150\n");
    Hmiapp app(environment("6.1.0"));
    ASSERT_TRUE(app.wait_for_output("Kernel Version: 0\n")) << app.output();
    usleep(300000);
    EXPECT_FALSE(app.exited());
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

/* A system that gives the program no real-time rights: no CAP_SYS_NICE after exec, and
 * no real-time priority allowed by the resource limit. */
void without_real_time_rights()
{
    prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
}

/* A system whose policy refuses the given system calls with the given error; the
 * child ends with 126 where no such policy can be set. Runs in the forked child: a
 * fixed array, no allocation. */
void refusing(std::initializer_list<__u32> calls, int error)
{
#if defined(__x86_64__)
    std::array<struct sock_filter, 12> filter = {{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(struct seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(struct seccomp_data, nr))),
    }};
    size_t used = 4;
    if (calls.size() > filter.size() - used - 2) _exit(126);
    /* Each listed call jumps to the refusal; the last one falls through to it or skips it. */
    const size_t n = calls.size();
    size_t i = 0;
    for (const __u32 call : calls)
    {
        ++i;
        filter[used++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, static_cast<__u8>(n - i),
                                  static_cast<__u8>(i == n ? 1 : 0));
    }
    filter[used++] =
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA));
    filter[used++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    struct sock_fprog program = {static_cast<unsigned short>(used), filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(126);
#else
    (void)calls;
    (void)error;
    _exit(126);
#endif
}

/* A system whose policy refuses interval timers (setitimer answers EPERM). */
void without_interval_timers()
{
    refusing({__NR_setitimer}, EPERM);
}

/* A system that lets the program start no thread (clone answers EAGAIN, as with a
 * process limit reached). */
void without_threads()
{
    refusing({__NR_clone, 435 /* clone3 */}, EAGAIN);
}

/* Without its signal thread the program would run with SIGTERM blocked and no 10 ms
 * task: it says so and ends with -1, as without its 10 ms timer. */
TEST(Hmiapp, WithoutTheSignalThreadTheProgramSaysSoAndEndsNonZero)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter of this test is written for x86-64";
#endif
    write_text("/etc/VERSION", "150\n");
    Hmiapp app(environment("2.6.35.3-100"), without_threads);
    ASSERT_TRUE(app.started());
    const int status = app.wait_exit();
    EXPECT_EQ(status, 255) << app.output();
    const std::string said =
        "ERROR: Failed to start the signal thread (" + std::string(strerror(EAGAIN)) + ")";
    EXPECT_EQ(count(app.output(), said), 1u) << app.output();
}

/* The 10 ms task then runs at normal priority: said once, and the program runs on. */
TEST(Hmiapp, WithoutRealTimeRightsTheSignalThreadSaysSoOnceAndRunsOn)
{
    write_text("/etc/VERSION", "150\n");
    Hmiapp app(environment("2.6.35.3-100"), without_real_time_rights);
    ASSERT_TRUE(app.wait_for_output(" KB\n")) << app.output();
    usleep(700000);
    EXPECT_FALSE(app.exited()) << app.output();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0) << app.output();
    const std::string said = "ERROR: Failed to set real-time priority 99 of the signal thread (" +
                             std::string(strerror(EPERM)) + ")";
    EXPECT_EQ(count(app.output(), said), 1u) << app.output();
}

/* Without its 10 ms timer the program cannot do its job: it says so and ends with a
 * non-zero exit, through the ordered shutdown. */
TEST(Hmiapp, WithoutTheTenMillisecondTimerTheProgramSaysSoAndEndsNonZero)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter of this test is written for x86-64";
#endif
    write_text("/etc/VERSION", "150\n");
    Hmiapp app(environment("2.6.35.3-100"), without_interval_timers);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.wait_exit(), 255) << app.output();
    const std::string said = "ERROR: Failed to start the 10 ms timer (" + std::string(strerror(EPERM)) + ")";
    EXPECT_EQ(count(app.output(), said), 1u) << app.output();
    EXPECT_NE(app.output().find("Shutdown...\n"), std::string::npos) << app.output();
}

TEST(Hmiapp, PastTheGateStartUpRunsAndWithoutDisplayEndsInTheDisplayDriver)
{
    write_text("/etc/VERSION", "100\n");
    Hmiapp app(environment("2.6.35.3-101"));
    ASSERT_TRUE(app.wait_for_output("RootFS Version: 100\n")) << app.output();
    // Without a display the program ends in start-up; with one it keeps running.
    const auto startUpLimit = steady_clock::now() + seconds(20);
    while (!app.exited() && steady_clock::now() < startUpLimit)
        usleep(10000);
    if (app.exited())
    {
        // Past the gate the drivers start; with no frame buffer in the sandbox the display
        // driver ends the program, before any pass and without the shutdown sequence.
        EXPECT_EQ(app.wait_exit(), 255) << app.output();
        EXPECT_NE(app.output().find("/dev/fb0"), std::string::npos) << app.output();
        EXPECT_EQ(app.output().find("Shutdown..."), std::string::npos) << app.output();
        return;
    }
    mkdir("/app/event", 0777);
    write_text("/app/event/app_command", "USBSTICK_EJECTREADY");
    app.signal(SIGUSR1);
    const auto until = steady_clock::now() + seconds(30);
    struct stat st
    {
    };
    while (stat("/app/event/app_command", &st) == 0 && steady_clock::now() < until)
        usleep(10000);
    EXPECT_NE(stat("/app/event/app_command", &st), 0) << "the event was not handled by a main-loop pass";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0) << app.output();
    EXPECT_NE(app.output().find("Shutdown...\n"), std::string::npos);
}
} // namespace
