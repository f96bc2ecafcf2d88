/* Serial probe of the test rig: opens a port raw at a given speed, waits for a
 * number of bytes from the host end and prints them in hex, then writes a reply. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* Carries out one exchange on a serial port, receive first and reply second, and reports its
   stages on standard output. The port is made raw and emptied before "open" is printed, so a
   driver of the probe can take that line as the signal to send. Received bytes collect in buf,
   which is reused for the decoded reply once they are printed. Bad usage exits with 2, a reported
   failure with 1. */
static speed_t speed_of(long baud)
{
    switch (baud)
    {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 230400:
            return B230400;
        default:
            return B115200;
    }
}

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        fprintf(stderr, "usage: rig-serial DEV BAUD EXPECT_BYTES TIMEOUT_MS REPLY_HEX\n");
        return 2;
    }
    int fd = open(argv[1], O_RDWR | O_NOCTTY);
    if (fd < 0)
    {
        printf("open %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    struct termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, speed_of(atol(argv[2])));
    cfsetospeed(&t, speed_of(atol(argv[2])));
    if (tcsetattr(fd, TCSANOW, &t) < 0)
    {
        printf("tcsetattr: %s\n", strerror(errno));
        return 1;
    }
    /* Drops bytes that came in under the earlier settings. It has to precede the "open" line, or
       it could discard what the host sends on seeing it. */
    tcflush(fd, TCIOFLUSH);
    printf("open\n");
    fflush(stdout);
    int want = atoi(argv[3]), timeout = atoi(argv[4]), got = 0;
    unsigned char buf[4096];
    while (got < want && got < (int)sizeof buf)
    {
        struct pollfd p = {.fd = fd, .events = POLLIN};
        /* The time-out starts afresh with each wait, so it limits the gap between arrivals, not
           the whole reception. */
        if (poll(&p, 1, timeout) <= 0)
        {
            printf("timeout after %d bytes\n", got);
            return 1;
        }
        ssize_t n = read(fd, buf + got, (size_t)(want - got));
        if (n > 0) got += (int)n;
    }
    printf("received ");
    for (int i = 0; i < got; ++i)
        printf("%02x", buf[i]);
    printf("\n");
    fflush(stdout);
    const char* hex = argv[5];
    size_t len = strlen(hex) / 2;
    for (size_t i = 0; i < len; ++i)
    {
        /* Two digits make one byte: "4f0a" has len 2 and gives 4f, then 0a. */
        char byte[3] = {hex[2 * i], hex[2 * i + 1], 0};
        buf[i] = (unsigned char)strtoul(byte, NULL, 16);
    }
    if (write(fd, buf, len) != (ssize_t)len)
    {
        printf("write: %s\n", strerror(errno));
        return 1;
    }
    /* Waits until the reply has left the port before reporting it. */
    tcdrain(fd);
    printf("replied %zu\n", len);
    return 0;
}
