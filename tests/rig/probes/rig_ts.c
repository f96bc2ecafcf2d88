/* Touch probe of the test rig: reads calibrated samples through tslib from the
 * device named by TSLIB_TSDEVICE and prints "x y pressure" for each. */
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <tslib.h>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: rig-ts SAMPLES TIMEOUT_MS\n");
        return 2;
    }
    const char* dev = getenv("TSLIB_TSDEVICE");
    struct tsdev* ts = ts_open(dev ? dev : "/dev/input/event0", 1);
    if (!ts)
    {
        perror("ts_open");
        return 1;
    }
    if (ts_config(ts))
    {
        perror("ts_config");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    int want = atoi(argv[1]), timeout = atoi(argv[2]), got = 0;
    while (got < want)
    {
        struct pollfd p = {.fd = ts_fd(ts), .events = POLLIN};
        if (poll(&p, 1, timeout) <= 0)
        {
            printf("timeout after %d samples\n", got);
            return 1;
        }
        struct ts_sample s;
        while (got < want && ts_read(ts, &s, 1) == 1)
        {
            printf("%d %d %u\n", s.x, s.y, s.pressure);
            fflush(stdout);
            ++got;
        }
    }
    ts_close(ts);
    return 0;
}
