/* Scripted sessions of the driver against the fake board: probe, start-up, streaming,
 * the settings push, link loss, firmware update and its failures, and shutdown. */
#include "session_fixture.h"

#include <cerrno>
#include <cmath>

#include "platform_info.h"

using clk = std::chrono::steady_clock;

namespace
{
/* Readings giving analogue input 1 = 10.003 V (low gain, x = 1206, R1 = 1000) and
 * supply 12.342 V (1122 / 4096 x 4.096 x 11). */
fakeio::BoardReadings demo_readings()
{
    // Index 2 of the switch arrays is what the driver hands out as DIG_IN_CHANNEL_3; its state
    // letter 'C' reads back as 1.
    fakeio::BoardReadings r;
    r.adc[0] = 1206;
    r.supply = 1122;
    r.supplyReference = 4096;
    r.switchCount[2] = 0x0303;
    r.switchState[2] = 'C';
    r.rpmCount = 1;
    return r;
}

S32 floor_x100(float v)
{
    // Rounds down to whole hundredths, so 12.342 becomes 1234 and anything from 10.00 up to just
    // under 10.01 becomes 1000. This leaves room for a filter that has nearly settled.
    return static_cast<S32>(std::floor(v * 100.0f));
}
} // namespace

TEST_F(Session, ProbeWithoutBoardTakesAboutOnePointTwoSixSeconds)
{
    fakeio::Misbehaviour m;
    m.silent = true;
    board->set_misbehaviour(m);
    board->start();
    const auto t0 = clk::now();
    EXPECT_FALSE(ioboard_open());
    // The probe pauses 250 ms, the version query another 10 ms, and its read waits 1000 ms,
    // together 1.26 s. The lower limit sits just under that to catch a wait that was cut short.
    const double s = seconds_since(t0);
    EXPECT_GE(s, 1.2);
    EXPECT_LT(s, 2.9); /* within the start-up watchdog */
    const auto lines = test_log_lines();
    // The exact count matters: a silent board must give these three lines in this order and
    // nothing more.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "I/O Board: Timeout receiving data!");
    EXPECT_EQ(lines[1], "I/O Board: Failed to get version information!");
    EXPECT_EQ(lines[2], "I/O Board hardware not found!");

    /* Never probed again, even once the board answers. */
    board->set_misbehaviour({});
    // A real query would need at least 260 ms of pauses, so an answer within 0.2 s shows that the
    // earlier result is reused and the port is left alone.
    const auto t1 = clk::now();
    EXPECT_FALSE(ioboard_probe());
    EXPECT_LT(seconds_since(t1), 0.2);
    EXPECT_FALSE(ioboard_is_running());
}

TEST_F(Session, BabblingPortCannotHoldStartUpPastTheWatchdog)
{
    fakeio::Misbehaviour m;
    // Bytes that keep coming would satisfy any wait for the next byte, so the time limit holds
    // only if it covers the whole query and not each single read.
    m.babble = true; /* bytes without end, and no answer */
    m.silent = true;
    board->set_misbehaviour(m);
    board->start();
    const auto t0 = clk::now();
    EXPECT_FALSE(ioboard_probe());
    EXPECT_LT(seconds_since(t0), 2.9);
    EXPECT_TRUE(logged("I/O Board: Timeout receiving data!"));
}

TEST_F(Session, ProbeFindsTheBoardAndOpenIsIdempotent)
{
    board->install_application(7);
    board->start();
    const auto t0 = clk::now();
    EXPECT_TRUE(ioboard_probe());
    EXPECT_LT(seconds_since(t0), 2.9);
    // The counts are lower limits because the driver may repeat a command; what matters is that
    // both the probe command and the version query reached the board.
    EXPECT_GE(board->count("$Z,5AA5"), 1);
    EXPECT_GE(board->count("$W"), 1);
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    EXPECT_TRUE(ioboard_open()); /* second call changes nothing */
    EXPECT_TRUE(ioboard_is_running());
}

