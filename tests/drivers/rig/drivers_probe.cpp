/* The device drivers' probe for the test rig: runs the terminal's real driver code
 * against the guest's real devices (cirrusfb, i6300esb, gpio-sim, uleds, SJA1000) and
 * prints what it saw, one line per fact, for the rig's driver suite. */
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "buzzer.h"
#include "can_driver.h"
#include "gfx_types.h"
#include "keypad.h"
#include "lcd.h"
#include "platform.h"
#include "platform_os.h"
#include "watchdog.h"

/* The toolkit's screen size: the probe stands in for the graphics core. */
S32 gScreenWidth = 0;
S32 gScreenHeight = 0;
BOOL GfxSetScreenSize(S32 width, S32 height)
{
    if (width <= 0 || height <= 0) return FALSE;
    gScreenWidth = width;
    gScreenHeight = height;
    return TRUE;
}

namespace
{
using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

/* fb FRAMES HOLD_MS: draws FRAMES frames in the colours below, one per buffer in
 * turn, swapping after each; holds the last one on screen, then shuts the display. */
int fb(int frames, int holdMs)
{
    static const U16 COLOURS[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xFFE0};
    lcd_init();
    say("screen %d %d\n", static_cast<int>(gScreenWidth), static_cast<int>(gScreenHeight));
    const Clock::time_point start = Clock::now();
    for (int f = 0; f < frames; ++f)
    {
        U16* p = lcd_buffer();
        const U16 colour = COLOURS[f % 6];
        for (S32 i = 0; i < gScreenWidth * gScreenHeight; ++i)
            p[i] = colour;
        lcd_swap();
    }
    say("frames %d in %lld ms\n", frames, ms_since(start));
    say("shown\n");
    sleep_ms(holdMs);
    lcd_deinit();
    say("closed\n");
    return 0;
}

/* watchdog SECONDS close|stay: arms the watchdog, refreshes it every 500 ms for the
 * given time, then closes it with the magic character or leaves it running. */
int watchdog(int seconds, bool close)
{
    watchdog_init();
    say("timeout %u enabled %d\n", watchdog_get_timeout_seconds(), static_cast<int>(watchdog_is_enabled()));
    const Clock::time_point start = Clock::now();
    while (ms_since(start) < seconds * 1000LL)
    {
        watchdog_refresh();
        sleep_ms(500);
    }
    if (close) watchdog_deinit();
    say(close ? "closed\n" : "left running\n");
    return 0;
}

/* watchdog-refusals TIMES: arms the watchdog, then TIMES over switches the card off and
 * on (as every touch calibration point does) and asks for a time-out of 5000 s, more
 * than the i6300esb takes; leaves the card running. */
int watchdog_refusals(int times)
{
    watchdog_init();
    say("armed %d\n", static_cast<int>(watchdog_is_enabled()));
    for (int i = 0; i < times; ++i)
    {
        watchdog_enable(0);
        watchdog_enable(1);
        watchdog_set_timeout_seconds(5000);
        watchdog_refresh();
    }
    say("timeout %u\n", watchdog_get_timeout_seconds());
    return 0;
}

/* keys SECONDS: reports every change of the key code. */
int keys(int seconds)
{
    gpio_init();
    keypad_init();
    U32 last = 0xFFFFFFFF;
    const Clock::time_point start = Clock::now();
    while (ms_since(start) < seconds * 1000LL)
    {
        const U32 code = keypad_read();
        if (code != last) say("keys 0x%02x\n", code);
        last = code;
        sleep_ms(20);
    }
    return 0;
}

/* buzzer MS [muted]: a timed beep with the real timer service ticking every 10 ms. */
int buzzer(int ms, bool muted)
{
    timer_init(20);
    std::atomic<bool> run{true};
    std::thread ticker(
        [&]
        {
            while (run.load())
            {
                sleep_ms(10);
                timer_process();
            }
        });
    buzzer_init();
    if (muted) buzzer_mute(1);
    buzzer_out_timed(static_cast<U32>(ms));
    say("beep %d\n", ms);
    sleep_ms(ms + 1500);
    run.store(false);
    ticker.join();
    say("done\n");
    return 0;
}

void print_frame(U32 port, CAN_MSG_T* pMsg)
{
    char data[17] = "";
    for (U8 i = 0; i < pMsg->msg_length && i < 8; ++i)
        snprintf(data + 2 * i, 3, "%02X", pMsg->msg_content[i]);
    say("rx port %u id %X ext %d rtr %d len %d data %s stamped %d\n", port, pMsg->id, pMsg->extend,
        pMsg->request_remote, pMsg->msg_length, data[0] ? data : "-", pMsg->timestampMicrosecs != 0 ? 1 : 0);
}

int sent_frames = 0;
void count_sent(U32, CAN_MSG_T*)
{
    ++sent_frames;
}

/* can-rx PORT COUNT TIMEOUT_MS: opens the port and delivers COUNT frames. */
int can_rx(U32 port, int count, int timeoutMs)
{
    can_set_receive_callback(port, print_frame);
    if (can_open(port, 0) != 0) return 2;
    say("status %d\n", static_cast<int>(can_status_get(port)));
    say("listening\n");
    int got = 0;
    const Clock::time_point start = Clock::now();
    while (got < count && ms_since(start) < timeoutMs)
    {
        CAN_MSG_T msg;
        if (can_receive_message(port, &msg) == 0)
            ++got;
        else
            sleep_ms(5);
    }
    CAN_STATISTICS_T stats;
    const BOOL ok = can_statistics_get(port, &stats);
    say("stats %d rx_packets %llu tx_packets %llu\n", static_cast<int>(ok),
        static_cast<unsigned long long>(stats.rx_packets), static_cast<unsigned long long>(stats.tx_packets));
    can_close(port);
    say("closed status %d\n", static_cast<int>(can_status_get(port)));
    return got == count ? 0 : 1;
}

/* can-tx PORT ID EXT RTR LEN HEX: sends one frame, then listens 1 s for anything
 * coming back (loopback is off: nothing may). */
int can_tx(U32 port, U32 id, int ext, int rtr, int len, const char* hex)
{
    can_set_transmit_callback(port, count_sent);
    can_set_receive_callback(port, print_frame);
    if (can_open(port, 0) != 0) return 2;
    CAN_MSG_T msg;
    memset(&msg, 0, sizeof(msg));
    msg.id = id;
    msg.extend = static_cast<U8>(ext);
    msg.request_remote = static_cast<U8>(rtr);
    msg.msg_length = static_cast<U8>(len);
    for (int i = 0; i < 8 && hex[2 * i] && hex[2 * i + 1]; ++i)
        msg.msg_content[i] = static_cast<U8>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    const S32 result = can_transmit_message(port, &msg);
    say("tx %d callbacks %d\n", static_cast<int>(result), sent_frames);
    int back = 0;
    const Clock::time_point start = Clock::now();
    while (ms_since(start) < 1000)
    {
        CAN_MSG_T in;
        if (can_receive_message(port, &in) == 0)
            ++back;
        else
            sleep_ms(5);
    }
    say("received %d\n", back);
    can_close(port);
    return 0;
}

/* can-bitrate PORT RATE: opens at the default rate, then changes it while open. */
int can_bitrate(U32 port, U32 rate)
{
    if (can_open(port, 0) != 0) return 2;
    can_bitrate_set(port, rate);
    say("open %d status %d\n", static_cast<int>(can_is_open(port)), static_cast<int>(can_status_get(port)));
    can_close(port);
    return 0;
}

void on_term(int)
{
    SetPlatformExitCode(0);
}

/* touch-cal: the five-point calibration through the real touch device; SIGTERM ends
 * the wait for a touch. */
int touch_cal(void)
{
    static const S32 POINTS[5][2] = {{50, 50}, {760, 50}, {760, 440}, {50, 440}, {400, 240}};
    signal(SIGTERM, on_term);
    touch_init();
    touch_start_calibration();
    TOUCHCALIBRATION_T cal = {};
    for (int i = 0; i < 5; ++i)
    {
        say("waiting %d\n", i);
        if (!touch_calibration_sample(&cal, POINTS[i][0], POINTS[i][1]))
        {
            say("no point %d\n", i);
            if (IsPlatformExitSignaled()) return 0;
            --i;
            continue;
        }
        say("point %d raw %d %d\n", i, static_cast<int>(cal.x[i]), static_cast<int>(cal.y[i]));
    }
    const BOOL ok = touch_calibrate(&cal);
    touch_end_calibration();
    say("calibrate %d calibrated %d\n", static_cast<int>(ok), static_cast<int>(touch_is_calibrated()));
    return 0;
}

int usage(void)
{
    fprintf(stderr, "usage: drivers-probe fb FRAMES HOLD_MS | watchdog SECONDS close|stay |\n"
                    "       watchdog-refusals TIMES | keys SECONDS |\n"
                    "       buzzer MS [muted] | can-rx PORT COUNT TIMEOUT_MS |\n"
                    "       can-tx PORT ID EXT RTR LEN HEX | can-bitrate PORT RATE\n");
    return 64;
}
} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    auto arg = [&](int i) { return i < argc ? std::strtol(argv[i], nullptr, 0) : 0L; };
    if (cmd == "fb" && argc == 4) return fb(static_cast<int>(arg(2)), static_cast<int>(arg(3)));
    if (cmd == "watchdog" && argc == 4)
        return watchdog(static_cast<int>(arg(2)), std::string(argv[3]) == "close");
    if (cmd == "watchdog-refusals" && argc == 3) return watchdog_refusals(static_cast<int>(arg(2)));
    if (cmd == "keys" && argc == 3) return keys(static_cast<int>(arg(2)));
    if (cmd == "buzzer" && argc >= 3) return buzzer(static_cast<int>(arg(2)), argc > 3);
    if (cmd == "can-rx" && argc == 5)
        return can_rx(static_cast<U32>(arg(2)), static_cast<int>(arg(3)), static_cast<int>(arg(4)));
    if (cmd == "can-tx" && argc == 8)
        return can_tx(static_cast<U32>(arg(2)), static_cast<U32>(std::strtoul(argv[3], nullptr, 16)),
                      static_cast<int>(arg(4)), static_cast<int>(arg(5)), static_cast<int>(arg(6)), argv[7]);
    if (cmd == "touch-cal") return touch_cal();
    if (cmd == "can-bitrate" && argc == 4)
        return can_bitrate(static_cast<U32>(arg(2)), static_cast<U32>(arg(3)));
    return usage();
}
