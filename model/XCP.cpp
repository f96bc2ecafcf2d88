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
uint32_T lastTicks = 0U;
uint32_T cnt_daq_5ms = 5U;
uint32_T cnt_daq_10ms = 10U;
uint32_T cnt_daq_100ms = 100U;

/* The part of delta beyond the counter is dropped, not carried. */
void _Countdown(uint32_T* pCounter, uint32_T reload, uint32_T delta, uint eventId)
{
    if (*pCounter <= delta)
    {
        *pCounter = reload;
        (void)Xcp_DoDaqForEvent(eventId);
    }
    else
    {
        *pCounter -= delta;
    }
}
} // namespace

void Timed_Trigger_XCP_Init(void)
{
    if (Xcp_EnterCritical() == 0) return;
    lastTicks = 0U;
    cnt_daq_5ms = 5U;
    cnt_daq_10ms = 10U;
    cnt_daq_100ms = 100U;
    Xcp_LeaveCritical();
}

void Timed_Trigger_XCP(void)
{
    if (Xcp_EnterCritical() == 0) return;
    const uint32_T now = ticks();
    if (lastTicks == 0U || lastTicks > now) lastTicks = now;
    const uint32_T delta = now - lastTicks;
    lastTicks = now;
    _Countdown(&cnt_daq_5ms, 5U, delta, 0U);
    _Countdown(&cnt_daq_10ms, 10U, delta, 1U);
    _Countdown(&cnt_daq_100ms, 100U, delta, 2U);
    Xcp_CmdProcessor();
    Xcp_LeaveCritical();
}
