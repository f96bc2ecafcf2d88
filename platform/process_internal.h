/* The terminal program's process spine, shared by main and its parts (signal thread,
 * version gate, warning screen, shutdown); also reached by the tests of those parts. */
#ifndef PROCESS_INTERNAL_H
#define PROCESS_INTERNAL_H

#include "kit_types.h"

/* Signal thread: the 10 ms timer ticks, outside events and SIGTERM. 0 (and said) when
 * it cannot be started. */
BOOL platform_signal_thread_start(void);
/* Blocks the signal thread's signals in the calling thread; every thread created after
 * it inherits the mask, so only the signal thread receives them. */
void platform_block_process_signals(void);
/* Set once by main after PelmarMainInit; until then ticks and outside events are dropped. */
void platform_set_initialised(void);
BOOL platform_is_initialised(void);
/* Acts on one signal as the signal thread does (exposed for tests); 0 to keep waiting. */
BOOL platform_handle_signal(int sig);

/* Version gate: the application runs only on kernel version above 100 and root file
 * system version above 99 (unsigned comparisons). */
BOOL platform_version_gate_passes(U32 kernelVersion, U32 rootfsVersion);
/* Asks the platform information, the root file system version only when the kernel passes. */
BOOL platform_version_gate(void);

/* Warning screen: the whole visible screen in one colour, directly over "/dev/fb0". */
void _lcdFill(U16 colour);
/* Red and white alternation every 500 ms until the exit flag is set. */
void platform_warning_screen(void);

/* The ordered shutdown after the exit flag is set. */
void platform_shutdown(void);

/* The banner lines of start-up. */
void platform_print_banner(void);

/* Test seams: the spine's own state back to its start values (the initialised flag,
 * the shutdown callback table). Only tests call these. */
void platform_test_clear_initialised(void);
void platform_test_clear_shutdown_callbacks(void);

#endif /* PROCESS_INTERNAL_H */
