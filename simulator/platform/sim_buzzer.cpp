/* The simulated buzzer: the terminal's on/off/timed/mute logic, switched by buzzer
 * messages to the gateway (127 on, 0 off) instead of the buzzer LED. Beeps come from the
 * frame thread and the off timer from the tick thread, so the state and its message sit
 * under one lock, as on the terminal: a test of the state and the switch it decides on
 * are one step. Lock order: the buzzer lock, then the timer table's lock (the off timer is
 * deregistered and registered with the buzzer lock held; timer callbacks run after the
 * table lock is released), then the gateway link's lock inside the send. */
#include <mutex>
#include "buzzer.h"
#include "gw_links.h"
#include "platform_os.h"
#include "sim_gateway_link.h"
#include "sim_platform.h"

namespace
{
constexpr U16 BUZZER_ON_VALUE = 127;
constexpr U16 BUZZER_OFF_VALUE = 0;

std::mutex m_lock;
bool m_bMuted = false;
bool m_bOn = false;

/* Under the lock. */
void send(U16 value)
{
    /* The link is cleared by the gateway link when its connection closes. */
    NetConnection* pLink = gw_link_get(GW_LINK_BUZZER);
    if (pLink != nullptr)
    {
        sim_gateway_send_buzzer(pLink, value);
    }
}

/* Under the lock. */
void switch_off_unless_muted(void)
{
    if (!m_bMuted && m_bOn)
    {
        send(BUZZER_OFF_VALUE);
        m_bOn = false;
    }
}

/* The one-shot off timer runs on the tick thread, which collects a due callback and calls
 * it after releasing the table lock: any number of beeps can be asked for in between, and
 * that call must not end the latest beep. So the buzzer counts the off calls still to
 * come (entries in the table and calls already collected); only the last of them belongs
 * to the latest beep. */
U32 m_offCallsToCome = 0;
/* Whether that last call switches off: only while the latest request was a timed beep. A
 * later buzzer_out (a continuous tone, or a beep switched off and a tone on again) wins
 * over the beep's timer, which then runs out without a say. */
bool m_offTimerOwnsTone = false;

void _buzzer_timer_callback(void)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_offCallsToCome > 0) --m_offCallsToCome;
    if (m_offCallsToCome > 0) return; /* a later beep's timer is still to come */
    if (m_offTimerOwnsTone) switch_off_unless_muted();
}
} // namespace

void buzzer_init(void)
{
    std::lock_guard<std::mutex> guard(m_lock);
    /* Started after the timers: no off timer of an earlier start is left in their table. */
    m_offCallsToCome = 0;
    m_offTimerOwnsTone = false;
}

BOOL buzzer_is_muted(void)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bMuted ? 1 : 0;
}

void buzzer_out(U32 on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bMuted) return;
    /* Also when the buzzer already sounds from a beep: from now on the tone is this
     * call's, not the beep's. */
    m_offTimerOwnsTone = false;
    const bool bOn = on != 0;
    if (bOn != m_bOn)
    {
        send(bOn ? BUZZER_ON_VALUE : BUZZER_OFF_VALUE);
        m_bOn = bOn;
    }
}

void buzzer_out_timed(U32 ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    /* Registering under the lock keeps the off timer from running between the
     * registration and the switch-on; a new beep replaces the old timer, so a sounding
     * beep goes on for the new length. */
    if (timer_deregister(_buzzer_timer_callback) && m_offCallsToCome > 0) --m_offCallsToCome;
    if (timer_register(_buzzer_timer_callback, ms, 0)) ++m_offCallsToCome;
    m_offTimerOwnsTone = true;
    if (!m_bMuted && !m_bOn)
    {
        send(BUZZER_ON_VALUE);
        m_bOn = true;
    }
}

void buzzer_mute(BOOL mute)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (mute != 0)
    {
        switch_off_unless_muted();
    }
    m_bMuted = mute != 0;
}

void buzzer_gateway_attach(void* pConnection)
{
    gw_link_set(GW_LINK_BUZZER, static_cast<NetConnection*>(pConnection));
}
