/* CAN probe of the test rig: configures a controller through libsocketcan and
 * sends, receives or logs frames on a raw socket (the log with the reception time on
 * CLOCK_MONOTONIC). Frames are written as
 * candump does: 123#DEADBEEF, 12345678#01 for extended ids, 123#R for remote. */
#define _GNU_SOURCE
#include <errno.h>
#include <libsocketcan.h>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* Runs one subcommand on a named CAN interface; main selects it by name and argument count, and
   anything that does not match ends in usage with exit code 2. The setup and state commands go
   through libsocketcan and print the controller state by name. The send, recv and dump commands
   take a bound socket from open_raw and convert between text and struct can_frame with parse_frame
   and format_frame. Errors at run time are printed on stdout with exit code 1. Once its log is
   open, dump loops until the process is killed. */
static const char* state_name(int state)
{
    /* The order follows enum can_state of the kernel, 0 for error-active up to 5 for sleeping,
       since the value is used as the index. */
    static const char* names[] = {"ERROR-ACTIVE", "ERROR-WARNING", "ERROR-PASSIVE",
                                  "BUS-OFF",      "STOPPED",       "SLEEPING"};
    return state >= 0 && state < 6 ? names[state] : "UNKNOWN";
}

/* Ends the process on failure, so callers use the returned descriptor without a check. */
static int open_raw(const char* ifname)
{
    int s = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (s < 0)
    {
        printf("socket: %s\n", strerror(errno));
        exit(1);
    }
    struct sockaddr_can addr = {.can_family = AF_CAN, .can_ifindex = (int)if_nametoindex(ifname)};
    /* if_nametoindex gives 0 for an unknown name, and binding a CAN socket to index 0 means all
       interfaces. Without this test a mistyped name would listen on every bus. */
    if (addr.can_ifindex == 0 || bind(s, (struct sockaddr*)&addr, sizeof addr) < 0)
    {
        printf("bind %s: %s\n", ifname, strerror(errno));
        exit(1);
    }
    return s;
}

static void format_frame(const struct can_frame* f, char* out, size_t len)
{
    int n;
    /* The number of digits carries the kind of id: 8 for a 29-bit id, 3 for an 11-bit one. The
       longest text is 8 + 1 + 16 = 25 characters, which fits the 64-byte buffers of the callers. */
    if (f->can_id & CAN_EFF_FLAG)
        n = snprintf(out, len, "%08X#", f->can_id & CAN_EFF_MASK);
    else
        n = snprintf(out, len, "%03X#", f->can_id & CAN_SFF_MASK);
    /* A remote frame has no data bytes even when its length code is not zero, so it must return
       before the data loop. */
    if (f->can_id & CAN_RTR_FLAG)
    {
        snprintf(out + n, len - (size_t)n, "R");
        return;
    }
    for (int i = 0; i < f->can_dlc && i < 8; ++i)
        n += snprintf(out + n, len - (size_t)n, "%02X", f->data[i]);
}

static int parse_frame(const char* text, struct can_frame* f)
{
    memset(f, 0, sizeof *f);
    const char* hash = strchr(text, '#');
    if (!hash) return -1;
    size_t idlen = (size_t)(hash - text);
    /* strtoul stops at the '#', so the id needs no copy of its own. */
    f->can_id = (canid_t)strtoul(text, NULL, 16);
    /* The digit count decides, not the value: 00000123# is an extended frame with id 0x123, while
       123# is a standard frame with the same number. */
    if (idlen == 8) f->can_id |= CAN_EFF_FLAG;
    const char* d = hash + 1;
    if (*d == 'R')
    {
        f->can_id |= CAN_RTR_FLAG;
        return 0;
    }
    /* Takes two hex digits per byte and stops at 8 bytes, the size of data. DEADBEEF gives can_dlc
       4 with DE AD BE EF; nothing after the '#' gives a data frame of length 0. */
    while (d[0] && d[1] && f->can_dlc < 8)
    {
        char byte[3] = {d[0], d[1], 0};
        f->data[f->can_dlc++] = (__u8)strtoul(byte, NULL, 16);
        d += 2;
    }
    return 0;
}

