/* The terminal program's entry: priority, fatal-signal handler, signal mask, signal
 * thread, banner, version gate; then either the application's main loop or the warning
 * screen, and in both cases the ordered shutdown. The command line is ignored. */
#include <sys/resource.h>
#include <cstdio>
#include "platform.h"
#include "process_internal.h"

namespace
{
constexpr int PROCESS_NICE = -1;
constexpr int NO_SIGNAL_THREAD_EXIT_CODE = -1;
} // namespace

int main(void)
{
    /* Line-buffered even into a pipe or file, so no line is late or lost on a crash. */
    setvbuf(stdout, nullptr, _IOLBF, 0);

    if (setpriority(PRIO_PROCESS, 0, PROCESS_NICE) != 0) printf("ERROR: Failed to set process priority!\n");
    StackTraceInstall();

    platform_block_process_signals();

    /* Without it there is no 10 ms task, and SIGTERM stays blocked: only SIGKILL would
     * end the program. Nothing is started yet, so nothing needs shutting down. */
    if (!platform_signal_thread_start()) return NO_SIGNAL_THREAD_EXIT_CODE;

    platform_print_banner();

    if (platform_version_gate())
    {
        PelmarMainInit();
        platform_set_initialised();
        PelmarMain();
        while (!IsPlatformExitSignaled())
            PelmarMainLoop();
    }
    else
    {
        platform_warning_screen();
    }

    platform_shutdown();
    return GetPlatformExitCode();
}
