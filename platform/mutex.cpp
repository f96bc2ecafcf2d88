/* Kit mutexes over POSIX: recursive (the holder may lock again and unlocks as often) and
 * priority-inheriting, since the real-time signal thread waits on the timer table's
 * mutex while the main thread holds it. */
#include <pthread.h>
#include <new>
#include "platform_os.h"

struct MUTEXRECORD_S
{
    U32 kind = MUTEX_KIND_WORD;
    pthread_mutex_t mutex;
};

namespace
{
MUTEXRECORD_S* record_of(MUTEXHANDLE_T* pHandle)
{
    return pHandle == nullptr ? nullptr : *pHandle;
}
} // namespace

BOOL MutexCreate(MUTEXHANDLE_T* pHandle)
{
    if (pHandle == nullptr) return FALSE;
    auto* m = new (std::nothrow) MUTEXRECORD_S;
    if (m == nullptr) return FALSE;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    const int rc = pthread_mutex_init(&m->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0)
    {
        delete m;
        return FALSE;
    }
    *pHandle = m;
    return TRUE;
}

BOOL MutexLock(MUTEXHANDLE_T* pHandle)
{
    MUTEXRECORD_S* m = record_of(pHandle);
    return m != nullptr && pthread_mutex_lock(&m->mutex) == 0 ? TRUE : FALSE;
}

BOOL MutexTryLock(MUTEXHANDLE_T* pHandle)
{
    MUTEXRECORD_S* m = record_of(pHandle);
    return m != nullptr && pthread_mutex_trylock(&m->mutex) == 0 ? TRUE : FALSE;
}

BOOL MutexUnlock(MUTEXHANDLE_T* pHandle)
{
    MUTEXRECORD_S* m = record_of(pHandle);
    return m != nullptr && pthread_mutex_unlock(&m->mutex) == 0 ? TRUE : FALSE;
}

BOOL MutexDestroy(MUTEXHANDLE_T* pHandle)
{
    MUTEXRECORD_S* m = record_of(pHandle);
    if (m == nullptr) return FALSE;
    pthread_mutex_destroy(&m->mutex);
    delete m;
    *pHandle = nullptr;
    return TRUE;
}
