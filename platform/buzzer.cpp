/* The buzzer behind the sysfs LED "buzzer-pwm": on, off, timed beeps with a one-shot
 * off timer, and mute. Beeps come from the main thread, the off timer and the mute from
 * the signal thread, so the state and its sysfs write sit under one lock.
 * Lock order: the buzzer lock, then the timer table's lock (timer_register is called
 * with the buzzer lock held; timer callbacks run after the table lock is released). */
#include "buzzer.h"

#include "pi_mutex.h"
#include "platform.h"
#include "platform_os.h"

namespace
{
constexpr const char* BUZZER_LED = "/sys/class/leds/buzzer-pwm/brightness";
constexpr const char* TONE_ON = "127";
constexpr const char* TONE_OFF = "0";

/* Priority-inheriting, since the real-time signal thread waits on the main thread. */
PiMutex m_lock;
/* The driver treats the buzzer as sounding until a switch-off has been written. */
U32 m_isBuzzerOn = 1;
BOOL m_isMuted = 0;

struct Guard
{
    Guard() { m_lock.lock(); }
    ~Guard() { m_lock.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

/* Under the lock. */
void switch_off_unless_muted(void)
{
    if (!m_isMuted && m_isBuzzerOn)
    {
        write_attribute(BUZZER_LED, TONE_OFF);
        m_isBuzzerOn = 0;
    }
}

/* The one-shot off timer runs on the signal thread, and the timer table calls a due
 * callback after releasing its lock: a beep asked for in between would be cut off by the
 * old beep's timer. So each beep registers the other of two callbacks, and only the one
 * of the latest beep switches off. */
void _buzzer_timer_callback(void);
void _buzzer_timer_callback_next(void);
TIMERCALLBACKFUNC_T m_pLiveTimer = nullptr;

void off_timer_ran(TIMERCALLBACKFUNC_T which)
{
    Guard guard;
    if (which != m_pLiveTimer) return;
    m_pLiveTimer = nullptr;
    switch_off_unless_muted();
}

void _buzzer_timer_callback(void)
{
    off_timer_ran(_buzzer_timer_callback);
}

void _buzzer_timer_callback_next(void)
{
    off_timer_ran(_buzzer_timer_callback_next);
}
} // namespace

void buzzer_init(void)
{
    Guard guard;
    switch_off_unless_muted();
}

void buzzer_out(U32 on)
{
    Guard guard;
    if (m_isMuted || on == m_isBuzzerOn) return;
    write_attribute(BUZZER_LED, on ? TONE_ON : TONE_OFF);
    m_isBuzzerOn = on;
}

void buzzer_out_timed(U32 ms)
{
    Guard guard;
    /* The new beep's timer becomes the live one, so a beep that is still sounding goes on
     * for the new length. The timer runs even while muted; its callback then does nothing.
     * Registering under the lock keeps the off timer from firing between the registration
     * and the switch-on. */
    const TIMERCALLBACKFUNC_T next =
        m_pLiveTimer == _buzzer_timer_callback ? _buzzer_timer_callback_next : _buzzer_timer_callback;
    m_pLiveTimer = timer_register(next, ms, 0) ? next : nullptr;
    if (!m_isMuted && !m_isBuzzerOn)
    {
        write_attribute(BUZZER_LED, TONE_ON);
        m_isBuzzerOn = 1;
    }
}

void buzzer_mute(BOOL mute)
{
    Guard guard;
    if (!mute)
    {
        m_isMuted = 0;
        return;
    }
    switch_off_unless_muted();
    m_isMuted = 1;
}

BOOL buzzer_is_muted(void)
{
    Guard guard;
    return m_isMuted;
}
