/* The CAN drain of each main-loop pass: every received frame reaches the port's receive
 * callback here, on the main thread. The drain is bounded per port and pass, so a flood
 * on the bus cannot keep the pass from refreshing the watchdog; the bound is far above
 * what a 250 kbit/s bus delivers in one display frame (about 90 of the shortest frames
 * in 16.7 ms), and what is left waits in the socket for the next pass. */
#include "can_driver.h"
#include "platform.h"

namespace
{
constexpr U32 CAN_RX_MAX_FRAMES_PER_PASS = 2048;
} // namespace

void CANProcessRx(void)
{
    for (U32 port = CAN_PORT1; port < CAN_MAX_PORTS; ++port)
    {
        if (!can_is_open(port)) continue;
        CAN_MSG_T msg;
        for (U32 n = 0; n < CAN_RX_MAX_FRAMES_PER_PASS; ++n)
        {
            if (can_receive_message(port, &msg) != 0) break;
        }
    }
}
