/* Timed touch sender of the test rig: a uinput touch screen (BTN_TOUCH, ABS_PRESSURE,
 * ABS_X and ABS_Y 0..32767 like the virtio tablet, so the rig's pointercal fits it),
 * linked at LINK, that plays scripts at the times they give. A host's QMP events reach
 * the guest whenever the host gets to them; this sender runs in the guest at real-time
 * priority, so a pen-up glitch of 5 ms is one, and a wait of 40 ms is never shorter.
 *
 * Usage: rig-touchpad LINK FIFO. Each script is written whole to the FIFO, one step a
 * line: "down X Y", "up", "wait MS" (the next step at least that many ms after the
 * last press or release was sent). After each script the sender reads its own events
 * back from the event node, with the kernel's times (the times every reader gets), and
 * prints "done N releases A,B,... holds C,D,..." with each release (up to the next
 * down) and hold (down to up) of the script in ms. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define AXIS_MAX 32767
#define SCRIPT_MAX 65536
#define EDGES_MAX 4096

static int emit(int fd, int type, int code, int value)
{
    struct input_event ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return write(fd, &ev, sizeof(ev)) == sizeof(ev) ? 0 : -1;
}

/* One frame per step, so each press and release has its own time. */
static int press(int fd, int x, int y)
{
    return emit(fd, EV_ABS, ABS_X, x) | emit(fd, EV_ABS, ABS_Y, y) | emit(fd, EV_ABS, ABS_PRESSURE, 255) |
           emit(fd, EV_KEY, BTN_TOUCH, 1) | emit(fd, EV_SYN, SYN_REPORT, 0);
}

static int release(int fd)
{
    return emit(fd, EV_ABS, ABS_PRESSURE, 0) | emit(fd, EV_KEY, BTN_TOUCH, 0) |
           emit(fd, EV_SYN, SYN_REPORT, 0);
}

