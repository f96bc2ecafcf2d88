/* GET_SEED and UNLOCK with the default key routine. */
#include <algorithm>
#include <string>
#include <vector>
#include "testplatform.h"
#include "xcp_test_support.h"

namespace
{
// Tests the seed and key exchange that frees one resource at a time. A test connects, requests a
// seed, derives the key from the seed bytes after the two-byte reply header, and sends it in one
// or more UNLOCK frames. The slave keeps the seed and the progress of a split key between frames,
// so the order of commands decides the answer. A wrong key closes the session and locks the
// resources again.
Bytes UnlockFrame(U8 n, const Bytes& part)
{
    Bytes b(2 + part.size());
    b[0] = 0xF7;
    b[1] = n;
    std::copy(part.begin(), part.end(), b.begin() + 2);
    return b;
}
} // namespace

TEST_F(XcpTest, SeedCarriesTheProjectIdAndFourDrawnBytes)
{
    Connect();
    Bytes r = Command({0xF8, 0x00, 0x01});
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_EQ(r[1], 0x06);
    // The project id comes high byte first, unlike the little-endian addresses in other commands.
    // The four drawn bytes after it change with time and are not compared.
    EXPECT_EQ(r[2], static_cast<U8>(HMI_TEST_PRODUCT_ID >> 8));
    EXPECT_EQ(r[3], static_cast<U8>(HMI_TEST_PRODUCT_ID & 0xFF));
}

TEST_F(XcpTest, SeedRequestErrors)
{
    Connect();
    // The refused requests leave no seed behind, so the UNLOCK at the end still gets FE 29.
    // Resource 05 is refused because it combines 01 and 04, and a seed covers one resource.
    RunSteps({
        {"GET_SEED 01 00 before any seed", {0xF8, 0x01, 0x00}, {{0xFE, 0x29}}},
        {"GET_SEED 00 02: no such resource", {0xF8, 0x00, 0x02}, {{0xFE, 0x22}}},
        {"GET_SEED 00 05: two resources at once", {0xF8, 0x00, 0x05}, {{0xFE, 0x22}}},
        {"UNLOCK before GET_SEED", {0xF7, 0x04, 1, 2, 3, 4}, {{0xFE, 0x29}}},
    });
}

// The second reply byte is the mask of resources still locked. It starts at 0x1D and loses one bit
// per unlock: 1C, 18, 10, 00.
TEST_F(XcpTest, CorrectKeyUnlocksOneResource)
{
    Connect();
    EXPECT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    RunSteps({
        {"DOWNLOAD passes the gate now", {0xF6, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"", {0xF0, 0x01, 0x01}, {{0xFF}}},
        {"GET_SEED for the free resource answers FF 00", {0xF8, 0x00, 0x01}, {{0xFF, 0x00}}},
        {"DAQ is still locked", {0xD6}, {{0xFE, 0x25}}},
    });
    EXPECT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x18}));
    EXPECT_EQ(Hex(Unlock(0x08)), Hex({0xFF, 0x10}));
    EXPECT_EQ(Hex(Unlock(0x10)), Hex({0xFF, 0x00}));
}

TEST_F(XcpTest, WrongKeyDisconnectsAndLocksEverything)
{
    Connect();
    // Unlocks another resource first, so that the status after the wrong key can show 0x1D again
    // instead of 0x19.
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x19}));
    Bytes seed = Command({0xF8, 0x00, 0x01});
    ASSERT_EQ(seed.size(), 8u);
    Bytes key = ToolKey(0x01, Bytes(seed.begin() + 2, seed.end()));
    // One flipped bit keeps the length right, so the refusal comes from the key's value alone.
    key[3] ^= 0x01;
    RunSteps({
        {"UNLOCK with a wrong key", UnlockFrame(4, key), {{0xFE, 0x25}}},
        {"disconnected: GET_STATUS gets no answer", {0xFD}, {}},
        {"CONNECT", {0xFF, 0x00}, {{0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01}}},
        {"all four resources locked again", {0xFD}, {{0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}}},
        {"the seed is gone: UNLOCK answers FE 29", {0xF7, 0x04, 1, 2, 3, 4}, {{0xFE, 0x29}}},
    });
}

