/* The simulated buzzer under Wine, driven as the simulator drives it: beeps from one
 * thread (the frame thread's key bar and buttons) while another runs the timer service
 * (the tick thread, which switches a beep off). A test gateway on 127.0.0.1 in this
 * program reads the buzzer messages (127 on, 0 off); a marker message after each step
 * tells which messages that step sent. */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "buzzer.h"
#include "gw_links.h"
#include "gw_messages.h"
#include "loopback_socket.h"
#include "pelmar_net.h"
#include "platform_os.h"
#include "sim_gateway_link.h"
#include "sim_platform.h"

namespace
{
constexpr U16 kMarkerType = PELMARNET_TYPE_ANALOG_IN_MASK;

/* The gateway's end of one loopback connection. */
class BuzzerGateway
{
public:
    BuzzerGateway()
    {
        net_init();
        m_listen = loopback_listen(&m_address);
    }
    ~BuzzerGateway()
    {
        if (m_peer != INVALID_SOCKET) closesocket(m_peer);
        closesocket(m_listen);
    }
    const char* address() const { return m_address.c_str(); }
    bool accept_peer()
    {
        if (!socket_readable(m_listen, 5000)) return false;
        m_peer = accept(m_listen, nullptr, nullptr);
        return m_peer != INVALID_SOCKET;
    }
    /* The buzzer values sent before the marker with this value; false when the marker did
     * not come within 5 s. */
    bool values_until(U32 marker, std::vector<U16>& values)
    {
        values.clear();
        for (;;)
        {
            while (m_rx.size() < 6 || m_rx.size() < 6u + gw_get_u16(m_rx.data() + 4))
            {
                if (!socket_readable(m_peer, 5000)) return false;
                char b[1024];
                const int n = recv(m_peer, b, sizeof b, 0);
                if (n <= 0) return false;
                m_rx.insert(m_rx.end(), b, b + n);
            }
            const U16 type = gw_get_u16(m_rx.data() + 2);
            const U16 len = gw_get_u16(m_rx.data() + 4);
            const U8* p = m_rx.data() + 6;
            bool done = false;
            if (type == PELMARNET_TYPE_BUZZER && len == 2) values.push_back(gw_get_u16(p));
            if (type == kMarkerType && len == 4)
            {
                U32 v = 0;
                done = gw_decode_u32(p, len, &v) && v == marker;
            }
            m_rx.erase(m_rx.begin(), m_rx.begin() + 6 + len);
            if (done) return true;
        }
    }

private:
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_peer = INVALID_SOCKET;
    std::string m_address;
    std::vector<U8> m_rx;
};

/* Runs the two calls on two threads released at the same moment. */
template <typename F, typename T> void at_once(F frameSide, T tickSide)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    auto run = [&](auto fn)
    {
        ready.fetch_add(1);
        while (!go.load())
        {
        }
        fn();
    };
    std::thread frame(run, frameSide);
    std::thread tick(run, tickSide);
    while (ready.load() != 2)
    {
    }
    go = true;
    frame.join();
    tick.join();
}

/* The timer service and the buzzer started as the platform starts them, the buzzer's
 * messages going to a test gateway. */
class ShellBuzzer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(timer_init(20), 1);
        m_timers = true;
        buzzer_init(); /* after the timers, as the platform starts them */
        buzzer_mute(0);
        buzzer_out(0);
        m_gateway.emplace();
        m_connection = net_connect(m_gateway->address());
        ASSERT_NE(m_connection, nullptr);
        ASSERT_TRUE(m_gateway->accept_peer());
        buzzer_gateway_attach(m_connection);
    }
    void TearDown() override
    {
        if (m_connection != nullptr)
        {
            buzzer_gateway_attach(nullptr);
            net_close(m_connection);
        }
        if (m_timers) timer_deinit();
    }
    /* The buzzer values sent since the step before. */
    std::vector<U16> step(const std::string& what = "")
    {
        net_send_u32(m_connection, kMarkerType, ++m_marker);
        EXPECT_TRUE(m_gateway->values_until(m_marker, m_values)) << what << " marker " << m_marker;
        return m_values;
    }

private:
    bool m_timers = false;
    std::optional<BuzzerGateway> m_gateway;
    NetConnection* m_connection = nullptr;
    U32 m_marker = 0;
    std::vector<U16> m_values;
};

