// The simulator's links over Winsock and the adapter library, under Wine: a test gateway
// on 127.0.0.1 (in this program) checks the connect sequence and drives the drivers; the
// test "CanLib32.dll" beside this program stands in for the CAN adapter.
#include "can_driver.h"
#include "canlib_binding.h"
#include "gw_links.h"
#include "gw_messages.h"
#include "ioboard.h"
#include "pelmar_net.h"
#include "sim_can_test.h"
#include "sim_gateway_link.h"
#include "uart.h"
#include "loopback_socket.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs the simulator's gateway link, CAN driver, I/O board, UART and adapter binding over real
// loopback sockets. TestGateway plays the gateway: it accepts a connection, builds messages with
// message() and cuts the incoming bytes back into messages with next(). What it sends is handled
// on the link's poll thread, so cases wait with eventually() for a counter or a driver value to
// change. Connected does the usual setup, and cases that look at later traffic first read the four
// mask messages sent on connecting. Driver state outlives a case, which is why the CAN driver and
// adapter cases begin with fresh_can() and counters are compared with a value taken beforehand.
struct Msg
{
    U16 type = 0xFFFF;
    std::vector<U8> payload;
};

// One accepted connection of the test gateway.
class TestGateway
{
public:
    // receiveBuffer: the accepted peer's receive buffer in bytes (0: the default).
    explicit TestGateway(int receiveBuffer = 0)
    {
        net_init();
        m_listen = loopback_listen(&m_address, 4, receiveBuffer);
    }
    ~TestGateway()
    {
        close_peer();
        closesocket(m_listen);
    }
    void close_peer()
    {
        if (m_peer != INVALID_SOCKET) closesocket(m_peer);
        m_peer = INVALID_SOCKET;
    }
    std::string address() const { return m_address; }
    SOCKET peer() const { return m_peer; }
    bool accept_peer()
    {
        if (!socket_readable(m_listen, 5000)) return false;
        m_peer = accept(m_listen, nullptr, nullptr);
        return m_peer != INVALID_SOCKET;
    }
    void send_raw(const std::vector<U8>& bytes)
    {
        send(m_peer, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
    }
    static std::vector<U8> message(U16 type, const std::vector<U8>& payload, U16 magic = 0x4767)
    {
        std::vector<U8> m(6 + payload.size());
        gw_write_header(m.data(), type, static_cast<U16>(payload.size()));
        gw_put_u16(m.data(), magic);
        for (size_t i = 0; i < payload.size(); ++i)
            m[6 + i] = payload[i];
        return m;
    }
    void send_msg(U16 type, const std::vector<U8>& payload) { send_raw(message(type, payload)); }
    // Next whole message from the simulator; type 0xFFFF when none came in time.
    Msg next(int timeoutMs = 5000)
    {
        Msg m;
        while (m_rx.size() < 6 || m_rx.size() < 6u + gw_get_u16(m_rx.data() + 4))
        {
            if (!socket_readable(m_peer, timeoutMs)) return m;
            char b[1024];
            const int n = recv(m_peer, b, sizeof b, 0);
            if (n <= 0) return m;
            m_rx.insert(m_rx.end(), b, b + n);
        }
        const U16 len = gw_get_u16(m_rx.data() + 4);
        EXPECT_EQ(gw_get_u16(m_rx.data()), 0x4767);
        m.type = gw_get_u16(m_rx.data() + 2);
        m.payload.assign(m_rx.begin() + 6, m_rx.begin() + 6 + len);
        m_rx.erase(m_rx.begin(), m_rx.begin() + 6 + len);
        return m;
    }
    // True when the simulator closed its end.
    bool peer_closed(int timeoutMs)
    {
        if (!socket_readable(m_peer, timeoutMs)) return false;
        char b[256];
        return recv(m_peer, b, sizeof b, 0) <= 0;
    }

private:
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_peer = INVALID_SOCKET;
    std::string m_address;
    std::vector<U8> m_rx;
};

// Builds a payload of 32-bit words, low byte first: u32s({1, 500000}) gives 01 00 00 00 20 A1 07
// 00.
std::vector<U8> u32s(std::initializer_list<U32> words)
{
    std::vector<U8> v;
    for (U32 w : words)
    {
        U8 b[4];
        gw_put_u32(b, w);
        v.insert(v.end(), b, b + 4);
    }
    return v;
}

// Checks every 10 ms and once more at the end, so a limit of 0 still checks once. Only the sleeps
// are counted, so the real wait can be longer. The condition is not called again after it was
// true, which lets a case use one that consumes something, such as can_receive_message.
template <typename F> bool eventually(F condition, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (condition()) return true;
        Sleep(10);
    }
    return condition();
}

using InjectFn = void (*)(int, int, unsigned, unsigned, const unsigned char*);
using TakeFn = int (*)(int*, int*, unsigned*, unsigned*, unsigned char*);
using LogFn = const char* (*)(void);

