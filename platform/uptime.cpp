/* Readings of the monotonic clock in seconds, milliseconds (wrapping after about 49.7
 * days) and microseconds. 64-bit arithmetic throughout: time_t is 32 bits on the board. */
#include <time.h>
#include "platform_os.h"

namespace
{
timespec now(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}
} // namespace

S32 get_uptime_seconds(void)
{
    return static_cast<S32>(now().tv_sec);
}

U32 get_uptime_milliseconds(void)
{
    const timespec ts = now();
    return static_cast<U32>(static_cast<U64>(ts.tv_sec) * 1000u + static_cast<U64>(ts.tv_nsec) / 1000000u);
}

U64 get_uptime_microseconds(void)
{
    const timespec ts = now();
    return static_cast<U64>(ts.tv_sec) * 1000000u + static_cast<U64>(ts.tv_nsec) / 1000u;
}
