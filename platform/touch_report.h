/* What the touch driver reports, one state a main-loop pass, from the samples read
 * since: the newest of them, at the newest position. Two exceptions keep what the user
 * meant. A tap shorter than one pass (press and release read at one pass, while the
 * touch was shown up) is shown pressed for long enough for the application's 10 ms
 * task to see the button's press, then released, so it clicks once; so is a press
 * whose release is read at a pass sooner than that. And a release
 * followed by a press at one pass while the touch is shown down (a pen-up glitch) is no
 * release. Nothing older is queued. Pure bookkeeping over a caller's clock, no device
 * access. */
#ifndef TOUCH_REPORT_H
#define TOUCH_REPORT_H

#include "kit_types.h"

class TouchReport
{
public:
    /* How long a quick tap is shown pressed: five ticks of the 10 ms task. */
    static constexpr U64 MIN_STATE_MS = 50;

    /* One sample as read: a pressed sample at x, y, or a release (which keeps the
     * position of the press it ends). */
    void add(S32 x, S32 y, bool pressed);
    /* The state of the pass at time nowNs (of a monotonic clock). */
    TOUCHSTATE_T take(U64 nowNs);
    /* The last state reported, without taking anything. */
    TOUCHSTATE_T last(void) const { return m_shown; }
    /* What was read becomes the state at once; a latched tap ends. */
    void flush(void);
    void reset(void);

private:
    TOUCHSTATE_T m_shown = {0, 0, TOUCH_NONE};
    /* The newest sample read, as a state. */
    TOUCHSTATE_T m_newest = {0, 0, TOUCH_NONE};
    /* A pressed sample was read since the last take. */
    bool m_pressRead = false;
    /* A quick tap is shown pressed since m_latchedAtNs. */
    bool m_latched = false;
    U64 m_latchedAtNs = 0;
    /* When the touch shown last turned pressed. */
    U64 m_pressShownAtNs = 0;
};

#endif /* TOUCH_REPORT_H */