// Finds an entry in the library only if it is already loaded, and does not load it. The result is
// null when the library or the name is not there, so callers check it before use.
template <typename T> T test_entry(const char* name)
{
    HMODULE m = GetModuleHandleW(L"CanLib32.dll");
    return m ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// Each CAN case starts from the driver's start values and a freshly loaded adapter
// library, whatever ran before it in this process.
void fresh_can()
{
    // Pinned, so that destroying the driver's bindings cannot unload the library under
    // its datagram thread.
    HMODULE pinned = nullptr;
    // This fails without harm while nothing has loaded the library; there is then no thread to
    // protect.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"CanLib32.dll", &pinned);
    // The driver is reset before the library, so that calls the driver may still make into it are
    // wiped from the log, which a case compares from its first character.
    can_sim_test_reset();
    if (auto reset = test_entry<void (*)(void)>("links_canlib_reset")) reset();
}

// Written on the poll thread and read by the test, hence atomic.
std::atomic<int> g_statusCount{0};
std::atomic<U32> g_lastStatus{99};
// The code is stored before the count goes up, so a test that sees the new count also finds a code
// at least that recent.
void on_status(U32 code)
{
    g_lastStatus = code;
    ++g_statusCount;
}

std::vector<U8> g_uartBytes;
std::atomic<int> g_uartCalls{0};
// g_uartBytes has no lock of its own. It is filled before the atomic count goes up, and the test
// reads it only after seeing the count change.
void on_uart(U8* bytes, U32 count)
{
    g_uartBytes.assign(bytes, bytes + count);
    ++g_uartCalls;
}

// Connects a fresh test gateway and checks the connect sequence.
struct Connected
{
    TestGateway gw;
    void* conn = nullptr;
    explicit Connected(U32 mask = 0x1FFFFFFF)
    {
        sim_gateway_set_status_handler(on_status);
        // Connecting and accepting can run one after the other on this thread, because the system
        // completes a connection to a listening socket before accept is called.
        conn = sim_gateway_connect(gw.address().c_str(), mask);
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_NE(conn, nullptr);
        EXPECT_TRUE(gw.accept_peer());
    }
    // Runs before gw is destroyed, so the simulator's end is closed first.
    ~Connected() { net_close(conn); }
};

TEST(LinksGateway, ConnectSequenceSendsTheFourMasks)
{
    // The 29 bits of the mask are split into 14 analogue, 8 digital output, 5 digital input and 2
    // CAN bits. Clearing bit 0 turns the analogue part from 0x3FFF into 0x3FFE, and clearing bit
    // 27 turns the CAN part from 3 into 2.
    Connected c(0x1FFFFFFF & ~(1u << 27) & ~(1u << 0));
    const struct
    {
        U16 type;
        U32 value;
    } expected[] = {{PELMARNET_TYPE_ANALOG_IN_MASK, 0x3FFE},
                    {PELMARNET_TYPE_DIGITAL_OUT_MASK, 0xFF},
                    {PELMARNET_TYPE_DIGITAL_IN_MASK, 0x1F},
                    {PELMARNET_TYPE_CAN_MASK, 2}};
    // The order of the four messages is checked as well, since next() returns them as they arrive.
    for (const auto& e : expected)
    {
        const Msg m = c.gw.next();
        EXPECT_EQ(m.type, e.type);
        ASSERT_EQ(m.payload.size(), 4u);
        EXPECT_EQ(gw_get_u32(m.payload.data()), e.value);
    }
    EXPECT_EQ(net_is_connection(c.conn), 1);
}

TEST(LinksGateway, StatusReachesTheHandlerThroughThePollThread)
{
    Connected c;
    // The counter runs on through the whole process, so only its growth counts.
    const int before = g_statusCount;
    c.gw.send_msg(PELMARNET_TYPE_STATUS, u32s({2}));
    ASSERT_TRUE(eventually([&] { return g_statusCount > before; }));
    EXPECT_EQ(g_lastStatus, 2u);
    // Split across two writes, then two in one write.
    std::vector<U8> m = TestGateway::message(PELMARNET_TYPE_STATUS, u32s({0}));
    // The cut after 7 of the 10 bytes leaves a whole header and one payload byte, so the receiver
    // has to keep an incomplete payload until the rest arrives.
    c.gw.send_raw(std::vector<U8>(m.begin(), m.begin() + 7));
    // The pause makes the two parts arrive apart; sent back to back, they could be taken in by a
    // single read.
    Sleep(50);
    c.gw.send_raw(std::vector<U8>(m.begin() + 7, m.end()));
    ASSERT_TRUE(eventually([&] { return g_statusCount > before + 1; }));
    EXPECT_EQ(g_lastStatus, 0u);
    std::vector<U8> two = TestGateway::message(PELMARNET_TYPE_STATUS, u32s({3}));
    std::vector<U8> second = TestGateway::message(PELMARNET_TYPE_STATUS, u32s({1}));
    two.insert(two.end(), second.begin(), second.end());
    c.gw.send_raw(two);
    // Both messages of the one write must be handled, in order: the count goes from 2 to 4 above
    // the start, and the last code is that of the second message.
    ASSERT_TRUE(eventually([&] { return g_statusCount > before + 3; }));
    EXPECT_EQ(g_lastStatus, 1u);
    // A short status payload is ignored, and the link stays up.
    c.gw.send_msg(PELMARNET_TYPE_STATUS, {0, 0});
    c.gw.send_msg(PELMARNET_TYPE_STATUS, u32s({0}));
    ASSERT_TRUE(eventually([&] { return g_statusCount > before + 4; }));
    // Leaves time for a surplus call to show. The sum is 1 + 1 + 2 + 1 = 5 valid messages; the
    // short one would make it 6.
    Sleep(100);
    EXPECT_EQ(g_statusCount, before + 5) << "the short status was not dispatched";
    EXPECT_EQ(net_is_connection(c.conn), 1);
}

TEST(LinksGateway, FramingErrorsCloseTheConnectionAndClearTheLinks)
{
    for (U16 magic : {0x4768, 0x4767})
    {
        Connected c;
        for (int i = 0; i < 4; ++i)
            c.gw.next();
        EXPECT_EQ(gw_link_get(GW_LINK_CAN), c.conn);
        // Bad magic, or a type of 100.
        c.gw.send_raw(TestGateway::message(magic == 0x4768 ? 29 : 100, u32s({0}), magic));
        EXPECT_TRUE(c.gw.peer_closed(5000));
        // The receive thread clears the links just after it closes the socket: the peer
        // can see the close first, so the links are awaited, not read once.
        EXPECT_TRUE(eventually([&] { return net_is_connection(c.conn) == 0; }));
        EXPECT_TRUE(eventually([] { return gw_link_get(GW_LINK_CAN) == nullptr; }));
        EXPECT_TRUE(eventually([] { return gw_link_get(GW_LINK_UART) == nullptr; }));
        CAN_MSG_T msg{};
        EXPECT_EQ(can_transmit_message(0, &msg), -1);
    }
}

TEST(LinksGateway, FailedConnectLeavesNoLink)
{
    net_init();
    EXPECT_EQ(sim_gateway_connect("", 0x1FFFFFFF), nullptr);
    // A port on which nothing listens: connect refused.
    testing::internal::CaptureStdout();
    void* c = sim_gateway_connect("127.0.0.1:1", 0x1FFFFFFF);
    // Ends the capture before the checks, so that a failure they report is printed.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(out, "Unable to open connection to 127.0.0.1:1\n");
    EXPECT_EQ(gw_link_get(GW_LINK_RUNNER), nullptr);
    CAN_MSG_T msg{};
    EXPECT_EQ(can_transmit_message(0, &msg), -1);
}

TEST(LinksCanDriver, TransmitGoesToTheGatewayAndStatusComesBack)
{
    fresh_can();
    // The start value of both ports; a status from an earlier case would still be here without
    // fresh_can().
    EXPECT_EQ(can_status_get(0), CAN_STATUS_BUS_OFF);
    EXPECT_EQ(can_status_get(1), CAN_STATUS_BUS_OFF);
    Connected c;
    for (int i = 0; i < 4; ++i)
        c.gw.next();
    CAN_MSG_T msg{};
    msg.id = 0x64;
    msg.msg_length = 2;
    msg.msg_content[0] = 0xE2;
    msg.msg_content[1] = 0x04;
    ASSERT_EQ(can_transmit_message(0, &msg), 0);
    Msg m = c.gw.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_CAN_FRAME);
    ASSERT_EQ(m.payload.size(), 28u);
    // In the payload, the id is at offset 4 and the first data byte at offset 11, directly behind
    // single-byte fields, so the frame cannot be compared as a list of words.
    EXPECT_EQ(gw_get_u32(m.payload.data() + 4), 0x64u);
    EXPECT_EQ(m.payload[11], 0xE2);
    c.gw.send_msg(PELMARNET_TYPE_CAN_STATUS, u32s({CAN_STATUS_ERROR_ACTIVE, CAN_STATUS_ERROR_PASSIVE}));
    // One message carries both ports, the first word for port 0. Port 0 is then read without a
    // wait, which needs the driver to have stored it no later than port 1.
    ASSERT_TRUE(eventually([] { return can_status_get(1) == CAN_STATUS_ERROR_PASSIVE; }));
    EXPECT_EQ(can_status_get(0), CAN_STATUS_ERROR_ACTIVE);
    std::vector<U8> stats(112, 0);
    stats[8] = 42; // port 0 rx_packets
    c.gw.send_msg(PELMARNET_TYPE_CAN_STATISTICS, stats);
    CAN_STATISTICS_T st{};
    // can_statistics_get must answer nonzero here, while canfile_statistics_get answers 0 for
    // success.
    ASSERT_TRUE(eventually([&] { return can_statistics_get(0, &st) && st.rx_packets == 42; }));
    can_bitrate_set(1, 500000);
    m = c.gw.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_CAN_BITRATE);
    EXPECT_EQ(m.payload, u32s({1, 500000}));
}

