// The application frame over recording stand-ins of everything it calls: the start-up
// chain, the order of one main-loop pass, the bounded CAN drain and the frame clock.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "can_driver.h"
#include "events.h"
#include "buttonbar.h"
#include "frame_calls.h"
#include "mmi.h"
#include "freetype_api.h"
#include "text_output.h"
#include "layer_merger.h"
#include "lcd_blan.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "watchdog.h"

namespace
{
std::vector<std::string> g_calls;
U32 g_nowMs = 0;
bool g_memoryOk = true;
/* Frames each port still holds; a negative count is an endless flood. */
long g_pending[CAN_MAX_PORTS] = {0, 0};
bool g_open[CAN_MAX_PORTS] = {true, true};
// Counts the frames handed out per port, because the log keeps only the first and last frame of a
// run.
U32 g_received[CAN_MAX_PORTS] = {0, 0};

void call(const std::string& name)
{
    g_calls.push_back(name);
}
} // namespace

// ---- stand-ins ----------------------------------------------------------------------
void platform_init(void)
{
    call("platform_init");
}
void MMIInit(U32 a, U32 b, U32 c)
{
    call("MMIInit(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
}
void MMIProcess(void)
{
    call("MMIProcess");
}
void merge_layers(void)
{
    call("merge_layers");
}
// Logs whether the font table itself was passed instead of its address, so that the expected text
// is the same in every run.
S32 FTFInit(const FTF_FONT_DATA_T* table, U32 n)
{
    call(std::string("FTFInit(") + (table == gpaFreetypeFontData ? "table" : "other") + "," +
         std::to_string(n) + ")");
    return 0;
}
const FTF_FONT_DATA_T gpaFreetypeFontData[6] = {};
void vLcdBlankerEx(U16 a, U16 b)
{
    call("vLcdBlankerEx(" + std::to_string(a) + "," + std::to_string(b) + ")");
}
void ButtonBarInit(void)
{
    call("ButtonBarInit");
}
void QuorinInit(void)
{
    call("QuorinInit");
}
void QuorinStep(void)
{
    call("QuorinStep");
}
void App_EE_Defaults(void)
{
    call("App_EE_Defaults");
}
void watchdog_refresh(void)
{
    call("watchdog_refresh");
}
void EventHandlerInit(void)
{
    call("EventHandlerInit");
}
void EventHandlerProcess(void)
{
    call("EventHandlerProcess");
}
// Not logged, so reading the clock may happen anywhere without disturbing the expected call lists.
U32 get_uptime_milliseconds(void)
{
    return g_nowMs;
}
BOOL GetPlatformMemoryUsage(U32* total, U32* free)
{
    *total = g_memoryOk ? 1000 : 0;
    *free = g_memoryOk ? 600 : 0;
    return g_memoryOk;
}
BOOL can_is_open(U32 port)
{
    return port < CAN_MAX_PORTS && g_open[port];
}
S32 can_receive_message(U32 port, CAN_MSG_T* msg)
{
    if (g_pending[port] == 0) return -1;
    // Only a positive count goes down; a negative one stays as it is, so that port never reports
    // empty.
    if (g_pending[port] > 0) --g_pending[port];
    msg->id = port;
    ++g_received[port];
    // Logs the first frame and the one that empties the port. 500 frames give two entries, a
    // single frame gives one because both conditions hold at once, and a flood gives only its
    // first.
    if (g_received[port] == 1 || g_pending[port] == 0) call("rx" + std::to_string(port));
    return 0;
}

namespace
{
class Frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_nowMs = 0;
        g_memoryOk = true;
        for (U32 p = 0; p < CAN_MAX_PORTS; ++p)
        {
            g_pending[p] = 0;
            g_open[p] = true;
            g_received[p] = 0;
        }
    }
};

using Calls = std::vector<std::string>;

TEST_F(Frame, StartUpChain)
{
    PelmarMainInit();
    EXPECT_EQ(g_calls, (Calls{"platform_init", "FTFInit(table,6)", "vLcdBlankerEx(0,65535)",
                              "MMIInit(100,100,10)", "EventHandlerInit"}));
    g_calls.clear();
    PelmarMain();
    EXPECT_EQ(g_calls, (Calls{"watchdog_refresh", "ButtonBarInit", "QuorinInit"}));
}

TEST_F(Frame, OnePassInOrder)
{
    // With at most two frames per port each one gets its own log entry, so the list shows every
    // receive.
    g_pending[0] = 2;
    g_pending[1] = 1;
    PelmarMainLoop();
    EXPECT_EQ(g_calls, (Calls{"watchdog_refresh", "rx0", "rx0", "rx1", "MMIProcess", "merge_layers",
                              "EventHandlerProcess", "QuorinStep"}));
}

TEST_F(Frame, DrainEmptiesPortZeroBeforePortOneAndSkipsClosedPorts)
{
    g_pending[0] = 500;
    g_pending[1] = 300;
    CANProcessRx();
    EXPECT_EQ(g_received[0], 500u);
    EXPECT_EQ(g_received[1], 300u);
    // Port 0's last frame is logged before port 1's first, which proves that the ports are not
    // served in turns.
    EXPECT_EQ(g_calls, (Calls{"rx0", "rx0", "rx1", "rx1"}));
    g_open[0] = false;
    g_pending[0] = 5;
    CANProcessRx();
    // The counter still holds the 500 of the first drain; the five new frames must not add to it.
    EXPECT_EQ(g_received[0], 500u) << "a closed port is not read";
}

TEST_F(Frame, FloodIsBoundedPerPassAndTheOtherPortStillServed)
{
    g_pending[0] = -1; // endless
    g_pending[1] = 3;
    CANProcessRx();
    // The two limits leave the exact bound free: it may change as long as a pass takes at least
    // 1000 frames and still ends.
    EXPECT_GE(g_received[0], 1000u) << "far more than one frame period of a 250 kbit/s bus";
    EXPECT_LT(g_received[0], 100000u) << "the pass must end";
    EXPECT_EQ(g_received[1], 3u);
}

TEST_F(Frame, TicksCountFromTheEndOfInitAndWrap)
{
    g_nowMs = 0xFFFFFFF0u;
    PelmarMainInit();
    EXPECT_EQ(ticks(), 0u);
    g_nowMs = 0x10u; // the millisecond clock wrapped
    // Unsigned subtraction carries the tick count over the wrap: 0x10 - 0xFFFFFFF0 is 0x20 modulo
    // 2^32, that is 16 ms up to the wrap and 16 after it.
    EXPECT_EQ(ticks(), 0x20u);
}

TEST_F(Frame, SmallServices)
{
    EXPECT_EQ(GetPlatformFreeMemory(), 600u);
    g_memoryOk = false;
    EXPECT_EQ(GetPlatformFreeMemory(), 0u);
    load_eeprom_defaults();
    trigger_ground();
    // One entry for two calls: trigger_ground reaches none of the logged functions.
    EXPECT_EQ(g_calls, Calls{"App_EE_Defaults"});
}
} // namespace
