/* The benchmarks' stand-in platform (see the header). */
#include "bench_platform.h"
#include <mutex>
#include <new>
#include <random>
#include "can_driver.h"
#include "platform.h"
#include "platform_os.h"

// Gives the benchmarks a clock that moves only when they set or advance it, a CAN transmit that
// counts frames instead of sending them, and heap-allocated mutexes. The transmit budget is
// measured on that same clock, so once a window is full, frames are refused until the time
// changes.
struct MUTEXRECORD_S
{
    U32 kind;
    std::mutex mutex;
};

namespace
{
U32 m_nowMs = 0;
U32 m_budget = 0;
U32 m_windowStart = 0;
U32 m_inWindow = 0;
U64 m_sent = 0;
U64 m_refused = 0;
} // namespace

void bench_set_time_ms(U32 ms)
{
    m_nowMs = ms;
}
void bench_advance_ms(U32 ms)
{
    m_nowMs += ms;
}
void bench_set_bus_budget(U32 framesPer10ms)
{
    m_budget = framesPer10ms;
}
U64 bench_frames_sent(void)
{
    return m_sent;
}
U64 bench_frames_refused(void)
{
    return m_refused;
}
// Leaves the current window's usage alone, so a reset in mid-window does not refill the budget.
void bench_reset_counts(void)
{
    m_sent = 0;
    m_refused = 0;
}

U32 ticks(void)
{
    return m_nowMs;
}

S32 can_transmit_message(U32 port, CAN_MSG_T* pMsg)
{
    // Malformed frames count neither as sent nor as refused.
    if (port != CAN_PORT1 || pMsg == nullptr || pMsg->msg_length > 8) return -1;
    // A budget of 0 means no limit.
    if (m_budget != 0)
    {
        if (m_nowMs - m_windowStart >= 10)
        {
            // Windows start on multiples of 10 ms: a send at 27 opens the window at 20, so the
            // next can open at 30, not 37.
            m_windowStart = m_nowMs - (m_nowMs % 10);
            m_inWindow = 0;
        }
        if (m_inWindow >= m_budget)
        {
            ++m_refused;
            return -1;
        }
        ++m_inWindow;
    }
    ++m_sent;
    return 0;
}

/* The port-0 send path opens its port on first use; the counting driver needs no set-up. */
S32 can_open(U32, U32)
{
    return 0;
}
void can_set_receive_callback(U32, CANCALLBACKFUNC_T) {}
void can_bitrate_set(U32, U32) {}
CAN_STATUS_T can_status_get(U32)
{
    return CAN_STATUS_ERROR_ACTIVE;
}

BOOL MutexCreate(MUTEXHANDLE_T* pHandle)
{
    auto* m = new (std::nothrow) MUTEXRECORD_S;
    if (m == nullptr) return FALSE;
    m->kind = MUTEX_KIND_WORD;
    *pHandle = m;
    return TRUE;
}
BOOL MutexLock(MUTEXHANDLE_T* pHandle)
{
    (*pHandle)->mutex.lock();
    return TRUE;
}
BOOL MutexUnlock(MUTEXHANDLE_T* pHandle)
{
    (*pHandle)->mutex.unlock();
    return TRUE;
}

BOOL get_random_bytes(U8* pBuffer, U32 numBytes)
{
    static std::random_device source;
    for (U32 i = 0; i < numBytes; ++i)
        pBuffer[i] = static_cast<U8>(source());
    return TRUE;
}
