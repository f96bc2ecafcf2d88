/* State shared by the application frame's own files. */
#ifndef FRAME_INTERNAL_H
#define FRAME_INTERNAL_H

#include <atomic>
#include "kit_types.h"

/* get_uptime_milliseconds() at the end of PelmarMainInit: the zero of ticks(). Read by the
 * XCP slave on the signal thread, hence atomic. */
extern std::atomic<U32> startTick;

#endif /* FRAME_INTERNAL_H */
