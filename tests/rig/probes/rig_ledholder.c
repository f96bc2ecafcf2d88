/* LED holder of the test rig: registers one LED through uleds and logs every
 * brightness write that the rig's uleds reports, one line "time_ns seq value",
 * time in CLOCK_MONOTONIC nanoseconds of the guest. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/uleds.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The record the rig's uleds returns for reads of at least its size. */
struct uleds_log_rec
{
    uint64_t time_ns;
    int32_t brightness;
    uint32_t seq;
};

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: rig-ledholder NAME MAX_BRIGHTNESS LOGFILE\n");
        return 2;
    }
    int fd = open("/dev/uleds", O_RDWR);
    if (fd < 0)
    {
        printf("open /dev/uleds: %s\n", strerror(errno));
        return 1;
    }
    struct uleds_user_dev dev;
    memset(&dev, 0, sizeof dev);
    snprintf(dev.name, sizeof dev.name, "%s", argv[1]);
    dev.max_brightness = atoi(argv[2]);
    if (write(fd, &dev, sizeof dev) != (ssize_t)sizeof dev)
    {
        printf("register %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    int log = open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0)
    {
        printf("%s: %s\n", argv[3], strerror(errno));
        return 1;
    }
    for (;;)
    {
        struct uleds_log_rec rec;
        ssize_t n = read(fd, &rec, sizeof rec);
        if (n < 0 && errno == EINTR) continue;
        if (n != (ssize_t)sizeof rec)
        {
            printf("read: %s\n", n < 0 ? strerror(errno) : "short record (uleds without log?)");
            return 1;
        }
        char line[96];
        int len = snprintf(line, sizeof line, "%llu %u %d\n", (unsigned long long)rec.time_ns, rec.seq,
                           rec.brightness);
        if (write(log, line, (size_t)len) != len) return 1;
    }
}
