/* Test hooks over the terminal's own serial port driver: the device is chosen through
 * the driver's pattern; failures cannot be injected. */
#include "test_doubles.h"

#include <mutex>

#include "uart_device.h"

namespace
{
std::mutex s_lock;
std::string s_pattern;
} // namespace

bool test_uart_can_fail(void)
{
    return false;
}

void test_uart_set_device(const std::string& pathFormat)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_pattern = pathFormat;
    uart_set_device_pattern(s_pattern.c_str());
}
void test_uart_fail_open(bool) {}
void test_uart_fail_writes(bool) {}
int test_uart_open_count(void)
{
    return -1;
}
