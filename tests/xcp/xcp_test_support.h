/* Test support for the XCP slave: a fixture that starts the slave over the in-memory
 * test platform, sends frames through the application's receive stores (the real
 * receive path) and reads what went out on CAN port 0; request/response tables; the
 * calibration tool's key routine for unlocking. */
#ifndef XCP_TEST_SUPPORT_H
#define XCP_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "kit_types.h"

using Bytes = std::vector<U8>;

struct SentFrame
{
    U32 id;
    bool extended;
    Bytes data;
};

/* One row of a request/response table: the request and every frame that must go out
 * on 0x300 in answer (none: the slave must stay silent). */
struct Step
{
    const char* what;
    Bytes request;
    std::vector<Bytes> responses;
    U32 id = 0x200;
};

class XcpTest : public ::testing::Test
{
protected:
    void SetUp() override;

    /* Sends one frame on the command id (or another id) through the receive store. */
    void Send(const Bytes& frame, U32 id = 0x200);
    /* Sends and returns every frame that went out because of it. */
    std::vector<SentFrame> Exchange(const Bytes& frame, U32 id = 0x200);
    /* Sends a request that must get exactly one response on 0x300, and returns it. */
    Bytes Command(const Bytes& frame, U32 id = 0x200);
    /* Runs the table; each step's output must be exactly its responses. */
    void RunSteps(const std::vector<Step>& steps);
    /* Frames sent on port 0 since the last call. */
    std::vector<SentFrame> TakeSent();
    /* One 10 ms tick of the event timing (clock + 10 ms, Timed_Trigger_XCP). */
    std::vector<SentFrame> Tick(U32 ms = 10);

    void Connect();
    /* GET_SEED and UNLOCK with the tool's key; answers the UNLOCK response. */
    Bytes Unlock(U8 resource);
    void ConnectAndUnlockAll();
};

/* The calibration tool's key routine: FNV-1a over the secret (most significant byte
 * first), the six seed bytes and the resource; the key most significant byte first. */
Bytes ToolKey(U8 resource, const Bytes& seed);
U32 ToolSecret(U8 resource);

Bytes Le32(U32 v);
/* The float's bytes as they lie in memory (little-endian on every target). */
Bytes FloatBytes(float f);
/* The parts one after the other. */
Bytes Cat(std::initializer_list<Bytes> parts);
std::string Hex(const Bytes& b);

#endif /* XCP_TEST_SUPPORT_H */
