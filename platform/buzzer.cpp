/* The buzzer behind the sysfs LED "buzzer-pwm": on, off, timed beeps with a one-shot
 * off timer, and mute. Beeps come from the main thread, the off timer and the mute from
 * the signal thread, so the state and its sysfs write sit under one lock.
 * Lock order: the buzzer lock, then the timer table's lock (the off timer is deregistered
 * and registered with the buzzer lock held; timer callbacks run after the table lock is
 * released). */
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
 * callback after releasing its lock: any number of beeps can be asked for between the
 * collection of a due off timer and its call, and that call must not end the latest
 * beep. So the driver counts the off calls still to come (entries in the table and calls
 * already collected); only the last of them belongs to the latest beep. */
U32 m_offCallsToCome = 0;
/* Whether that last call switches off: only while the latest request was a timed beep. A
 * later buzzer_out (a continuous tone, or a beep switched off and a tone on again) wins
 * over the beep's timer, which then runs out without a say. */
bool m_offTimerOwnsTone = false;

void _buzzer_timer_callback(void)
{
    Guard guard;
    if (m_offCallsToCome > 0) --m_offCallsToCome;
    if (m_offCallsToCome > 0) return; /* a later beep's timer is still to come */
    if (m_offTimerOwnsTone) switch_off_unless_muted();
}
} // namespace

void buzzer_init(void)
{
    Guard guard;
    /* Started after the timers: no off timer of an earlier start is left in their table. */
    m_offCallsToCome = 0;
    m_offTimerOwnsTone = false;
    switch_off_unless_muted();
}

void buzzer_out(U32 on)
{
    Guard guard;
    if (m_isMuted) return;
    /* Also when the buzzer already sounds from a beep: from now on the tone is this
     * call's, not the beep's. */
    m_offTimerOwnsTone = false;
    if (on == m_isBuzzerOn) return;
    write_attribute(BUZZER_LED, on ? TONE_ON : TONE_OFF);
    m_isBuzzerOn = on;
}

void buzzer_out_timed(U32 ms)
{
    Guard guard;
    /* The new beep's timer replaces the old one, so a beep that is still sounding goes on
     * for the new length. The timer runs even while muted; its callback then does nothing.
     * Registering under the lock keeps the off timer from running between the
     * registration and the switch-on. */
    if (timer_deregister(_buzzer_timer_callback) && m_offCallsToCome > 0) --m_offCallsToCome;
    if (timer_register(_buzzer_timer_callback, ms, 0)) ++m_offCallsToCome;
    m_offTimerOwnsTone = true;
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
