/* Watchdog probe of the test rig: sets a time-out, refreshes a number of times and
 * then either closes with the magic character (watchdog stopped) or leaves without
 * it, so that the missed refresh fires the watchdog. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

/* Takes the watchdog through one run: open, report, set the time-out, refresh at a fixed interval,
   then leave in the way the last argument chooses. Opening the device starts the timer, so from
   there on the refreshes have to come sooner than the time-out. Results go to standard output as
   one line per step. */
int main(int argc, char** argv)
{
    if (argc != 5 || (strcmp(argv[4], "close") != 0 && strcmp(argv[4], "stay") != 0))
    {
        fprintf(stderr, "usage: rig-wdt TIMEOUT_S KEEPALIVES INTERVAL_MS close|stay\n");
        return 2;
    }
    int timeout = atoi(argv[1]), kicks = atoi(argv[2]), interval = atoi(argv[3]);
    int fd = open("/dev/watchdog", O_WRONLY);
    if (fd < 0)
    {
        printf("open /dev/watchdog: %s\n", strerror(errno));
        return 1;
    }
    struct watchdog_info info;
    if (ioctl(fd, WDIOC_GETSUPPORT, &info) == 0) printf("identity %.32s\n", (const char*)info.identity);
    int status = -1;
    if (ioctl(fd, WDIOC_GETBOOTSTATUS, &status) == 0) printf("bootstatus %d\n", status);
    if (ioctl(fd, WDIOC_SETTIMEOUT, &timeout) < 0)
    {
        printf("WDIOC_SETTIMEOUT: %s\n", strerror(errno));
        return 1;
    }
    /* The driver may settle on another value than the one asked for, so the time-out printed is
       the one read back. */
    int readback = 0;
    if (ioctl(fd, WDIOC_GETTIMEOUT, &readback) < 0)
    {
        printf("WDIOC_GETTIMEOUT: %s\n", strerror(errno));
        return 1;
    }
    printf("timeout %d\n", readback);
    for (int i = 0; i < kicks; ++i)
    {
        if (ioctl(fd, WDIOC_KEEPALIVE, 0) < 0)
        {
            printf("WDIOC_KEEPALIVE: %s\n", strerror(errno));
            return 1;
        }
        printf("keepalive ok\n");
        /* Flushed at once, since a reset of the machine would lose buffered lines. */
        fflush(stdout);
        usleep((useconds_t)interval * 1000);
    }
    if (strcmp(argv[4], "close") == 0)
    {
        /* The driver takes a "V" written before the close as leave to stop the timer. */
        if (write(fd, "V", 1) != 1)
        {
            printf("magic write: %s\n", strerror(errno));
            return 1;
        }
        printf("magic close\n");
    }
    else
    {
        printf("leaving without magic close\n");
    }
    close(fd);
    return 0;
}