TEST_F(Session, StreamingGivesTheReadingsTheApplicationSends)
{
    board->install_application(7);
    board->set_readings(demo_readings());
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    EXPECT_TRUE(logged("I/O Board: Update Check - Bootloader v3, Application v7"));
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v7, Hardware 0x21"));
    // No firmware file was written for this test, so the update check logs the failed open and
    // then goes on with the application already on the board.
    EXPECT_TRUE(logged("I/O Board: Failed to open firmware file " + m_fwPath + "!"));
    U32 boot = 0, app = 0;
    EXPECT_TRUE(ioboard_get_version_info(&boot, &app));
    EXPECT_EQ(boot, 3u);
    EXPECT_EQ(app, 7u);

    /* The filters settle; then the two values as the application's message carries
     * them (hundredths, little-endian): E8 03 D2 04. */
    float adc = 0, supply = 0;
    // Both getters must succeed and both values must have settled in the same pass. Earlier passes
    // may see no reading yet or a filter still on its way, so the values are polled and not read
    // once.
    ASSERT_TRUE(wait_until(
        [&]
        {
            return ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &adc) && ioboard_get_supply_voltage(&supply) &&
                   floor_x100(adc) == 1000 && floor_x100(supply) == 1234;
        }))
        << adc << " " << supply;
    const S32 a = floor_x100(adc), s = floor_x100(supply);
    // 1000 is 0x03E8 and 1234 is 0x04D2. The cast to U8 keeps the low byte and the shift by 8
    // brings down the high one.
    const U8 bytes[4] = {U8(a), U8(a >> 8), U8(s), U8(s >> 8)};
    EXPECT_EQ(bytes[0], 0xE8);
    EXPECT_EQ(bytes[1], 0x03);
    EXPECT_EQ(bytes[2], 0xD2);
    EXPECT_EQ(bytes[3], 0x04);
    float f = 0;
    EXPECT_TRUE(ioboard_get_rpm_frequency_data(&f));
    // This is the frequency for the raw count of 1 set in the demo readings.
    EXPECT_FLOAT_EQ(f, 312500.0f);
}

TEST_F(Session, ThirdConnectorSelectsStreamSetTwo)
{
    // The product id is stated here although test_os_reset selects the same one, so the test does
    // not depend on that default.
    test_os_set_product_id(PLATFORM_PELMARB);
    board->install_application(7);
    board->set_readings(demo_readings());
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(ioboard_enable_third_connector(1));
    // The stream set alone is not enough: the driver must also be running before the switch data
    // below can be expected.
    ASSERT_TRUE(wait_until([&] { return board->stream_set() == 2 && ioboard_is_running() == 1; }));
    BOOL state = 0;
    U16 count = 0;
    // The count 0x0303 comes from the demo readings, so seeing it proves that a report of the
    // third connector arrived and that the zeros set above were replaced.
    ASSERT_TRUE(wait_until(
        [&] { return ioboard_get_switch_in_data(DIG_IN_CHANNEL_3, &state, &count) && count == 0x0303; }));
    EXPECT_EQ(state, 1);
    EXPECT_GE(board->count("$T,0"), 1); /* the start-up check selects set 0 first */
    EXPECT_GE(board->count("$T,2"), 1);
}

TEST_F(Session, SettingsAreSentUntilTheBoardAgrees)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(ioboard_enable_third_connector(1));
    ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_1, 100);
    ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_6, 50);
    ioboard_set_relay_out_pwm_frequency(20);
    ioboard_set_adc_mux_config(ANALOG_CHANNEL_2, 1, 0);
    ioboard_set_adc_mux_config(ANALOG_CHANNEL_9, 0, 1);
    // Channel 2 shows up as bit 1 of the first resistive byte and channel 9 as bit 1 of the second
    // gain byte, hence 0x02 in both. The bytes expected to be 0 check that the two flags of a
    // channel are not swapped.
    ASSERT_TRUE(wait_until(
        [&]
        {
            return board->duty(1) == 100 && board->duty(6) == 50 && board->pwm_frequency() == 20 &&
                   board->resistive(0) == 0x02 && board->gain(0) == 0x00 && board->resistive(1) == 0x00 &&
                   board->gain(1) == 0x02;
        }));
    /* Agreed: no more pushes. */
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The 200 ms before this let pushes already on their way arrive. The counts taken now must
    // stay the same for another 400 ms, which shows that agreement ends the sending.
    const int e = board->count("$E,"), d = board->count("$D,"),
              mq = board->count("$M,") + board->count("$Q,");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(board->count("$E,"), e);
    EXPECT_EQ(board->count("$D,"), d);
    EXPECT_EQ(board->count("$M,") + board->count("$Q,"), mq);
    // The fields are hexadecimal: 64 is the duty cycle of 100 and 14 the frequency of 20.
    EXPECT_GE(board->count("$E,64,00,00,00,14"), 1);

    /* A board that does not follow gets the push at every report. */
    fakeio::Misbehaviour m;
    // The board now takes the command but keeps its old values, so its reports go on disagreeing.
    // Five copies of the same push tell a repeat at each report from a single send.
    m.ignoreSettings = true;
    board->set_misbehaviour(m);
    ioboard_set_relay_out_pwm_duty_cycle(DIG_OUT_CHANNEL_2, 1);
    ASSERT_TRUE(wait_until([&] { return board->count("$E,64,01,00,00,14") >= 5; }));
}

