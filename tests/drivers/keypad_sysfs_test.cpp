/* The keypad over the real sysfs attribute functions on a machine without its GPIOs:
 * what a touch variant without key lines prints while the key bar reads the keys on
 * every pass. */
#include <gtest/gtest.h>

#include <string>

#include "gpio.h"
#include "keypad.h"
#include "keypad_code.h"
#include "platform.h"

namespace
{
std::string value_path(U32 gpio)
{
    return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}

class KeypadWithoutGpios : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (U32 gpio : KEYPAD_GPIOS)
            if (file_exists(value_path(gpio).c_str())) GTEST_SKIP() << "this machine has GPIO " << gpio;
        gpio_test_forget_reports();
    }
    void TearDown() override { gpio_test_forget_reports(); }
};

/* A pass reads five keys; at 60 passes a second every missing key would fill the log
 * storage. Each missing attribute is said once, in the order the keys are read. */
TEST_F(KeypadWithoutGpios, EachMissingKeyIsSaidOnce)
{
    testing::internal::CaptureStdout();
    for (int pass = 0; pass < 100; ++pass)
        EXPECT_EQ(keypad_read(), 0u) << "missing keys read as released";
    std::string expected;
    for (U32 gpio : KEYPAD_GPIOS)
        expected += "Error opening attribute " + value_path(gpio) + "!\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}
} // namespace
