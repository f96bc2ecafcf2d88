/* The system's random source of the platform layer (terminal and simulator alike): every
 * read gives fresh bytes, and bad arguments get a defined answer. */
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <set>
#include <vector>
#include "platform_os.h"

TEST(PlatformRandom, EveryReadGivesFreshBytes)
{
    std::set<std::vector<U8>> seen;
    for (int i = 0; i < 8; ++i)
    {
        std::vector<U8> b(16, 0);
        ASSERT_EQ(get_random_bytes(b.data(), static_cast<U32>(b.size())), TRUE);
        EXPECT_TRUE(seen.insert(b).second) << "read " << i << " repeated an earlier one";
    }
}

TEST(PlatformRandom, LongReadsAreFilledWhole)
{
    /* A source that filled only part of the buffer would leave zeros behind: 64 zero
     * bytes in a row come by chance once in 2^512. */
    std::vector<U8> b(4096, 0);
    ASSERT_EQ(get_random_bytes(b.data(), static_cast<U32>(b.size())), TRUE);
    for (size_t at = 0; at + 64 <= b.size(); at += 64)
    {
        EXPECT_FALSE(std::all_of(b.begin() + at, b.begin() + at + 64, [](U8 x) { return x == 0; }))
            << "bytes " << at << " to " << at + 63 << " stayed zero";
    }
}

TEST(PlatformRandom, EmptyAndMissingBuffers)
{
    std::array<U8, 4> b = {1, 2, 3, 4};
    EXPECT_EQ(get_random_bytes(b.data(), 0), TRUE);
    EXPECT_EQ(b, (std::array<U8, 4>{1, 2, 3, 4})) << "nothing asked, nothing written";
    EXPECT_EQ(get_random_bytes(nullptr, 0), TRUE);
    EXPECT_EQ(get_random_bytes(nullptr, 4), FALSE);
}