TEST_F(Session, StreamingStopsAfterOneSecondOfSilenceAndReconnects)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    // Both counts are taken while the link is up, so the comparisons at the end see only commands
    // of the reconnection.
    const int probes = board->count("$Z,5AA5"), starts = board->count("$x");
    fakeio::Misbehaviour m;
    m.silent = true;
    board->set_misbehaviour(m);
    const auto t0 = clk::now();
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; }));
    const double s = seconds_since(t0);
    // The driver counts from the last data it received, which may lie a little before t0, so the
    // lower limit is slightly under one second.
    EXPECT_GE(s, 0.9);
    EXPECT_LT(s, 5.0);
    EXPECT_TRUE(logged("I/O Board: Timeout receiving data!"));
    // The board answers again and the test does not call ioboard_open: the driver's thread has to
    // find the board and start the application by itself.
    board->set_misbehaviour({});
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    EXPECT_GT(board->count("$Z,5AA5"), probes);
    EXPECT_GT(board->count("$x"), starts);
}

TEST_F(Session, MisbehavingStreamStillDelivers)
{
    board->install_application(7);
    board->set_readings(demo_readings());
    // All these faults are switched on together, and the supply must still settle at its right
    // value, so good sentences between the faulty ones have to get through.
    fakeio::Misbehaviour m;
    m.lowerCaseChecksum = true;
    m.strayDollar = true;
    m.nulBefore = true;
    m.oversize = true;
    board->set_misbehaviour(m);
    board->start();
    ASSERT_TRUE(ioboard_open());
    float supply = 0;
    ASSERT_TRUE(
        wait_until([&] { return ioboard_get_supply_voltage(&supply) && floor_x100(supply) == 1234; }));
    EXPECT_TRUE(logged("I/O Board: Sentence buffer overrun!"));

    /* Wrong checksums only: bytes keep coming but no sentence gets through; the link
     * is lost all the same. */
    m = {};
    // The driver must judge the link by accepted sentences. If arriving bytes counted as life,
    // this wait would run out.
    m.badChecksum = true;
    board->set_misbehaviour(m);
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; }));
}

/* The board's version reply read in one block with a stream frame right behind it (an
 * application streaming on while it answers): the reader keeps the frame's seven
 * sentences, and each is taken in turn as the answer to a later version query, which
 * then fails at once. Each such failure costs the board one probe pass, about 0.26 s
 * (probe command and its 250 ms pause), and the link runs a few passes later: about
 * 2.6 s after the open. Were each failure held to a silent board's pass of 1.26 s, the
 * six failures in link state 0 alone would take 7.56 s, and the start no less than
 * 8.6 s. */
TEST_F(Session, StreamFrameBehindAVersionReplyDelaysTheStartByProbePassesOnly)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_probe()); /* its own exchange, on a port it closes again */
    fakeio::Misbehaviour m;
    m.streamBehindVersionReplies = 1;
    board->set_misbehaviour(m);
    const auto t0 = clk::now();
    ASSERT_TRUE(ioboard_open());
    const bool running = wait_until([] { return ioboard_is_running() == 1; }, 30000);
    const double s = seconds_since(t0);
    RecordProperty("running_ms", static_cast<int>(s * 1000));
    ASSERT_TRUE(running);
    EXPECT_LT(s, 6.0) << "seconds from open to running";
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v7, Hardware 0x21"));
}

