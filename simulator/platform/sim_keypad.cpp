/* The simulated keypad (F1 to F5 of the window as bits 0 to 4 of one key byte), its
 * backlight and the GPIO entry points, which have nothing to drive here. */
#include <atomic>
#include "keypad.h"
#include "sim_platform.h"

namespace
{
std::atomic<U8> m_keyCode{0};
U8 m_keypadBacklight = 0;
} // namespace

void keypad_init(void)
{
    m_keypadBacklight = 255;
}

U32 keypad_read(void)
{
    return m_keyCode;
}

void keypad_sim_set_code(U8 code)
{
    m_keyCode = code;
}

U8 keypad_get_backlight_level(void)
{
    return m_keypadBacklight;
}

void keypad_set_backlight_level(U8 level)
{
    m_keypadBacklight = level;
}

void gpio_init(void) {}

BOOL gpio_set(U32 /*gpio*/, U32 /*direction*/)
{
    return 0;
}

BOOL gpio_in(U32 /*gpio*/)
{
    return 0;
}

BOOL gpio_out(U32 /*gpio*/, BOOL /*value*/)
{
    return 0;
}
