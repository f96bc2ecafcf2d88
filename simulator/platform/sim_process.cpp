/* Process services of the simulator: the exit code and flag that end the runner's
 * threads, the shutdown callbacks, the debug print, and the platform start-up order. */
#include <windows.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include "buzzer.h"
#include "dirtyrect.h"
#include "eeprom.h"
#include "keypad.h"
#include "lcd.h"
#include "platform.h"
#include "platform_os.h"
#include "watchdog.h"

namespace
{
// Brings the simulated drivers up in a fixed order and holds the process-wide exit state. Setting
// an exit code also raises the flag that the runner's threads poll; once its loop ends, the frame
// thread runs the registered shutdown callbacks.
constexpr U32 TIMER_TABLE_ENTRIES = 20;
constexpr U8 FULL_BACKLIGHT = 255;
constexpr U32 DBG_BUFFER_SIZE = 2048;

std::atomic<S32> m_exitCode{0};
std::atomic<bool> m_bExitSignaled{false};
std::atomic<PLATFORMSHUTDOWNFUNC_T> m_shutdownCallbacks[MAX_PLATFORM_SHUTDOWN_FUNCS] = {};
} // namespace

void platform_init(void)
{
    watchdog_init();
    timer_init(TIMER_TABLE_ENTRIES);
    gpio_init();
    keypad_init();
    buzzer_init();
    buzzer_out(0);
    eeprom_init();
    lcd_init();
    DirtyRectInit();
    lcd_set_backlight_level(FULL_BACKLIGHT);
    keypad_set_backlight_level(FULL_BACKLIGHT);
}

void SetPlatformExitCode(S32 code)
{
    // The code is stored before the flag, so a thread that sees the flag also reads the code that
    // came with it.
    m_exitCode = code;
    m_bExitSignaled = true;
}

BOOL IsPlatformExitSignaled(void)
{
    return m_bExitSignaled ? 1 : 0;
}

S32 GetPlatformExitCode(void)
{
    return m_exitCode;
}

BOOL PlatformShutdownRegisterCallback(PLATFORMSHUTDOWNFUNC_T callback)
{
    for (std::atomic<PLATFORMSHUTDOWNFUNC_T>& slot : m_shutdownCallbacks)
    {
        PLATFORMSHUTDOWNFUNC_T expected = nullptr;
        // Claims the first empty slot atomically, so two threads cannot take the same one. A
        // callback registered twice runs twice; 0 means the table is full.
        if (slot.compare_exchange_strong(expected, callback))
        {
            return 1;
        }
    }
    return 0;
}

// Runs the callbacks in slot order and leaves them registered, so a second call would run them
// again.
void DoPlatformShutdownCallbacks(void)
{
    for (std::atomic<PLATFORMSHUTDOWNFUNC_T>& slot : m_shutdownCallbacks)
    {
        const PLATFORMSHUTDOWNFUNC_T callback = slot;
        if (callback != nullptr)
        {
            callback();
        }
    }
}

extern "C" void dbgprintf(const char* format, ...)
{
    char text[DBG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}