TEST_F(Session, BootLoaderAnsweringTheStartUpCheckGoesBackToLinkStateZero)
{
    board->install_application(7);
    fakeio::Misbehaviour m;
    // The board stays in its boot loader after the start command. A second "$x" shows that the
    // driver went back and tried again, and the missing "$T," that it did not go on to select a
    // stream.
    m.ignoreStart = true;
    board->set_misbehaviour(m);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([&] { return board->count("$x") >= 2; }));
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v7, Hardware 0x21"));
    EXPECT_FALSE(ioboard_is_running());
    EXPECT_EQ(board->count("$T,"), 0);
}

TEST_F(Session, ShortVersionReplyHasHardwareZero)
{
    board->install_application(7);
    // With -1 in place of an id the driver has to report 0x00, while the two versions are still
    // read as usual.
    board->set_hardware_id(-1);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v7, Hardware 0x00"));
}

/* The version query fills the version fields in turn; when it fails, the fields it did
 * not reach keep what they held and those it parsed keep their new values. */
TEST_F(Session, FailedVersionQueryKeepsTheFieldsItDidNotParse)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    // A known value other than 0 is needed first; otherwise "unchanged" could not be told from
    // "never set" or "cleared".
    ASSERT_EQ(m_data.hardwareId.load(), 0x21u);
    const std::string failed = "I/O Board: Failed to get version information!";

    /* Silence: nothing parsed, nothing changes. Two failures: the first pass has
     * written its fields before the second begins. */
    fakeio::Misbehaviour m;
    m.silent = true;
    // Counted before the silence begins, so that both failures waited for below are new ones.
    const int atSilence = test_log_count(failed);
    board->set_misbehaviour(m);
    ASSERT_TRUE(wait_until([&] { return test_log_count(failed) >= atSilence + 2; }));
    EXPECT_FALSE(ioboard_is_running());
    EXPECT_EQ(m_data.bootloaderVersion.load(), 3u);
    EXPECT_EQ(m_data.applicationVersion.load(), 7u);
    EXPECT_EQ(m_data.hardwareId.load(), 0x21u);

    /* A reply whose application field breaks at its second digit: the boot loader
     * version is new, the application field holds the digit taken, the hardware id is
     * never reached. */
    m = {};
    // Only the first digit of "7Z" is valid. It belongs to the high place of a two-digit field, so
    // the value left behind is 0x70 and not 0x07.
    m.versionReply = "$W,b,04,A,7Z,H,22";
    board->set_misbehaviour(m);
    // The boot loader version is parsed first, so 4 may be visible before the application field of
    // the same reply is written. Waiting for two more failures makes sure that a whole pass has
    // ended before that field is checked.
    ASSERT_TRUE(wait_until([] { return m_data.bootloaderVersion.load() == 4u; }));
    const int before = test_log_count(failed);
    ASSERT_TRUE(wait_until([&] { return test_log_count(failed) >= before + 2; }));
    EXPECT_EQ(m_data.bootloaderVersion.load(), 4u);
    EXPECT_EQ(m_data.applicationVersion.load(), 0x70u);
    EXPECT_EQ(m_data.hardwareId.load(), 0x21u);
}

