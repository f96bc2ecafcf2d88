/* Keypad and GPIO access over fake sysfs attributes. */
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string>

#include "fake_sysfs.h"
#include "gpio.h"
#include "keypad.h"

namespace
{
// Checks key decoding, GPIO access and the key backlight by filling a fake attribute store,
// calling the driver, then comparing its answers with the recorded reads, writes and failures. The
// store, the backlight level and the list of GPIOs already reported outlive a test, so tests reset
// the store and bring the driver to a known state where the outcome depends on it. The order of
// this array matters: index i is bit i of the key code, so GPIO 99 gives 0x08 and GPIO 70 gives
// 0x10.
constexpr std::array<U32, 5> KEY_GPIOS = {68, 69, 71, 99, 70}; /* keys 1 to 5 */

std::string value_path(U32 gpio)
{
    return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/value";
}
std::string direction_path(U32 gpio)
{
    return "/sys/class/gpio/gpio" + std::to_string(gpio) + "/direction";
}

/* Per key: '0' pressed (reads 0), '1' released, '-' no such GPIO. */
void set_keys(const char (&levels)[6])
{
    // A '-' key is simply not set below, so an attribute left from an earlier case would make that
    // GPIO exist.
    fake_sysfs_reset();
    for (size_t i = 0; i < KEY_GPIOS.size(); ++i)
        if (levels[i] != '-') fake_sysfs_set(value_path(KEY_GPIOS[i]), std::string(1, levels[i]) + "\n");
}

struct KeyCase
{
    const char* name;
    // Five levels and the terminator. A shorter literal would compile, but its padding zeros are
    // not '-' and would be stored as values.
    const char levels[6];
    U32 code;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeypadRead : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeypadRead, FoldsTheActiveLowInputsIntoTheKeyCode)
{
    set_keys(GetParam().levels);
    EXPECT_EQ(keypad_read(), GetParam().code);
}

// The lambda puts the case name into the test name, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeypadRead,
    ::testing::Values(KeyCase{"NoneHeld", "11111", 0x00}, KeyCase{"Key1", "01111", 0x01},
                      KeyCase{"Key3OnGpio71", "11011", 0x04}, KeyCase{"Key4OnGpio99", "11101", 0x08},
                      KeyCase{"Key5OnGpio70", "11110", 0x10}, KeyCase{"Keys1And5", "01110", 0x11},
                      KeyCase{"AllHeld", "00000", 0x1F},
                      /* No GPIOs at all must not look like five held keys. */
                      KeyCase{"NoGpios", "-----", 0x00}, KeyCase{"Key2HeldOthersMissing", "-0---", 0x02}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeypadRead, ReadsTheGpiosInKeyOrder)
{
    set_keys("11111");
    keypad_read();
    // The log starts empty at the reset in set_keys, so exactly five entries also rules out a
    // second read of a key.
    const std::vector<std::string> reads = fake_sysfs_reads();
    ASSERT_EQ(reads.size(), 5u);
    for (size_t i = 0; i < KEY_GPIOS.size(); ++i)
        EXPECT_EQ(reads[i], value_path(KEY_GPIOS[i]));
}

TEST(Gpio, InputReadsNonzeroValuesAsHighAndFailuresAsLow)
{
    fake_sysfs_reset();
    fake_sysfs_set(value_path(1), "1\n");
    fake_sysfs_set(value_path(2), "0\n");
    // The result is a level and not the number read: 7 gives 1.
    fake_sysfs_set(value_path(3), "7\n");
    EXPECT_EQ(gpio_in(1), 1);
    EXPECT_EQ(gpio_in(2), 0);
    EXPECT_EQ(gpio_in(3), 1);
    // GPIO 4 was never set. Its 0 equals a low input, so a caller with active-low keys cannot tell
    // missing from pressed by this result alone.
    EXPECT_EQ(gpio_in(4), 0);
}

/* The key bar reads every key on every pass: a value that cannot be read is said once
 * per GPIO, and again only after it has been read in between. */
TEST(Gpio, AnUnreadableValueIsSaidOnceUntilItReadsAgain)
{
    fake_sysfs_reset();
    // The reports belong to the driver and survive the reset above; a GPIO already reported by an
    // earlier test would stay silent here.
    gpio_test_forget_reports();
    for (int pass = 0; pass < 10; ++pass)
    {
        EXPECT_EQ(gpio_in(68), 0);
        EXPECT_EQ(gpio_in(69), 0);
    }
    EXPECT_EQ(fake_sysfs_failures_said(), (std::vector<std::string>{value_path(68), value_path(69)}));

    // One good read arms the report for GPIO 68 again. GPIO 69 keeps failing throughout, so the
    // list grows by one entry only.
    fake_sysfs_set(value_path(68), "1\n");
    EXPECT_EQ(gpio_in(68), 1);
    fake_sysfs_remove(value_path(68));
    for (int pass = 0; pass < 10; ++pass)
    {
        EXPECT_EQ(gpio_in(68), 0);
        EXPECT_EQ(gpio_in(69), 0);
    }
    EXPECT_EQ(fake_sysfs_failures_said(),
              (std::vector<std::string>{value_path(68), value_path(69), value_path(68)}));

    fake_sysfs_set(value_path(69), "0\n");
    // Made unreadable before anything reads the new value, so no good read lies in between and the
    // count stays at three.
    fake_sysfs_set_unreadable(value_path(69));
    EXPECT_EQ(gpio_in(69), 0);
    EXPECT_EQ(fake_sysfs_failures_said().size(), 3u) << "still the same unreadable GPIO 69";
    gpio_test_forget_reports();
}

TEST(Gpio, SetExportsOnlyAMissingGpioThenWritesTheDirection)
{
    fake_sysfs_reset();
    // Only GPIO 20 has a direction attribute and counts as exported. The five writes are one for
    // GPIO 20 and two each for 21 and 22, with the export first because sysfs offers the direction
    // only after it.
    fake_sysfs_set(direction_path(20), "in\n");
    EXPECT_EQ(gpio_set(20, 1), 1);
    EXPECT_EQ(gpio_set(21, 0), 1);
    // Direction 2 ends up as "in", like 0.
    EXPECT_EQ(gpio_set(22, 2), 1);
    const std::vector<FakeWrite> writes = fake_sysfs_writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0].path, direction_path(20));
    EXPECT_EQ(writes[0].value, "out");
    EXPECT_EQ(writes[1].path, "/sys/class/gpio/export");
    EXPECT_EQ(writes[1].value, "21");
    EXPECT_EQ(writes[2].path, direction_path(21));
    EXPECT_EQ(writes[2].value, "in");
    EXPECT_EQ(writes[3].value, "22");
    EXPECT_EQ(writes[4].value, "in");
}

