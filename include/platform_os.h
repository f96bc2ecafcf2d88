/* Portable concurrency and time services: tagged thread, mutex and event handles, the
 * table of 10 ms software timers and the monotonic clock. The terminal answers them over
 * POSIX threads, the simulator over Win32, the test platform over the C++ library.
 *
 * Lock order of the whole program. A thread that holds a lock may take only locks that
 * stand below it in this list, never one above; no lock is held across a blocking wait
 * (vertical sync, touch-calibration wait, serial waits, sleeps, thread joins).
 *   1. application shared data (records between the 10 ms task and the screens, I/O user
 *      layer wanted values)
 *   2. XCP slave lock (one per entry: command pass, timed trigger)
 *   3. I/O board driver mutex; buzzer state lock (the beep registers its off timer
 *      under it)
 *   4. software timer table (m_mutex of the timer service); timer callbacks are called
 *      after it is released, so a callback may take any lock of this list
 *   5. EEPROM image lock
 *   6. CAN driver port state, event driver callback slot
 *   7. leaves, under which nothing is locked: the mutex inside each event record, the
 *      screen manager's internal lock (never held while a callback or hook runs), each
 *      serial port's lock (a write under the I/O board driver mutex takes it)
 * Mutexes that the real-time signal thread (SCHED_RR 99) or the I/O board thread
 * (SCHED_RR 50) can wait on are priority-inheriting (PTHREAD_PRIO_INHERIT) on the
 * terminal; kit mutexes and event records always are. */
#ifndef PLATFORM_OS_H
#define PLATFORM_OS_H

#include "kit_types.h"

#define THREAD_KIND_WORD 0x10293847u
#define MUTEX_KIND_WORD 0x12903478u
#define EVENT_KIND_WORD 0x56473829u

/* Thread states; they only move forward. */
#define THREADSTATE_CREATED 1u
#define THREADSTATE_RUNNING 2u
#define THREADSTATE_SHUTDOWN 3u
#define THREADSTATE_FINISHED 4u

typedef struct THREADRECORD_S* THREADHANDLE_T;
typedef struct MUTEXRECORD_S* MUTEXHANDLE_T;
typedef struct EVENTRECORD_S* EVENTHANDLE_T;

typedef void* (*THREADFUNC_T)(THREADHANDLE_T* pHandle, void* pArg);

BOOL ThreadCreate(THREADHANDLE_T* pHandle, THREADFUNC_T entry, void* pArg, U32 priority);
BOOL ThreadDestroy(THREADHANDLE_T* pHandle);
U32 ThreadGetState(THREADHANDLE_T* pHandle);
BOOL ThreadIsRunning(THREADHANDLE_T* pHandle);
BOOL ThreadSleep(THREADHANDLE_T* pHandle, U32 ms);
BOOL ThreadRequestShutdown(THREADHANDLE_T* pHandle);
BOOL ThreadJoin(THREADHANDLE_T* pHandle);
BOOL ThreadSetPriority(THREADHANDLE_T* pHandle, U32 priority);

BOOL MutexCreate(MUTEXHANDLE_T* pHandle);
BOOL MutexLock(MUTEXHANDLE_T* pHandle);
BOOL MutexTryLock(MUTEXHANDLE_T* pHandle);
BOOL MutexUnlock(MUTEXHANDLE_T* pHandle);
BOOL MutexDestroy(MUTEXHANDLE_T* pHandle);

BOOL EventCreate(EVENTHANDLE_T* pHandle, U32 manualReset);
BOOL EventReset(EVENTHANDLE_T* pHandle);
BOOL EventSignal(EVENTHANDLE_T* pHandle);
BOOL EventWait(EVENTHANDLE_T* pHandle);
BOOL EventTimedWait(EVENTHANDLE_T* pHandle, U32 ms);
BOOL EventDestroy(EVENTHANDLE_T* pHandle);

/* Software timers in whole 10 ms ticks (at least one); period 0 is a one-shot timer;
 * registering a callback again replaces its entry. Callbacks run on the thread that
 * calls timer_process, after the table lock is released. */
BOOL timer_init(U32 maxTimers);
void timer_deinit(void);
BOOL timer_register(TIMERCALLBACKFUNC_T callback, U32 firstMs, U32 periodMs);
BOOL timer_deregister(TIMERCALLBACKFUNC_T callback);
void timer_process(void);

S32 get_uptime_seconds(void);
U32 get_uptime_milliseconds(void);
U64 get_uptime_microseconds(void);

/* Fills the buffer from the system's cryptographic random source (never a generator
 * seeded from the clock); TRUE only when every byte came from it. It never blocks: a
 * source that is not ready yet answers FALSE, and the caller decides what that means. */
BOOL get_random_bytes(U8* pBuffer, U32 numBytes);

#endif /* PLATFORM_OS_H */
