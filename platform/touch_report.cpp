/* The touch driver's report: the finger judged by the samples' own times, and the taps
 * shown one after another. */
#include "touch_report.h"

namespace
{
constexpr U64 NS_PER_MS = 1000000;
constexpr U64 MIN_RELEASE_NS = TouchReport::MIN_RELEASE_MS * NS_PER_MS;
constexpr U64 MIN_STATE_NS = TouchReport::MIN_STATE_MS * NS_PER_MS;
} // namespace

void TouchReport::add(S32 x, S32 y, bool pressed, U64 atNs)
{
    if (atNs < m_lastSampleNs) atNs = m_lastSampleNs;
    m_lastSampleNs = atNs;
    if (!pressed)
    {
        if (m_finger == Finger::Down)
        {
            m_finger = Finger::Lifting;
            m_liftedAtNs = atNs;
        }
        return;
    }
    /* A press after a real release begins a touch of its own; after a shorter one it
     * goes on with the touch that was lifting. */
    if (m_finger == Finger::Lifting && atNs - m_liftedAtNs >= MIN_RELEASE_NS) end_touch();
    m_finger = Finger::Down;
    m_fingerAt = {x, y};
}

void TouchReport::end_touch(void)
{
    m_finger = Finger::Up;
    if (m_showing == Showing::Finger)
    {
        /* Shown pressed already: it stays so for what remains of its shortest time. */
        m_showing = Showing::Tap;
        m_tapAt = m_fingerAt;
        return;
    }
    /* While another tap is shown, at most MAX_WAITING wait for their turn; else one
     * more, the one the next pass shows. */
    const int room = (m_showing == Showing::Tap) ? MAX_WAITING : MAX_WAITING + 1;
    if (m_waitingCount >= room) return;
    m_waiting[static_cast<size_t>((m_waitingFirst + m_waitingCount) % WAITING_SLOTS)] = m_fingerAt;
    ++m_waitingCount;
}

TOUCHSTATE_T TouchReport::show(Point at, TOUCHSTATUS_T state)
{
    m_shown = {at.x, at.y, state};
    return m_shown;
}

TOUCHSTATE_T TouchReport::take(U64 nowNs)
{
    if (m_finger == Finger::Lifting && nowNs >= m_liftedAtNs + MIN_RELEASE_NS) end_touch();

    switch (m_showing)
    {
        case Showing::Finger:
            return show(m_fingerAt, TOUCH_PRESSED);
        case Showing::Tap:
            if (nowNs < m_pressShownAtNs + MIN_STATE_NS) return show(m_tapAt, TOUCH_PRESSED);
            /* Its release, for one pass: the click. */
            m_showing = Showing::TapRelease;
            return show(m_tapAt, TOUCH_RELEASED);
        case Showing::TapRelease:
        case Showing::Nothing:
        default:
            break;
    }

    /* The next in line: the oldest tap waiting, else the finger while it is down. */
    m_pressShownAtNs = nowNs;
    if (m_waitingCount > 0)
    {
        m_showing = Showing::Tap;
        m_tapAt = m_waiting[static_cast<size_t>(m_waitingFirst)];
        m_waitingFirst = (m_waitingFirst + 1) % WAITING_SLOTS;
        --m_waitingCount;
        return show(m_tapAt, TOUCH_PRESSED);
    }
    if (m_finger != Finger::Up)
    {
        m_showing = Showing::Finger;
        return show(m_fingerAt, TOUCH_PRESSED);
    }
    m_showing = Showing::Nothing;
    if (m_shown.state == TOUCH_PRESSED) m_shown.state = TOUCH_RELEASED;
    return m_shown;
}

void TouchReport::flush(void)
{
    const TOUCHSTATE_T shown = m_shown;
    *this = TouchReport{};
    m_shown = shown;
}

void TouchReport::release(void)
{
    flush();
    if (m_shown.state == TOUCH_PRESSED) m_shown.state = TOUCH_RELEASED;
}

void TouchReport::reset(void)
{
    *this = TouchReport{};
}