// Each case needs a new connection and a new seed, because the refused key before it has ended the
// session and dropped the seed.
TEST_F(XcpTest, KeysOfAnotherLengthNeverMatch)
{
    Connect();
    ASSERT_EQ(Command({0xF8, 0x00, 0x01}).size(), 8u);
    RunSteps({{"UNLOCK 03 and three key bytes", {0xF7, 0x03, 1, 2, 3}, {{0xFE, 0x25}}}});
    Connect();
    ASSERT_EQ(Command({0xF8, 0x00, 0x01}).size(), 8u);
    RunSteps({{"UNLOCK 00: an empty key", {0xF7, 0x00}, {{0xFE, 0x25}}}});
    Connect();
    ASSERT_EQ(Command({0xF8, 0x00, 0x01}).size(), 8u);
    // The length byte counts what is still to come: 0A with six bytes carried, then 04. The first
    // part is only acknowledged with the unchanged mask 1D; the comparison waits for the last
    // part.
    RunSteps({
        {"UNLOCK 0A with six bytes: first part", {0xF7, 0x0A, 1, 2, 3, 4, 5, 6}, {{0xFF, 0x1D}}},
        {"UNLOCK 04 with the remaining four", {0xF7, 0x04, 7, 8, 9, 10}, {{0xFE, 0x25}}},
    });
}

/* A later key part must announce exactly what is still expected: otherwise it would be
 * copied past the buffer sized by the first part. */
TEST_F(XcpTest, KeyPartsThatDoNotFitAreRefusedWithoutCopying)
{
    Connect();
    Bytes seed = Command({0xF8, 0x00, 0x01});
    ASSERT_EQ(seed.size(), 8u);
    // After six of ten bytes, four are expected, so parts announcing 200 or 5 are both refused.
    // Each refusal drops the partial key, which is why the next step can begin with a first part
    // again. Unlike a wrong key, these errors keep the session open.
    RunSteps({
        {"UNLOCK 0A: first part of a ten-byte key", {0xF7, 0x0A, 1, 2, 3, 4, 5, 6}, {{0xFF, 0x1D}}},
        {"UNLOCK C8: a part announcing 200 more bytes", {0xF7, 0xC8, 1, 2, 3, 4, 5, 6}, {{0xFE, 0x29}}},
        {"start again: UNLOCK 0A, then a part announcing one byte too many",
         {0xF7, 0x0A, 1, 2, 3, 4, 5, 6},
         {{0xFF, 0x1D}}},
        {"", {0xF7, 0x05, 7, 8, 9, 10, 11}, {{0xFE, 0x29}}},
        {"the first part of a key shorter than announced", {0xF7, 0x04, 1, 2, 3}, {{0xFE, 0x21}}},
        {"still connected", {0xFD}, {{0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}}},
    });
    /* The exchange starts again from the first part and the same seed still unlocks. */
    Bytes key = ToolKey(0x01, Bytes(seed.begin() + 2, seed.end()));
    EXPECT_EQ(Hex(Command(UnlockFrame(4, key))), Hex({0xFF, 0x1C}));
}

TEST_F(XcpTest, AFurtherUnlockIsComparedWithTheSameExpectedKey)
{
    Connect();
    Bytes seed = Command({0xF8, 0x00, 0x04});
    ASSERT_EQ(seed.size(), 8u);
    Bytes key = ToolKey(0x04, Bytes(seed.begin() + 2, seed.end()));
    EXPECT_EQ(Hex(Command(UnlockFrame(4, key))), Hex({0xFF, 0x19}));
    // The mask stays at 0x19: repeating the right key is accepted and does not use up the seed.
    EXPECT_EQ(Hex(Command(UnlockFrame(4, key))), Hex({0xFF, 0x19}));
}

TEST_F(XcpTest, OnlyTheSecondOfTwoSeedsUnlocks)
{
    for (bool useSecond : {false, true})
    {
        SCOPED_TRACE(useSecond ? "key of the second seed" : "key of the first seed");
        Connect();
        Bytes s1 = Command({0xF8, 0x00, 0x01});
        // Moves the test clock between the two requests so that the seeds differ; with equal seeds
        // both keys would match and the test would prove nothing.
        tp_advance_ms(37);
        Bytes s2 = Command({0xF8, 0x00, 0x01});
        ASSERT_EQ(s1.size(), 8u);
        ASSERT_EQ(s2.size(), 8u);
        ASSERT_NE(Hex(s1), Hex(s2)) << "seeds drawn at different times differ";
        const Bytes& s = useSecond ? s2 : s1;
        Bytes key = ToolKey(0x01, Bytes(s.begin() + 2, s.end()));
        EXPECT_EQ(Hex(Command(UnlockFrame(4, key))), useSecond ? Hex({0xFF, 0x1C}) : Hex({0xFE, 0x25}));
        // Closes the session left open by the matching key, so that each round starts from a new
        // connection. The result is ignored because a wrong key has already disconnected.
        Exchange({0xFE});
    }
}

