// The simulator's build of the application's CAN channel blocks under Wine, with the
// test "CanLib32.dll" beside this program as the adapter and a gateway on 127.0.0.1 (in
// this program) that records the message types the simulator sends: a start asks the
// gateway for no bit rate and opens the adapter channel; a bit-rate probe's zeroed frame
// reaches the gateway only; an application frame reaches the adapter with its flags
// and counts as sent also without a gateway.
#include "CAN_463__0004.h"
#include "CAN_464__0004.h"
#include "can_driver.h"
#include "gw_messages.h"
#include "gw_protocol.h"
#include "loopback_socket.h"
#include "pelmar_net.h"
#include "sim_gateway_link.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef int (*TakeFn)(int*, int*, unsigned*, unsigned*, unsigned char*);
typedef const char* (*LogFn)(void);

template <typename T> T adapter_entry(const char* name)
{
    HMODULE m = GetModuleHandleW(L"CanLib32.dll");
    return m ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

struct Written
{
    int handle, id;
    unsigned length, flags;
    unsigned char data[8];
};

std::vector<Written> take_written()
{
    std::vector<Written> out;
    auto take = adapter_entry<TakeFn>("links_canlib_take_written");
    if (!take) return out;
    Written w{};
    while (take(&w.handle, &w.id, &w.length, &w.flags, w.data))
        out.push_back(w);
    return out;
}

std::string adapter_log()
{
    auto log = adapter_entry<LogFn>("links_canlib_log");
    return log ? log() : std::string();
}

// The gateway's end of one connection, attached as the driver's CAN link.
class Gateway
{
public:
    Gateway()
    {
        net_init();
        std::string address;
        m_listen = loopback_listen(&address);
        m_conn = net_connect(address.c_str());
        if (socket_readable(m_listen, 10000)) m_peer = accept(m_listen, nullptr, nullptr);
        if (m_conn) can_gateway_attach(m_conn);
    }
    ~Gateway()
    {
        net_close(m_conn); // clears the CAN link
        if (m_peer != INVALID_SOCKET) closesocket(m_peer);
        closesocket(m_listen);
    }
    bool up() const { return m_conn != nullptr && m_peer != INVALID_SOCKET; }
    // The types of the messages received until the marker (a CAN restart request the
    // test sends last), and the payloads of the CAN frames among them.
    std::vector<U16> types_until_marker(std::vector<std::vector<U8>>* frames = nullptr)
    {
        (void)can_restart(CAN_PORT1);
        std::vector<U16> types;
        for (;;)
        {
            while (m_rx.size() < 6 || m_rx.size() < 6u + gw_get_u16(m_rx.data() + 4))
            {
                char b[1024];
                if (!socket_readable(m_peer, 10000))
                    return types; // the marker never came: the caller's check fails
                const int n = recv(m_peer, b, sizeof b, 0);
                if (n <= 0) return types;
                m_rx.insert(m_rx.end(), b, b + n);
            }
            const U16 type = gw_get_u16(m_rx.data() + 2);
            const U16 len = gw_get_u16(m_rx.data() + 4);
            if (type == PELMARNET_TYPE_CAN_RESTART)
            {
                m_rx.erase(m_rx.begin(), m_rx.begin() + 6 + len);
                return types;
            }
            types.push_back(type);
            if (frames && type == PELMARNET_TYPE_CAN_FRAME)
                frames->emplace_back(m_rx.begin() + 6, m_rx.begin() + 6 + len);
            m_rx.erase(m_rx.begin(), m_rx.begin() + 6 + len);
        }
    }

private:
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_peer = INVALID_SOCKET;
    NetConnection* m_conn = nullptr;
    std::vector<U8> m_rx;
};

bool contains(const std::vector<U16>& types, U16 type)
{
    for (U16 t : types)
        if (t == type) return true;
    return false;
}

// Starts both blocks as the application's initialisation does; a later start in the
// same process (shuffled or repeated runs) starts them again.
void start_both()
{
    started_463__0004 = 0;
    started_464__0004 = 0;
    start_CAN_463__0004();
    start_CAN_464__0004();
}

TEST(SimCanBlocks, StartAsksTheGatewayForNoBitRateAndOpensBothAdapterChannels)
{
    Gateway gw;
    ASSERT_TRUE(gw.up());
    const size_t logFrom = adapter_log().size();
    start_both();
    const std::vector<U16> types = gw.types_until_marker();
    EXPECT_FALSE(contains(types, PELMARNET_TYPE_CAN_BITRATE)) << "the adapter's rate is fixed";
    EXPECT_FALSE(contains(types, PELMARNET_TYPE_CAN_FRAME)) << "a start sends no frame";
    const std::string calls = adapter_log().substr(logFrom);
    EXPECT_NE(calls.find("canOpenChannel 0 0x70\ncanSetBusParams 0 250000 0 0 0 0 0\ncanBusOn 0\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("canOpenChannel 1 0x70\ncanSetBusParams 1 250000 0 0 0 0 0\ncanBusOn 1\n"),
              std::string::npos)
        << calls;
    EXPECT_TRUE(take_written().empty()) << "a start writes no frame to the adapter";
    EXPECT_EQ(can_is_open(CAN_PORT1), 1);
    EXPECT_EQ(can_is_open(CAN_PORT2), 1);
}

TEST(SimCanBlocks, BitRateProbeGoesToTheGatewayOnly)
{
    start_both();
    (void)take_written();
    Gateway gw;
    ASSERT_TRUE(gw.up());
    std::vector<std::vector<U8>> frames;
    EXPECT_EQ(tryBaudRate_463__0004(CAN_PORT1, 500000U), -1) << "the gateway reported no error state";
    EXPECT_EQ(tryBaudRate_464__0004(CAN_PORT2, 125000U), -1);
    const std::vector<U16> types = gw.types_until_marker(&frames);
    EXPECT_TRUE(contains(types, PELMARNET_TYPE_CAN_BITRATE));
    ASSERT_EQ(frames.size(), 2u) << "one zeroed frame per probe";
    EXPECT_EQ(gw_get_u32(frames[0].data()), 0u) << "on the block's own port";
    EXPECT_EQ(gw_get_u32(frames[1].data()), 1u);
    EXPECT_TRUE(take_written().empty()) << "the zeroed frame reached the adapter";
}

TEST(SimCanBlocks, FramesReachTheAdapterWithTheirFlagsAndCountAsSentWithoutGateway)
{
    start_both();
    (void)take_written();
    const uint8_T data[8] = {0xE2, 0x04, 3, 4, 5, 6, 7, 8};
    const struct
    {
        uint8_T extended;
        uint32_T id;
        unsigned flags;
    } cases[] = {{0, 0x300, 2}, {1, 0x18FF0001, 4}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(can_send_581__0001(c.id, c.extended, 2, data), 0) << "the adapter took it: sent";
        const std::vector<Written> w = take_written();
        ASSERT_EQ(w.size(), 1u) << c.id;
        EXPECT_EQ(w[0].handle, 0);
        EXPECT_EQ(static_cast<uint32_T>(w[0].id), c.id);
        EXPECT_EQ(w[0].length, 2u);
        EXPECT_EQ(w[0].flags, c.flags);
        EXPECT_EQ(w[0].data[0], 0xE2);
        EXPECT_EQ(w[0].data[1], 0x04);
    }
    can_send_370__0005(0x64, 0, 8, data);
    const std::vector<Written> w = take_written();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].id, 0x64);
    EXPECT_EQ(w[0].length, 8u);
}