TEST(Gpio, SetAnswersTheDirectionWrite)
{
    fake_sysfs_reset();
    fake_sysfs_set_unwritable(direction_path(30));
    EXPECT_EQ(gpio_set(30, 1), 0);
}

TEST(Gpio, OutWritesOneOrZero)
{
    fake_sysfs_reset();
    EXPECT_EQ(gpio_out(5, 1), 1);
    EXPECT_EQ(gpio_out(5, 0), 1);
    // Values other than 0 are written as "1", so 42 never reaches the attribute.
    EXPECT_EQ(gpio_out(5, 42), 1);
    EXPECT_EQ(fake_sysfs_values_written(value_path(5)), (std::vector<std::string>{"1", "0", "1"}));
    fake_sysfs_set_unwritable(value_path(5));
    EXPECT_EQ(gpio_out(5, 1), 0);
}

TEST(Keypad, InitSetsTheFiveKeysAsInputsAndTheBacklightToFull)
{
    // An unchanged level is not written, so a 255 left by another test would hide the write
    // expected from keypad_init. Doing this before the reset keeps its own write out of the log.
    keypad_set_backlight_level(0);
    fake_sysfs_reset();
    keypad_init();
    std::vector<FakeWrite> writes = fake_sysfs_writes();
    std::vector<std::string> directions;
    // The log also holds the backlight write, so the directions are picked out by path.
    for (const FakeWrite& w : writes)
        if (w.path.find("/direction") != std::string::npos)
        {
            directions.push_back(w.path);
            EXPECT_EQ(w.value, "in");
        }
    ASSERT_EQ(directions.size(), 5u);
    for (size_t i = 0; i < KEY_GPIOS.size(); ++i)
        EXPECT_EQ(directions[i], direction_path(KEY_GPIOS[i]));
    EXPECT_EQ(fake_sysfs_values_written("/sys/class/leds/keyled-pwm/brightness"),
              (std::vector<std::string>{"255"}));
    EXPECT_EQ(keypad_get_backlight_level(), 255);

    keypad_init();
    EXPECT_EQ(fake_sysfs_values_written("/sys/class/leds/keyled-pwm/brightness").size(), 1u)
        << "a backlight already at 255 is not written again";
}

TEST(Keypad, BacklightIsWrittenOnlyWhenItChangesAndKeptWhenTheWriteFails)
{
    const std::string led = "/sys/class/leds/keyled-pwm/brightness";
    keypad_set_backlight_level(0);
    fake_sysfs_reset();
    keypad_set_backlight_level(100);
    keypad_set_backlight_level(100);
    keypad_set_backlight_level(0);
    EXPECT_EQ(fake_sysfs_values_written(led), (std::vector<std::string>{"100", "0"}));
    fake_sysfs_set_unwritable(led);
    // The refused write still counts as an attempt and the level is kept, so the second call with
    // 42 sees no change and does not try again: 100, 0 and 42 make three.
    keypad_set_backlight_level(42);
    EXPECT_EQ(keypad_get_backlight_level(), 42);
    keypad_set_backlight_level(42);
    EXPECT_EQ(fake_sysfs_values_written(led).size(), 3u);
}
} // namespace
