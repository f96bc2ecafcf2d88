/* Product variant, exit flag and watchdog switch (and its keep-alives) for the touch driver's tests. */
#include "fake_platform.h"

#include <atomic>
#include <mutex>

#include "platform.h"
#include "platform_info.h"
#include "watchdog.h"

namespace
{
// Guards the variables below except m_exit, which is atomic and read without the lock.
std::mutex m_mutex;
BOOL m_hasTouch = 1;
U32 m_width = 800;
U32 m_height = 480;
std::atomic<bool> m_exit{false};
BOOL m_watchdogEnabled = 0;
std::vector<BOOL> m_enableCalls;
BOOL m_refuseDisable = 0;
int m_refreshes = 0;
} // namespace

void fake_platform_reset(void)
{
    std::lock_guard guard(m_mutex);
    m_hasTouch = 1;
    m_width = 800;
    m_height = 480;
    m_exit.store(false);
    m_watchdogEnabled = 0;
    m_enableCalls.clear();
    m_refuseDisable = 0;
    m_refreshes = 0;
}

void fake_platform_set_touch(BOOL hasTouch, U32 width, U32 height)
{
    std::lock_guard guard(m_mutex);
    m_hasTouch = hasTouch;
    m_width = width;
    m_height = height;
}

void fake_platform_signal_exit(void)
{
    m_exit.store(true);
}

void fake_watchdog_set_enabled(BOOL enabled)
{
    std::lock_guard guard(m_mutex);
    // Sets the state directly and adds nothing to m_enableCalls, so that log holds only what came
    // through watchdog_enable.
    m_watchdogEnabled = enabled;
}

std::vector<BOOL> fake_watchdog_enable_calls(void)
{
    std::lock_guard guard(m_mutex);
    // The copy is made before the guard is released, so the caller can go through it while another
    // thread adds calls.
    return m_enableCalls;
}

BOOL PlatformHasTouch(void)
{
    std::lock_guard guard(m_mutex);
    return m_hasTouch;
}

void GetPlatformInfo(PLATFORMINFO_T* pInfo)
{
    std::lock_guard guard(m_mutex);
    *pInfo = {};
    pInfo->hasTouch = m_hasTouch;
    pInfo->screenWidth = m_width;
    pInfo->screenHeight = m_height;
}

BOOL IsPlatformExitSignaled(void)
{
    return m_exit.load() ? 1 : 0;
}

BOOL watchdog_is_enabled(void)
{
    std::lock_guard guard(m_mutex);
    return m_watchdogEnabled;
}

void watchdog_enable(BOOL on)
{
    std::lock_guard guard(m_mutex);
    // Logged before the refusal is considered, so a refused switch-off still shows in the log.
    // With m_refuseDisable set, watchdog_enable(0) on an enabled card appends 0 and leaves it
    // enabled; a switch-on takes effect either way.
    m_enableCalls.push_back(on);
    if (on || !m_refuseDisable) m_watchdogEnabled = on;
}

void watchdog_refresh(void)
{
    std::lock_guard guard(m_mutex);
    // A keep-alive while the watchdog is off is not counted: on, refresh, off, refresh gives 1.
    if (m_watchdogEnabled) ++m_refreshes;
}

void fake_watchdog_refuse_disable(BOOL refuse)
{
    std::lock_guard guard(m_mutex);
    m_refuseDisable = refuse;
}

int fake_watchdog_refreshes(void)
{
    std::lock_guard guard(m_mutex);
    return m_refreshes;
}
