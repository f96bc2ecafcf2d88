/* Programming commands: this terminal refuses to be programmed over XCP. */
#include "xcp_test_support.h"

// Sends the programming commands first with the resource locked and then with everything unlocked.
// While locked, the commands 0xC8 to 0xD2 all get FE 25; once unlocked, the answers depend on the
// command, its parameters and the block count left by earlier steps.
TEST_F(XcpTest, ProgrammingGroupIsLockedUntilPgmIsUnlocked)
{
    Connect();
    std::vector<Step> steps;
    for (U8 pid = 0xC8; pid <= 0xD2; ++pid)
    {
        steps.push_back(
            {"locked PGM command", {pid, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {{0xFE, 0x25}}});
    }
    RunSteps(steps);
}

TEST_F(XcpTest, ProgrammingIsRefusedByThisApplication)
{
    ConnectAndUnlockAll();
    // Order matters for PROGRAM_NEXT. Without a block it gets FE 29 00, where the last byte is the
    // count expected. After PROGRAM announces ten bytes and carries six, four remain, so a
    // PROGRAM_NEXT of four fits the sequence and gets the plain FE 29 instead.
    RunSteps({
        {"PROGRAM_START", {0xD2}, {{0xFE, 0x31}}},
        {"PROGRAM_CLEAR 00 (absolute) outside programming",
         {0xD1, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00},
         {{0xFE, 0x29}}},
        {"PROGRAM_CLEAR 01 (functional)", {0xD1, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, {{0xFE, 0x22}}},
        {"PROGRAM 4 bytes", {0xD0, 0x04, 1, 2, 3, 4}, {{0xFE, 0x29}}},
        {"PROGRAM_NEXT without a block", {0xCA, 0x04, 1, 2, 3, 4}, {{0xFE, 0x29, 0x00}}},
        {"PROGRAM_MAX", {0xC9, 1, 2, 3, 4, 5, 6, 7}, {{0xFE, 0x29}}},
        {"PROGRAM_RESET", {0xCF}, {{0xFE, 0x31}}},
        {"PROGRAM_PREPARE", {0xCC, 0x00, 0x00, 0x10}, {{0xFE, 0x31}}},
        {"PROGRAM_FORMAT 00 00 00 00", {0xCB, 0x00, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"PROGRAM_FORMAT 01 00 00 00", {0xCB, 0x01, 0x00, 0x00, 0x00}, {{0xFE, 0x22}}},
        {"GET_PGM_PROCESSOR_INFO", {0xCE}, {{0xFE, 0x20}}},
        {"PROGRAM_VERIFY", {0xC8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {{0xFE, 0x20}}},
        {"PROGRAM 10 bytes opens a block count although refused",
         {0xD0, 0x0A, 1, 2, 3, 4, 5, 6},
         {{0xFE, 0x29}}},
        {"so PROGRAM_NEXT 4 is in sequence and refused as not programming",
         {0xCA, 0x04, 7, 8, 9, 10},
         {{0xFE, 0x29}}},
        {"DISCONNECT (not programming)", {0xFE}, {{0xFF}}},
    });
}
