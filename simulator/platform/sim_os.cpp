/* Threads, mutexes, events and the uptime clock of the simulated platform, over Win32.
 * The software timer table is the portable one; it locks through MutexCreate/MutexLock
 * here, so its table mutex is a Win32 mutex. */
#include <windows.h>
#include <new>
#include "platform_os.h"

// Wraps each Win32 thread, mutex or event in a small heap record, and the caller's handle is a
// pointer to that record. A create call fills the handle only on success, and the matching destroy
// call closes the Win32 object, frees the record and nulls the handle. A thread's state goes from
// created to running, then to shutdown on request and to finished when its entry returns. Shutdown
// is cooperative: the entry has to watch its state and return, because nothing here ends a thread
// by force.
struct THREADRECORD_S
{
    U32 kind;
    HANDLE thread;
    DWORD threadId;
    THREADFUNC_T entry;
    void* pArg;
    volatile LONG state;
};

struct MUTEXRECORD_S
{
    U32 kind;
    HANDLE mutex;
};

struct EVENTRECORD_S
{
    U32 kind;
    HANDLE event;
};

namespace
{
// Tells a thread record from a null handle or one of another kind by its first word; the other
// records keep their kind word in the same place.
bool is_thread(const THREADHANDLE_T* pHandle)
{
    return pHandle != nullptr && *pHandle != nullptr && (*pHandle)->kind == THREAD_KIND_WORD;
}

DWORD WINAPI _ThreadEntryFunc(LPVOID pParam)
{
    THREADRECORD_S* pRecord = static_cast<THREADRECORD_S*>(pParam);
    // The entry gets the address of this local copy, so it does not depend on the creator's handle
    // variable, but it must not keep the address after returning.
    THREADHANDLE_T handle = pRecord;
    pRecord->entry(&handle, pRecord->pArg);
    InterlockedExchange(&pRecord->state, static_cast<LONG>(THREADSTATE_FINISHED));
    return 0;
}

int win32_priority(U32 priority)
{
    static constexpr int TABLE[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                    THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                    THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                    THREAD_PRIORITY_TIME_CRITICAL};
    // Levels 0 to 6 rise from idle to time critical, so 3 is normal; 7 and above also give normal
    // instead of reading past the table.
    return priority < 7 ? TABLE[priority] : THREAD_PRIORITY_NORMAL;
}
} // namespace

BOOL ThreadCreate(THREADHANDLE_T* pHandle, THREADFUNC_T entry, void* pArg, U32 priority)
{
    if (pHandle == nullptr || entry == nullptr)
    {
        return 0;
    }
    THREADRECORD_S* pRecord = new (std::nothrow) THREADRECORD_S{};
    if (pRecord == nullptr)
    {
        return 0;
    }
    pRecord->kind = THREAD_KIND_WORD;
    pRecord->state = THREADSTATE_CREATED;
    pRecord->entry = entry;
    pRecord->pArg = pArg;
    // Created suspended so that the priority, the running state and the caller's handle are all
    // set before the entry runs; an entry that checked its state earlier could see "created" and
    // leave its loop.
    pRecord->thread =
        CreateThread(nullptr, 0, _ThreadEntryFunc, pRecord, CREATE_SUSPENDED, &pRecord->threadId);
    if (pRecord->thread == nullptr)
    {
        delete pRecord;
        return 0;
    }
    THREADHANDLE_T handle = pRecord;
    ThreadSetPriority(&handle, priority);
    pRecord->state = THREADSTATE_RUNNING;
    *pHandle = pRecord;
    ResumeThread(pRecord->thread);
    return 1;
}

// Blocks until the thread has ended, since the thread still writes its state into the record on
// the way out. A thread must not destroy itself: it would wait for its own end.
BOOL ThreadDestroy(THREADHANDLE_T* pHandle)
{
    if (!is_thread(pHandle) || !ThreadJoin(pHandle))
    {
        return 0;
    }
    CloseHandle((*pHandle)->thread);
    delete *pHandle;
    *pHandle = nullptr;
    return 1;
}

U32 ThreadGetState(THREADHANDLE_T* pHandle)
{
    return is_thread(pHandle) ? static_cast<U32>((*pHandle)->state) : 0;
}

BOOL ThreadIsRunning(THREADHANDLE_T* pHandle)
{
    return ThreadGetState(pHandle) == THREADSTATE_RUNNING;
}

// Works only for the calling thread's own handle; for another it returns 0 without sleeping. A
// shutdown request does not cut the sleep short, so a join may wait for the full ms.
BOOL ThreadSleep(THREADHANDLE_T* pHandle, U32 ms)
{
    if (!is_thread(pHandle) || (*pHandle)->threadId != GetCurrentThreadId())
    {
        return 0;
    }
    Sleep(ms);
    return 1;
}

