/* What the touch driver reports to its caller, one state per call, from the samples
 * read since the last call. Newest position first of all, but a press never vanishes:
 * a tap shorter than one main-loop pass (press and release read at one call) is
 * reported as PRESSED, then RELEASED at the next call, so the hot areas see both edges.
 * Pure bookkeeping, no device access. */
#ifndef TOUCH_REPORT_H
#define TOUCH_REPORT_H

#include <array>
#include <cstddef>

#include "kit_types.h"

class TouchReport
{
public:
    /* One sample as read: a pressed sample at x, y, or a release (which keeps the
     * position of the press it ends). */
    void add(S32 x, S32 y, bool pressed);
    /* The next state for the caller: the oldest one not yet reported, else the last. */
    TOUCHSTATE_T take(void);
    /* The last state reported, without taking anything. */
    TOUCHSTATE_T last(void) const { return m_last; }
    /* Drops what is not yet reported; the newest of it becomes the last state. */
    void flush(void);
    void reset(void);

private:
    /* Taps queued within one pass; when more come, the oldest whole tap (a press and
     * its release) is dropped, so the states still alternate. */
    static constexpr size_t CAPACITY = 8;

    TOUCHSTATE_T& at(size_t i) { return m_pending[(m_head + i) % CAPACITY]; }
    TOUCHSTATE_T& newest(void) { return m_count == 0 ? m_last : at(m_count - 1); }
    void drop_oldest(void);

    TOUCHSTATE_T m_last = {0, 0, TOUCH_NONE};
    std::array<TOUCHSTATE_T, CAPACITY> m_pending{};
    size_t m_head = 0;
    size_t m_count = 0;
};

#endif /* TOUCH_REPORT_H */
