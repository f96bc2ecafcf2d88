/* The XCP slave's entry lock over the kit's mutex, so that the terminal's
 * priority-inheriting mutex guards the signal thread's entries against the main
 * thread's. */
#include "xcp_lock.h"
#include "platform_os.h"
#include <atomic>

namespace
{
MUTEXHANDLE_T m_xcpMutex = nullptr;
std::atomic<bool> m_xcpLockReady{false};
} // namespace

void Xcp_LockInit(void)
{
    if (m_xcpLockReady.load(std::memory_order_acquire)) return;
    if (MutexCreate(&m_xcpMutex) == TRUE) m_xcpLockReady.store(true, std::memory_order_release);
}

sint Xcp_EnterCritical(void)
{
    if (!m_xcpLockReady.load(std::memory_order_acquire)) return 0;
    return MutexLock(&m_xcpMutex) == TRUE ? 1 : 0;
}

void Xcp_LeaveCritical(void)
{
    (void)MutexUnlock(&m_xcpMutex);
}
