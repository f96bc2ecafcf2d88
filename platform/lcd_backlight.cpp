/* The LCD backlight behind the sysfs LED "lcdled-pwm". */
#include "lcd.h"

#include <cstdio>
#include <unistd.h>

#include "platform.h"

namespace
{
constexpr const char* LCD_BACKLIGHT = "/sys/class/leds/lcdled-pwm/brightness";
constexpr U8 FULL_BRIGHTNESS = 255;
/* The PWM must run at full level for a moment before a low level takes from dark. */
constexpr useconds_t WAKE_UP_US = 1000;

U8 m_lcdBacklightLevel = 0;

void write_level(U8 level)
{
    char text[8];
    snprintf(text, sizeof(text), "%d", level);
    write_attribute(LCD_BACKLIGHT, text);
}
} // namespace

U8 lcd_get_backlight_level(void)
{
    return m_lcdBacklightLevel;
}

void lcd_set_backlight_level(U8 level)
{
    if (level == m_lcdBacklightLevel) return;
    if (m_lcdBacklightLevel == 0)
    {
        write_level(FULL_BRIGHTNESS);
        usleep(WAKE_UP_US);
    }
    write_level(level);
    /* Stored even when the write failed, like every sysfs setter of the terminal. */
    m_lcdBacklightLevel = level;
}
