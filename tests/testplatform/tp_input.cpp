/* Test platform: keypad, buzzer (with the terminal's one-shot off timer, so beep lengths
 * follow the test-driven timer ticks) and watchdog. */
#include <thread>
#include <vector>
#include "buzzer.h"
#include "keypad.h"
#include "platform_os.h"
#include "testplatform.h"
#include "tp_internal.h"
#include "watchdog.h"

namespace
{
U32 m_keys = 0;
U8 m_keyBacklight = 0;
bool m_buzzerOn = false;
BOOL m_muted = FALSE;
std::vector<TpBuzzerEvent> m_buzzerEvents;
U32 m_timedCalls = 0;
U32 m_lastTimedMs = 0;
U32 m_watchdogRefreshes = 0;
BOOL m_watchdogEnabled = FALSE;

void set_buzzer(bool on, U64 atMs)
{
    if (on == m_buzzerOn) return;
    m_buzzerOn = on;
    m_buzzerEvents.push_back({atMs, on});
}

void set_buzzer(bool on)
{
    set_buzzer(on, tp_time_ms());
}

void _buzzer_timer_callback(void)
{
    std::lock_guard guard(tp::lock());
    if (!m_muted) set_buzzer(false);
}
} // namespace

void tp::reset_input()
{
    std::lock_guard guard(tp::lock());
    m_keys = 0;
    m_keyBacklight = 0;
    m_buzzerOn = false;
    m_muted = FALSE;
    m_buzzerEvents.clear();
    m_timedCalls = 0;
    m_lastTimedMs = 0;
    m_watchdogRefreshes = 0;
    m_watchdogEnabled = FALSE;
}

void tp_set_keys(U32 keyCode)
{
    std::lock_guard guard(tp::lock());
    m_keys = keyCode & 0x1F;
}

std::vector<TpBuzzerEvent> tp_buzzer_events(void)
{
    std::lock_guard guard(tp::lock());
    return m_buzzerEvents;
}
bool tp_buzzer_on(void)
{
    std::lock_guard guard(tp::lock());
    return m_buzzerOn;
}
U32 tp_buzzer_timed_calls(void)
{
    std::lock_guard guard(tp::lock());
    return m_timedCalls;
}
U32 tp_buzzer_last_timed_ms(void)
{
    std::lock_guard guard(tp::lock());
    return m_lastTimedMs;
}
U32 tp_watchdog_refresh_count(void)
{
    std::lock_guard guard(tp::lock());
    return m_watchdogRefreshes;
}

/* ---- Platform functions ---------------------------------------------------------- */

void keypad_init(void) {}
U32 keypad_read(void)
{
    std::lock_guard guard(tp::lock());
    return m_keys;
}
U8 keypad_get_backlight_level(void)
{
    std::lock_guard guard(tp::lock());
    return m_keyBacklight;
}
void keypad_set_backlight_level(U8 level)
{
    std::lock_guard guard(tp::lock());
    m_keyBacklight = level;
}
void gpio_init(void) {}
BOOL gpio_set(U32, U32)
{
    return TRUE;
}
BOOL gpio_in(U32)
{
    return FALSE;
}
BOOL gpio_out(U32, BOOL)
{
    return TRUE;
}

void buzzer_init(void)
{
    buzzer_out(0);
}

void buzzer_out(U32 on)
{
    std::lock_guard guard(tp::lock());
    if (!m_muted) set_buzzer(on != 0);
}

/* The off timer must count from the moment the tone is switched on: with ticks coming
 * from another thread, the registration and the switch-on are taken together between two
 * ticks (retried when a tick slipped in), as the terminal's driver does under its lock. */
void buzzer_out_timed(U32 ms)
{
    for (;;)
    {
        const U32 before = tp::tick_sequence();
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        std::lock_guard guard(tp::lock());
        timer_register(_buzzer_timer_callback, ms, 0);
        /* The clock is read before the check: a tick that begins after the check counts
         * for the new timer and is later than this reading too. */
        const U64 atMs = tp_time_ms();
        if (tp::tick_sequence() != before) continue;
        ++m_timedCalls;
        m_lastTimedMs = ms;
        if (!m_muted) set_buzzer(true, atMs);
        return;
    }
}

void buzzer_mute(BOOL mute)
{
    std::lock_guard guard(tp::lock());
    if (mute)
    {
        set_buzzer(false);
        m_muted = TRUE;
    }
    else
    {
        m_muted = FALSE;
    }
}

BOOL buzzer_is_muted(void)
{
    std::lock_guard guard(tp::lock());
    return m_muted;
}

void watchdog_init(void) {}
void watchdog_deinit(void) {}
void watchdog_set_timeout_seconds(U32) {}
U32 watchdog_get_timeout_seconds(void)
{
    return 0;
}
BOOL watchdog_caused_last_reset(void)
{
    return FALSE;
}
BOOL watchdog_is_enabled(void)
{
    std::lock_guard guard(tp::lock());
    return m_watchdogEnabled;
}
void watchdog_enable(BOOL on)
{
    std::lock_guard guard(tp::lock());
    m_watchdogEnabled = on;
}
void watchdog_refresh(void)
{
    std::lock_guard guard(tp::lock());
    ++m_watchdogRefreshes;
}
