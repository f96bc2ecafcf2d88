/* Session commands, the connection, protection and length gates and the command table. */
#include "xcp_test_support.h"

namespace
{
// Drives the slave through request and answer steps and compares the raw bytes, where an empty
// answer list means the slave must stay silent. The steps of a test share one session, so each
// builds on the connection and locks left by those before it. A refusal is 0xFE plus a code, and
// the code shows which gate stopped the command: 0x25 for a locked resource, 0x21 for a short
// command, 0x20 for an unknown one.
const Bytes kConnectAnswer = {0xFF, 0x15, 0xC0, 0x08, 0x08, 0x00, 0x01, 0x01};
const Bytes kSlaveIdAnswer = {0xFF, 0x58, 0x43, 0x50, 0x00, 0x02, 0x00, 0x00};
} // namespace

TEST_F(XcpTest, BeforeConnectOnlyConnectAndTransportCommandsAreAnswered)
{
    std::vector<Step> steps;
    /* Far more than the pending-event period: still no answer and no event. */
    for (int i = 0; i < 45; ++i)
        steps.push_back({"GET_STATUS while disconnected", {0xFD}, {}});
    steps.push_back({"DOWNLOAD while disconnected", {0xF0, 0x01, 0x00}, {}});
    steps.push_back({"unknown PID while disconnected", {0xC5}, {}});
    // This transport command is answered without a session; the answer repeats the request's bytes
    // 0x58, 0x43, 0x50.
    steps.push_back(
        {"GET_SLAVE_ID on the command id", {0xF2, 0xFF, 0x58, 0x43, 0x50, 0x00}, {kSlaveIdAnswer}});
    steps.push_back({"CONNECT", {0xFF, 0x00}, {kConnectAnswer}});
    RunSteps(steps);
    // Connecting must not release anything held back from the disconnected phase, so these ticks
    // have to stay empty.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(Tick().empty());
}

TEST_F(XcpTest, ConnectedSessionCommandsAndGates)
{
    // The order matters: DISCONNECT comes near the end because the same GET_STATUS that was
    // answered earlier must then get silence. The lock byte 0x1D is 0x01 + 0x04 + 0x08 + 0x10, one
    // bit for each locked resource.
    RunSteps({
        {"CONNECT", {0xFF, 0x00}, {kConnectAnswer}},
        {"GET_STATUS right after CONNECT: all four resources locked",
         {0xFD},
         {{0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}}},
        {"CONNECT while connected answers the same", {0xFF, 0x01}, {kConnectAnswer}},
        {"SYNCH", {0xFC}, {{0xFE, 0x00}}},
        {"GET_COMM_MODE_INFO", {0xFB}, {{0xFF, 0x00, 0x01, 0x00, 0xFF, 0x64, 0x00, 0x10}}},
        {"GET_ID is not protected", {0xFA, 0x00}, {{0xFF, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00}}},
        {"DOWNLOAD is behind CAL_PAG", {0xF0, 0x01, 0x00}, {{0xFE, 0x25}}},
        {"SHORT_DOWNLOAD (unsupported) of a locked group: gate first", {0xED, 0x01}, {{0xFE, 0x25}}},
        {"FREE_DAQ is behind DAQ", {0xD6}, {{0xFE, 0x25}}},
        {"PROGRAM_VERIFY of the locked PGM group: gate before table", {0xC8}, {{0xFE, 0x25}}},
        {"USER_CMD", {0xF1}, {{0xFE, 0x20}}},
        {"PID below the lowest command", {0xC7}, {{0xFE, 0x20}}},
        {"TRANSPORT_LAYER_CMD with an unknown sub-command", {0xF2, 0x10}, {{0xFE, 0x20}}},
        {"DISCONNECT", {0xFE}, {{0xFF}}},
        {"GET_STATUS after DISCONNECT: silent", {0xFD}, {}},
    });
}

TEST_F(XcpTest, CommandShorterThanItsParametersAnswersCmdSyntax)
{
    Connect();
    // Nothing is unlocked here, so these commands are ones the lock gate lets through. SET_MTA
    // needs all 8 bytes: 6 are refused, and the last step shows that the refusal was due to length
    // alone.
    RunSteps({
        {"CONNECT without mode byte", {0xFF}, {{0xFE, 0x21}}},
        {"GET_ID without type", {0xFA}, {{0xFE, 0x21}}},
        {"SET_MTA with only half the address", {0xF6, 0x00, 0x00, 0x00, 0x94, 0x00}, {{0xFE, 0x21}}},
        {"SHORT_UPLOAD without address", {0xF4, 0x04}, {{0xFE, 0x21}}},
        {"BUILD_CHECKSUM without block size", {0xF3, 0x00, 0x00, 0x00}, {{0xFE, 0x21}}},
        {"GET_SEED without resource", {0xF8, 0x00}, {{0xFE, 0x21}}},
        {"TRANSPORT_LAYER_CMD without sub-command", {0xF2}, {{0xFE, 0x21}}},
        {"GET_DAQ_ID without list", {0xF2, 0xFE, 0x00}, {{0xFE, 0x21}}},
        {"the same SET_MTA in full is accepted", {0xF6, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00}, {{0xFF}}},
    });
}

TEST_F(XcpTest, LockedGateWinsOverLengthGate)
{
    Connect();
    // One byte is too short for WRITE_DAQ and DAQ is locked, so both gates would refuse. Getting
    // 0x25 rather than 0x21 proves that the lock is checked first.
    RunSteps({{"short WRITE_DAQ while DAQ is locked", {0xE1}, {{0xFE, 0x25}}}});
}

TEST_F(XcpTest, UnsupportedCommandOfAnUnlockedGroupAnswersUnknown)
{
    Connect();
    // Each unlock answers with the locks that remain: 0x1D without 0x01 is 0x1C, and without 0x04
    // as well is 0x18.
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x18}));
    RunSteps({
        {"GET_SEGMENT_INFO", {0xE8, 0x00, 0x00, 0x00, 0x00}, {{0xFE, 0x20}}},
        {"READ_DAQ", {0xDB}, {{0xFE, 0x20}}},
        {"GET_DAQ_EVENT_INFO", {0xD7, 0x00, 0x00, 0x00}, {{0xFE, 0x20}}},
        {"PGM still locked", {0xCE}, {{0xFE, 0x25}}},
    });
}

/* Kept on purpose (tools reconnect without a new seed-and-key exchange): no session
 * time-out, and a repeated CONNECT does not lock again what was unlocked. */
TEST_F(XcpTest, UnlocksSurviveARepeatedConnect)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    for (int i = 0; i < 500; ++i)
        Tick();
    Connect();
    // Still 0x1C and not 0x1D: neither the 500 ticks nor the second CONNECT restored the 0x01
    // lock.
    EXPECT_EQ(Hex(Command({0xFD})), Hex({0xFF, 0x00, 0x1C, 0x00, 0x00, 0x00}));
}

TEST_F(XcpTest, DisconnectLocksEverythingAgain)
{
    ConnectAndUnlockAll();
    EXPECT_EQ(Hex(Command({0xFD})), Hex({0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Hex(Command({0xFE})), Hex({0xFF}));
    // GET_STATUS is silent while disconnected, so the restored locks can be read only after
    // connecting again.
    Connect();
    EXPECT_EQ(Hex(Command({0xFD})), Hex({0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}));
}
