/* Test platform: threads, recursive mutexes and events over the C++ library, with the
 * same tagged handles and results as the terminal's. */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include "platform_os.h"
#include "testplatform.h"

// Implements the platform's threads, mutexes and events as heap records, with each handle being a
// pointer to its record. Create allocates a record and stores it in the caller's handle only on
// success; Destroy deletes it and nulls the handle, so later calls through that handle return
// FALSE or 0. A thread's state only moves upwards, shared between the thread itself and those that
// ask it to stop. Stopping is cooperative: a request changes the state, and the entry function has
// to notice it and return.
struct THREADRECORD_S
{
    U32 kind = THREAD_KIND_WORD;
    std::atomic<U32> state{THREADSTATE_CREATED};
    std::thread thread;
    THREADFUNC_T entry = nullptr;
    void* arg = nullptr;
    U32 priority = 0;
};

struct MUTEXRECORD_S
{
    U32 kind = MUTEX_KIND_WORD;
    std::recursive_mutex mutex;
};

// The flag holds the signal, so one raised before anybody waits is not lost. The mutex guards the
// flag, and the condition variable only wakes waiters to look at it again.
struct EVENTRECORD_S
{
    U32 kind = EVENT_KIND_WORD;
    std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
    bool manualReset = false;
};

namespace
{
// Set at the start of each thread made by ThreadCreate() and null in other threads, such as the
// test's main one.
thread_local THREADRECORD_S* m_currentThread = nullptr;
std::atomic<bool> m_mutexCreateFails{false};

THREADRECORD_S* thread_of(THREADHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr || (*pHandle)->kind != THREAD_KIND_WORD) return nullptr;
    return *pHandle;
}

void advance_state(THREADRECORD_S* t, U32 state)
{
    // The exchange succeeds only if nobody changed the state meanwhile; on failure old is reloaded
    // and compared again. A late shutdown request therefore cannot pull a higher state back down.
    U32 old = t->state.load();
    while (old < state && !t->state.compare_exchange_weak(old, state))
    {
    }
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
    // Set before the thread starts: a short entry function could finish at once, and a later store
    // would overwrite its finished state.
    t->state = THREADSTATE_RUNNING;
    try
    {
        t->thread = std::thread(
            [t]
            {
                m_currentThread = t;
                // The new thread may run before ThreadCreate() has filled in *pHandle, so the
                // entry function gets a handle of its own. It lives on this thread's stack and
                // ends with it.
                THREADHANDLE_T self = t;
                t->entry(&self, t->arg);
                advance_state(t, THREADSTATE_FINISHED);
            });
    }
    catch (...)
    {
        // The std::thread constructor throws when no thread can be started, so nobody else holds
        // the record and it can be deleted here.
        delete t;
        return FALSE;
    }
    *pHandle = t;
    return TRUE;
}

BOOL ThreadJoin(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = thread_of(pHandle);
    if (t == nullptr) return FALSE;
    // Shutdown is requested before the wait; an entry function that loops on ThreadIsRunning()
    // would otherwise keep join() blocked forever.
    advance_state(t, THREADSTATE_SHUTDOWN);
    // A second join finds nothing joinable and still returns TRUE.
    if (t->thread.joinable()) t->thread.join();
    return TRUE;
}

BOOL ThreadDestroy(THREADHANDLE_T* pHandle)
{
    if (!ThreadJoin(pHandle)) return FALSE;
    // The join has to come first, because destroying a std::thread that is still joinable
    // terminates the program.
    delete *pHandle;
    *pHandle = nullptr;
    return TRUE;
}

U32 ThreadGetState(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = thread_of(pHandle);
    return t == nullptr ? 0 : t->state.load();
}

BOOL ThreadIsRunning(THREADHANDLE_T* pHandle)
{
    return ThreadGetState(pHandle) == THREADSTATE_RUNNING;
}

BOOL ThreadSleep(THREADHANDLE_T* pHandle, U32 ms)
{
    THREADRECORD_S* t = thread_of(pHandle);
    // A thread can put only itself to sleep; another thread's handle, or a call from a thread not
    // made here, returns FALSE without waiting.
    if (t == nullptr || t != m_currentThread) return FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return TRUE;
}

BOOL ThreadRequestShutdown(THREADHANDLE_T* pHandle)
{
    THREADRECORD_S* t = thread_of(pHandle);
    if (t == nullptr) return FALSE;
    advance_state(t, THREADSTATE_SHUTDOWN);
    return TRUE;
}

BOOL ThreadSetPriority(THREADHANDLE_T* pHandle, U32 priority)
{
    THREADRECORD_S* t = thread_of(pHandle);
    if (t == nullptr) return FALSE;
    t->priority = priority;
    return TRUE;
}

void tp_set_mutex_create_fails(bool fails)
{
    m_mutexCreateFails.store(fails);
}

BOOL MutexCreate(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || m_mutexCreateFails.load()) return FALSE;
    auto* m = new (std::nothrow) MUTEXRECORD_S;
    if (m == nullptr) return FALSE;
    *pHandle = m;
    return TRUE;
}

BOOL MutexLock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    (*pHandle)->mutex.lock();
    return TRUE;
}

BOOL MutexTryLock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    // The mutex is recursive, so the owner's own try succeeds and needs one more unlock.
    return (*pHandle)->mutex.try_lock() ? TRUE : FALSE;
}

BOOL MutexUnlock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    (*pHandle)->mutex.unlock();
    return TRUE;
}

BOOL MutexDestroy(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    delete *pHandle;
    *pHandle = nullptr;
    return TRUE;
}

BOOL EventCreate(EVENTHANDLE_T* pHandle, U32 manualReset)
{
    if (pHandle == nullptr) return FALSE;
    auto* e = new (std::nothrow) EVENTRECORD_S;
    if (e == nullptr) return FALSE;
    e->manualReset = manualReset != 0;
    *pHandle = e;
    return TRUE;
}

BOOL EventReset(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    std::lock_guard<std::mutex> guard((*pHandle)->mutex);
    (*pHandle)->signalled = false;
    return TRUE;
}

BOOL EventSignal(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    // The flag changes under the event's mutex, so a waiter cannot miss the signal between testing
    // the flag and going to sleep.
    std::lock_guard<std::mutex> guard((*pHandle)->mutex);
    (*pHandle)->signalled = true;
    (*pHandle)->condition.notify_all();
    return TRUE;
}

BOOL EventWait(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    EVENTRECORD_S* e = *pHandle;
    std::unique_lock<std::mutex> guard(e->mutex);
    e->condition.wait(guard, [e] { return e->signalled; });
    // With automatic reset, the first waiter to get the mutex consumes the signal; others woken by
    // notify_all() see false and go on waiting.
    if (!e->manualReset) e->signalled = false;
    return TRUE;
}

BOOL EventTimedWait(EVENTHANDLE_T* pHandle, U32 ms)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    EVENTRECORD_S* e = *pHandle;
    std::unique_lock<std::mutex> guard(e->mutex);
    // The result is the flag's value when the wait ends, so 0 ms simply polls, and a timeout
    // consumes nothing.
    const bool set =
        e->condition.wait_for(guard, std::chrono::milliseconds(ms), [e] { return e->signalled; });
    if (set && !e->manualReset) e->signalled = false;
    return set ? TRUE : FALSE;
}

BOOL EventDestroy(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr) return FALSE;
    delete *pHandle;
    *pHandle = nullptr;
    return TRUE;
}