TEST(LinksIoBoard, ReadingsAndConfigurationRequests)
{
    ASSERT_EQ(ioboard_open(), 1);
    // Starts at a value the board does not give, so the 0.0 below shows that the call wrote it.
    float v = -1;
    ASSERT_EQ(ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &v), 1);
    EXPECT_EQ(v, 0.0f);
    Connected c;
    for (int i = 0; i < 4; ++i)
        c.gw.next();
    // Bits 0 and 2 announce values for channels 1 and 3. The values follow packed, without a gap
    // for channel 2, so the second one, 3.0, belongs to channel 3.
    std::vector<U8> p = u32s({0x0005});
    U8 f[8];
    gw_put_f32(f, 12.5f);
    gw_put_f32(f + 4, 3.0f);
    p.insert(p.end(), f, f + 8);
    c.gw.send_msg(PELMARNET_TYPE_ANALOG_IN_DATA, p);
    ASSERT_TRUE(eventually([&] { return ioboard_get_adc_mux_data(ANALOG_CHANNEL_1, &v) && v == 12.5f; }));
    ASSERT_EQ(ioboard_get_adc_mux_data(ANALOG_CHANNEL_3, &v), 1);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(ioboard_get_adc_mux_data(static_cast<ANALOG_CHANNEL_T>(15), &v), 0);
    // No I/O link before the first request: a setting is only cached.
    ioboard_set_relay_out_pwm_frequency(0);
    c.gw.send_msg(PELMARNET_TYPE_DIGITAL_OUT_CONFIG_REQUEST, u32s({0x03}));
    // The request for channels 1 and 2 (mask 0x03) is answered by one message of type 17 carrying
    // the mask and then, for each channel, one of type 16 and one of type 18.
    const U16 types[] = {17, 16, 18, 16, 18};
    std::vector<std::vector<U8>> payloads;
    for (U16 t : types)
    {
        const Msg m = c.gw.next();
        EXPECT_EQ(m.type, t);
        payloads.push_back(m.payload);
    }
    EXPECT_EQ(payloads[0], u32s({3}));
    EXPECT_EQ(payloads[1], u32s({1, 0}));
    EXPECT_EQ(payloads[4], u32s({2, 0}));
    ioboard_set_relay_out_config(DIG_OUT_CHANNEL_2, 0); // unchanged: nothing sent
    ioboard_set_relay_out_config(DIG_OUT_CHANNEL_2, 1);
    // This also proves that the unchanged setting sent nothing: its message would have come first,
    // with the words 2 and 0.
    const Msg m = c.gw.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_DIGITAL_OUT_CONFIG);
    EXPECT_EQ(m.payload, u32s({2, 1}));
}

