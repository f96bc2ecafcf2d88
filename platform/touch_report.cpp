/* The touch driver's report: pending states, one handed out per call. */
#include "touch_report.h"

// Queues samples in a ring of pending states and hands them out in order. A sample in the same
// state as the newest pending one replaces it, so the queue alternates between pressed and
// released; take moves the oldest into m_last, which add compares against while the queue is
// empty.
void TouchReport::add(S32 x, S32 y, bool pressed)
{
    const TOUCHSTATE_T& previous = newest();
    const TOUCHSTATE_T state =
        pressed ? TOUCHSTATE_T{x, y, TOUCH_PRESSED} : TOUCHSTATE_T{previous.x, previous.y, TOUCH_RELEASED};
    if (m_count != 0 && previous.state == state.state)
    {
        /* The same press moved on, or a repeated release: only the newest counts. */
        newest() = state;
        return;
    }
    if (m_count == 0 && previous.state == state.state && previous.x == state.x && previous.y == state.y)
        return;
    if (m_count == CAPACITY)
    {
        drop_oldest();
        drop_oldest();
    }
    at(m_count) = state;
    ++m_count;
}

namespace
{
constexpr U64 NS_PER_MS = 1000000;
} // namespace

TOUCHSTATE_T TouchReport::take(U64 nowNs)
{
    if (m_count == 0) return m_last;
    const TOUCHSTATE_T next = at(0);
    if (next.state != m_last.state)
    {
        // A change taken at 100 ms holds back the next one until 150 ms; the very first change has
        // no such wait.
        if (m_changed && nowNs - m_changedAtNs < MIN_STATE_MS * NS_PER_MS) return m_last;
        m_changed = true;
        m_changedAtNs = nowNs;
    }
    m_last = next;
    drop_oldest();
    return m_last;
}

void TouchReport::flush(void)
{
    m_last = newest();
    m_head = 0;
    m_count = 0;
}

void TouchReport::reset(void)
{
    *this = TouchReport{};
}

void TouchReport::drop_oldest(void)
{
    m_head = (m_head + 1) % CAPACITY;
    --m_count;
}