TEST_F(Session, StreamSelectIsResentUntilItGoesOut)
{
    // The test depends on making writes fail on request, which not every serial port behind
    // test_uart_can_fail has to offer.
    if (!test_uart_can_fail()) GTEST_SKIP() << "needs the serial double's write failures";
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    test_uart_fail_writes(true);
    // The call succeeds although nothing can be written, so the request has to be remembered and
    // sent later by the thread.
    ASSERT_TRUE(ioboard_enable_third_connector(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(board->count("$T,2"), 0);
    test_uart_fail_writes(false);
    // The request is not repeated here. Only the driver's own retry can bring set 2 to the board
    // once writes work again.
    ASSERT_TRUE(wait_until([&] { return board->stream_set() == 2; }));
    BOOL state = 0;
    U16 count = 0;
    ASSERT_TRUE(
        wait_until([&] { return ioboard_get_switch_in_data(DIG_IN_CHANNEL_3, &state, &count) == 1; }));
}

/* Every write refused and nothing to read: the line is dead both ways. Its commands
 * fail at once, yet the driver tries again only at a silent board's pace. */
TEST_F(Session, LineRefusingEveryWriteIsRetriedAtASilentBoardsPace)
{
    if (!test_uart_can_fail()) GTEST_SKIP() << "needs the serial double's write failures";
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    struct Restore
    {
        ~Restore() { test_uart_fail_writes(false); }
    } restore;
    fakeio::Misbehaviour silent;
    silent.silent = true;
    expect_retries_at_a_silent_boards_pace(
        [&]
        {
            test_uart_fail_writes(true);
            board->set_misbehaviour(silent);
        });
}

TEST_F(Session, FailedThreadCreationLeavesTheDriverClosed)
{
    board->install_application(7);
    board->start();
    // Returns the error number as pthread_create does and leaves errno alone. No thread is
    // started, so the driver must undo its open by itself.
    g_ioboardThreadCreate = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
    EXPECT_FALSE(ioboard_open());
    EXPECT_TRUE(logged("I/O Board: Failed creating thread!"));
    EXPECT_EQ(m_data.isOpen.load(), 0);
    // The hook is global, so it has to be put back before the next open. The checks above are
    // EXPECT and not ASSERT, so a failing one does not leave the test with the hook still in
    // place.
    g_ioboardThreadCreate = pthread_create;
    ASSERT_TRUE(ioboard_open()); /* the port was closed, so it opens again */
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
}

/* ---- Firmware update ------------------------------------------------------------------ */

TEST_F(Session, OutOfDateBoardIsFlashedAndVerified)
{
    board->install_application(5);
    const auto img = fw::image(6, 40);
    write_firmware(img);
    board->start();
    ASSERT_TRUE(ioboard_open());
    // The longer limit of 30 s allows for erasing and for programming the image one byte at a
    // time.
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }, 30000));
    EXPECT_EQ(board->app_version(), 6);
    EXPECT_TRUE(logged("I/O Board: Update Check - Bootloader v3, Application v5"));
    EXPECT_TRUE(logged("I/O Board: Flashing new Application v6..."));
    EXPECT_TRUE(logged("I/O Board: Succeeded flashing new Application v6"));
    EXPECT_TRUE(logged("I/O Board: Init - Bootloader v3, Application v6, Hardware 0x21"));
    EXPECT_FALSE(ioboard_is_upgrading());

    const auto flash = board->flash();
    // 0x7E00 bytes are compared one by one; ASSERT stops at the first difference instead of
    // printing thousands.
    for (size_t i = 0; i < 0x7E00; ++i)
        ASSERT_EQ(flash[i], img[i]) << i;
    const auto rx = board->received();
    std::vector<std::string> erases;
    int programs = 0;
    for (const auto& s : rx)
    {
        if (s.rfind("$e,", 0) == 0) erases.push_back(s);
        if (s.rfind("$p,", 0) == 0)
        {
            ++programs;
            // An erased byte already reads FF, so sending a program command for such a byte would
            // be wasted time.
            EXPECT_NE(s.substr(s.size() - 3), ",FF") << s;
        }
    }
    // 42 sectors of 0x300 bytes make up the 0x7E00 bytes compared above. The addresses run
    // downwards, and F700 - 7C00 is 0x7B00, or 41 steps of 0x300.
    ASSERT_EQ(erases.size(), 42u);
    EXPECT_EQ(erases.front(), "$e,F700");
    EXPECT_EQ(erases.back(), "$e,7C00");
    int notErased = 0;
    for (size_t i = 0; i < 0x7E00; ++i)
        notErased += img[i] != 0xFF;
    // Exactly one command for each image byte other than FF: a smaller number means bytes left
    // out, a larger one repeats.
    EXPECT_EQ(programs, notErased);
    EXPECT_EQ(board->count("$c,7DFC"), 1);
}