TEST(LinksUart, DataBothWays)
{
    Connected c;
    for (int i = 0; i < 4; ++i)
        c.gw.next();
    ASSERT_EQ(uart_open(1, 7, 8, 1, 0, on_uart), 1);
    Msg m = c.gw.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_UART_OPEN);
    EXPECT_EQ(m.payload, u32s({1, 7, 8, 1, 0}));
    const U8 out[3] = {'a', 'b', 'c'};
    ASSERT_EQ(uart_write_buffer(1, out, 3), 1);
    m = c.gw.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_UART_DATA);
    // A data message holds the port, the byte count and then the bytes.
    EXPECT_EQ(m.payload, (std::vector<U8>{1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(uart_write_buffer(4, out, 3), 0);
    // A count longer than the message is cut to the bytes it holds.
    std::vector<U8> in = u32s({1, 100});
    in.push_back('x');
    in.push_back('y');
    const int before = g_uartCalls;
    c.gw.send_msg(PELMARNET_TYPE_UART_DATA, in);
    ASSERT_TRUE(eventually([&] { return g_uartCalls > before; }));
    EXPECT_EQ(g_uartBytes, (std::vector<U8>{'x', 'y'}));
    U8 b;
    // Starts at 9 so that the 0 below shows the call sets the count even when it has nothing to
    // give.
    U32 n = 9;
    EXPECT_EQ(uart_read_buffer(1, &b, 1, &n), 0);
    EXPECT_EQ(n, 0u);
}

TEST(LinksUart, LongWritesGoOutWholeInSeveralMessages)
{
    Connected c;
    for (int i = 0; i < 4; ++i)
        c.gw.next();
    // A receiver takes 994 payload bytes, so a message holds 986 data bytes at most.
    const struct
    {
        U32 length;
        std::vector<U32> counts;
    } cases[] = {{986, {986}}, {987, {986, 1}}, {2500, {986, 986, 528}}};
    // The lengths are the largest that fits one message, one byte more, and one that needs three:
    // 986 + 986 + 528 = 2500.
    for (const auto& k : cases)
    {
        std::vector<U8> out(k.length);
        // The pattern repeats every 256 bytes, and 986 is not a multiple of that, so full pieces
        // start at different values and a swapped or repeated piece would show.
        for (U32 i = 0; i < k.length; ++i)
            out[i] = static_cast<U8>(i * 7 + k.length);
        ASSERT_EQ(uart_write_buffer(2, out.data(), k.length), 1) << k.length;
        std::vector<U8> got;
        for (U32 count : k.counts)
        {
            const Msg m = c.gw.next();
            ASSERT_EQ(m.type, PELMARNET_TYPE_UART_DATA) << k.length;
            ASSERT_EQ(m.payload.size(), 8u + count) << k.length;
            EXPECT_EQ(gw_get_u32(m.payload.data()), 2u);
            // The count in each message is that of its own piece, not of the whole write.
            EXPECT_EQ(gw_get_u32(m.payload.data() + 4), count);
            got.insert(got.end(), m.payload.begin() + 8, m.payload.end());
        }
        EXPECT_EQ(got, out) << k.length;
    }
    EXPECT_EQ(c.gw.next(300).type, 0xFFFF) << "nothing more than the pieces";
}

// Runs fn on a thread of its own; finished() tells whether it has returned. The thread
// is joined at the end, when whatever blocked it has been released.
class Async
{
public:
    template <typename F>
    explicit Async(F fn)
        : m_thread(
              [this, fn]
              {
                  fn();
                  m_done = true;
              })
    {
    }
    ~Async() { m_thread.join(); }
    // A limit of 0 just asks for the present state.
    bool finished(int timeoutMs)
    {
        return eventually([this] { return m_done.load(); }, timeoutMs);
    }

private:
    // Declared before m_thread, because members are initialised in this order and the new thread
    // may set it at once.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

using Ms = std::chrono::milliseconds;
Ms since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - t);
}

// The link's connection to the test gateway, accepted there, with the poll thread
// running; nullptr when either end failed.
NetConnection* connect_polled(TestGateway& gw)
{
    net_start_poll_thread();
    NetConnection* conn = net_connect(gw.address().c_str());
    if (conn != nullptr && !gw.accept_peer())
    {
        net_close(conn);
        return nullptr;
    }
    return conn;
}

// A message near the largest (payload 994): a peer whose buffers are full takes it in
// pieces.
constexpr U32 BIG_PAYLOAD = 980;

// Sends big messages on conn until it is dropped or the time is up; keeps the longest
// single send and the start of the send in progress.
struct Flood
{
    std::atomic<long long> longestMs{0};
    std::atomic<long long> currentStartMs{-1}; // since start; -1 between sends
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void run(NetConnection* conn, int limitMs)
    {
        while (net_is_connection(conn) && since(start).count() < limitMs)
        {
            U8* p = net_alloc_payload(BIG_PAYLOAD);
            std::memset(p, 0x55, BIG_PAYLOAD);
            const auto t = std::chrono::steady_clock::now();
            currentStartMs = since(start).count();
            net_send(conn, PELMARNET_TYPE_UART_DATA, p, BIG_PAYLOAD);
            currentStartMs = -1;
            longestMs = std::max<long long>(longestMs, since(t).count());
        }
    }
    // True once one send has been waiting for longer than ms (the peer's buffers full).
    bool stuck_for(int ms) const
    {
        const long long s = currentStartMs;
        return s >= 0 && since(start).count() - s > ms;
    }
};

TEST(LinksGateway, PeerThatStopsReadingIsDroppedAfterABoundedWait)
{
    TestGateway gw(4096);
    NetConnection* conn = connect_polled(gw);
    ASSERT_NE(conn, nullptr);
    // The peer never reads: sooner or later every buffer on the way is full.
    Flood flood;
    {
        Async sender([&] { flood.run(conn, 40000); });
        const bool ended = sender.finished(45000);
        if (!ended) gw.close_peer(); // releases a send blocked for good
        EXPECT_TRUE(ended) << "a send was still blocked after 45 s";
    }
    EXPECT_EQ(net_is_connection(conn), 0) << "the stuck connection was not dropped";
    EXPECT_LT(flood.longestMs.load(), 5000) << "one send waited for " << flood.longestMs << " ms";
    net_close(conn);
}

// A peer that keeps reading, but slower than the simulator writes: the sends slow down
// to its pace and the connection stays, however long the run; every message arrives whole
// and in order. The reader takes at most 512 bytes each 5 ms (about 100 KB/s at best)
// while the sender offers all it can; a reader held up by a busy host for a moment still
// takes bytes well within the second that a stall may last.
TEST(LinksGateway, PeerThatReadsSlowlyIsNeverDroppedAndGetsEveryMessageInOrder)
{
    constexpr U32 PAYLOAD = BIG_PAYLOAD;
    constexpr int SEND_FOR_MS = 8000;
    TestGateway gw(4096);
    NetConnection* conn = connect_polled(gw);
    ASSERT_NE(conn, nullptr);
    std::atomic<U32> sent{0};
    std::atomic<bool> droppedWhileSending{false};
    Async sender(
        [&]
        {
            const auto start = std::chrono::steady_clock::now();
            while (since(start).count() < SEND_FOR_MS)
            {
                U8* p = net_alloc_payload(PAYLOAD);
                const U32 n = sent.load();
                gw_put_u32(p, 2);
                gw_put_u32(p + 4, n);
                for (U32 i = 8; i < PAYLOAD; ++i)
                    p[i] = static_cast<U8>(n * 31 + i);
                net_send(conn, PELMARNET_TYPE_UART_DATA, p, PAYLOAD);
                if (net_is_connection(conn) == 0)
                {
                    droppedWhileSending = true;
                    return;
                }
                sent = n + 1;
            }
        });
    // The reader: whole messages in order, each with its number and its bytes.
    U32 received = 0;
    U32 bad = 0;
    std::vector<U8> stream;
    const auto readStart = std::chrono::steady_clock::now();
    while (!(sender.finished(0) && received == sent.load()) && since(readStart).count() < 120000)
    {
        if (socket_readable(gw.peer(), 5))
        {
            char b[512];
            const int n = recv(gw.peer(), b, sizeof b, 0);
            if (n <= 0) break; // the simulator closed its end: dropped
            stream.insert(stream.end(), b, b + n);
        }
        size_t at = 0;
        while (stream.size() - at >= 6 && stream.size() - at >= 6u + gw_get_u16(stream.data() + at + 4))
        {
            const U8* m = stream.data() + at;
            const U16 len = gw_get_u16(m + 4);
            bool whole = gw_get_u16(m) == 0x4767 && gw_get_u16(m + 2) == PELMARNET_TYPE_UART_DATA &&
                         len == PAYLOAD && gw_get_u32(m + 6 + 4) == received;
            for (U32 i = 8; whole && i < PAYLOAD; ++i)
                whole = m[6 + i] == static_cast<U8>(received * 31 + i);
            if (!whole) ++bad;
            ++received;
            at += 6u + len;
        }
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at));
        Sleep(5);
    }
    EXPECT_TRUE(sender.finished(5000));
    EXPECT_FALSE(droppedWhileSending.load()) << "dropped after " << sent << " messages";
    EXPECT_EQ(net_is_connection(conn), 1) << "the slow reader was dropped";
    EXPECT_GT(sent.load(), 0u);
    EXPECT_EQ(received, sent.load()) << "messages sent and received";
    EXPECT_EQ(bad, 0u) << "messages not whole or out of order";
    std::printf("slow reader: %u messages of %u bytes in %lld ms\n", received, PAYLOAD + 6,
                static_cast<long long>(since(readStart).count()));
    // Then the reader stops: the same connection is dropped once its queue is full and
    // nothing more is taken, within a bound far above the stall limit.
    Flood flood;
    {
        Async stopped([&] { flood.run(conn, 40000); });
        const bool ended = stopped.finished(45000);
        if (!ended) gw.close_peer();
        EXPECT_TRUE(ended) << "a send was still blocked after 45 s";
    }
    EXPECT_EQ(net_is_connection(conn), 0) << "the reader that stopped was not dropped";
    EXPECT_LT(since(flood.start).count(), 15000) << "dropped only after this many ms";
    EXPECT_LT(flood.longestMs.load(), 5000) << "one send waited for " << flood.longestMs << " ms";
    net_close(conn);
}