TEST_F(ShellBuzzer, BeepsAndTheOffTimerOnTwoThreadsNeverLoseOrRepeatASwitch)
{
    const auto step = [&](const char* what, int round)
    { return ShellBuzzer::step(std::string(what) + " round " + std::to_string(round)); };
    int lostBeeps = 0;
    int repeatedOffs = 0;
    for (int round = 0; round < 300; ++round)
    {
        buzzer_out_timed(10); /* off to on, its off timer one tick away */
        ASSERT_EQ(step("first beep", round), std::vector<U16>{127}) << "round " << round;

        /* A new 20 ms beep while the tick that ends the first one runs: whichever comes
         * first, the buzzer sounds afterwards, for the new beep has two ticks to go. */
        at_once([] { buzzer_out_timed(20); }, [] { timer_process(); });
        const std::vector<U16> second = step("second beep", round);
        /* nothing sent: still sounding from the first beep */
        if (!second.empty() && second.back() != 127) ++lostBeeps;

        /* Re-armed to one tick, then switched off while that tick runs: exactly one 0. */
        buzzer_out_timed(10);
        at_once([] { buzzer_out(0); }, [] { timer_process(); });
        const std::vector<U16> off = step("switch-off", round);
        if (off != std::vector<U16>{0}) ++repeatedOffs;
        for (int i = 0; i < 3; ++i)
            timer_process(); /* nothing left to switch */
        ASSERT_TRUE(step("quiet", round).empty()) << "round " << round;
        if (lostBeeps + repeatedOffs > 0) break;
    }
    EXPECT_EQ(lostBeeps, 0) << "a beep asked for while the off timer ran stayed silent";
    EXPECT_EQ(repeatedOffs, 0) << "the buzzer was switched off twice";
}

/* Two beeps asked for between the tick thread's collection of the old beep's due off
 * timer and its call: a timer of the test, registered before the beep and so called
 * before its off timer in the same tick, asks for them. The stale call must not end the
 * last beep of 500 ms; it ends after its 50 ticks. */
void two_beeps_in_the_gap(void)
{
    buzzer_out_timed(10);
    buzzer_out_timed(500);
}

TEST_F(ShellBuzzer, TwoBeepsBetweenTheOldTimersCollectionAndItsCallLeaveTheLastOneWhole)
{
    ASSERT_EQ(timer_register(two_beeps_in_the_gap, 10, 0), 1);
    buzzer_out_timed(10);
    EXPECT_EQ(step(), std::vector<U16>{127});
    timer_process(); /* the first beep's timer and the gap's beeps */
    EXPECT_EQ(step(), std::vector<U16>{}) << "the 500 ms beep was cut off by the first beep's timer";
    for (int tick = 1; tick < 50; ++tick)
        timer_process();
    EXPECT_EQ(step(), std::vector<U16>{}) << "the 500 ms beep ended before its 50 ticks";
    timer_process();
    EXPECT_EQ(step(), std::vector<U16>{0}) << "the 500 ms beep ends after its length";
    buzzer_out_timed(10);
    timer_process();
    EXPECT_EQ(step(), (std::vector<U16>{127, 0})) << "and the next beep after it is whole";
}

/* A continuous tone asked for after a timed beep of 100 ms (10 ticks) sounds until it is
 * switched off: directly, after switching the beep off, or between the tick thread's
 * collection of the beep's due off timer and its call (a timer of the test, registered
 * before the beep and so called before its off timer in the same tick, asks for it). */
void off_then_on(void)
{
    buzzer_out(0);
    buzzer_out(1);
}

struct ContinuousCase
{
    const char* name;
    bool inTheGap;
    void (*ask)(void);
    std::vector<U16> asked; /* sent by the request */
};

TEST_F(ShellBuzzer, ContinuousToneAfterATimedBeepIsNotEndedByTheBeepsTimer)
{
    const ContinuousCase cases[] = {
        {"off, then on", false, off_then_on, {0, 127}},
        {"on while the beep sounds", false, [] { buzzer_out(1); }, {}},
        {"off, then on, after the off timer was collected", true, off_then_on, {0, 127}},
    };
    for (const ContinuousCase& c : cases)
    {
        if (c.inTheGap)
        {
            ASSERT_EQ(timer_register(c.ask, 100, 0), 1);
        }
        buzzer_out_timed(100);
        EXPECT_EQ(step(c.name), std::vector<U16>{127}) << c.name;
        if (!c.inTheGap) c.ask();
        for (int tick = 0; tick < 30; ++tick)
            timer_process();
        EXPECT_EQ(step(c.name), c.asked) << c.name << ": the tone was ended by the beep's timer";
        buzzer_out(0);
        EXPECT_EQ(step(c.name), std::vector<U16>{0}) << c.name << ": switched off when asked";
    }
}

/* Beep, mute, beep while muted, unmute: the mute sends 0 at once, then nothing is sent on
 * the muted beep, on the unmute or when either timer runs out, and the next beep is
 * whole. */
TEST_F(ShellBuzzer, BeepMuteBeepWhileMutedUnmuteStaysSilentUntilTheNextBeep)
{
    buzzer_out_timed(300);
    EXPECT_EQ(step("beep"), std::vector<U16>{127});
    buzzer_mute(1);
    EXPECT_EQ(step("mute"), std::vector<U16>{0});
    buzzer_out_timed(100);
    EXPECT_EQ(step("beep while muted"), std::vector<U16>{});
    buzzer_mute(0);
    EXPECT_EQ(step("unmute"), std::vector<U16>{});
    for (int tick = 0; tick < 40; ++tick)
        timer_process();
    EXPECT_EQ(step("both timers run out"), std::vector<U16>{});
    buzzer_out_timed(10);
    timer_process();
    EXPECT_EQ(step("next beep"), (std::vector<U16>{127, 0}));
}
} // namespace
