/* XCP event timing (generated): raised every 10 ms by the application's rate task. */
#ifndef XCP_TIMING_H
#define XCP_TIMING_H

void Timed_Trigger_XCP(void);
/* Back to the start state of the event counters (first call raises nothing). */
void Timed_Trigger_XCP_Init(void);

#endif /* XCP_TIMING_H */