// Two threads send on one connection at once (as the tick and frame threads do) while the
// peer reads slowly, so that most sends find room for only part of a message: the peer
// must see every message whole, and each sender's messages in the order it sent them.
// The reader takes at most 512 bytes each 5 ms, as in the test above.
TEST(LinksGateway, TwoSendersOnASlowReaderEachGetTheirMessagesWholeAndInOrder)
{
    constexpr U32 PAYLOAD = BIG_PAYLOAD;
    constexpr int SEND_FOR_MS = 6000;
    constexpr U32 SENDERS = 2;
    TestGateway gw(4096);
    NetConnection* conn = connect_polled(gw);
    ASSERT_NE(conn, nullptr);
    // Payload: u32 sender, u32 number, then bytes that tell sender and number.
    const auto fill = [](U8* p, U32 sender, U32 n)
    {
        gw_put_u32(p, sender);
        gw_put_u32(p + 4, n);
        for (U32 i = 8; i < PAYLOAD; ++i)
            p[i] = static_cast<U8>(n * 31 + i + sender * 101);
    };
    std::atomic<U32> sent[SENDERS] = {};
    std::atomic<int> running{static_cast<int>(SENDERS)};
    std::vector<std::thread> senders;
    for (U32 sender = 0; sender < SENDERS; ++sender)
        senders.emplace_back(
            [&, sender]
            {
                const auto start = std::chrono::steady_clock::now();
                while (since(start).count() < SEND_FOR_MS && net_is_connection(conn))
                {
                    U8* p = net_alloc_payload(PAYLOAD);
                    fill(p, sender, sent[sender]);
                    net_send(conn, PELMARNET_TYPE_UART_DATA, p, PAYLOAD);
                    ++sent[sender];
                }
                --running;
            });
    U32 received[SENDERS] = {};
    U32 bad = 0;
    std::string firstBad;
    std::vector<U8> stream;
    std::vector<U8> want(PAYLOAD);
    const auto readStart = std::chrono::steady_clock::now();
    bool closed = false;
    while (!(running == 0 && (received[0] + received[1] == sent[0] + sent[1] || bad != 0)) && !closed &&
           since(readStart).count() < 120000)
    {
        if (socket_readable(gw.peer(), 5))
        {
            char b[512];
            const int n = recv(gw.peer(), b, sizeof b, 0);
            closed = n <= 0; // the simulator closed its end: dropped
            if (n > 0) stream.insert(stream.end(), b, b + n);
        }
        size_t at = 0;
        while (stream.size() - at >= 6 && stream.size() - at >= 6u + gw_get_u16(stream.data() + at + 4))
        {
            const U8* m = stream.data() + at;
            const U16 len = gw_get_u16(m + 4);
            const U32 sender = len >= 8 ? gw_get_u32(m + 6) : SENDERS;
            bool whole = gw_get_u16(m) == 0x4767 && gw_get_u16(m + 2) == PELMARNET_TYPE_UART_DATA &&
                         len == PAYLOAD && sender < SENDERS;
            if (whole)
            {
                fill(want.data(), sender, received[sender]);
                whole = std::equal(want.begin(), want.end(), m + 6);
            }
            if (!whole && bad++ == 0)
                firstBad = "message " + std::to_string(received[0] + received[1]) + ": magic " +
                           std::to_string(gw_get_u16(m)) + ", length " + std::to_string(len);
            if (sender < SENDERS) ++received[sender];
            at += 6u + len;
            if (!whole) at = stream.size(); // the stream is out of step from here
        }
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at));
        Sleep(5);
    }
    if (closed || running != 0) gw.close_peer(); // releases a sender blocked for good
    for (std::thread& t : senders)
        t.join();
    EXPECT_EQ(bad, 0u) << "messages broken or out of their sender's order; the first: " << firstBad;
    EXPECT_FALSE(closed) << "the slow reader was dropped";
    for (U32 sender = 0; sender < SENDERS; ++sender)
    {
        EXPECT_GT(sent[sender].load(), 10u) << "sender " << sender;
        EXPECT_EQ(received[sender], sent[sender].load()) << "sender " << sender;
    }
    std::printf("two senders, slow reader: %u and %u messages of %u bytes in %lld ms\n", received[0],
                received[1], PAYLOAD + 6, static_cast<long long>(since(readStart).count()));
    net_close(conn);
}

