/* The benchmarks' stand-in platform: a clock, the kit mutex, and a CAN driver that
 * counts frames and can model the bus: at most `budget` frames accepted per 10 ms
 * window (the driver refuses the rest, as a full transmit queue does). */
#ifndef BENCH_PLATFORM_H
#define BENCH_PLATFORM_H

#include "kit_types.h"

void bench_set_time_ms(U32 ms);
void bench_advance_ms(U32 ms);
/* 0 = unlimited. */
void bench_set_bus_budget(U32 framesPer10ms);
U64 bench_frames_sent(void);
U64 bench_frames_refused(void);
void bench_reset_counts(void);

#endif /* BENCH_PLATFORM_H */
