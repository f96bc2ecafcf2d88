/* The table of 10 ms software timers. Portable: it locks only with the kit's mutex
 * functions, so the terminal, the simulator and the test platform run this same code.
 * Callbacks are collected under the table lock and called after it is released, so a
 * callback may register or deregister timers (itself included) and a slow callback never
 * blocks a registering thread. */
#include <atomic>
#include <new>
#include "platform_os.h"

namespace
{
constexpr U32 TICK_MS = 10;

struct TIMERENTRY_T
{
    TIMERCALLBACKFUNC_T callback; /* nullptr: free entry */
    U32 remainingTicks;
    U32 reloadTicks; /* 0: one-shot */
};

std::atomic<bool> m_bInitialised{false};
MUTEXHANDLE_T m_mutex = nullptr;
TIMERENTRY_T* m_pTimers = nullptr;
TIMERCALLBACKFUNC_T* m_pTimerCallbacks = nullptr; /* due list, used only by timer_process */
U32 m_maxTimers = 0;
U32 m_timerCallbackCount = 0;

/* Whole ticks, at least one: 5 ms and 15 ms are both one tick. */
constexpr U32 ms_to_ticks(U32 ms)
{
    const U32 t = ms / TICK_MS;
    return t == 0 ? 1 : t;
}

/* RAII hold of the table lock. */
class TableLock
{
public:
    TableLock() { MutexLock(&m_mutex); }
    ~TableLock() { MutexUnlock(&m_mutex); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

void free_table(void)
{
    delete[] m_pTimers;
    delete[] m_pTimerCallbacks;
    m_pTimers = nullptr;
    m_pTimerCallbacks = nullptr;
    m_maxTimers = 0;
    m_timerCallbackCount = 0;
}
} // namespace

BOOL timer_init(U32 maxTimers)
{
    if (m_bInitialised)
    {
        {
            TableLock lock;
            m_bInitialised = false;
            free_table();
        }
        MutexDestroy(&m_mutex);
    }

    if (!MutexCreate(&m_mutex)) return FALSE;

    m_pTimers = new (std::nothrow) TIMERENTRY_T[maxTimers]();
    m_pTimerCallbacks = new (std::nothrow) TIMERCALLBACKFUNC_T[maxTimers]();
    if (m_pTimers == nullptr || m_pTimerCallbacks == nullptr)
    {
        free_table();
        MutexDestroy(&m_mutex);
        return FALSE;
    }
    m_maxTimers = maxTimers;
    m_timerCallbackCount = 0;
    m_bInitialised = true;
    return TRUE;
}

void timer_deinit(void)
{
    if (!m_bInitialised) return;
    {
        TableLock lock;
        m_bInitialised = false;
        free_table();
    }
    MutexDestroy(&m_mutex);
}

BOOL timer_register(TIMERCALLBACKFUNC_T callback, U32 firstMs, U32 periodMs)
{
    /* A null callback marks a free entry: it cannot be registered. */
    if (!m_bInitialised || callback == nullptr) return FALSE;

    /* Dropping the old entries and taking the new one under one hold of the lock, so two
     * threads registering the same callback at once cannot leave it with two entries. */
    TableLock lock;
    for (U32 i = 0; i < m_maxTimers; ++i)
    {
        if (m_pTimers[i].callback == callback) m_pTimers[i].callback = nullptr;
    }
    for (U32 i = 0; i < m_maxTimers; ++i)
    {
        TIMERENTRY_T& entry = m_pTimers[i];
        if (entry.callback == nullptr)
        {
            entry.callback = callback;
            entry.remainingTicks = ms_to_ticks(firstMs);
            entry.reloadTicks = periodMs == 0 ? 0 : ms_to_ticks(periodMs);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL timer_deregister(TIMERCALLBACKFUNC_T callback)
{
    if (!m_bInitialised) return FALSE;
    TableLock lock;
    BOOL found = FALSE;
    for (U32 i = 0; i < m_maxTimers; ++i)
    {
        if (m_pTimers[i].callback == callback)
        {
            m_pTimers[i].callback = nullptr;
            found = TRUE;
        }
    }
    return found;
}

void timer_process(void)
{
    if (!m_bInitialised) return;
    {
        TableLock lock;
        for (U32 i = 0; i < m_maxTimers; ++i)
        {
            TIMERENTRY_T& entry = m_pTimers[i];
            if (entry.callback == nullptr) continue;
            if (--entry.remainingTicks != 0) continue;
            m_pTimerCallbacks[m_timerCallbackCount++] = entry.callback;
            if (entry.reloadTicks != 0)
                entry.remainingTicks = entry.reloadTicks;
            else
                entry.callback = nullptr;
        }
    }
    /* A callback deregistered by an earlier one of this tick still runs: it was due. */
    for (U32 i = 0; i < m_timerCallbackCount; ++i)
    {
        m_pTimerCallbacks[i]();
    }
    m_timerCallbackCount = 0;
}
