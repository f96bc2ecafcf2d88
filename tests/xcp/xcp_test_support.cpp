/* Test support for the XCP slave (see the header). */
#include "xcp_test_support.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo_records.h"
#include "XCP.h"
#include "can_driver.h"
#include "testplatform.h"
#include "xcp.h"

void XcpTest::SetUp()
{
    tp_reset();
    tp_set_time_ms(1000);
    ASSERT_EQ(can_open(CAN_PORT1, 0), 0);
    initRAMEditVariables(&RAMEditVariables);
    RAMVariables = RAMVariables_T{0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1U};
    Xcp_Initialize();
    Timed_Trigger_XCP_Init();
    // Comes last so that anything sent during start-up stays out of a test's first TakeSent.
    tp_can_clear_sent();
}

void XcpTest::Send(const Bytes& frame, U32 id)
{
    // Only 0x100 takes the other receive store; every other id, stimulation ids included, is
    // passed unchanged to the one used for commands.
    if (id == 0x100)
    {
        rxFn_558__0001(id, static_cast<uint8_T>(frame.size()), frame.data());
    }
    else
    {
        rxFn_568__0001(id, static_cast<uint8_T>(frame.size()), frame.data());
    }
}

std::vector<SentFrame> XcpTest::TakeSent()
{
    std::vector<SentFrame> out;
    for (const TpCanFrame& f : tp_can_sent())
    {
        // Frames on other ports are skipped here and do not come back in a later call, because the
        // record is cleared after the loop.
        if (f.port != CAN_PORT1) continue;
        out.push_back(
            {f.msg.id, f.msg.extend != 0, Bytes(f.msg.msg_content, f.msg.msg_content + f.msg.msg_length)});
    }
    tp_can_clear_sent();
    return out;
}

std::vector<SentFrame> XcpTest::Exchange(const Bytes& frame, U32 id)
{
    // Discards earlier output first. A response the driver refused before can still show up in the
    // result, since it goes out during this send.
    TakeSent();
    Send(frame, id);
    return TakeSent();
}

Bytes XcpTest::Command(const Bytes& frame, U32 id)
{
    std::vector<SentFrame> out = Exchange(frame, id);
    // EXPECT, because ASSERT works only in functions returning void. With no answer the caller
    // gets empty bytes, with several the first one.
    EXPECT_EQ(out.size(), 1u) << "request " << Hex(frame);
    if (out.empty()) return {};
    EXPECT_EQ(out[0].id, 0x300u);
    EXPECT_FALSE(out[0].extended);
    return out[0].data;
}

void XcpTest::RunSteps(const std::vector<Step>& steps)
{
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        std::vector<SentFrame> out = Exchange(step.request, step.id);
        std::vector<Bytes> got;
        for (const SentFrame& f : out)
        {
            EXPECT_EQ(f.id, 0x300u);
            got.push_back(f.data);
        }
        // Comparing lists of hex strings checks count, order and content at once and prints
        // readably on failure.
        std::vector<std::string> gotHex, wantHex;
        for (const Bytes& b : got)
            gotHex.push_back(Hex(b));
        for (const Bytes& b : step.responses)
            wantHex.push_back(Hex(b));
        EXPECT_EQ(gotHex, wantHex) << "request " << Hex(step.request);
    }
}

std::vector<SentFrame> XcpTest::Tick(U32 ms)
{
    TakeSent();
    tp_advance_ms(ms);
    Timed_Trigger_XCP();
    return TakeSent();
}

void XcpTest::Connect()
{
    Bytes r = Command({0xFF, 0x00});
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(Hex(r), Hex({0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01}));
}

Bytes XcpTest::Unlock(U8 resource)
{
    Bytes seedAnswer = Command({0xF8, 0x00, resource});
    EXPECT_EQ(seedAnswer.size(), 8u);
    if (seedAnswer.size() != 8u) return {};
    // The answer's first two bytes are not seed: 8 - 2 leaves the six bytes that go into the key.
    Bytes seed(seedAnswer.begin() + 2, seedAnswer.end());
    Bytes key = ToolKey(resource, seed);
    Bytes unlock(2 + key.size());
    unlock[0] = 0xF7;
    unlock[1] = 0x04;
    std::copy(key.begin(), key.end(), unlock.begin() + 2);
    return Command(unlock);
}

void XcpTest::ConnectAndUnlockAll()
{
    Connect();
    // Tracks the protection bits still set, which each UNLOCK answer reports in its second byte:
    // 0x1D, then 0x1C, 0x18, 0x10 and 0x00.
    U8 remaining = 0x1D;
    for (U8 r : {0x01, 0x04, 0x08, 0x10})
    {
        remaining = static_cast<U8>(remaining & ~r);
        ASSERT_EQ(Hex(Unlock(r)), Hex({0xFF, remaining}));
    }
}

U32 ToolSecret(U8 resource)
{
    switch (resource)
    {
        case 0x01:
            return HMI_TEST_SECRET_CAL;
        case 0x04:
            return HMI_TEST_SECRET_DAQ;
        case 0x08:
            return HMI_TEST_SECRET_STIM;
        case 0x10:
            return HMI_TEST_SECRET_PGM;
        default:
            return 0;
    }
}

Bytes ToolKey(U8 resource, const Bytes& seed)
{
    U32 h = 2166136261u;
    // The unsigned product is meant to wrap; only its low 32 bits carry on.
    auto mix = [&h](U8 b) { h = (h ^ b) * 16777619u; };
    U32 secret = ToolSecret(resource);
    for (int shift = 24; shift >= 0; shift -= 8)
        mix(static_cast<U8>(secret >> shift));
    // Hashes whatever length it is given, so the caller strips the response header first.
    for (U8 b : seed)
        mix(b);
    mix(resource);
    return {static_cast<U8>(h >> 24), static_cast<U8>(h >> 16), static_cast<U8>(h >> 8), static_cast<U8>(h)};
}

Bytes Le32(U32 v)
{
    // For example, 148 gives 94 00 00 00.
    return {static_cast<U8>(v), static_cast<U8>(v >> 8), static_cast<U8>(v >> 16), static_cast<U8>(v >> 24)};
}

Bytes FloatBytes(float f)
{
    Bytes b(4);
    // Copies the representation without converting the value: 12.5F gives 00 00 48 41.
    std::memcpy(b.data(), &f, 4);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string Hex(const Bytes& b)
{
    std::string s;
    // Two digits, a space and the terminator.
    char buf[4];
    for (U8 x : b)
    {
        std::snprintf(buf, sizeof(buf), "%02X ", x);
        s += buf;
    }
    // Drops the trailing space; the check is needed because pop_back on an empty string is
    // undefined. Empty input gives "".
    if (!s.empty()) s.pop_back();
    return s;
}