TEST_F(Session, VersionDecidesTheUpdate)
{
    struct Case
    {
        uint8_t board, file;
        // The second case has an older file than the board, and it is flashed all the same: the
        // versions are compared for being different, not for being newer.
        bool flashed;
    } cases[] = {{7, 7, false}, {7, 6, true}};
    for (const Case& c : cases)
    {
        // The framework has already called SetUp for the test itself. Each case therefore takes
        // down the current session before building its own, and the last one is left for the
        // framework to take down.
        TearDown();
        SetUp();
        board->install_application(c.board);
        write_firmware(fw::image(c.file, 10));
        board->start();
        ASSERT_TRUE(ioboard_open());
        ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }, 30000));
        EXPECT_EQ(board->count("$e,") > 0, c.flashed) << int(c.board) << "/" << int(c.file);
        // Holds in both cases: either the versions were equal from the start or the file has
        // replaced the application.
        EXPECT_EQ(board->app_version(), c.file);
    }
}

TEST_F(Session, FailedStepsAreRetriedOnTheNextPass)
{
    struct Case
    {
        const char* name;
        fakeio::Misbehaviour m;
        std::vector<std::string> lines;
        // When true, the flash was left incomplete and the next pass must write it again. When
        // false, it was written fully and the next pass finds equal versions, so the success line
        // is not logged.
        bool reflashed; /* a wrong checksum reply leaves a good flash behind */
    } cases[3];
    cases[0].name = "erase";
    cases[0].m.eraseFailures = 1;
    // A failed step logs twice, first for the single sector or byte and then for the whole erase
    // or program step.
    cases[0].lines = {"I/O Board: Failed to erase flash sector!", "I/O Board: Failed to erase flash!"};
    cases[0].reflashed = true;
    cases[1].name = "program";
    cases[1].m.programFailures = 1;
    cases[1].lines = {"I/O Board: Failed to program flash byte!", "I/O Board: Failed to program flash!"};
    cases[1].reflashed = true;
    cases[2].name = "verify";
    // Erasing and programming succeed here and only the checksum reply is wrong, so the board
    // already holds version 6 when the driver reports the failure.
    cases[2].m.wrongFlashChecksum = true;
    cases[2].lines = {"I/O Board: Failed to verify flash checksum!"};
    cases[2].reflashed = false;
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        board->install_application(5);
        write_firmware(fw::image(6, 10));
        board->set_misbehaviour(c.m);
        board->start();
        ASSERT_TRUE(ioboard_open());
        ASSERT_TRUE(wait_until([] { return logged("I/O Board: Failed flashing new Application v6"); }, 30000))
            << c.name;
        for (const auto& l : c.lines)
            EXPECT_TRUE(logged(l)) << c.name << ": " << l;
        // The fault is removed only after the failure line has been seen, so the first pass is
        // sure to have met it.
        board->set_misbehaviour({});
        ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }, 30000)) << c.name;
        EXPECT_EQ(logged("I/O Board: Succeeded flashing new Application v6"), c.reflashed) << c.name;
        // Which version the second check reads depends on how far the first attempt got: 5, 255 or
        // 6. The three counts are therefore added up, and a total of two shows that the check ran
        // again.
        EXPECT_GE(test_log_count("I/O Board: Update Check - Bootloader v3, Application v5") +
                      test_log_count("I/O Board: Update Check - Bootloader v3, Application v255") +
                      test_log_count("I/O Board: Update Check - Bootloader v3, Application v6"),
                  2)
            << c.name;
        EXPECT_EQ(board->app_version(), 6);
    }
}

TEST_F(Session, FirmwareFileWithVersion255IsNeverFlashed)
{
    struct Case
    {
        int boardApp; /* -1: no valid application */
        // With a valid application the board is started and keeps it, although 255 differs from 5.
        // Without one there is nothing to start.
        bool started;
    } cases[] = {{5, true}, {-1, false}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        if (c.boardApp < 0)
            board->erase_application();
        else
            board->install_application(static_cast<uint8_t>(c.boardApp));
        write_firmware(fw::image(0xFF, 10));
        board->start();
        ASSERT_TRUE(ioboard_open());
        if (c.started)
        {
            ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; })) << c.boardApp;
            EXPECT_EQ(board->app_version(), c.boardApp);
        }
        else
        {
            const std::string line = "I/O Board: Application cannot be flashed as no firmware file present!";
            // Three lines mean that the driver has been through the decision several times, so the
            // zero counts that follow are not just taken too early.
            ASSERT_TRUE(wait_until([&] { return test_log_count(line) >= 3; })) << c.boardApp;
            EXPECT_EQ(board->count("$x"), 0);
        }
        EXPECT_EQ(board->count("$e,"), 0) << c.boardApp;
        EXPECT_EQ(board->count("$p,"), 0) << c.boardApp;
        EXPECT_FALSE(logged("I/O Board: Flashing new Application v255...")) << c.boardApp;
    }
}

