/* The time of a touch sample on the monotonic clock. tslib hands each sample the time
 * its input device gave it: an evdev device stamps its events on the monotonic clock
 * once asked to (EVIOCSCLOCKID), other devices and modules stamp the wall clock (or
 * nothing). A wall-clock stamp is moved onto the monotonic clock by the offset between
 * the two clocks when it is read. A missing stamp, or one later than the read, counts
 * as the time of the read; so does one that is no time at all. */
#ifndef TOUCH_SAMPLE_TIME_H
#define TOUCH_SAMPLE_TIME_H

#include "kit_types.h"

/* The clocks when the samples are read. */
struct TouchReadClock
{
    U64 monotonicNs;      /* now, on the monotonic clock */
    S64 wallAheadNs;      /* wall clock minus monotonic clock, now */
    bool monotonicStamps; /* the device stamps on the monotonic clock */
};

inline U64 touch_sample_ns(S64 stampSeconds, S64 stampMicroseconds, const TouchReadClock& clock)
{
    /* Beyond this the nanoseconds would not fit; no clock of this century is there. */
    constexpr S64 SECONDS_MAX = 9000000000LL;
    if (stampSeconds == 0 && stampMicroseconds == 0) return clock.monotonicNs;
    if (stampSeconds >= SECONDS_MAX || stampMicroseconds < 0 || stampMicroseconds >= 1000000)
        return clock.monotonicNs;
    if (stampSeconds < 0) return 0;
    S64 ns = stampSeconds * 1000000000LL + stampMicroseconds * 1000LL;
    if (!clock.monotonicStamps) ns -= clock.wallAheadNs;
    if (ns <= 0) return 0;
    return static_cast<U64>(ns) > clock.monotonicNs ? clock.monotonicNs : static_cast<U64>(ns);
}

#endif /* TOUCH_SAMPLE_TIME_H */
