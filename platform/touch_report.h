/* What the touch driver reports, one state a main-loop pass, judged by the samples' own
 * times, not by where the passes fall. A release shorter than MIN_RELEASE_MS (from the
 * release sample to the next press sample) is a pen-up glitch and no release; a release
 * is shown once MIN_RELEASE_MS have passed without a new press. While the finger is
 * down the newest position is shown. Each tap (a press, then a real release) is shown
 * pressed for at least MIN_STATE_MS, long enough for the application's 10 ms task to
 * see a button's press, then released for at least one pass, so it clicks once; taps
 * read while an earlier one is still shown wait their turn, at most MAX_WAITING of
 * them (later ones are dropped). Pure bookkeeping over a caller's monotonic clock, no
 * device access. */
#ifndef TOUCH_REPORT_H
#define TOUCH_REPORT_H

#include <array>

#include "kit_types.h"

class TouchReport
{
public:
    /* How long a tap is shown pressed at least: five ticks of the 10 ms task. */
    static constexpr U64 MIN_STATE_MS = 50;
    /* A shorter release is a pen-up glitch. */
    static constexpr U64 MIN_RELEASE_MS = 30;
    static constexpr int MAX_WAITING = 4;

    /* One sample as read, at its own time atNs (of the clock take is given): a pressed
     * sample at x, y, or a release (which keeps the position of the press it ends).
     * Samples come in their order; one stamped before the sample ahead of it counts
     * at that one's time. */
    void add(S32 x, S32 y, bool pressed, U64 atNs);
    /* The state of the pass at time nowNs. */
    TOUCHSTATE_T take(U64 nowNs);
    /* The last state reported, without taking anything. */
    TOUCHSTATE_T last(void) const { return m_shown; }
    /* Everything read is forgotten; the state shown stays. */
    void flush(void);
    /* Everything read is forgotten, and the touch is shown released until a new press. */
    void release(void);
    void reset(void);

private:
    enum class Finger
    {
        Up,
        Down,
        Lifting /* released, not yet for MIN_RELEASE_MS */
    };
    enum class Showing
    {
        Nothing,
        Finger,    /* the finger, pressed at its newest position */
        Tap,       /* an ended touch, pressed */
        TapRelease /* an ended touch, released for this pass */
    };
    struct Point
    {
        S32 x;
        S32 y;
    };

    /* The touch of the finger ended at its release: it is a tap to show. */
    void end_touch(void);
    TOUCHSTATE_T show(Point at, TOUCHSTATUS_T state);

    TOUCHSTATE_T m_shown = {0, 0, TOUCH_NONE};

    /* The finger, from the samples. */
    Finger m_finger = Finger::Up;
    Point m_fingerAt = {0, 0};
    U64 m_liftedAtNs = 0;
    U64 m_lastSampleNs = 0;

    /* What the passes show now, and since when it is shown pressed. */
    Showing m_showing = Showing::Nothing;
    Point m_tapAt = {0, 0};
    U64 m_pressShownAtNs = 0;

    /* Ended taps not shown yet, oldest first: those waiting behind the tap shown, and
     * the one that a pass without a tap shown takes next. */
    static constexpr int WAITING_SLOTS = MAX_WAITING + 1;
    std::array<Point, WAITING_SLOTS> m_waiting{};
    int m_waitingFirst = 0;
    int m_waitingCount = 0;
};

#endif /* TOUCH_REPORT_H */
