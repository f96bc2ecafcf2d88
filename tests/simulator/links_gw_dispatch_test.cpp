// Receive parser and handler table of the gateway link: framing, splitting and errors.
#include "gw_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One dispatched message. The payload is copied out of the pointer given to the handler, so a
// record stays valid whatever later reads do to the receive buffer.
struct Seen
{
    U16 type;
    std::vector<U8> payload;
};
// Global because handlers are plain functions with no context argument to carry a list. Tests that
// feed several streams must clear it between rounds.
std::vector<Seen> g_seen;
// A marker that is compared and never dereferenced here: it shows that dispatch hands the caller's
// connection through unchanged.
NetConnection* g_conn = reinterpret_cast<NetConnection*>(0x1234);

// The type comes from the wrapper that calls this, not from the dispatcher, so a recorded type
// tells which table entry ran.
S32 record_handler(U32 type, NetConnection* c, const U8* p, U32 n)
{
    EXPECT_EQ(c, g_conn);
    g_seen.push_back({static_cast<U16>(type), std::vector<U8>(p, p + n)});
    return 0;
}
S32 handler13(NetConnection* c, const U8* p, U32 n)
{
    return record_handler(13, c, p, n);
}
S32 handler29(NetConnection* c, const U8* p, U32 n)
{
    return record_handler(29, c, p, n);
}
// Records 1029, which no valid header can carry, so a test can tell this handler from handler29
// when both were registered for type 29.
S32 handler29b(NetConnection* c, const U8* p, U32 n)
{
    return record_handler(1029, c, p, n);
}

// Appends one framed message to s. The header's length is taken from the payload, so the two
// agree; a 4-byte payload adds 10 bytes.
void append(std::vector<U8>& s, U16 magic, U16 type, std::vector<U8> payload)
{
    U8 h[6];
    gw_write_header(h, type, static_cast<U16>(payload.size()));
    // Overwrites the first two header bytes, which lets a test give a wrong magic in an otherwise
    // valid header.
    gw_put_u16(h, magic);
    s.insert(s.end(), h, h + 6);
    s.insert(s.end(), payload.begin(), payload.end());
}

class GwDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler table outlives a single test, so registrations left by an earlier one are
        // dropped first. Type 21 must stay without a handler for TypeWithoutHandlerIsSkipped.
        net_clear_callbacks();
        g_seen.clear();
        net_set_callback(13, handler13);
        net_set_callback(29, handler29);
    }
    // Feeds bytes as one read into the buffer and dispatches.
    GW_PARSE_RESULT_T feed(const std::vector<U8>& s)
    {
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. The caller must keep held plus the new bytes within PELMARNET_BUFFER_SIZE.
        if (!s.empty()) std::memcpy(buf + held, s.data(), s.size());
        held += static_cast<U32>(s.size());
        // Dispatch lowers held to the size of the unfinished tail, which is where the next feed
        // appends.
        return gw_dispatch_buffer(g_conn, buf, &held);
    }
    U8 buf[PELMARNET_BUFFER_SIZE];
    U32 held = 0;
};

TEST_F(GwDispatch, TwoMessagesInOneReadAreDispatchedInOrderWithTheirLengths)
{
    std::vector<U8> s;
    append(s, 0x4767, 29, {0, 0, 0, 0});
    append(s, 0x4767, 13, {1, 2, 3});
    ASSERT_EQ(feed(s), GW_PARSE_OK);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].type, 29);
    EXPECT_EQ(g_seen[0].payload.size(), 4u);
    EXPECT_EQ(g_seen[1].type, 13);
    EXPECT_EQ(g_seen[1].payload, (std::vector<U8>{1, 2, 3}));
    EXPECT_EQ(held, 0u);
}

TEST_F(GwDispatch, MessageSplitAcrossReadsIsDispatchedAfterTheSecond)
{
    std::vector<U8> s;
    append(s, 0x4767, 29, {7, 0, 0, 0});
    append(s, 0x4767, 13, {9, 8, 7, 6, 5});
    // Cut inside the header of the second message (after its magic, inside its type, inside
    // its length), then inside its payload, and inside the first message.
    for (size_t cut : {12u, 13u, 14u, 15u, 17u, 5u})
    {
        g_seen.clear();
        held = 0;
        ASSERT_EQ(feed(std::vector<U8>(s.begin(), s.begin() + cut)), GW_PARSE_OK) << cut;
        const size_t before = g_seen.size();
        // The first message is 6 + 4 = 10 bytes. A cut at 12 dispatches it and holds 2 bytes; a
        // cut at 5 dispatches nothing and holds 5.
        EXPECT_EQ(before, cut >= 10 ? 1u : 0u) << cut;
        EXPECT_EQ(held, cut >= 10 ? cut - 10 : cut) << "the incomplete tail is kept at the start";
        ASSERT_EQ(feed(std::vector<U8>(s.begin() + cut, s.end())), GW_PARSE_OK);
        ASSERT_EQ(g_seen.size(), 2u) << cut;
        EXPECT_EQ(g_seen[0].type, 29) << cut;
        EXPECT_EQ(g_seen[1].type, 13) << "cut at " << cut << ": the split message took another's type";
        EXPECT_EQ(g_seen[1].payload, (std::vector<U8>{9, 8, 7, 6, 5})) << cut;
        EXPECT_EQ(held, 0u);
    }
}

/* Three messages of two types and three lengths read in three parts, cut at every pair of
 * places: the same messages, in order, with their types and payloads. */
