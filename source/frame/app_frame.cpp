/* The kit's application frame: the start-up chain, one main-loop pass and the small
 * services around them. Platform-free: the terminal's main and the simulator's runner
 * both drive it. */
#include "buttonbar.h"
#include "events.h"
#include "frame_calls.h"
#include "frame_internal.h"
#include "freetype_api.h"
#include "layer_merger.h"
#include "lcd_blan.h"
#include "mmi.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "text_output.h"
#include "watchdog.h"

// Brings up the platform, fonts, screens and events once, then runs the application in repeated
// passes. PelmarMainInit has to come first, as the later calls work on what it sets up, then
// PelmarMain once, then PelmarMainLoop for each pass.
std::atomic<U32> startTick{0};

namespace
{
constexpr U32 MMI_SCREENS = 100;
constexpr U32 MMI_SCREEN_STACK = 100;
constexpr U32 MMI_HOOKS_PER_KIND = 10;
constexpr U32 FONT_TABLE_ROWS = 6;
constexpr U16 BACK_LAYER_BLACK = 0x0000;
constexpr U16 FRONT_LAYER_TRANSPARENT = 0xFFFF;
} // namespace

void PelmarMainInit(void)
{
    sdk_init();
    MMIInit(MMI_SCREENS, MMI_SCREEN_STACK, MMI_HOOKS_PER_KIND);
    EventHandlerInit();
    startTick = get_uptime_milliseconds();
}

void PelmarMain(void)
{
    watchdog_refresh();
    ButtonBarInit();
    QuorinInit();
}

void PelmarMainLoop(void)
{
    watchdog_refresh();
    CANProcessRx();
    // Received CAN frames are handled before the screens, and the layers are merged after them, so
    // one pass can show what has just arrived.
    MMIProcess();
    merge_layers();
    EventHandlerProcess();
    QuorinStep();
}

void sdk_init(void)
{
    platform_init();
    portable_init();
}

void portable_init(void)
{
    FTFInit(gpaFreetypeFontData, FONT_TABLE_ROWS);
    vLcdBlankerEx(BACK_LAYER_BLACK, FRONT_LAYER_TRANSPARENT);
}

void load_eeprom_defaults(void)
{
    App_EE_Defaults();
}

// Returns 0 when the query fails, which a caller can't tell from having no free memory.
U32 GetPlatformFreeMemory(void)
{
    U32 total = 0;
    U32 free = 0;
    return GetPlatformMemoryUsage(&total, &free) ? free : 0;
}

void trigger_ground(void) {}
