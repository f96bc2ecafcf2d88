/* The LCD backlight's write rules over a fake sysfs LED. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sysfs.h"
#include "lcd.h"

namespace
{
// Checks which values reach the LED file and which level the driver reports: leaving level 0
// writes 255 before the wanted level, and repeating a level writes nothing.
const std::string LED = "/sys/class/leds/lcdled-pwm/brightness";
using Texts = std::vector<std::string>;

/* Brings the driver back to its start level 0, then forgets that write. */
void start_dark(void)
{
    // The level must be set before the reset, or its write would count in the test.
    lcd_set_backlight_level(0);
    fake_sysfs_reset();
}

TEST(LcdBacklight, FromDarkFullLevelIsWrittenFirst)
{
    start_dark();
    lcd_set_backlight_level(100);
    EXPECT_EQ(fake_sysfs_values_written(LED), (Texts{"255", "100"}));
    EXPECT_EQ(lcd_get_backlight_level(), 100);
    lcd_set_backlight_level(100);
    EXPECT_EQ(fake_sysfs_values_written(LED), (Texts{"255", "100"})) << "the same level writes nothing";
}

TEST(LcdBacklight, ChangesBetweenLitLevelsWriteOnce)
{
    start_dark();
    lcd_set_backlight_level(255);
    lcd_set_backlight_level(30);
    lcd_set_backlight_level(0);
    lcd_set_backlight_level(0);
    lcd_set_backlight_level(7);
    // The first two 255s are the step out of dark and the requested level itself; the second 0
    // adds nothing.
    EXPECT_EQ(fake_sysfs_values_written(LED), (Texts{"255", "255", "30", "0", "255", "7"}));
}

TEST(LcdBacklight, LevelIsStoredEvenWhenTheWriteFails)
{
    start_dark();
    fake_sysfs_set_unwritable(LED);
    lcd_set_backlight_level(80);
    EXPECT_EQ(lcd_get_backlight_level(), 80);
    lcd_set_backlight_level(80);
    // Both writes belong to the first call, 255 and then 80; the repeat finds 80 already stored.
    EXPECT_EQ(fake_sysfs_values_written(LED).size(), 2u);
}
} // namespace