/* A recorded exchange must not come back after a restart: a tool (or anyone on the bus)
 * that saw a seed and its key would otherwise restart the terminal and ask for seeds at
 * the same uptime until that seed returned, and the recorded key would unlock again. */
class XcpSeedRestartTest : public XcpTest
{
protected:
    /* The slave from its start state, with the clock at the same uptime. */
    void RestartAt(U64 ms)
    {
        XcpTest::SetUp();
        tp_set_time_ms(ms);
        Connect();
    }
    Bytes Seed(U8 resource)
    {
        Bytes r = Command({0xF8, 0x00, resource});
        EXPECT_EQ(r.size(), 8u);
        return r.size() == 8u ? Bytes(r.begin() + 2, r.end()) : Bytes{};
    }
};

TEST_F(XcpSeedRestartTest, SeedsDifferAcrossRestartsAtTheSameUptime)
{
    RestartAt(5123);
    const Bytes recorded = Seed(0x01);
    const Bytes recordedKey = ToolKey(0x01, recorded);
    ASSERT_EQ(Hex(Command(UnlockFrame(4, recordedKey))), Hex({0xFF, 0x1C})) << "the recorded exchange";

    std::vector<std::string> seen = {Hex(recorded)};
    for (int restart = 0; restart < 4; ++restart)
    {
        SCOPED_TRACE("restart " + std::to_string(restart));
        RestartAt(5123);
        const Bytes seed = Seed(0x01);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), Hex(seed)), 0) << "seed " << Hex(seed) << " came back";
        seen.push_back(Hex(seed));
    }

    /* The replay: one GET_SEED per millisecond around the recorded uptime, each followed
     * by the recorded key while every resource is still locked. */
    RestartAt(5000);
    for (int ms = 0; ms < 250; ++ms)
    {
        const Bytes seed = Seed(0x01);
        EXPECT_NE(Hex(seed), Hex(recorded)) << "at " << tp_time_ms() << " ms";
        tp_advance_ms(1);
    }
    RestartAt(5123);
    ASSERT_EQ(Seed(0x01).size(), 6u);
    EXPECT_EQ(Hex(Command(UnlockFrame(4, recordedKey))), Hex({0xFE, 0x25}))
        << "the recorded key must not unlock after a restart";
    for (U8 r : {0x01, 0x10})
    {
        Connect();
        ASSERT_EQ(Seed(r).size(), 6u);
        EXPECT_EQ(Hex(Command(UnlockFrame(4, ToolKey(r, recorded)))), Hex({0xFE, 0x25}))
            << "resource " << int(r);
    }
}

/* Without random bytes there is no seed: GET_SEED answers busy (the tool asks again),
 * no seed bytes go out, and no key unlocks until a seed has been sent, not even the key
 * of the seed before. */
TEST_F(XcpSeedRestartTest, NoSeedWhileTheRandomSourceFails)
{
    RestartAt(5123);
    const Bytes earlier = Seed(0x01);
    tp_set_random_fails(true);
    RunSteps({
        {"GET_SEED while the source fails", {0xF8, 0x00, 0x01}, {{0xFE, 0x10}}},
        {"GET_SEED for another resource", {0xF8, 0x00, 0x10}, {{0xFE, 0x10}}},
        {"no remaining part either", {0xF8, 0x01, 0x01}, {{0xFE, 0x29}}},
        {"the earlier seed's key is refused", UnlockFrame(4, ToolKey(0x01, earlier)), {{0xFE, 0x29}}},
        {"still connected, all locked", {0xFD}, {{0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}}},
    });
    tp_set_random_fails(false);
    EXPECT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C})) << "once the source answers, the exchange works";
}