static int usage(void)
{
    fprintf(stderr, "usage: rig-can setup IF BITRATE | state IF | send IF FRAME... |\n"
                    "               recv IF COUNT TIMEOUT_MS | dump IF FILE\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const char *cmd = argv[1], *ifname = argv[2];
    if (strcmp(cmd, "setup") == 0 && argc == 4)
    {
        __u32 rate = (__u32)strtoul(argv[3], NULL, 0);
        /* The kernel refuses new bit timing while the interface is up, so the stop has to come
           before can_set_bitrate. */
        can_do_stop(ifname);
        if (can_set_bitrate(ifname, rate) < 0)
        {
            printf("can_set_bitrate: %s\n", strerror(errno));
            return 1;
        }
        if (can_do_start(ifname) < 0)
        {
            printf("can_do_start: %s\n", strerror(errno));
            return 1;
        }
        struct can_bittiming bt;
        int state = -1;
        /* Reads back the timing in force, since the bit rate reached can differ from the one asked
           for. sample_point is in tenths of a percent: 875 is 87.5 %. */
        if (can_get_bittiming(ifname, &bt) < 0 || can_get_state(ifname, &state) < 0)
        {
            printf("can_get_bittiming/state: %s\n", strerror(errno));
            return 1;
        }
        printf("bitrate %u sample_point %u state %s\n", bt.bitrate, bt.sample_point, state_name(state));
        return 0;
    }
    if (strcmp(cmd, "state") == 0 && argc == 3)
    {
        int state = -1;
        if (can_get_state(ifname, &state) < 0)
        {
            printf("can_get_state: %s\n", strerror(errno));
            return 1;
        }
        printf("state %s\n", state_name(state));
        return 0;
    }
    if (strcmp(cmd, "send") == 0 && argc >= 4)
    {
        int s = open_raw(ifname);
        /* Frames are parsed and sent one at a time, so a bad one ends the run after those before
           it have already gone out. */
        for (int i = 3; i < argc; ++i)
        {
            struct can_frame f;
            if (parse_frame(argv[i], &f) < 0)
            {
                printf("bad frame %s\n", argv[i]);
                return 2;
            }
            if (write(s, &f, sizeof f) != (ssize_t)sizeof f)
            {
                printf("write: %s\n", strerror(errno));
                return 1;
            }
        }
        printf("sent %d\n", argc - 3);
        return 0;
    }
    if (strcmp(cmd, "recv") == 0 && argc == 5)
    {
        int s = open_raw(ifname);
        int want = atoi(argv[3]), got = 0;
        int timeout = atoi(argv[4]);
        /* Printed once the socket is bound, so whoever waits for this line can start sending
           without losing frames. The flush is needed because stdout is fully buffered when it goes
           to a pipe. */
        printf("listening\n");
        fflush(stdout);
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (got < want)
        {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            /* The time left is worked out from the start on each pass, so TIMEOUT_MS covers the
               whole reception and not each frame. With a timeout of 500, a start at 10.900 s and
               now 11.100 s, this is 500 - (1000 - 800) = 300. */
            long left =
                timeout - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
            if (left <= 0) break;
            struct pollfd p = {.fd = s, .events = POLLIN};
            if (poll(&p, 1, (int)left) <= 0) continue;
            struct can_frame f;
            if (read(s, &f, sizeof f) != (ssize_t)sizeof f) continue;
            char text[64];
            format_frame(&f, text, sizeof text);
            printf("%s\n", text);
            fflush(stdout);
            ++got;
        }
        /* Exit code 0 means that all COUNT frames arrived, 1 that the time ran out first. */
        return got == want ? 0 : 1;
    }
    if (strcmp(cmd, "dump") == 0 && argc == 4)
    {
        int s = open_raw(ifname);
        int one = 1;
        /* Makes the kernel attach its reception time to each frame as a control message, which is
           read from msg_control below. */
        setsockopt(s, SOL_SOCKET, SO_TIMESTAMP, &one, sizeof one);
        can_err_mask_t all = CAN_ERR_MASK;
        /* A raw socket gets no error frames by default; this mask asks for every error class. */
        setsockopt(s, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &all, sizeof all);
        FILE* log = fopen(argv[3], "a");
        if (!log)
        {
            printf("%s: %s\n", argv[3], strerror(errno));
            return 1;
        }
        for (;;)
        {
            struct can_frame f;
            char ctrl[CMSG_SPACE(sizeof(struct timeval))];
            struct iovec iov = {.iov_base = &f, .iov_len = sizeof f};
            /* Built anew for each frame because recvmsg overwrites msg_controllen with the length
               it used. */
            struct msghdr msg = {
                .msg_iov = &iov, .msg_iovlen = 1, .msg_control = ctrl, .msg_controllen = sizeof ctrl};
            if (recvmsg(s, &msg, 0) != (ssize_t)sizeof f) continue;
            struct timeval tv = {0, 0};
            for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMP)
                    memcpy(&tv, CMSG_DATA(c), sizeof tv);
            char text[64];
            /* Tested before format_frame because in an error frame the id bits hold error classes
               and not an id. */
            if (f.can_id & CAN_ERR_FLAG)
                snprintf(text, sizeof text, "ERROR#%08X", f.can_id & CAN_ERR_MASK);
            else
                format_frame(&f, text, sizeof text);
            /* The reception time on the guest's CLOCK_MONOTONIC, the clock of the
             * rig's other logs. */
            struct timespec real, mono;
            clock_gettime(CLOCK_REALTIME, &real);
            clock_gettime(CLOCK_MONOTONIC, &mono);
            /* SO_TIMESTAMP stamps are in CLOCK_REALTIME, so the age of the frame is taken on that
               clock and subtracted from the monotonic time. A stamp of 1000.2 s read at 1000.5 s
               real and 50.5 s monotonic gives 50.2 s. The two clocks must be read back to back, as
               any gap between the reads goes into the result. */
            long long ns = (long long)tv.tv_sec * 1000000000LL + tv.tv_usec * 1000LL -
                           ((long long)real.tv_sec * 1000000000LL + real.tv_nsec) +
                           ((long long)mono.tv_sec * 1000000000LL + mono.tv_nsec);
            fprintf(log, "(%lld.%06lld) %s %s\n", ns / 1000000000LL, (ns % 1000000000LL) / 1000, ifname,
                    text);
            /* Each line reaches the file at once, so it is not lost when the process is killed. */
            fflush(log);
        }
    }
    return usage();
}
