/* The table of shutdown callbacks: twenty slots filled first-free, called in slot order
 * by the shutdown sequence. */
#include <array>
#include <atomic>
#include "platform.h"
#include "process_internal.h"

namespace
{
std::array<std::atomic<PLATFORMSHUTDOWNFUNC_T>, MAX_PLATFORM_SHUTDOWN_FUNCS> m_platformShutdownFuncs{};
} // namespace

BOOL PlatformShutdownRegisterCallback(PLATFORMSHUTDOWNFUNC_T callback)
{
    if (callback == nullptr) return FALSE;
    for (auto& slot : m_platformShutdownFuncs)
    {
        PLATFORMSHUTDOWNFUNC_T expected = nullptr;
        if (slot.compare_exchange_strong(expected, callback)) return TRUE;
    }
    return FALSE;
}

void DoPlatformShutdownCallbacks(void)
{
    for (auto& slot : m_platformShutdownFuncs)
    {
        PLATFORMSHUTDOWNFUNC_T callback = slot.load();
        if (callback != nullptr) callback();
    }
}

void platform_test_clear_shutdown_callbacks(void)
{
    for (auto& slot : m_platformShutdownFuncs)
        slot.store(nullptr);
}
