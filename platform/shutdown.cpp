/* The ordered shutdown once the exit flag is set: callbacks, then the I/O board thread
 * (it must not talk to the board while the drivers close), then every driver. After the
 * warning screen the same sequence runs, and each step finds nothing started. */
#include <cstdio>
#include "buzzer.h"
#include "can_driver.h"
#include "eeprom.h"
#include "ioboard.h"
#include "lcd.h"
#include "platform.h"
#include "process_internal.h"
#include "watchdog.h"

void platform_shutdown(void)
{
    puts("Shutdown...");
    DoPlatformShutdownCallbacks();
    ioboard_close();
    lcd_deinit();
    eeprom_deinit();
    buzzer_out(0);
    can_close(CAN_PORT1);
    can_close(CAN_PORT2);
    watchdog_deinit();
}
