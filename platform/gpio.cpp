/* GPIO access through the sysfs GPIO interface: export, direction, value. A value that
 * cannot be read is said once, until it reads again: the key bar reads the keys on
 * every pass, and a board without key lines would otherwise fill the log storage. */
#include "keypad.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "gpio.h"
#include "platform.h"
#include "sysfs_attribute.h"

namespace
{
constexpr size_t VALUE_TEXT_MAX = 255;
/* GPIOs whose unreadable value was said; more than the five keys, and past that the
 * failures of further GPIOs are said every time. */
constexpr size_t SILENCED_MAX = 16;

std::array<U32, SILENCED_MAX> m_silenced{};
size_t m_silencedCount = 0;

bool is_silenced(U32 gpio)
{
    return std::find(m_silenced.begin(), m_silenced.begin() + m_silencedCount, gpio) !=
           m_silenced.begin() + m_silencedCount;
}

void silence(U32 gpio)
{
    if (m_silencedCount < SILENCED_MAX && !is_silenced(gpio)) m_silenced[m_silencedCount++] = gpio;
}

void unsilence(U32 gpio)
{
    auto* const end = m_silenced.begin() + m_silencedCount;
    auto* const it = std::find(m_silenced.begin(), end, gpio);
    if (it == end) return;
    *it = *(end - 1);
    --m_silencedCount;
}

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
    const bool silenced = is_silenced(gpio);
    if (!read_attribute_reporting(path, text, sizeof(text), silenced ? FALSE : TRUE))
    {
        silence(gpio);
        return GpioLevel::Unreadable;
    }
    if (silenced) unsilence(gpio);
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

void gpio_test_forget_reports(void)
{
    m_silencedCount = 0;
}