TEST_F(GwDispatch, EveryTwoCutsGiveTheSameMessagesInOrder)
{
    const std::vector<Seen> want = {
        {29, {7, 1, 2, 3}}, {13, {9, 8, 7, 6, 5, 4, 3, 2}}, {29, {0x55, 0, 0, 0}}, {13, {}}};
    std::vector<U8> s;
    for (const Seen& m : want)
        append(s, 0x4767, m.type, m.payload);
    // Both loops include the stream's ends and the cuts may coincide, so empty reads are covered
    // too. The stream is 10 + 14 + 10 + 6 = 40 bytes, giving 861 pairs of cuts.
    for (size_t first = 0; first <= s.size(); ++first)
    {
        for (size_t second = first; second <= s.size(); ++second)
        {
            g_seen.clear();
            held = 0;
            ASSERT_EQ(feed(std::vector<U8>(s.begin(), s.begin() + first)), GW_PARSE_OK);
            ASSERT_EQ(feed(std::vector<U8>(s.begin() + first, s.begin() + second)), GW_PARSE_OK);
            ASSERT_EQ(feed(std::vector<U8>(s.begin() + second, s.end())), GW_PARSE_OK);
            // Must stop the test on a mismatch, since the loop below indexes g_seen by want's
            // size.
            ASSERT_EQ(g_seen.size(), want.size()) << "cuts at " << first << " and " << second;
            for (size_t i = 0; i < want.size(); ++i)
            {
                ASSERT_EQ(g_seen[i].type, want[i].type)
                    << "message " << i << ", cuts at " << first << " and " << second;
                ASSERT_EQ(g_seen[i].payload, want[i].payload)
                    << "message " << i << ", cuts at " << first << " and " << second;
            }
            ASSERT_EQ(held, 0u);
        }
    }
}

TEST_F(GwDispatch, ByteByByteStreamGivesTheSameMessages)
{
    std::vector<U8> s;
    append(s, 0x4767, 29, {1, 0, 0, 0});
    append(s, 0x4767, 13, {});
    append(s, 0x4767, 29, {2, 0, 0, 0});
    for (U8 b : s)
        ASSERT_EQ(feed({b}), GW_PARSE_OK);
    ASSERT_EQ(g_seen.size(), 3u);
    // A message without payload is complete with its sixth header byte.
    EXPECT_EQ(g_seen[1].payload.size(), 0u);
    EXPECT_EQ(g_seen[2].payload[0], 2);
}

TEST_F(GwDispatch, BadMagicStopsWithItsLine)
{
    std::vector<U8> s;
    append(s, 0x4767, 29, {0, 0, 0, 0});
    append(s, 0x4768, 29, {0, 0, 0, 0});
    append(s, 0x4767, 29, {0, 0, 0, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(feed(s), GW_PARSE_BAD_MAGIC);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NET CHECK ERROR!\n");
    // The third message is well formed, so a count of one also shows that the parser does not
    // search for the next good header.
    EXPECT_EQ(g_seen.size(), 1u) << "nothing after the bad header is dispatched";
}

TEST_F(GwDispatch, TypeOfOneHundredStopsWithItsLine)
{
    for (U16 type : {100, 101, 0xFFFF})
    {
        g_seen.clear();
        held = 0;
        std::vector<U8> s;
        // No payload follows: the header alone is enough for the type to be rejected.
        append(s, 0x4767, type, {});
        testing::internal::CaptureStdout();
        EXPECT_EQ(feed(s), GW_PARSE_BAD_TYPE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "NET TYPE ERROR: " + std::to_string(type) + "\n");
    }
}

TEST_F(GwDispatch, TypeWithoutHandlerIsSkipped)
{
    std::vector<U8> s;
    // The unhandled message must be passed over by its full 6 + 6 bytes, or the next header would
    // be read from the wrong place.
    append(s, 0x4767, 21, {1, 2, 3, 4, 5, 6});
    append(s, 0x4767, 29, {3, 0, 0, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(feed(s), GW_PARSE_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NET NO CALLBACK ERROR\n");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].payload[0], 3);
}

TEST_F(GwDispatch, RegistrationRangeAndReplacement)
{
    // Types run from 0 to 99, so 100 is the first one refused.
    EXPECT_EQ(net_set_callback(100, handler29), -1);
    EXPECT_EQ(net_set_callback(99, handler29), 0);
    EXPECT_EQ(net_set_callback(29, handler29b), 0);
    EXPECT_EQ(net_get_callback(29), handler29b);
    std::vector<U8> s;
    append(s, 0x4767, 29, {0, 0, 0, 0});
    feed(s);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].type, 1029);
}

TEST_F(GwDispatch, LargestMessageFillsTheBufferExactly)
{
    std::vector<U8> s;
    // 994 payload bytes and the 6-byte header make exactly 1000, the whole buffer.
    append(s, 0x4767, 13, std::vector<U8>(PELMARNET_MAX_PAYLOAD, 0x11));
    ASSERT_EQ(s.size(), PELMARNET_BUFFER_SIZE);
    EXPECT_EQ(feed(s), GW_PARSE_OK);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].payload.size(), 994u);
}

TEST_F(GwDispatch, MessageThatCanNeverFitIsAFramingError)
{
    U8 h[6];
    // 995 + 6 is one byte more than the buffer holds. Waiting for the rest would never end, so the
    // header alone must be refused.
    gw_write_header(h, 13, 995);
    EXPECT_EQ(feed(std::vector<U8>(h, h + 6)), GW_PARSE_OVERSIZE);
    EXPECT_TRUE(g_seen.empty());
}
} // namespace
