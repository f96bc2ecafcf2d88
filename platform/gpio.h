/* GPIO access inside the platform layer: the public gpio_in folds "unreadable" into 0,
 * which for an active-low key means "pressed"; the keypad needs to tell them apart. */
#ifndef PLATFORM_GPIO_H
#define PLATFORM_GPIO_H

#include "kit_types.h"

enum class GpioLevel
{
    Low,
    High,
    Unreadable
};

GpioLevel gpio_read_level(U32 gpio);

/* Test seam: forgets which unreadable GPIOs were already reported. */
void gpio_test_forget_reports(void);

#endif /* PLATFORM_GPIO_H */