static int make_device(void)
{
    const int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    ioctl(fd, UI_SET_KEYBIT, BTN_TOUCH);
    ioctl(fd, UI_SET_EVBIT, EV_ABS);
    ioctl(fd, UI_SET_ABSBIT, ABS_X);
    ioctl(fd, UI_SET_ABSBIT, ABS_Y);
    ioctl(fd, UI_SET_ABSBIT, ABS_PRESSURE);
    ioctl(fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT);
    struct uinput_user_dev dev;
    memset(&dev, 0, sizeof(dev));
    snprintf(dev.name, sizeof(dev.name), "rig touchpad");
    dev.id.bustype = BUS_VIRTUAL;
    dev.absmax[ABS_X] = AXIS_MAX;
    dev.absmax[ABS_Y] = AXIS_MAX;
    dev.absmax[ABS_PRESSURE] = 255;
    if (write(fd, &dev, sizeof(dev)) != sizeof(dev) || ioctl(fd, UI_DEV_CREATE) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

/* The device's event node, from its sysfs folder; waits for devtmpfs to make it. */
static int event_node(int fd, char* node, size_t size)
{
    char sys[64];
    if (ioctl(fd, UI_GET_SYSNAME(sizeof(sys)), sys) < 0) return -1;
    for (int tries = 0; tries < 500; ++tries)
    {
        for (int n = 0; n < 64; ++n)
        {
            char path[160];
            snprintf(path, sizeof(path), "/sys/devices/virtual/input/%s/event%d", sys, n);
            struct stat st;
            if (stat(path, &st) != 0) continue;
            snprintf(node, size, "/dev/input/event%d", n);
            if (stat(node, &st) == 0) return 0;
        }
        usleep(10000);
    }
    return -1;
}

static void add_ms(struct timespec* t, long ms)
{
    t->tv_sec += ms / 1000;
    t->tv_nsec += (ms % 1000) * 1000000L;
    if (t->tv_nsec >= 1000000000L)
    {
        t->tv_nsec -= 1000000000L;
        t->tv_sec += 1;
    }
}

/* The pen edges read back, as kernel times in ms; the client buffer of an evdev reader
 * is small, so it is drained after every step. */
static double m_at[EDGES_MAX];
static int m_down[EDGES_MAX];
static int m_edges;
static int m_pending = -1;

static void read_edges(int reader)
{
    struct input_event ev;
    while (read(reader, &ev, sizeof(ev)) == sizeof(ev))
    {
        if (ev.type == EV_KEY && ev.code == BTN_TOUCH) m_pending = ev.value;
        if (ev.type == EV_SYN && ev.code == SYN_DROPPED) fprintf(stderr, "rig-touchpad: read-back dropped\n");
        if (ev.type == EV_SYN && ev.code == SYN_REPORT && m_pending >= 0 && m_edges < EDGES_MAX)
        {
            m_at[m_edges] = ev.input_event_sec * 1000.0 + ev.input_event_usec / 1000.0;
            m_down[m_edges] = m_pending;
            ++m_edges;
            m_pending = -1;
        }
    }
}

static int run_script(int fd, int reader, char* script)
{
    struct timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (char* line = strtok(script, "\n"); line != NULL; line = strtok(NULL, "\n"))
    {
        int x, y;
        long ms;
        if (sscanf(line, "down %d %d", &x, &y) == 2)
        {
            if (press(fd, x, y) != 0) return -1;
            clock_gettime(CLOCK_MONOTONIC, &due);
            read_edges(reader);
        }
        else if (strncmp(line, "up", 2) == 0)
        {
            if (release(fd) != 0) return -1;
            clock_gettime(CLOCK_MONOTONIC, &due);
            read_edges(reader);
        }
        else if (sscanf(line, "wait %ld", &ms) == 1)
        {
            add_ms(&due, ms);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR)
            {
            }
        }
        else if (line[0] != '\0')
        {
            fprintf(stderr, "rig-touchpad: unknown step: %s\n", line);
            return -1;
        }
    }
    return 0;
}

static void report(int number, const double* at, const int* down, int n)
{
    printf("done %d releases ", number);
    const char* sep = "";
    for (int i = 1; i < n; ++i)
        if (!down[i - 1] && down[i])
        {
            printf("%s%.2f", sep, at[i] - at[i - 1]);
            sep = ",";
        }
    printf("%s holds ", *sep ? "" : "-");
    sep = "";
    for (int i = 1; i < n; ++i)
        if (down[i - 1] && !down[i])
        {
            printf("%s%.2f", sep, at[i] - at[i - 1]);
            sep = ",";
        }
    printf("%s\n", *sep ? "" : "-");
    fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: rig-touchpad LINK FIFO\n");
        return 2;
    }
    mlockall(MCL_CURRENT | MCL_FUTURE);
    struct sched_param prio = {.sched_priority = sched_get_priority_max(SCHED_FIFO)};
    if (sched_setscheduler(0, SCHED_FIFO, &prio) != 0) perror("rig-touchpad: sched_setscheduler");

    const int fd = make_device();
    char node[64];
    if (fd < 0 || event_node(fd, node, sizeof(node)) != 0)
    {
        perror("rig-touchpad: uinput");
        return 1;
    }
    const int reader = open(node, O_RDONLY | O_NONBLOCK);
    int clock = CLOCK_MONOTONIC;
    if (reader < 0 || ioctl(reader, EVIOCSCLOCKID, &clock) != 0)
    {
        perror("rig-touchpad: read-back");
        return 1;
    }
    unlink(argv[1]);
    unlink(argv[2]);
    if (symlink(node, argv[1]) != 0 || mkfifo(argv[2], 0600) != 0)
    {
        perror("rig-touchpad: link or FIFO");
        return 1;
    }
    printf("ready %s -> %s\n", argv[1], node);
    fflush(stdout);

    static char script[SCRIPT_MAX];
    for (int number = 1;; ++number)
    {
        const int cmd = open(argv[2], O_RDONLY);
        if (cmd < 0) return 1;
        size_t length = 0;
        ssize_t got;
        while (length < sizeof(script) - 1 &&
               (got = read(cmd, script + length, sizeof(script) - 1 - length)) > 0)
            length += (size_t)got;
        close(cmd);
        script[length] = '\0';
        /* The edge before the script stays, so a release that began in the last one
         * counts. */
        if (m_edges > 0)
        {
            m_at[0] = m_at[m_edges - 1];
            m_down[0] = m_down[m_edges - 1];
            m_edges = 1;
        }
        if (run_script(fd, reader, script) != 0)
        {
            perror("rig-touchpad: send");
            return 1;
        }
        usleep(20000); /* the last frame reaches the read-back */
        read_edges(reader);
        report(number, m_at, m_down, m_edges);
    }
}