TEST(SimCanBlocks, FrameGoesToTheGatewayThenTheAdapterOnce)
{
    start_both();
    (void)take_written();
    Gateway gw;
    ASSERT_TRUE(gw.up());
    const uint8_T data[8] = {0xFF, 0x15};
    ASSERT_EQ(can_send_581__0001(0x300, 0, 2, data), 0);
    std::vector<std::vector<U8>> frames;
    (void)gw.types_until_marker(&frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(gw_get_u32(frames[0].data() + 4), 0x300u);
    EXPECT_EQ(take_written().size(), 1u);
}
// The adapter's refusals for this test, read by the test library at its next write.
void refuse_at_adapter(const char* rule)
{
    SetEnvironmentVariableA("LINKS_CANLIB_REFUSE", rule);
    if (auto reset = adapter_entry<void (*)(void)>("links_canlib_reset")) reset();
}

TEST(SimCanBlocks, RefusedFrameIsOfferedToTheAdapterAgainInOrderAndGoesToTheGatewayOnce)
{
    start_both();
    (void)take_written();
    {
        Gateway gw;
        ASSERT_TRUE(gw.up());
        refuse_at_adapter("0x300:2");
        const uint8_T answer[8] = {0xFF, 0x01};
        const uint8_T periodic[8] = {0x64, 0x64};
        // The gateway took it: sent, and the transport does not offer it again.
        EXPECT_EQ(can_send_581__0001(0x300, 0, 2, answer), 0);
        EXPECT_TRUE(take_written().empty());
        // A later frame of the port goes after it; the adapter refuses the kept one again.
        can_send_370__0005(0x64, 0, 8, periodic);
        EXPECT_TRUE(take_written().empty()) << "a later frame passed the refused one";
        // The next receive pass offers both, in order.
        CAN_MSG_T rx{};
        EXPECT_EQ(can_receive_message(CAN_PORT1, &rx), -1) << "no frame waiting";
        const std::vector<Written> w = take_written();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].id, 0x300);
        EXPECT_EQ(w[0].data[1], 0x01);
        EXPECT_EQ(w[1].id, 0x64);
        std::vector<std::vector<U8>> frames;
        (void)gw.types_until_marker(&frames);
        ASSERT_EQ(frames.size(), 2u) << "each frame once at the gateway";
        EXPECT_EQ(gw_get_u32(frames[0].data() + 4), 0x300u);
        EXPECT_EQ(gw_get_u32(frames[1].data() + 4), 0x64u);
        (void)can_receive_message(CAN_PORT1, &rx);
        EXPECT_TRUE(take_written().empty()) << "a frame was written twice";
    }
    // Without the gateway a refused answer is refused to its sender, which offers it again.
    refuse_at_adapter("0x300:1");
    const uint8_T answer[8] = {0xFF, 0x02};
    EXPECT_EQ(can_send_581__0001(0x300, 0, 2, answer), -1);
    EXPECT_TRUE(take_written().empty());
    EXPECT_EQ(can_send_581__0001(0x300, 0, 2, answer), 0);
    EXPECT_EQ(take_written().size(), 1u);
    refuse_at_adapter(nullptr);
}

