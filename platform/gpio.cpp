/* GPIO access through the sysfs GPIO interface: export, direction, value. */
#include "keypad.h"

#include <cstdio>
#include <cstdlib>

#include "gpio.h"
#include "platform.h"

namespace
{
constexpr size_t VALUE_TEXT_MAX = 255;

void gpio_path(char (&path)[64], U32 gpio, const char* file)
{
    snprintf(path, sizeof(path), "/sys/class/gpio/gpio%u/%s", gpio, file);
}
} // namespace

void gpio_init(void) {}

BOOL gpio_set(U32 gpio, U32 direction)
{
    char path[64];
    gpio_path(path, gpio, "direction");
    if (!file_exists(path))
    {
        char number[16];
        snprintf(number, sizeof(number), "%u", gpio);
        write_attribute("/sys/class/gpio/export", number);
    }
    return write_attribute(path, direction == 1 ? "out" : "in");
}

GpioLevel gpio_read_level(U32 gpio)
{
    char path[64];
    gpio_path(path, gpio, "value");
    char text[VALUE_TEXT_MAX + 1];
    if (!read_attribute(path, text, sizeof(text))) return GpioLevel::Unreadable;
    return (strtol(text, nullptr, 10) != 0) ? GpioLevel::High : GpioLevel::Low;
}

BOOL gpio_in(U32 gpio)
{
    return (gpio_read_level(gpio) == GpioLevel::High) ? 1 : 0;
}

BOOL gpio_out(U32 gpio, BOOL value)
{
    char path[64];
    gpio_path(path, gpio, "value");
    return write_attribute(path, value ? "1" : "0");
}
