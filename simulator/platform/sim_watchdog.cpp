/* The simulated watchdog: counts frame time (advanced by the runner once per frame) and
 * reports expiry in the status bar; it resets nothing. */
#include <atomic>
#include "sim_platform.h"
#include "watchdog.h"

namespace
{
constexpr U32 DEFAULT_TIMEOUT_MS = 3000;

std::atomic<bool> m_bEnabled{false};
std::atomic<U32> m_timeoutMs{DEFAULT_TIMEOUT_MS};
std::atomic<U32> m_clockMs{0};
std::atomic<U32> m_lastRefreshMs{0};
} // namespace

void watchdog_init(void)
{
    m_bEnabled = true;
    m_clockMs = 0;
    m_lastRefreshMs = 0;
}

void watchdog_deinit(void)
{
    m_bEnabled = false;
}

void watchdog_set_timeout_seconds(U32 seconds)
{
    m_timeoutMs = seconds * 1000u;
}

U32 watchdog_get_timeout_seconds(void)
{
    return m_timeoutMs / 1000u;
}

BOOL watchdog_caused_last_reset(void)
{
    return 0;
}

BOOL watchdog_is_enabled(void)
{
    return m_bEnabled ? 1 : 0;
}

void watchdog_enable(BOOL on)
{
    m_bEnabled = on != 0;
}

void watchdog_refresh(void)
{
    m_lastRefreshMs = m_clockMs.load();
}

void watchdog_sim_advance(U32 ms)
{
    m_clockMs += ms;
}

BOOL watchdog_sim_has_expired(void)
{
    return (m_bEnabled && m_clockMs - m_lastRefreshMs > m_timeoutMs) ? 1 : 0;
}
