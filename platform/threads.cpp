/* Tagged thread handles over POSIX threads: creation with a nice value from a small
 * priority table, forward-only state words that the thread's entry polls, sleep on the
 * own thread, and a join that happens exactly once however often it is asked for. */
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <new>
#include "platform.h"
#include "platform_os.h"

namespace
{
enum : U32
{
    JOIN_NONE = 0,
    JOIN_BUSY = 1,
    JOIN_DONE = 2
};
}

struct THREADRECORD_S
{
    U32 kind = THREAD_KIND_WORD;
    std::atomic<U32> state{THREADSTATE_CREATED};
    pthread_t thread{};
    std::atomic<S32> tid{0}; /* kernel thread id, written by the thread when it starts */
    THREADFUNC_T entry = nullptr;
    void* arg = nullptr;
    std::atomic<U32> priority{0};
    std::atomic<U32> join{JOIN_NONE};
};

namespace
{
constexpr int NICE_OF_PRIORITY[] = {19, 16, 12, 8, 4, 0, -4};
constexpr int NICE_DEFAULT = 8;

int nice_of(U32 priority)
{
    return priority < sizeof(NICE_OF_PRIORITY) / sizeof(NICE_OF_PRIORITY[0]) ? NICE_OF_PRIORITY[priority]
                                                                             : NICE_DEFAULT;
}

S32 current_tid(void)
{
    return static_cast<S32>(syscall(SYS_gettid));
}

THREADRECORD_S* record_of(THREADHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr || (*pHandle)->kind != THREAD_KIND_WORD) return nullptr;
    return *pHandle;
}

/* States only move forward: a finished thread never goes back to "shutdown requested". */
void advance_state(THREADRECORD_S* t, U32 state)
{
    U32 old = t->state.load();
    while (old < state && !t->state.compare_exchange_weak(old, state))
    {
    }
}

void* _ThreadEntryFunc(void* pRecord)
{
    auto* t = static_cast<THREADRECORD_S*>(pRecord);
    StackTraceInstall();
    t->tid = current_tid();
    setpriority(PRIO_PROCESS, static_cast<id_t>(t->tid.load()), nice_of(t->priority.load()));
    THREADHANDLE_T self = t;
    t->entry(&self, t->arg);
    advance_state(t, THREADSTATE_FINISHED);
    return nullptr;
}

/* Joins the thread once. A second caller waits until the first join completed; a join
 * from the thread itself is refused by the system and leaves the record joinable. */
BOOL join_once(THREADRECORD_S* t)
{
    U32 expected = JOIN_NONE;
    if (t->join.compare_exchange_strong(expected, JOIN_BUSY))
    {
        if (pthread_join(t->thread, nullptr) != 0)
        {
            t->join = JOIN_NONE;
            return FALSE;
        }
        t->join = JOIN_DONE;
        return TRUE;
    }
    while (t->join.load() == JOIN_BUSY)
    {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return t->join.load() == JOIN_DONE ? TRUE : FALSE;
}
} // namespace

BOOL ThreadCreate(THREADHANDLE_T* pHandle, THREADFUNC_T entry, void* pArg, U32 priority)
{
    if (pHandle == nullptr || entry == nullptr) return FALSE;
    auto* t = new (std::nothrow) THREADRECORD_S;
    if (t == nullptr) return FALSE;
    t->entry = entry;
    t->arg = pArg;
    t->priority = priority;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    sched_param param{};
    param.sched_priority = 0;
    pthread_attr_setschedparam(&attr, &param);

    t->state = THREADSTATE_RUNNING;
    const int rc = pthread_create(&t->thread, &attr, _ThreadEntryFunc, t);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        delete t;
        return FALSE;
    }
    *pHandle = t;
    return TRUE;
}

BOOL ThreadDestroy(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = record_of(pHandle);
    if (t == nullptr) return FALSE;
    advance_state(t, THREADSTATE_SHUTDOWN);
    if (!join_once(t)) return FALSE;
    delete t;
    *pHandle = nullptr;
    return TRUE;
}

U32 ThreadGetState(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = record_of(pHandle);
    return t == nullptr ? 0 : t->state.load();
}

BOOL ThreadIsRunning(THREADHANDLE_T* pHandle)
{
    return ThreadGetState(pHandle) == THREADSTATE_RUNNING ? TRUE : FALSE;
}

BOOL ThreadSleep(THREADHANDLE_T* pHandle, U32 ms)
{
    THREADRECORD_S* t = record_of(pHandle);
    if (t == nullptr || t->tid.load() != current_tid()) return FALSE;
    timespec rest{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
    return TRUE;
}

BOOL ThreadRequestShutdown(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = record_of(pHandle);
    if (t == nullptr) return FALSE;
    advance_state(t, THREADSTATE_SHUTDOWN);
    return TRUE;
}

BOOL ThreadJoin(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = record_of(pHandle);
    if (t == nullptr) return FALSE;
    advance_state(t, THREADSTATE_SHUTDOWN);
    return join_once(t);
}

BOOL ThreadSetPriority(THREADHANDLE_T* pHandle, U32 priority)
{
    THREADRECORD_S* t = record_of(pHandle);
    if (t == nullptr) return FALSE;
    t->priority = priority;
    const S32 tid = t->tid.load();
    if (tid == 0) return FALSE; /* not started yet: the start routine applies the new value */
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_of(priority)) == 0 ? TRUE : FALSE;
}