TEST(LinksGateway, StuckConnectionBlocksNeitherItsCloseNorOtherConnections)
{
    TestGateway stuck(4096);
    TestGateway healthy;
    net_start_poll_thread();
    NetConnection* a = net_connect(stuck.address().c_str());
    NetConnection* b = net_connect(healthy.address().c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(stuck.accept_peer());
    ASSERT_TRUE(healthy.accept_peer());
    // Declared before sender, so it is still alive while the sender's destructor waits for the
    // thread using it.
    Flood flood;
    Async sender([&] { flood.run(a, 40000); });
    // Nothing of the library is called here: with the old single lock it would block.
    ASSERT_TRUE(eventually([&] { return flood.stuck_for(500) || sender.finished(0); }, 30000))
        << "the peer's buffers never filled";
    {
        // While a send on a waits for room: a send on b and the close of a return.
        Async other([&] { net_send_u32(b, PELMARNET_TYPE_CAN_MASK, 3); });
        Async close([&] { net_close(a); });
        const bool sent = other.finished(5000);
        const bool closed = close.finished(5000);
        // If either call hangs, closing the peer releases the blocked send, so that the threads
        // can be joined when the block ends.
        if (!sent || !closed) stuck.close_peer();
        EXPECT_TRUE(sent) << "a send on another connection waited for the stuck one";
        EXPECT_TRUE(closed) << "closing the stuck connection waited for its send";
    }
    // The flood ends by itself once net_is_connection no longer accepts the closed connection.
    EXPECT_TRUE(sender.finished(5000));
    // net_connect was used directly, so no mask messages come first; this is the one sent while
    // the other connection was stuck.
    const Msg m = healthy.next();
    EXPECT_EQ(m.type, PELMARNET_TYPE_CAN_MASK);
    EXPECT_EQ(net_is_connection(a), 0);
    EXPECT_EQ(net_is_connection(b), 1);
    net_close(b);
}

// Handler of type 21 (nothing else uses it): the first call waits until released.
std::mutex g_recordLock;
std::vector<std::vector<U8>> g_recorded;
std::atomic<bool> g_holdFirst{false};
std::atomic<bool> g_entered{false};
std::atomic<bool> g_release{false};
S32 record_handler(NetConnection*, const U8* p, U32 length)
{
    {
        // The lock covers only the recording and is released before the wait below, so the test
        // can read the list while the handler is held.
        std::lock_guard<std::mutex> lock(g_recordLock);
        g_recorded.emplace_back(p, p + length);
    }
    // exchange lets a single call see true, so only the first handler call waits and later ones go
    // straight through.
    if (g_holdFirst.exchange(false))
    {
        g_entered = true;
        while (!g_release)
            Sleep(5);
    }
    return 0;
}

TEST(LinksGateway, ReconnectDuringAHandlerStartsTheNewConnectionClean)
{
    // The list and the flags are set before the handler is registered, so a call cannot meet
    // values from before.
    g_recorded.clear();
    g_entered = false;
    g_release = false;
    g_holdFirst = true;
    net_set_callback(21, record_handler);
    net_start_poll_thread();
    TestGateway first;
    NetConnection* a = net_connect(first.address().c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(first.accept_peer());
    // One whole message and the first 8 bytes of the next in one write: the handler of
    // the first runs while the tail waits in the receive buffer.
    std::vector<U8> bytes = TestGateway::message(21, u32s({1}));
    const std::vector<U8> next = TestGateway::message(21, u32s({2}));
    // The 8 bytes are the 6-byte header and half of the 4-byte payload, so this message cannot be
    // handled yet.
    bytes.insert(bytes.end(), next.begin(), next.begin() + 8);
    first.send_raw(bytes);
    ASSERT_TRUE(eventually([] { return g_entered.load(); }));
    // The window's reconnect, while the handler runs.
    net_close(a);
    TestGateway second;
    NetConnection* b = net_connect(second.address().c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(second.accept_peer());
    // Released only now, so that the poll thread comes back from the old connection's handler with
    // the new connection already in place.
    g_release = true;
    // Gives the poll thread time to return before new data arrives. If the old tail were kept, it
    // would take the first two bytes of the new message as the rest of its payload.
    Sleep(200);
    second.send_msg(21, u32s({7}));
    ASSERT_TRUE(eventually(
        []
        {
            std::lock_guard<std::mutex> lock(g_recordLock);
            return g_recorded.size() >= 2;
        }));
    // Leaves time for a wrong extra record to arrive before the list is compared.
    Sleep(200);
    {
        std::lock_guard<std::mutex> lock(g_recordLock);
        ASSERT_EQ(g_recorded.size(), 2u);
        EXPECT_EQ(g_recorded[0], u32s({1}));
        EXPECT_EQ(g_recorded[1], u32s({7})) << "the new connection got the old stream's tail";
    }
    EXPECT_EQ(net_is_connection(b), 1);
    net_close(b);
    // The handler is taken out again so that it does not stay registered for later cases.
    net_set_callback(21, nullptr);
}

TEST(LinksCanAdapter, FramesFromTheAdapterAndWrites)
{
    fresh_can();
    const CANLIB_BINDING_T b = canlib_create();
    ASSERT_NE(b, CANLIB_BINDING_NONE);
    ASSERT_TRUE(canlib_get(b)->IsLoaded()) << "CanLib32.dll beside the program";
    // Looked up only after canlib_create, since test_entry finds nothing until the library is
    // loaded.
    auto inject = test_entry<InjectFn>("links_canlib_inject");
    auto take = test_entry<TakeFn>("links_canlib_take_written");
    auto log = test_entry<LogFn>("links_canlib_log");
    ASSERT_TRUE(inject && take && log);
    EXPECT_EQ(canlib_open_channel(b, 0), 0);
    canlib_set_bus_params(b, 0, 250000);
    canlib_bus_on(b, 0);
    ASSERT_EQ(can_open(0, b), 0);
    EXPECT_EQ(can_close(0), 0);
    EXPECT_EQ(can_is_open(0), 1) << "the port stays open";
    const std::string calls = log();
    // find must give 0: the log has to begin with these calls, which works because fresh_can()
    // emptied it. Further calls may follow.
    EXPECT_EQ(calls.find("canInitializeLibrary\ncanInitializeLibrary\ncanOpenChannel 0 0x70\n"
                         "canSetBusParams 0 250000 0 0 0 0 0\ncanBusOn 0\n"),
              0u)
        << calls;
    CAN_MSG_T msg{};
    EXPECT_EQ(can_receive_message(0, &msg), -1) << "no frame waiting";
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Length 12 must come out as 8, and flags of exactly 4 mark an extended id. The time of 1234
    // is what the test library reports for each frame, and the driver passes it on unscaled.
    inject(0, 0x18FF0001, 12, 4, data);
    inject(0, 0x63, 2, 6, data);
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x18FF0001u);
    EXPECT_EQ(msg.extend, 1);
    EXPECT_EQ(msg.msg_length, 8);
    EXPECT_EQ(msg.timestampMicrosecs, 1234u);
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.extend, 0) << "flags 6 are not exactly extended";
    EXPECT_EQ(can_receive_message(1, &msg), -1) << "port 1 has no binding";
    // The test library copies eight bytes whatever the length says, so the buffer needs eight even
    // for a length of 2.
    EXPECT_EQ(canlib_write(b, 0, 0x64, data, 2, 2), 0);
    int h, id;
    unsigned len, flags;
    unsigned char got[8];
    ASSERT_EQ(take(&h, &id, &len, &flags, got), 1);
    EXPECT_EQ(id, 0x64);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(flags, 2u);
}

TEST(LinksCanAdapter, OpenWithoutBindingMakesThePortsOwnAndTransmitWithoutGatewayDoesNothing)
{
    fresh_can();
    // Without a binding given, the driver makes one and also sets up the channel itself, at 250000
    // bit/s, as the log below shows.
    ASSERT_EQ(can_open(1, CANLIB_BINDING_NONE), 0);
    EXPECT_EQ(can_is_open(1), 1);
    auto take = test_entry<TakeFn>("links_canlib_take_written");
    auto log = test_entry<LogFn>("links_canlib_log");
    ASSERT_TRUE(take && log) << "the open loaded CanLib32.dll beside the program";
    const std::string calls = log();
    EXPECT_NE(calls.find("canOpenChannel 1 0x70\ncanSetBusParams 1 250000 0 0 0 0 0\ncanBusOn 1\n"),
              std::string::npos)
        << calls;
    int h, id;
    unsigned len, flags;
    unsigned char got[8];
    // Empties the list of written frames, so that a frame found at the end could only come from
    // the transmit.
    while (take(&h, &id, &len, &flags, got))
    {
    }
    // No gateway: -1 and nothing else; the adapter is written by the application's
    // CAN blocks, not by the driver.
    ASSERT_EQ(gw_link_get(GW_LINK_CAN), nullptr);
    CAN_MSG_T msg{};
    msg.id = 0x64;
    msg.msg_length = 2;
    EXPECT_EQ(can_transmit_message(1, &msg), -1);
    EXPECT_EQ(take(&h, &id, &len, &flags, got), 0);
}
} // namespace

