/* The simulated buzzer: the terminal's on/off/timed/mute logic, switched by buzzer
 * messages to the gateway (127 on, 0 off) instead of the buzzer LED. */
#include <atomic>
#include "buzzer.h"
#include "gw_links.h"
#include "platform_os.h"
#include "sim_gateway_link.h"
#include "sim_platform.h"

namespace
{
constexpr U16 BUZZER_ON_VALUE = 127;
constexpr U16 BUZZER_OFF_VALUE = 0;

/* Driven from the frame thread and switched off from the tick thread. */
std::atomic<bool> m_bMuted{false};
std::atomic<bool> m_bOn{false};

void send(U16 value)
{
    /* The link is cleared by the gateway link when its connection closes. */
    NetConnection* pLink = gw_link_get(GW_LINK_BUZZER);
    if (pLink != nullptr)
    {
        sim_gateway_send_buzzer(pLink, value);
    }
}

void _buzzer_timer_callback(void)
{
    if (!m_bMuted && m_bOn)
    {
        send(BUZZER_OFF_VALUE);
        m_bOn = false;
    }
}
} // namespace

void buzzer_init(void) {}

BOOL buzzer_is_muted(void)
{
    return m_bMuted ? 1 : 0;
}

void buzzer_out(U32 on)
{
    const bool bOn = on != 0;
    if (!m_bMuted && bOn != m_bOn)
    {
        send(bOn ? BUZZER_ON_VALUE : BUZZER_OFF_VALUE);
        m_bOn = bOn;
    }
}

void buzzer_out_timed(U32 ms)
{
    timer_register(_buzzer_timer_callback, ms, 0);
    if (!m_bMuted && !m_bOn)
    {
        send(BUZZER_ON_VALUE);
        m_bOn = true;
    }
}

void buzzer_mute(BOOL mute)
{
    if (mute != 0 && !m_bMuted && m_bOn)
    {
        send(BUZZER_OFF_VALUE);
        m_bOn = false;
    }
    m_bMuted = mute != 0;
}

void buzzer_gateway_attach(void* pConnection)
{
    gw_link_set(GW_LINK_BUZZER, static_cast<NetConnection*>(pConnection));
}
