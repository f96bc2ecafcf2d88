/* What the touch driver reports, one state a main-loop pass, from the samples read
 * since. Newest position first of all, but a press never vanishes: a tap shorter than
 * one pass (press and release read together) is reported as PRESSED, then RELEASED in
 * a later pass, so the hot areas see both edges; and each of those states lasts long
 * enough for the application's 10 ms task to see the button flag it sets. Pure
 * bookkeeping over a caller's clock, no device access. */
#ifndef TOUCH_REPORT_H
#define TOUCH_REPORT_H

#include <array>
#include <cstddef>

#include "kit_types.h"

class TouchReport
{
public:
    /* A press or release that was read at once after the other is reported for this
     * long before the next one: five ticks of the 10 ms task. A longer touch is not
     * delayed, nor is a held touch's move. */
    static constexpr U64 MIN_STATE_MS = 50;

    /* One sample as read: a pressed sample at x, y, or a release (which keeps the
     * position of the press it ends). */
    void add(S32 x, S32 y, bool pressed);
    /* The next state at time nowNs (of a monotonic clock): the oldest one not yet
     * reported, once the state it replaces has lasted MIN_STATE_MS (a move of the same
     * state at once); else the last. */
    TOUCHSTATE_T take(U64 nowNs);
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
    bool m_changed = false; /* m_last's state was taken at m_changedAtNs */
    U64 m_changedAtNs = 0;
    std::array<TOUCHSTATE_T, CAPACITY> m_pending{};
    size_t m_head = 0;
    size_t m_count = 0;
};

#endif /* TOUCH_REPORT_H */