// The adapter refuses every write of the answers' id (its transmit queue full for longer
// than the keep lasts) while 40 answers are sent with the gateway connected. The keep
// holds 32 frames: the first 32 answers count as sent, and the rest are refused to their
// sender. The gateway gets exactly the answers counted as sent; once the adapter takes
// again, it gets the same answers, in the same order, each once; the sender's retry of a
// refused answer then sends it once to both.
TEST(SimCanBlocks, AnswerThatCanBeNeitherWrittenNorKeptIsRefusedAndNotSentToTheGateway)
{
    start_both();
    (void)take_written();
    Gateway gw;
    ASSERT_TRUE(gw.up());
    refuse_at_adapter("0x300:100000");
    constexpr int kAnswers = 40;
    std::vector<int> sent, refused;
    for (int i = 0; i < kAnswers; ++i)
    {
        const uint8_T answer[8] = {0xFF, static_cast<uint8_T>(i)};
        (can_send_581__0001(0x300, 0, 2, answer) == 0 ? sent : refused).push_back(i);
    }
    const auto answer_numbers = [](const std::vector<std::vector<U8>>& frames)
    {
        std::vector<int> numbers;
        for (const std::vector<U8>& f : frames)
            if (f.size() >= 13 && gw_get_u32(f.data() + 4) == 0x300u) numbers.push_back(f[12]);
        return numbers;
    };
    const auto written_numbers = []
    {
        std::vector<int> numbers;
        for (const Written& w : take_written())
            if (w.id == 0x300) numbers.push_back(w.data[1]);
        return numbers;
    };
    std::vector<std::vector<U8>> frames;
    (void)gw.types_until_marker(&frames);
    EXPECT_EQ(answer_numbers(frames), sent) << "the gateway got other answers than those counted as sent";
    EXPECT_EQ(sent.size(), 32u) << "answers counted as sent while the adapter refused";

    // The adapter's queue has room again: the next receive pass writes what was kept.
    refuse_at_adapter(nullptr);
    CAN_MSG_T rx{};
    (void)can_receive_message(CAN_PORT1, &rx);
    EXPECT_EQ(written_numbers(), sent) << "answers counted as sent did not all reach the adapter, once each";

    // The sender offers each refused answer again: once to both.
    for (const int i : refused)
    {
        const uint8_T answer[8] = {0xFF, static_cast<uint8_T>(i)};
        EXPECT_EQ(can_send_581__0001(0x300, 0, 2, answer), 0) << i;
    }
    frames.clear();
    (void)gw.types_until_marker(&frames);
    EXPECT_EQ(answer_numbers(frames), refused) << "the retried answers at the gateway";
    EXPECT_EQ(written_numbers(), refused) << "the retried answers at the adapter";
}
} // namespace
