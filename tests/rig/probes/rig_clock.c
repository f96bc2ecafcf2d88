/* Clock probe of the test rig: prints the guest's CLOCK_MONOTONIC in seconds, the
 * clock of the rig's LED and CAN logs. */
#include <stdio.h>
#include <time.h>

int main(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    return 0;
}
