/* Kit events over POSIX: a flag with manual or automatic reset, a condition on the
 * monotonic clock and a priority-inheriting mutex. The record counts its waiters so that
 * EventDestroy, which releases every waiter, frees the record only after the last one
 * has left it. */
#include <pthread.h>
#include <time.h>
#include <new>
#include "platform_os.h"

struct EVENTRECORD_S
{
    U32 kind = EVENT_KIND_WORD;
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    U32 signalled = 0;
    U32 manualReset = 0;
    U32 waiters = 0;    /* threads inside EventWait or EventTimedWait */
    U32 destroying = 0; /* EventDestroy is waiting for the waiters to leave */
};

namespace
{
EVENTRECORD_S* record_of(EVENTHANDLE_T* pHandle)
{
    return pHandle == nullptr ? nullptr : *pHandle;
}

timespec deadline_after(U32 ms)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += static_cast<time_t>(ms / 1000);
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (ts.tv_nsec > 999999999L)
    {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

/* Ends one wait under the record's mutex: an automatic-reset event is cleared by the
 * waiter it released (unless it is being destroyed: then it stays set for every waiter). */
void leave_wait(EVENTRECORD_S* e, bool taken)
{
    if (taken && e->manualReset == 0 && e->destroying == 0) e->signalled = 0;
    --e->waiters;
    if (e->destroying != 0 && e->waiters == 0) pthread_cond_broadcast(&e->condition);
}
} // namespace

BOOL EventCreate(EVENTHANDLE_T* pHandle, U32 manualReset)
{
    if (pHandle == nullptr) return FALSE;
    auto* e = new (std::nothrow) EVENTRECORD_S;
    if (e == nullptr) return FALSE;
    pthread_mutexattr_t mattr;
    pthread_mutexattr_init(&mattr);
    pthread_mutexattr_setprotocol(&mattr, PTHREAD_PRIO_INHERIT);
    const int mrc = pthread_mutex_init(&e->mutex, &mattr);
    pthread_mutexattr_destroy(&mattr);
    if (mrc != 0)
    {
        delete e;
        return FALSE;
    }
    pthread_condattr_t cattr;
    pthread_condattr_init(&cattr);
    pthread_condattr_setclock(&cattr, CLOCK_MONOTONIC);
    const int crc = pthread_cond_init(&e->condition, &cattr);
    pthread_condattr_destroy(&cattr);
    if (crc != 0)
    {
        pthread_mutex_destroy(&e->mutex);
        delete e;
        return FALSE;
    }
    e->manualReset = manualReset;
    *pHandle = e;
    return TRUE;
}

BOOL EventReset(EVENTHANDLE_T* pHandle)
{
    EVENTRECORD_S* e = record_of(pHandle);
    if (e == nullptr || pthread_mutex_lock(&e->mutex) != 0) return FALSE;
    e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
}

BOOL EventSignal(EVENTHANDLE_T* pHandle)
{
    EVENTRECORD_S* e = record_of(pHandle);
    if (e == nullptr || pthread_mutex_lock(&e->mutex) != 0) return FALSE;
    e->signalled = 1;
    pthread_cond_broadcast(&e->condition);
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
}

BOOL EventWait(EVENTHANDLE_T* pHandle)
{
    EVENTRECORD_S* e = record_of(pHandle);
    if (e == nullptr || pthread_mutex_lock(&e->mutex) != 0) return FALSE;
    ++e->waiters;
    while (e->signalled == 0)
    {
        pthread_cond_wait(&e->condition, &e->mutex);
    }
    leave_wait(e, true);
    pthread_mutex_unlock(&e->mutex);
    return TRUE;
}

BOOL EventTimedWait(EVENTHANDLE_T* pHandle, U32 ms)
{
    EVENTRECORD_S* e = record_of(pHandle);
    if (e == nullptr || pthread_mutex_lock(&e->mutex) != 0) return FALSE;
    const timespec deadline = deadline_after(ms);
    ++e->waiters;
    bool set = e->signalled != 0;
    while (!set)
    {
        const int rc = pthread_cond_timedwait(&e->condition, &e->mutex, &deadline);
        set = e->signalled != 0;
        if (rc != 0 && !set) break; /* time-out (or a failed wait) with the flag still clear */
    }
    leave_wait(e, set);
    pthread_mutex_unlock(&e->mutex);
    return set ? TRUE : FALSE;
}

BOOL EventDestroy(EVENTHANDLE_T* pHandle)
{
    EVENTRECORD_S* e = record_of(pHandle);
    if (e == nullptr || pthread_mutex_lock(&e->mutex) != 0) return FALSE;
    e->signalled = 1;
    e->destroying = 1;
    pthread_cond_broadcast(&e->condition);
    while (e->waiters != 0)
    {
        pthread_cond_wait(&e->condition, &e->mutex);
    }
    pthread_mutex_unlock(&e->mutex);
    pthread_cond_destroy(&e->condition);
    pthread_mutex_destroy(&e->mutex);
    delete e;
    *pHandle = nullptr;
    return TRUE;
}
