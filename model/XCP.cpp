/* XCP event timing: measures the time since the previous call with ticks(), raises the
 * event channels 0, 1 and 2 on their countdowns and runs a command pass, so pending
 * commands and slave block uploads advance every 10 ms. Holds the slave's entry lock
 * for its whole body. */
#include "XCP.h"
#include "platform.h"
#include "xcp.h"
#include "xcp_lock.h"

namespace
{
/* ticks() counts whole milliseconds, so a call 10 ms after the previous one may read
 * 9 ms: an event counts as due when its countdown is within this much of zero. */
constexpr int64_t kClockResolutionMs = 1;

uint32_T lastTicks = 0U;
/* Apart from lastTicks: 0 is a reading like any other (at start and at every wrap). */
bool started = false;
/* Time left until each event is due; at or below zero it is overdue by that much. */
int32_T cnt_daq_5ms = 5;
int32_T cnt_daq_10ms = 10;
int32_T cnt_daq_100ms = 100;

/* The remainder carries over, so that on average an event fires once per its period of
 * elapsed time; it fires at most once per call. What is still overdue after a firing is
 * bounded to one firing: a late or coalesced call of the 10 ms task (the signal thread
 * held up for more than a period) is made up by the next call, as the task's own 10 ms
 * messages are; a long stall leaves no more than that one, so the event does not catch
 * up in a burst. */
void _Countdown(int32_T* pCounter, int32_T period, uint32_T delta, uint eventId)
{
    int64_t left = static_cast<int64_t>(*pCounter) - delta;
    if (left <= kClockResolutionMs)
    {
        (void)Xcp_DoDaqForEvent(eventId);
        left += period;
        if (left < 0) left = 0;
    }
    *pCounter = static_cast<int32_T>(left);
}
} // namespace

void Timed_Trigger_XCP_Init(void)
{
    if (Xcp_EnterCritical() == 0) return;
    lastTicks = 0U;
    started = false;
    cnt_daq_5ms = 5;
    cnt_daq_10ms = 10;
    cnt_daq_100ms = 100;
    Xcp_LeaveCritical();
}

void Timed_Trigger_XCP(void)
{
    if (Xcp_EnterCritical() == 0) return;
    const uint32_T now = ticks();
    if (!started)
    {
        lastTicks = now;
        started = true;
    }
    /* Modulo 2^32: across the wrap of ticks() the difference is still the time elapsed. */
    const uint32_T delta = now - lastTicks;
    lastTicks = now;
    _Countdown(&cnt_daq_5ms, 5, delta, 0U);
    _Countdown(&cnt_daq_10ms, 10, delta, 1U);
    _Countdown(&cnt_daq_100ms, 100, delta, 2U);
    Xcp_CmdProcessor();
    Xcp_LeaveCritical();
}
