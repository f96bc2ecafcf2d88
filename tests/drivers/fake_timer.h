/* A test-driven stand-in for the timer service: one-shot and periodic entries in 10 ms
 * ticks, registering a callback again replaces its entry, and time moves only when the
 * test says so. Callbacks run on the thread that advances the clock, outside the
 * table's lock, as on the terminal. */
#ifndef FAKE_TIMER_H
#define FAKE_TIMER_H

#include "kit_types.h"

void fake_timer_reset(void);
void fake_timer_advance_ms(U32 ms); /* in 10 ms ticks, running what falls due */
U64 fake_timer_now_ms(void);
U32 fake_timer_registrations(void);
bool fake_timer_pending(TIMERCALLBACKFUNC_T callback);
/* Runs `hook` once, on the next tick that has callbacks due, after they were collected
 * and the table's lock released and before they are called: the moment another thread
 * can act between the two on the terminal. */
void fake_timer_run_in_the_gap(void (*hook)(void));

#endif /* FAKE_TIMER_H */