namespace
{
// The test library's outside controls, as a system test of the whole program uses them:
// frames over UDP on 127.0.0.1 and a call log file, both named by environment variables.
TEST(LinksCanAdapter, TestLibraryOverLoopbackDatagramsAndLogFile)
{
    fresh_can();
    net_init();
    SOCKET rx = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then tells which one it was.
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    int len = sizeof at;
    getsockname(rx, reinterpret_cast<sockaddr*>(&at), &len);
    const int port = ntohs(at.sin_port);
    char logPath[MAX_PATH];
    GetTempPathA(MAX_PATH, logPath);
    // The process id keeps the logs of two programs running at the same time apart.
    std::string log = std::string(logPath) + "links_canlib_" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(log.c_str());
    // Must be set after fresh_can() and before can_open: the library reads the port at its first
    // initialisation and not again until it is reset. It asks Windows for the variable, so the
    // Windows call is used to set it.
    SetEnvironmentVariableA("LINKS_CANLIB_PORT", std::to_string(port).c_str());
    SetEnvironmentVariableA("LINKS_CANLIB_LOG", log.c_str());

    ASSERT_EQ(can_open(0, CANLIB_BINDING_NONE), 0);
    // The application's blocks write their frames through a binding of their own.
    static const CANLIB_BINDING_T writer = canlib_create();
    const U8 written[8] = {0xFF};
    canlib_write(writer, 0, 0x300, written, 8, 2);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(rx, &set);
    timeval tv{5, 0};
    // Waits at most 5 s, so that a missing datagram fails the case instead of blocking in recv.
    ASSERT_EQ(select(0, &set, nullptr, nullptr, &tv), 1) << "the written frame as a datagram";
    U8 d[64];
    // One recv returns one datagram, and the buffer is larger than 24 bytes, so a longer one would
    // be noticed too.
    ASSERT_EQ(recv(rx, reinterpret_cast<char*>(d), sizeof d, 0), 24);
    EXPECT_EQ(gw_get_u32(d), 0u); // handle
    EXPECT_EQ(gw_get_u32(d + 4), 0x300u);
    EXPECT_EQ(gw_get_u32(d + 8), 8u);
    EXPECT_EQ(gw_get_u32(d + 12), 2u); // standard identifier
    EXPECT_EQ(d[16], 0xFF);

    // A frame for the program: a datagram to the next port.
    U8 f[24] = {};
    gw_put_u32(f, 0);
    gw_put_u32(f + 4, 0x200);
    gw_put_u32(f + 8, 8);
    gw_put_u32(f + 12, 2);
    f[16] = 0xFF; // XCP CONNECT
    sockaddr_in to = at;
    to.sin_port = htons(static_cast<u_short>(port + 1));
    sendto(rx, reinterpret_cast<const char*>(f), 24, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    CAN_MSG_T in{};
    // The library's own thread moves the datagram into its queue, so the first reads may still
    // find nothing.
    ASSERT_TRUE(eventually([&] { return can_receive_message(0, &in) == 0; }));
    EXPECT_EQ(in.id, 0x200u);
    EXPECT_EQ(in.msg_length, 8);
    EXPECT_EQ(in.msg_content[0], 0xFF);
    closesocket(rx);

    // The library closes the file after each line, so all calls made so far can be read here.
    FILE* lf = std::fopen(log.c_str(), "r");
    ASSERT_NE(lf, nullptr);
    char line[128];
    std::string text;
    while (std::fgets(line, sizeof line, lf))
        text += line;
    std::fclose(lf);
    DeleteFileA(log.c_str());
    // A null value removes the variable. Both go before fresh_can() closes the datagram side, so
    // the next initialisation opens no socket and writes no file.
    SetEnvironmentVariableA("LINKS_CANLIB_PORT", nullptr);
    SetEnvironmentVariableA("LINKS_CANLIB_LOG", nullptr);
    fresh_can();
    EXPECT_EQ(text.find("canInitializeLibrary\ncanInitializeLibrary\ncanOpenChannel 0 0x70\n"), 0u) << text;
    EXPECT_NE(text.find("canWrite 0 0x300 8 2\n"), std::string::npos) << text;
}
} // namespace
