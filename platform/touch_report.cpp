/* The touch driver's report: the newest sample of a pass, with the quick tap latched. */
#include "touch_report.h"

namespace
{
constexpr U64 NS_PER_MS = 1000000;
} // namespace

void TouchReport::add(S32 x, S32 y, bool pressed)
{
    if (pressed)
    {
        m_newest = {x, y, TOUCH_PRESSED};
        m_pressRead = true;
    }
    else
    {
        m_newest.state = TOUCH_RELEASED;
    }
}

TOUCHSTATE_T TouchReport::take(U64 nowNs)
{
    const bool pressRead = m_pressRead;
    m_pressRead = false;
    if (m_latched)
    {
        /* Taps and touches read meanwhile are not queued: the newest counts when the
         * tap has been shown. */
        if (nowNs - m_latchedAtNs < MIN_STATE_MS * NS_PER_MS) return m_shown;
        m_latched = false;
        /* The tap's own release first, so it clicks; a touch read since follows in the
         * next pass. */
        m_shown =
            (m_newest.state == TOUCH_PRESSED) ? TOUCHSTATE_T{m_shown.x, m_shown.y, TOUCH_RELEASED} : m_newest;
        return m_shown;
    }
    if (m_newest.state == TOUCH_RELEASED && pressRead && m_shown.state != TOUCH_PRESSED)
    {
        /* Pressed and released between two passes. */
        m_shown = {m_newest.x, m_newest.y, TOUCH_PRESSED};
        m_latched = true;
        m_latchedAtNs = nowNs;
        return m_shown;
    }
    if (m_newest.state == TOUCH_RELEASED && m_shown.state == TOUCH_PRESSED &&
        nowNs - m_pressShownAtNs < MIN_STATE_MS * NS_PER_MS)
    {
        /* Released before the press was shown as long as a quick tap: the press and the
         * release fell in two close passes, and the 10 ms task may not have seen it. */
        m_latched = true;
        m_latchedAtNs = m_pressShownAtNs;
        return m_shown;
    }
    /* A release and a press at one pass under a touch shown down end as a press: the
     * newest state, with no release in between. */
    if (m_newest.state == TOUCH_PRESSED && m_shown.state != TOUCH_PRESSED) m_pressShownAtNs = nowNs;
    m_shown = m_newest;
    return m_shown;
}

void TouchReport::flush(void)
{
    m_shown = m_newest;
    m_pressRead = false;
    m_latched = false;
}

void TouchReport::reset(void)
{
    *this = TouchReport{};
}
