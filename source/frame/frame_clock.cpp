/* The frame clock: milliseconds since the end of PelmarMainInit, modulo 2^32. Kept in a
 * file of its own so that a test platform with its own clock can stand in for it. */
#include "frame_internal.h"
#include "platform.h"
#include "platform_os.h"

U32 ticks(void)
{
    return get_uptime_milliseconds() - startTick.load();
}
