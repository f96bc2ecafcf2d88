// Client side of the test-gateway check: connects the simulator's gateway link to the
// address given, waits for the heartbeat and an analogue reading, answers with a beep
// (buzzer on, then off) and a CAN frame, and prints what it saw, one line each.
#include "can_driver.h"
#include "ioboard.h"
#include "sim_gateway_link.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<int> g_heartbeats{0};
void on_status(U32 code)
{
    if (code == 0) ++g_heartbeats;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    ioboard_open();
    sim_gateway_set_status_handler(on_status);
    void* conn = sim_gateway_connect(argv[1], 0x1FFFFFFF);
    if (!conn)
    {
        std::printf("probe: no connection\n");
        return 1;
    }
    float volts = 0.0f;
    for (int i = 0; i < 1000 && (g_heartbeats == 0 || volts == 0.0f); ++i)
    {
        Sleep(10);
        ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &volts);
    }
    std::printf("probe: heartbeats %d\n", g_heartbeats.load());
    std::printf("probe: analogue 1 %.2f\n", volts);
    sim_gateway_send_buzzer(conn, 127);
    sim_gateway_send_buzzer(conn, 0);
    CAN_MSG_T msg{};
    msg.id = 0x64;
    msg.msg_length = 2;
    msg.msg_content[0] = 0xE2;
    msg.msg_content[1] = 0x04;
    std::printf("probe: can %d\n", can_transmit_message(0, &msg));
    std::fflush(stdout);
    Sleep(300);
    net_close(conn);
    return g_heartbeats > 0 && volts == 12.5f ? 0 : 1;
}
