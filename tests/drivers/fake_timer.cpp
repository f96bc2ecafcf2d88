/* Test-driven timer table for the driver tests. */
#include "fake_timer.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform_os.h"

namespace
{
constexpr U32 TICK_MS = 10;

struct Entry
{
    U64 dueMs;
    U32 periodMs;
};

std::mutex m_mutex;
// Keyed by the function, so a callback has at most one entry; those due in the same tick run in
// key order, not in order of registration.
std::map<TIMERCALLBACKFUNC_T, Entry> m_entries;
U64 m_nowMs = 0;
U32 m_registrations = 0;
void (*m_gapHook)(void) = nullptr;

U32 ticks_of(U32 ms)
{
    // Rounds down to whole ticks but never to none: 0 and 3 ms give one tick, 25 ms gives two.
    return ms < TICK_MS ? 1 : ms / TICK_MS;
}
} // namespace

void fake_timer_reset(void)
{
    std::lock_guard guard(m_mutex);
    m_entries.clear();
    m_nowMs = 0;
    m_registrations = 0;
    m_gapHook = nullptr;
}

void fake_timer_run_in_the_gap(void (*hook)(void))
{
    std::lock_guard guard(m_mutex);
    m_gapHook = hook;
}

U64 fake_timer_now_ms(void)
{
    std::lock_guard guard(m_mutex);
    return m_nowMs;
}

U32 fake_timer_registrations(void)
{
    std::lock_guard guard(m_mutex);
    return m_registrations;
}

bool fake_timer_pending(TIMERCALLBACKFUNC_T callback)
{
    std::lock_guard guard(m_mutex);
    return m_entries.count(callback) != 0;
}

void fake_timer_advance_ms(U32 ms)
{
    // Rounds up, unlike ticks_of: 25 ms moves the clock by three ticks, to 30 ms; 0 moves nothing.
    for (U32 t = 0; t < ms; t += TICK_MS)
    {
        std::vector<TIMERCALLBACKFUNC_T> due;
        {
            std::lock_guard guard(m_mutex);
            m_nowMs += TICK_MS;
            for (auto it = m_entries.begin(); it != m_entries.end();)
            {
                if (it->second.dueMs <= m_nowMs)
                {
                    due.push_back(it->first);
                    if (it->second.periodMs == 0)
                    {
                        // Erased before the call, so an entry registered from the hook or a
                        // callback is a new one that this tick leaves in place.
                        it = m_entries.erase(it);
                        continue;
                    }
                    it->second.dueMs += ticks_of(it->second.periodMs) * TICK_MS;
                }
                ++it;
            }
        }
        void (*hook)(void) = nullptr;
        if (!due.empty())
        {
            std::lock_guard guard(m_mutex);
            hook = m_gapHook;
            m_gapHook = nullptr;
        }
        if (hook != nullptr) hook();
        // Works from the collected list without the lock, which timer_register and
        // timer_deregister take themselves; deregistering a callback in the hook no longer stops
        // its call in this tick.
        for (TIMERCALLBACKFUNC_T callback : due)
            callback();
    }
}

BOOL timer_register(TIMERCALLBACKFUNC_T callback, U32 firstMs, U32 periodMs)
{
    std::lock_guard guard(m_mutex);
    ++m_registrations;
    m_entries[callback] = {m_nowMs + ticks_of(firstMs) * TICK_MS, periodMs};
    return 1;
}

BOOL timer_deregister(TIMERCALLBACKFUNC_T callback)
{
    std::lock_guard guard(m_mutex);
    return m_entries.erase(callback) != 0 ? 1 : 0;
}