TEST_F(Session, BoardWithoutApplicationAndNoFileIsNeverStarted)
{
    board->erase_application();
    board->start();
    ASSERT_TRUE(ioboard_open());
    const std::string line = "I/O Board: Application cannot be flashed as no firmware file present!";
    // Waits for a second refusal before checking that no start command was sent, since a start
    // could otherwise still be to come.
    ASSERT_TRUE(wait_until([&] { return test_log_count(line) >= 2; }));
    EXPECT_EQ(board->count("$x"), 0);
    EXPECT_FALSE(ioboard_is_running());
}

TEST_F(Session, CloseDuringAnUpdateStopsAndJoinsTheThread)
{
    board->install_application(5);
    write_firmware(fw::image(6, 3000)); /* long enough to be caught in the middle */
    board->start();
    ASSERT_TRUE(ioboard_open());
    // The upgrading flag shows that the thread is at work on the flash, so the close below
    // interrupts a running update and not a waiting thread.
    ASSERT_TRUE(wait_until([] { return ioboard_is_upgrading() == 1; }));
    const auto t0 = clk::now();
    EXPECT_TRUE(ioboard_close());
    // A finished update would also let the close return, so the large image and this limit
    // together show that the thread gives up early.
    EXPECT_LT(seconds_since(t0), 3.0);
    EXPECT_FALSE(ioboard_is_upgrading());
    EXPECT_FALSE(ioboard_is_running());
    EXPECT_TRUE(ioboard_close()); /* closed: nothing to do */
}

TEST_F(Session, ReferenceFiltersSlowDownOnceAfterThirtySecondsOfStreaming)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    // The driver takes its uptime from the clock double, so this passes the 30 s mark without a
    // real wait. Streaming must have begun before the jump, or the jump would not count as
    // streaming time.
    test_os_advance_seconds(31);
    /* The thread alone touches the coefficients; read them once it has been joined. */
    ASSERT_TRUE(wait_until([&] { return board->count("$T,") >= 1; }));
    // Gives the thread time to handle more reports with the advanced clock, because it changes the
    // coefficients itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Closing joins the thread. After that the plain fields of m_data.stream can be read without a
    // race.
    ioboard_close();
    EXPECT_EQ(m_data.stream.isRefFilterSlow, 1);
    for (float r : m_data.stream.refFilterRate)
        EXPECT_FLOAT_EQ(r, 0.1f);
    for (float r : m_data.stream.filterRate)
        EXPECT_FLOAT_EQ(r, 0.5f); /* channel coefficients are never changed */
}

TEST_F(Session, SilentBoardInLinkStateZeroIsRetriedAboutEveryOnePointTwoSixSeconds)
{
    board->install_application(7);
    board->start();
    ASSERT_TRUE(ioboard_open());
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 1; }));
    fakeio::Misbehaviour m;
    m.silent = true;
    board->set_misbehaviour(m);
    ASSERT_TRUE(wait_until([] { return ioboard_is_running() == 0; }));
    /* Each pass: probe command, 250 ms pause, version query with its 10 ms pause and
     * 1000 ms read wait. Pauses are minimum times, so 5 s hold at most four passes and
     * a start; a slow machine only makes fewer. */
    const int before = board->count("$Z,5AA5");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int passes = board->count("$Z,5AA5") - before;
    EXPECT_GE(passes, 2);
    // 5 s divided by 1.26 s is 3.97, so fewer than four full passes fit; the fifth command allows
    // for one begun at either edge of the window.
    EXPECT_LE(passes, 5);
    EXPECT_GE(test_log_count("I/O Board: Failed to get version information!"), 2);
}
