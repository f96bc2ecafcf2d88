/* The application's data lock over the kit's (priority-inheriting) mutex. */
#include "app_lock.h"
#include "app_refusal.h"
#include "xcp_lock.h"

namespace
{
MUTEXHANDLE_T _Create()
{
    MUTEXHANDLE_T handle = nullptr;
    /* Without it the records would be shared between the threads with no lock at all. */
    if (MutexCreate(&handle) != TRUE)
        App_RefuseToGoOn("Application: Could not create the data lock, cannot go on!\n");
    return handle;
}
} // namespace

MUTEXHANDLE_T* App_DataMutex(void)
{
    /* Made on first use, which is the start-up on the main thread. */
    static MUTEXHANDLE_T s_mutex = _Create();
    return &s_mutex;
}

XcpRecordLock::XcpRecordLock() : m_held(Xcp_EnterCritical()) {}

XcpRecordLock::~XcpRecordLock()
{
    if (m_held != 0) Xcp_LeaveCritical();
}
