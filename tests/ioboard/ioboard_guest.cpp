/* ioboard-guest: the I/O board driver as a program of its own, for the rig (run inside
 * the VM against the fake board on the host end of "/dev/ttySP2").
 *   ioboard-guest run SECONDS     open, wait until running, print the readings as the
 *                                 application sends them, push a duty, close
 *   ioboard-guest absent          probe without a board and print how long it took
 *   ioboard-guest hangup SECONDS  open, wait until running, hang the line up as a lost
 *                                 carrier does (TIOCVHANGUP), and wait until the link
 *                                 is lost and running again
 * Exit 0 when the driver did what the mode expects. */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "ioboard_private.h"

namespace
{
using clk = std::chrono::steady_clock;

long ms_since(clk::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t).count());
}

int run(int seconds)
{
    if (!ioboard_open())
    {
        printf("ioboard-guest: open failed\n");
        return 1;
    }
    const auto t0 = clk::now();
    while (!ioboard_is_running() && ms_since(t0) < seconds * 1000L)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!ioboard_is_running())
    {
        printf("ioboard-guest: not running after %d s\n", seconds);
        ioboard_close();
        return 1;
    }
    printf("ioboard-guest: running after %ld ms\n", ms_since(t0));
    /* The filters settle within a few dozen sentences. */
    float adc = 0, supply = 0;
    for (int i = 0; i < 100; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &adc) && ioboard_get_supply_voltage(&supply) &&
            static_cast<int>(std::floor(adc * 100.0f)) == 1000 &&
            static_cast<int>(std::floor(supply * 100.0f)) == 1234)
            break;
    }
    printf("ioboard-guest: values %d %d\n", static_cast<int>(std::floor(adc * 100.0f)),
           static_cast<int>(std::floor(supply * 100.0f)));
    U32 boot = 0, app = 0;
    ioboard_get_version_info(&boot, &app);
    printf("ioboard-guest: versions %u %u\n", static_cast<unsigned>(boot), static_cast<unsigned>(app));
    ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, 100);
    ioboard_set_relay_out_pwm_frequency(20);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto c0 = clk::now();
    ioboard_close();
    printf("ioboard-guest: closed in %ld ms\n", ms_since(c0));
    fflush(stdout);
    return 0;
}

/* Waits up to `seconds` for the link to be running (or not). */
bool wait_running(bool running, int seconds)
{
    const auto t0 = clk::now();
    while ((ioboard_is_running() == 1) != running && ms_since(t0) < seconds * 1000L)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return (ioboard_is_running() == 1) == running;
}

int hangup(int seconds)
{
    if (!ioboard_open() || !wait_running(true, seconds))
    {
        printf("ioboard-guest: not running after %d s\n", seconds);
        ioboard_close();
        return 1;
    }
    const int fd = open("/dev/ttySP2", O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || ioctl(fd, TIOCVHANGUP) != 0)
    {
        printf("ioboard-guest: hang-up refused\n");
        ioboard_close();
        return 1;
    }
    close(fd);
    const auto t0 = clk::now();
    const bool lost = wait_running(false, seconds);
    printf("ioboard-guest: link %s after %ld ms\n", lost ? "lost" : "not lost", ms_since(t0));
    const bool back = lost && wait_running(true, seconds);
    if (back)
        printf("ioboard-guest: running again after %ld ms\n", ms_since(t0));
    else
        printf("ioboard-guest: not running again after %ld ms\n", ms_since(t0));
    fflush(stdout);
    ioboard_close();
    return back ? 0 : 1;
}

int absent(void)
{
    const auto t0 = clk::now();
    const BOOL found = ioboard_probe();
    printf("ioboard-guest: probe %d after %ld ms\n", found, ms_since(t0));
    fflush(stdout);
    return found ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 2 && strcmp(argv[1], "run") == 0) return run(argc >= 3 ? atoi(argv[2]) : 60);
    if (argc >= 2 && strcmp(argv[1], "absent") == 0) return absent();
    if (argc >= 2 && strcmp(argv[1], "hangup") == 0) return hangup(argc >= 3 ? atoi(argv[2]) : 60);
    fprintf(stderr, "usage: ioboard-guest run SECONDS | absent | hangup SECONDS\n");
    return 2;
}
