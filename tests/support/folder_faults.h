/* A storage that fails one folder: the code under test runs in a forked child under a
 * system-call filter that hands its folder opens and its fsync calls to the parent, and
 * the parent answers EIO to the open, or to the fsync, of that one folder (as a worn or
 * unplugged flash does) and lets every other call through untouched. Nothing in the
 * code under test knows about it. The faults are x86-64 only; elsewhere, or where the
 * kernel has no such filters, a run with a fault reports that it could not be set up. */
#ifndef FOLDER_FAULTS_H
#define FOLDER_FAULTS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

enum class FolderFault
{
    None,  /* every call goes through: the same run without a fault */
    Open,  /* opening the folder fails with EIO */
    Fsync, /* the folder opens, its fsync fails with EIO */
};

struct FolderFaultRun
{
    bool setUp = false; /* false: no filter could be set here; nothing was run */
    int status = -1;    /* the child's exit code, or -signal; -1000 when it had to be killed */
    int faults = 0;     /* calls answered with EIO */
    std::string output; /* the child's standard output and error */
};

namespace folder_faults_detail
{
constexpr int NOT_SET_UP = 126;

/* One byte with room for one descriptor beside it, as sent over a unix socket. */
struct FdMessage
{
    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    FdMessage()
    {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
    }
    FdMessage(const FdMessage&) = delete;
    FdMessage& operator=(const FdMessage&) = delete;
};

inline bool send_fd(int socket, int fd)
{
    FdMessage m;
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof(int));
    return sendmsg(socket, &m.msg, 0) == 1;
}

inline int receive_fd(int socket)
{
    FdMessage m;
    if (recvmsg(socket, &m.msg, 0) != 1) return -1;
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    if (c == nullptr || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

/* In the child: folder opens (openat with O_DIRECTORY) and every fsync go to the parent.
 * The listener goes to the parent; false when no filter can be set. */
inline bool install_filter(int socket)
{
#if defined(__x86_64__)
    const std::array<sock_filter, 11> filter = {{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* openat's flags: the low word of its third argument. */
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, args[2]))),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    }};
    sock_fprog program = {static_cast<unsigned short>(filter.size()),
                          const_cast<sock_filter*>(filter.data())};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    const long listener =
        syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
    if (listener < 0) return false;
    const bool sent = send_fd(socket, static_cast<int>(listener));
    close(static_cast<int>(listener));
    return sent;
#else
    (void)socket;
    return false;
#endif
}

/* The folder a call of the stopped child names: the path given to openat (resolved
 * against its working folder when relative), or what its descriptor is open on. */
inline std::string named_folder(const seccomp_notif& n)
{
    const std::string proc = "/proc/" + std::to_string(n.pid);
    char path[4096] = {};
    if (n.data.nr == __NR_fsync)
    {
        const std::string link = proc + "/fd/" + std::to_string(static_cast<int>(n.data.args[0]));
        const ssize_t len = readlink(link.c_str(), path, sizeof(path) - 1);
        return len > 0 ? std::string(path, static_cast<size_t>(len)) : std::string();
    }
    iovec local{path, sizeof(path) - 1};
    iovec remote{reinterpret_cast<void*>(n.data.args[1]), sizeof(path) - 1};
    /* A read that runs past the end of the child's mapping may come back short. */
    if (process_vm_readv(static_cast<pid_t>(n.pid), &local, 1, &remote, 1, 0) <= 0) return {};
    std::string named(path);
    if (!named.empty() && named[0] != '/')
    {
        char cwd[4096] = {};
        const ssize_t len = readlink((proc + "/cwd").c_str(), cwd, sizeof(cwd) - 1);
        if (len > 0) named = std::string(cwd, static_cast<size_t>(len)) + "/" + named;
    }
    while (named.size() > 1 && named.back() == '/')
        named.pop_back();
    return named;
}

/* Answers one call of the child; true when it was failed. */
inline bool answer(int listener, const std::string& folder, FolderFault fault)
{
    seccomp_notif n{};
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &n) != 0) return false;
    seccomp_notif_resp r{};
    r.id = n.id;
    r.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    const bool wanted = (fault == FolderFault::Open && n.data.nr == __NR_openat) ||
                        (fault == FolderFault::Fsync && n.data.nr == __NR_fsync);
    const bool fail = wanted && named_folder(n) == folder;
    if (fail)
    {
        r.flags = 0;
        r.error = -EIO;
    }
    return ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &r) == 0 && fail;
}
} // namespace folder_faults_detail

/* Runs body in a forked child whose storage fails the folder (an absolute path without a
 * trailing slash) as the fault says (FolderFault::None: no filter at all); body's result
 * is the child's exit code. Waits for the child for at most the limit, then kills it. */
inline FolderFaultRun run_with_folder_fault(const std::string& folder, FolderFault fault,
                                            const std::function<int()>& body,
                                            std::chrono::seconds limit = std::chrono::seconds(60))
{
    using namespace folder_faults_detail;
    FolderFaultRun run;
    int sockets[2];
    int out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return run;
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(sockets[0]);
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        if (fault != FolderFault::None && !install_filter(sockets[1])) _exit(NOT_SET_UP);
        close(sockets[1]);
        const int code = body();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    close(sockets[1]);
    close(out[1]);
    const int listener = child > 0 && fault != FolderFault::None ? receive_fd(sockets[0]) : -1;
    close(sockets[0]);

    const auto until = std::chrono::steady_clock::now() + limit;
    bool outOpen = true;
    while (child > 0 && outOpen)
    {
        if (std::chrono::steady_clock::now() > until)
        {
            kill(child, SIGKILL);
            break;
        }
        pollfd p[2] = {{out[0], POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(p, listener >= 0 ? 2 : 1, 100) <= 0) continue;
        if ((p[1].revents & POLLIN) != 0 && answer(listener, folder, fault)) ++run.faults;
        if ((p[0].revents & (POLLIN | POLLHUP)) != 0)
        {
            char buf[4096];
            const ssize_t n = read(out[0], buf, sizeof(buf));
            if (n > 0)
                run.output.append(buf, static_cast<size_t>(n));
            else if (n == 0)
                outOpen = false;
        }
    }
    if (listener >= 0) close(listener);
    close(out[0]);
    if (child <= 0) return run;
    int status = 0;
    waitpid(child, &status, 0);
    const bool killed = outOpen;
    run.status = killed ? -1000 : (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    run.setUp = (fault == FolderFault::None || listener >= 0) && run.status != NOT_SET_UP;
    return run;
}

#endif /* FOLDER_FAULTS_H */
