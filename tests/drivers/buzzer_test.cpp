/* The buzzer's state machine over a fake sysfs LED and a test-driven timer table. */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "buzzer.h"
#include "fake_sysfs.h"
#include "fake_timer.h"

namespace
{
const std::string LED = "/sys/class/leds/buzzer-pwm/brightness";
using Texts = std::vector<std::string>;

Texts led_writes()
{
    return fake_sysfs_values_written(LED);
}

/* Writes of the LED with the fake clock's time. */
struct Timed
{
    U64 ms;
    std::string value;
};

class Buzzer : public ::testing::Test
{
protected:
    /* A known start: unmuted, silent, no off timer pending, nothing logged. The buzzer
     * starts after a fresh timer table, as the platform starts them. */
    void SetUp() override { start_fresh(); }
    void start_fresh()
    {
        buzzer_mute(0);
        buzzer_out(0);
        fake_timer_reset();
        buzzer_init();
        fake_sysfs_reset();
    }
};

TEST_F(Buzzer, OutWritesOnlyChanges)
{
    buzzer_out(1);
    buzzer_out(1);
    buzzer_out(0);
    buzzer_out(0);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
}

TEST_F(Buzzer, InitSwitchesASoundingBuzzerOff)
{
    buzzer_out(1);
    buzzer_init();
    buzzer_init();
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
}

TEST_F(Buzzer, TimedBeepEndsAfterItsLength)
{
    buzzer_out_timed(100);
    EXPECT_EQ(led_writes(), (Texts{"127"}));
    fake_timer_advance_ms(90);
    EXPECT_EQ(led_writes(), (Texts{"127"}));
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
}

/* A second beep while the first sounds restarts its length: one tone, ending about
 * 100 ms after the second call. */
TEST_F(Buzzer, TwoBeepsFiftyMillisecondsApartAreOneTone)
{
    buzzer_out_timed(100);
    fake_timer_advance_ms(50);
    buzzer_out_timed(100);
    fake_timer_advance_ms(90);
    EXPECT_EQ(led_writes(), (Texts{"127"})) << "still sounding 140 ms after the first call";
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
    EXPECT_EQ(fake_timer_now_ms(), 150u);
}

/* A beep asked for after the signal thread has collected the old beep's due off timer,
 * but before it calls it (the table calls its callbacks outside its lock): the new beep
 * sounds for its whole length, it is not cut off by the old timer. */
TEST_F(Buzzer, BeepBetweenTheOldTimersCollectionAndItsCallSoundsItsLength)
{
    buzzer_out_timed(100);
    fake_timer_run_in_the_gap([] { buzzer_out_timed(100); });
    fake_timer_advance_ms(100);
    EXPECT_EQ(led_writes(), (Texts{"127"})) << "the new beep was cut off by the old one's timer";
    fake_timer_advance_ms(90);
    EXPECT_EQ(led_writes(), (Texts{"127"}));
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"})) << "the new beep ends after its length";
    buzzer_out_timed(20);
    fake_timer_advance_ms(20);
    EXPECT_EQ(led_writes(), (Texts{"127", "0", "127", "0"})) << "and the next beep after it is whole";
}

/* Two beeps after the old beep's off timer was collected and before its call: a short
 * one, then one of 500 ms. The stale call must not end the last beep, whatever came in
 * between; it ends 500 ms after it was asked for. */
TEST_F(Buzzer, TwoBeepsBetweenTheOldTimersCollectionAndItsCallLeaveTheLastOneWhole)
{
    buzzer_out_timed(100);
    fake_timer_run_in_the_gap(
        []
        {
            buzzer_out_timed(100);
            buzzer_out_timed(500);
        });
    fake_timer_advance_ms(100);
    EXPECT_EQ(led_writes(), (Texts{"127"})) << "the 500 ms beep was cut off by the first beep's timer";
    fake_timer_advance_ms(490);
    EXPECT_EQ(led_writes(), (Texts{"127"})) << "the 500 ms beep ended early";
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"})) << "the 500 ms beep ends after its length";
    EXPECT_EQ(fake_timer_now_ms(), 600u);
    buzzer_out_timed(20);
    fake_timer_advance_ms(20);
    EXPECT_EQ(led_writes(), (Texts{"127", "0", "127", "0"})) << "and the next beep after it is whole";
}

/* A continuous tone asked for after a timed beep (directly, or after switching the beep
 * off, or between the beep's due off timer's collection and its call) sounds until it
 * is switched off: the earlier beep's off timer has no say over it. */
struct ContinuousCase
{
    const char* name;
    void (*ask)(void);
    Texts whileSounding;
};

TEST_F(Buzzer, ContinuousToneAfterATimedBeepIsNotEndedByTheBeepsTimer)
{
    const ContinuousCase cases[] = {
        {"off, then on",
         []
         {
             buzzer_out(0);
             buzzer_out(1);
         },
         {"127", "0", "127"}},
        {"on while the beep sounds", [] { buzzer_out(1); }, {"127"}},
        {"off, then on, after the off timer was collected",
         []
         {
             fake_timer_advance_ms(90);
             fake_timer_run_in_the_gap(
                 []
                 {
                     buzzer_out(0);
                     buzzer_out(1);
                 });
         },
         {"127", "0", "127"}},
    };
    for (const ContinuousCase& c : cases)
    {
        start_fresh();
        buzzer_out_timed(100);
        c.ask();
        fake_timer_advance_ms(500);
        EXPECT_EQ(led_writes(), c.whileSounding) << c.name << ": the tone was ended by the beep's timer";
        buzzer_out(0);
        Texts ended = c.whileSounding;
        ended.push_back("0");
        EXPECT_EQ(led_writes(), ended) << c.name << ": switched off when asked";
    }
}

/* The other way round: a timed beep asked for during a continuous tone ends it after
 * the beep's length, the later call winning. */
TEST_F(Buzzer, TimedBeepDuringAContinuousToneEndsItAfterItsLength)
{
    buzzer_out(1);
    fake_timer_advance_ms(200);
    buzzer_out_timed(50);
    fake_timer_advance_ms(40);
    EXPECT_EQ(led_writes(), (Texts{"127"}));
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
}

/* Beep, mute, beep while muted, unmute: silent from the mute on, nothing sounds again on
 * the unmute or when either timer runs out, and the next beep is whole. */
TEST_F(Buzzer, BeepMuteBeepWhileMutedUnmuteStaysSilentUntilTheNextBeep)
{
    buzzer_out_timed(300);
    fake_timer_advance_ms(50);
    buzzer_mute(1);
    buzzer_out_timed(100);
    fake_timer_advance_ms(50);
    buzzer_mute(0);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
    fake_timer_advance_ms(400);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
    buzzer_out_timed(30);
    fake_timer_advance_ms(20);
    EXPECT_EQ(led_writes(), (Texts{"127", "0", "127"}));
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0", "127", "0"}));
}

TEST_F(Buzzer, BeepWhileMutedIsSilentButItsTimerStillRuns)
{
    buzzer_mute(1);
    EXPECT_EQ(buzzer_is_muted(), 1);
    buzzer_out_timed(100);
    EXPECT_EQ(fake_timer_registrations(), 1u);
    buzzer_out(1);
    fake_timer_advance_ms(200);
    EXPECT_EQ(led_writes(), Texts{});
}

TEST_F(Buzzer, MuteSilencesABeepAtOnceAndUnmuteDoesNotResumeIt)
{
    buzzer_out_timed(500);
    fake_timer_advance_ms(100);
    buzzer_mute(1);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
    buzzer_mute(0);
    EXPECT_EQ(buzzer_is_muted(), 0);
    fake_timer_advance_ms(600);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
    buzzer_out_timed(20);
    fake_timer_advance_ms(20);
    EXPECT_EQ(led_writes(), (Texts{"127", "0", "127", "0"}));
}

TEST_F(Buzzer, ShortBeepLastsOneTick)
{
    buzzer_out_timed(3);
    fake_timer_advance_ms(10);
    EXPECT_EQ(led_writes(), (Texts{"127", "0"}));
}

/* Beeps on the main thread against the off timer and the mute of the 10 ms task on the
 * signal thread: every write must be a change (the LED never gets two "127" or two "0"
 * in a row) and a final mute leaves the buzzer silent. The TSan build checks the rest. */
TEST_F(Buzzer, BeepsAndMutesFromTwoThreadsKeepTheLedConsistent)
{
    /* One beep before the threads meet: on a loaded host the main thread's loop can run
     * wholly while the other thread holds the buzzer muted, and then nothing is written. */
    buzzer_out_timed(10);
    std::atomic<bool> stop{false};
    std::thread signalThread(
        [&]
        {
            int i = 0;
            while (!stop.load())
            {
                fake_timer_advance_ms(10);
                buzzer_mute((++i % 7) == 0 ? 1 : 0);
            }
        });
    for (int i = 0; i < 3000; ++i)
    {
        buzzer_out_timed(10 + (i % 3) * 10);
        if (i % 5 == 0) buzzer_out(0);
    }
    stop.store(true);
    signalThread.join();
    buzzer_mute(1);

    const Texts writes = led_writes();
    ASSERT_FALSE(writes.empty());
    for (size_t i = 1; i < writes.size(); ++i)
        ASSERT_NE(writes[i], writes[i - 1]) << "write " << i;
    EXPECT_EQ(writes.back(), "0");
}
} // namespace