BOOL ThreadRequestShutdown(THREADHANDLE_T* pHandle)
{
    if (!is_thread(pHandle))
    {
        return 0;
    }
    /* States only move forward: a thread that has ended stays ended. */
    InterlockedCompareExchange(&(*pHandle)->state, static_cast<LONG>(THREADSTATE_SHUTDOWN),
                               static_cast<LONG>(THREADSTATE_RUNNING));
    return 1;
}

BOOL ThreadJoin(THREADHANDLE_T* pHandle)
{
    if (!is_thread(pHandle))
    {
        return 0;
    }
    // Joining also asks for shutdown, so an entry looping on ThreadIsRunning ends without a
    // separate request.
    ThreadRequestShutdown(pHandle);
    return WaitForSingleObject((*pHandle)->thread, INFINITE) == WAIT_OBJECT_0;
}

BOOL ThreadSetPriority(THREADHANDLE_T* pHandle, U32 priority)
{
    if (!is_thread(pHandle))
    {
        return 0;
    }
    return SetThreadPriority((*pHandle)->thread, win32_priority(priority)) ? 1 : 0;
}

BOOL MutexCreate(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr)
    {
        return 0;
    }
    MUTEXRECORD_S* pRecord = new (std::nothrow) MUTEXRECORD_S{MUTEX_KIND_WORD, nullptr};
    if (pRecord == nullptr)
    {
        return 0;
    }
    pRecord->mutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (pRecord->mutex == nullptr)
    {
        delete pRecord;
        return 0;
    }
    *pHandle = pRecord;
    return 1;
}

// A Win32 mutex may be locked again by the thread that owns it; each successful lock then needs
// its own unlock.
BOOL MutexLock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    return WaitForSingleObject((*pHandle)->mutex, INFINITE) == WAIT_OBJECT_0;
}

BOOL MutexTryLock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    return WaitForSingleObject((*pHandle)->mutex, 0) == WAIT_OBJECT_0;
}

BOOL MutexUnlock(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    ReleaseMutex((*pHandle)->mutex);
    return 1;
}

BOOL MutexDestroy(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    CloseHandle((*pHandle)->mutex);
    delete *pHandle;
    *pHandle = nullptr;
    return 1;
}

BOOL EventCreate(EVENTHANDLE_T* pHandle, U32 manualReset)
{
    if (pHandle == nullptr)
    {
        return 0;
    }
    EVENTRECORD_S* pRecord = new (std::nothrow) EVENTRECORD_S{EVENT_KIND_WORD, nullptr};
    if (pRecord == nullptr)
    {
        return 0;
    }
    // The event starts unsignaled. With manualReset it stays signaled until EventReset; otherwise
    // one signal releases one waiter and clears itself.
    pRecord->event = CreateEventA(nullptr, manualReset != 0 ? TRUE : FALSE, FALSE, nullptr);
    if (pRecord->event == nullptr)
    {
        delete pRecord;
        return 0;
    }
    *pHandle = pRecord;
    return 1;
}

BOOL EventReset(EVENTHANDLE_T* pHandle)
{
    return (pHandle != nullptr && *pHandle != nullptr && ResetEvent((*pHandle)->event)) ? 1 : 0;
}

BOOL EventSignal(EVENTHANDLE_T* pHandle)
{
    return (pHandle != nullptr && *pHandle != nullptr && SetEvent((*pHandle)->event)) ? 1 : 0;
}

BOOL EventWait(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    return WaitForSingleObject((*pHandle)->event, INFINITE) == WAIT_OBJECT_0;
}

// Returns 0 on a timeout as well as on a bad handle; ms of 0 just polls.
BOOL EventTimedWait(EVENTHANDLE_T* pHandle, U32 ms)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    return WaitForSingleObject((*pHandle)->event, ms) == WAIT_OBJECT_0;
}

BOOL EventDestroy(EVENTHANDLE_T* pHandle)
{
    if (pHandle == nullptr || *pHandle == nullptr)
    {
        return 0;
    }
    CloseHandle((*pHandle)->event);
    delete *pHandle;
    *pHandle = nullptr;
    return 1;
}

// Wraps to 0 after about 49.7 days. Unsigned differences stay right across the wrap: 5 minus
// 0xFFFFFFFB is 10.
U32 get_uptime_milliseconds(void)
{
    return GetTickCount();
}

S32 get_uptime_seconds(void)
{
    return static_cast<S32>(GetTickCount() / 1000u);
}

U64 get_uptime_microseconds(void)
{
    // Widened before multiplying; in 32 bits the product would overflow after about 71 minutes.
    // The steps are still those of the millisecond tick.
    return static_cast<U64>(GetTickCount()) * 1000u;
}
