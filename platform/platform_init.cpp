/* Brings up the terminal's drivers in their fixed order (watchdog first, so that a hang
 * anywhere later in start-up resets the board). */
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
constexpr U32 TIMER_TABLE_ENTRIES = 20;
constexpr U8 FULL_BACKLIGHT = 255;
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
