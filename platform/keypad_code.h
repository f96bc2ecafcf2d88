/* The keypad's GPIO table and the fold of the five input levels into a key code. */
#ifndef KEYPAD_CODE_H
#define KEYPAD_CODE_H

#include <array>

#include "gpio.h"
#include "keypad.h"

/* GPIO of key bit 0 to 4 (KEYINDEX_1 to KEYINDEX_5), read in this order. */
inline constexpr std::array<U32, KEYPAD_MAX_KEYS> KEYPAD_GPIOS = {68, 69, 71, 99, 70};

/* Bit n set when key n is pressed: its input reads low. An input that cannot be read
 * counts as released, so a board without the GPIOs does not report every key held. */
constexpr U32 keypad_code_from_levels(const std::array<GpioLevel, KEYPAD_MAX_KEYS>& levels)
{
    U32 code = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] == GpioLevel::Low) code |= 1u << i;
    return code;
}

#endif /* KEYPAD_CODE_H */
