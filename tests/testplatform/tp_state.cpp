/* Test platform: the clock, the product variant, ticks() and the reset of every module. */
#include <atomic>
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "testplatform.h"
#include "tp_internal.h"

namespace
{
std::atomic<U64> m_nowMs{0};
std::atomic<U32> m_productId{PLATFORM_PELMARB};
// tp_reset() leaves this count running; buzzer_out_timed() only needs its parity and whether it
// changed.
std::atomic<U32> m_tickSequence{0};
} // namespace

std::recursive_mutex& tp::lock()
{
    // Built on the first call, which C++ makes thread-safe, so there is no dependence on the order
    // of static initialisation.
    static std::recursive_mutex m;
    return m;
}

U32 tp::tick_sequence()
{
    return m_tickSequence.load();
}

U32 tp::screen_width()
{
    // For an unknown product both sizes come out as 0.
    PLATFORMINFO_T info;
    GetPlatformInfo(&info);
    return info.screenWidth;
}

U32 tp::screen_height()
{
    PLATFORMINFO_T info;
    GetPlatformInfo(&info);
    return info.screenHeight;
}

void tp_reset(void)
{
    m_nowMs = 0;
    // Stored before reset_display(), so a screen size read from there on is the new variant's.
    m_productId = PLATFORM_PELMARB;
    tp::reset_display();
    tp::reset_input();
    tp::reset_can();
    tp_set_mutex_create_fails(false);
    tp_set_random_fails(false);
    timer_init(20);
}

void tp_set_time_ms(U64 ms)
{
    m_nowMs = ms;
}
void tp_advance_ms(U64 ms)
{
    m_nowMs += ms;
}
U64 tp_time_ms(void)
{
    return m_nowMs;
}

void tp_tick(U32 n)
{
    for (U32 i = 0; i < n; ++i)
    {
        ++m_tickSequence;
        // The clock moves before the timers run, so a callback reads the time of its own tick:
        // from 0, tp_tick(3) runs them at 10, 20 and 30 ms.
        m_nowMs += 10;
        timer_process();
        ++m_tickSequence;
    }
}

void tp_set_product(U32 productId)
{
    m_productId = productId;
    tp::reset_display();
}

/* ---- Platform functions ---------------------------------------------------------- */

S32 get_uptime_seconds(void)
{
    // Whole seconds, rounded down: 1999 ms gives 1.
    return static_cast<S32>(m_nowMs / 1000);
}
U32 get_uptime_milliseconds(void)
{
    // Keeps the low 32 bits, so it wraps to 0 at 4294967296 ms, about 49.7 days.
    return static_cast<U32>(m_nowMs);
}
U64 get_uptime_microseconds(void)
{
    return m_nowMs * 1000;
}

/* The frame clock counts from 0 at reset, as if PelmarMainInit ended at time 0. */
U32 ticks(void)
{
    return static_cast<U32>(m_nowMs);
}

U32 GetPlatformProductId(void)
{
    return m_productId;
}
U32 GetPlatformProductSerial(void)
{
    return 0x00123456;
}
U32 GetPlatformOTPUser1(void)
{
    return 0;
}
U32 GetPlatformOTPUser2(void)
{
    return 0;
}
BOOL PlatformHasTouch(void)
{
    return m_productId == PLATFORM_PELMARB;
}

void GetPlatformInfo(PLATFORMINFO_T* pInfo)
{
    if (pInfo == nullptr) return;
    // Read once, so both comparisons see the same product even if tp_set_product() runs meanwhile.
    const U32 id = m_productId;
    if (id == PLATFORM_PELMARA)
        *pInfo = {0, 0, 320, 240, 0x02040207};
    else if (id == PLATFORM_PELMARB)
        *pInfo = {256, 1, 800, 480, 0x0208020E};
    else
        *pInfo = {PLATFORM_UNKNOWN, 0, 0, 0, 0};
}

const char* GetPlatformAppName(void)
{
    return "hmitest";
}
