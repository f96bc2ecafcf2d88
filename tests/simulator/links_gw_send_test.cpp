// The gateway link's send of one whole message to a peer that takes it in pieces, with a
// stand-in peer whose pace the test sets: a peer slower than 1 KB/s that never stops for
// a whole second gets the message whole, however long that takes; one that stops taking
// bytes ends the send once the stall limit has passed since its last byte.
#include "gw_send_whole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
constexpr auto STALL_LIMIT = Ms(1000);
constexpr auto RETRY_SLICE = Ms(20);

// A peer that takes at most `piece` bytes, at most once per `pace`, and after `stopAfter`
// bytes nothing more.
struct PacedPeer
{
    PacedPeer(U32 pieceBytes, Ms every, size_t stopAfterBytes = SIZE_MAX)
        : piece(pieceBytes), pace(every), stopAfter(stopAfterBytes)
    {
    }
    U32 piece;
    Ms pace;
    size_t stopAfter;
    std::vector<U8> taken;
    Clock::time_point lastTake = Clock::now() - Ms(10000);
    Clock::time_point lastByte{};

    int take_some(const U8* data, U32 size)
    {
        const auto now = Clock::now();
        if (taken.size() >= stopAfter || now - lastTake < pace) return 0;
        const U32 n = std::min<U32>({size, piece, static_cast<U32>(stopAfter - taken.size())});
        taken.insert(taken.end(), data, data + n);
        lastTake = lastByte = now;
        return static_cast<int>(n);
    }
};

bool wait_a_little(Clock::time_point until)
{
    std::this_thread::sleep_until(std::min(until, Clock::now() + Ms(5)));
    return true;
}

std::vector<U8> message()
{
    std::vector<U8> m(986);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<U8>(i * 7 + 3);
    return m;
}

bool send_to(PacedPeer& peer, const std::vector<U8>& m)
{
    return gw_send_whole(
        m.data(), static_cast<U32>(m.size()), STALL_LIMIT, RETRY_SLICE,
        [&peer](const U8* p, U32 n) { return peer.take_some(p, n); }, wait_a_little);
}

// 40 bytes each 100 ms (400 B/s): the 986 bytes take more than 2 s, more than twice the
// stall limit, with never more than 100 ms (and what a busy host adds) between bytes.
TEST(LinksGwSend, PeerSlowerThan1KBPerSecondThatNeverStopsForASecondGetsTheWholeMessage)
{
    PacedPeer peer{40, Ms(100)};
    const std::vector<U8> m = message();
    const auto start = Clock::now();
    EXPECT_TRUE(send_to(peer, m)) << "dropped after " << peer.taken.size() << " bytes";
    EXPECT_EQ(peer.taken, m);
    EXPECT_GT(Clock::now() - start, 2 * STALL_LIMIT) << "the peer was not as slow as meant";
}

// The peer takes 300 bytes and then nothing: the send ends, no sooner than the stall limit
// after the last byte taken, and well within a bound.
TEST(LinksGwSend, PeerThatStopsTakingEndsTheSendAfterTheStallLimit)
{
    PacedPeer peer{100, Ms(100), 300};
    const std::vector<U8> m = message();
    const auto start = Clock::now();
    EXPECT_FALSE(send_to(peer, m));
    const auto end = Clock::now();
    EXPECT_EQ(peer.taken, std::vector<U8>(m.begin(), m.begin() + 300));
    EXPECT_GE(end - peer.lastByte, STALL_LIMIT);
    EXPECT_LT(end - start, Ms(30000)) << "the send waited without a bound";
}

TEST(LinksGwSend, PeerErrorEndsTheSendAtOnce)
{
    int calls = 0;
    const std::vector<U8> m = message();
    const auto start = Clock::now();
    EXPECT_FALSE(gw_send_whole(
        m.data(), static_cast<U32>(m.size()), STALL_LIMIT, RETRY_SLICE,
        [&calls](const U8*, U32 n) { return ++calls == 1 ? static_cast<int>(n / 2) : -1; }, wait_a_little));
    EXPECT_EQ(calls, 2);
    EXPECT_LT(Clock::now() - start, STALL_LIMIT) << "an error waited for the stall limit";
}
} // namespace
