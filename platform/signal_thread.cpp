/* The signal thread: the only thread that receives SIGALRM, SIGTERM, SIGUSR1 and SIGUSR2
 * (every other thread blocks them). It runs at SCHED_RR 99, starts the 10 ms interval
 * timer and turns each tick into a timer_process() and each user signal into an outside
 * event; SIGTERM sets the exit flag and ends it. Ticks are process signals: one that
 * arrives while the previous is still handled merges with it, so nothing is caught up.
 * Without real-time rights the thread says so and runs on at normal priority; without
 * its interval timer no 10 ms task would ever run, so it says so and ends the program
 * with a non-zero exit code. A thread that cannot be started is said the same way
 * (the caller then ends the program: SIGTERM stays blocked without it). */
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/time.h>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "events.h"
#include "platform.h"
#include "platform_os.h"
#include "process_internal.h"

namespace
{
constexpr int SIGNAL_THREAD_PRIORITY = 99;
constexpr long TICK_US = 10000;
constexpr S32 NO_TIMER_EXIT_CODE = -1;

std::atomic<U32> m_isPelmarInitialised{0};
pthread_t m_threadHandle;

/* The four signals that only the signal thread receives. */
sigset_t process_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    return set;
}

void* signal_thread(void*)
{
    sched_param param{};
    param.sched_priority = SIGNAL_THREAD_PRIORITY;
    const int rc = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    if (rc != 0)
        printf("ERROR: Failed to set real-time priority %d of the signal thread (%s): the 10 ms task runs at "
               "normal priority\n",
               SIGNAL_THREAD_PRIORITY, strerror(rc));

    itimerval timer{};
    timer.it_value.tv_usec = TICK_US;
    timer.it_interval.tv_usec = TICK_US;
    if (setitimer(ITIMER_REAL, &timer, nullptr) != 0)
    {
        printf("ERROR: Failed to start the 10 ms timer (%s): the program cannot run without it\n",
               strerror(errno));
        SetPlatformExitCode(NO_TIMER_EXIT_CODE);
        return nullptr;
    }

    const sigset_t set = process_signals();
    while (!IsPlatformExitSignaled())
    {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (platform_handle_signal(sig)) break;
    }
    return nullptr;
}
} // namespace

BOOL platform_handle_signal(int sig)
{
    switch (sig)
    {
        case SIGALRM:
            if (m_isPelmarInitialised) timer_process();
            return FALSE;
        case SIGUSR1:
            if (m_isPelmarInitialised) event_trigger(EVENTID_EVENT1);
            return FALSE;
        case SIGUSR2:
            if (m_isPelmarInitialised) event_trigger(EVENTID_EVENT2);
            return FALSE;
        case SIGTERM:
            SetPlatformExitCode(0);
            return TRUE;
        default:
            printf("\n\nUnhandled Signal %d!!\n\n", sig);
            exit(-1);
    }
}

void platform_block_process_signals(void)
{
    const sigset_t set = process_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

BOOL platform_signal_thread_start(void)
{
    const int rc = pthread_create(&m_threadHandle, nullptr, signal_thread, nullptr);
    if (rc != 0)
    {
        printf("ERROR: Failed to start the signal thread (%s): the program cannot run without it\n",
               strerror(rc));
        return FALSE;
    }
    /* Nobody joins it: it ends by itself after SIGTERM, while the process shuts down. */
    pthread_detach(m_threadHandle);
    return TRUE;
}

void platform_set_initialised(void)
{
    m_isPelmarInitialised = 1;
}
BOOL platform_is_initialised(void)
{
    return m_isPelmarInitialised != 0 ? TRUE : FALSE;
}

void platform_test_clear_initialised(void)
{
    m_isPelmarInitialised = 0;
}
