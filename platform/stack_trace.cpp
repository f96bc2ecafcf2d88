/* The fatal-signal handler: on the first fatal signal of any thread it writes the
 * signal's name and number and a backtrace to standard error, then ends the process by
 * that same signal (so a core dump can follow). Everything the handler does is
 * async-signal-safe: the texts are formed from pre-built parts with write(2), and
 * backtrace() is called once at install so that its library is loaded before a crash. */
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include "platform.h"

namespace
{
constexpr int FATAL_SIGNALS[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS};
constexpr int MAX_FRAMES = 100;

std::atomic<U32> m_fatalErrorInProgress{0};
std::atomic<bool> m_primed{false};

/* Names as strsignal() gives them, fixed here because strsignal is not signal-safe. */
const char* signal_name(int sig)
{
    switch (sig)
    {
        case SIGFPE:
            return "Floating point exception";
        case SIGILL:
            return "Illegal instruction";
        case SIGSEGV:
            return "Segmentation fault";
        case SIGBUS:
            return "Bus error";
        case SIGABRT:
            return "Aborted";
        case SIGSYS:
            return "Bad system call";
        default:
            return "Unknown signal";
    }
}

void write_text(const char* text)
{
    size_t left = strlen(text);
    while (left > 0)
    {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

/* Decimal text of a small non-negative number into buf (at least 12 bytes). */
const char* format_number(int value, char* buf, size_t size)
{
    char* p = buf + size - 1;
    *p = '\0';
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do
    {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && p > buf);
    return p;
}

void _sigHandler(int sig)
{
    U32 expected = 0;
    if (m_fatalErrorInProgress.compare_exchange_strong(expected, 1))
    {
        void* frames[MAX_FRAMES];
        const int count = backtrace(frames, MAX_FRAMES);
        char number[16];
        write_text("SIGNAL: ");
        write_text(signal_name(sig));
        write_text("(");
        write_text(format_number(sig, number, sizeof(number)));
        write_text("):\n");
        backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}
} // namespace

void StackTraceInstall(void)
{
    bool expected = false;
    if (m_primed.compare_exchange_strong(expected, true))
    {
        /* The first backtrace() loads libgcc's unwinder, which allocates: never in the handler. */
        void* frame[1];
        backtrace(frame, 1);
    }
    struct sigaction action
    {
    };
    action.sa_handler = _sigHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int sig : FATAL_SIGNALS)
        sigaction(sig, &action, nullptr);
}
