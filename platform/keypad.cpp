/* The five-key keypad: active-low GPIO inputs folded into a 5-bit key code, and the
 * keypad backlight LED. */
#include "keypad.h"

#include <array>
#include <cstdio>

#include "gpio.h"
#include "keypad_code.h"
#include "platform.h"

namespace
{
constexpr const char* KEYPAD_BACKLIGHT = "/sys/class/leds/keyled-pwm/brightness";
constexpr U32 GPIO_DIRECTION_IN = 0;
constexpr U8 FULL_BRIGHTNESS = 255;

U8 m_keypadBacklightLevel = 0;
} // namespace

void keypad_init(void)
{
    for (U32 gpio : KEYPAD_GPIOS)
        gpio_set(gpio, GPIO_DIRECTION_IN);
    if (m_keypadBacklightLevel != FULL_BRIGHTNESS) keypad_set_backlight_level(FULL_BRIGHTNESS);
}

U32 keypad_read(void)
{
    std::array<GpioLevel, KEYPAD_MAX_KEYS> levels;
    for (size_t i = 0; i < KEYPAD_GPIOS.size(); ++i)
        levels[i] = gpio_read_level(KEYPAD_GPIOS[i]);
    return keypad_code_from_levels(levels);
}

U8 keypad_get_backlight_level(void)
{
    return m_keypadBacklightLevel;
}

void keypad_set_backlight_level(U8 level)
{
    if (level == m_keypadBacklightLevel) return;
    char text[8];
    snprintf(text, sizeof(text), "%d", level);
    write_attribute(KEYPAD_BACKLIGHT, text);
    /* Stored even when the write failed, so a missing LED is not retried every pass. */
    m_keypadBacklightLevel = level;
}
