/* A scripted calibration tool session: connect, unlock, calibrate a value and read it
 * back, configure three DAQ lists with time stamps, measure under the test clock, and
 * disconnect. */
#include <cstring>
#include "KorvexOneCustomerDemo_records.h"
#include "testplatform.h"
#include "xcp_test_support.h"

namespace
{
// Plays one whole tool session in which each stage builds on the one before: unlocking opens
// calibration and DAQ, the lists are allocated before they are filled, and they are started
// together. The test then sets the measured variables, steps the clock with Tick and compares the
// frames sent with those the configuration calls for. WriteDaq builds the frame that fills the
// next entry of the ODT selected just before, so the entries must follow their selection in order.
Bytes WriteDaq(U8 bitOffset, U8 size, U32 address)
{
    // A bit offset of 0xFF takes the element as whole bytes, while an offset such as 0 picks a
    // single bit, as list 1 does with volume.
    return Cat({{0xE1, bitOffset, size, 0x00}, Le32(address)});
}
} // namespace

TEST_F(XcpTest, ScriptedMasterSession)
{
    /* Connection and unlocking. */
    Connect();
    ASSERT_EQ(Hex(Command({0xFD})), Hex({0xFF, 0x00, 0x1D, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    // Resource 04 is needed for the DAQ commands below, which are refused while it is locked.
    ASSERT_EQ(Hex(Unlock(0x04)), Hex({0xFF, 0x18}));

    /* Calibration: Voltage2positionGain (163) to 12.5, then read it back. */
    const Bytes gain = FloatBytes(12.5F);
    // SET_MTA is sent twice because DOWNLOAD moves the MTA on to 167; without the second one the
    // UPLOAD would read the scale factor.
    RunSteps({
        {"SET_MTA 163", {0xF6, 0x00, 0x00, 0x00, 163, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"DOWNLOAD 4", Cat({{0xF0, 0x04}, gain}), {{0xFF}}},
        {"SET_MTA 163", {0xF6, 0x00, 0x00, 0x00, 163, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"UPLOAD 4", {0xF5, 0x04}, {Cat({{0xFF}, gain})}},
    });
    EXPECT_EQ(RAMEditVariables.Voltage2positionGain, 12.5F);

    /* Three lists with time stamps: list 0 on event 0, list 1 on event 1, list 2 on
     * event 2; each ODT 0 carries the time stamp. */
    RunSteps({
        {"FREE_DAQ", {0xD6}, {{0xFF}}},
        {"ALLOC_DAQ 3", {0xD5, 0x00, 0x03, 0x00}, {{0xFF}}},
        {"ALLOC_ODT 0 2", {0xD4, 0x00, 0x00, 0x00, 0x02}, {{0xFF}}},
        {"ALLOC_ODT 1 2", {0xD4, 0x00, 0x01, 0x00, 0x02}, {{0xFF}}},
        {"ALLOC_ODT 2 2", {0xD4, 0x00, 0x02, 0x00, 0x02}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 0 2", {0xD3, 0x00, 0x00, 0x00, 0x00, 0x02}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 0 1 2", {0xD3, 0x00, 0x00, 0x00, 0x01, 0x02}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 1 0 1", {0xD3, 0x00, 0x01, 0x00, 0x00, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 1 1 1", {0xD3, 0x00, 0x01, 0x00, 0x01, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 2 0 1", {0xD3, 0x00, 0x02, 0x00, 0x00, 0x01}, {{0xFF}}},
        {"ALLOC_ODT_ENTRY 2 1 2", {0xD3, 0x00, 0x02, 0x00, 0x01, 0x02}, {{0xFF}}},
        {"list 0 ODT 0", {0xE2, 0x00, 0x00, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"Output1_DutyCycle_OvrVal", WriteDaq(0xFF, 2, 176), {{0xFF}}},
        {"volume", WriteDaq(0xFF, 1, 203), {{0xFF}}},
        {"list 0 ODT 1", {0xE2, 0x00, 0x00, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"CANgauge", WriteDaq(0xFF, 4, 183), {{0xFF}}},
        {"CANgauge_OvrSts", WriteDaq(0xFF, 1, 152), {{0xFF}}},
        {"list 1 ODT 0", {0xE2, 0x00, 0x01, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"volume bit 0", WriteDaq(0, 1, 203), {{0xFF}}},
        {"list 1 ODT 1", {0xE2, 0x00, 0x01, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"V_Analog1", WriteDaq(0xFF, 4, 187), {{0xFF}}},
        {"list 2 ODT 0", {0xE2, 0x00, 0x02, 0x00, 0x00, 0x00}, {{0xFF}}},
        {"Output1_DutyCycle_OvrSts", WriteDaq(0xFF, 1, 178), {{0xFF}}},
        {"list 2 ODT 1", {0xE2, 0x00, 0x02, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"DialPosition", WriteDaq(0xFF, 4, 199), {{0xFF}}},
        {"FinalDialPosition_OvrSts", WriteDaq(0xFF, 1, 175), {{0xFF}}},
        {"mode list 0: time stamps, event 0", {0xE0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"mode list 1: time stamps, event 1", {0xE0, 0x10, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"mode list 2: time stamps, event 2", {0xE0, 0x10, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00}, {{0xFF}}},
        {"select list 0", {0xDE, 0x02, 0x00, 0x00}, {{0xFF, 0x00}}},
        {"select list 1", {0xDE, 0x02, 0x01, 0x00}, {{0xFF, 0x08}}},
        {"select list 2", {0xDE, 0x02, 0x02, 0x00}, {{0xFF, 0x10}}},
        {"START_STOP_SYNCH start selected", {0xDD, 0x01}, {{0xFF}}},
        {"GET_STATUS: DAQ running", {0xFD}, {{0xFF, 0x40, 0x18, 0x00, 0x00, 0x00}}},
    });

    /* Measurement. */
    RAMVariables.CANgauge = 88.25F;
    RAMVariables.V_Analog1 = 4.5F;
    RAMVariables.DialPosition = 45.0F;
    // Two different bytes make the order visible: the frame must carry CD 0B.
    RAMEditVariables.Output1_DutyCycle_OvrVal = 0x0BCD;
    RAMEditVariables.CANgauge_OvrSts = 1;
    RAMEditVariables.FinalDialPosition_OvrSts = 1;
    // This pass sends nothing, so the ticks counted below start after it; otherwise the tenth-tick
    // check would be off by one.
    EXPECT_TRUE(Tick().empty()) << "first call of the event timing";
    int event2Passes = 0;
    for (int tick = 1; tick <= 20; ++tick)
    {
        SCOPED_TRACE(tick);
        std::vector<SentFrame> out = Tick();
        // Read after the pass, since the frames carry the time of that pass. Lists sampled in the
        // same tick share this one value.
        const Bytes ts = Le32(static_cast<U32>(tp_time_ms()));
        // The first byte of a frame is the number that selecting the list returned plus the ODT
        // number: list 0 uses 00 and 01, list 1 uses 08 and 09, list 2 uses 10 and 11. Only ODT 0
        // has the four time stamp bytes, which leaves three for data; list 0 fills them with a
        // two-byte value and volume.
        std::vector<std::string> want = {
            Hex(Cat({{0x00}, ts, {0xCD, 0x0B, 0x01}})),
            Hex(Cat({{0x01}, FloatBytes(88.25F), {0x01}})),
            Hex(Cat({{0x08}, ts, {0x01}})),
            Hex(Cat({{0x09}, FloatBytes(4.5F)})),
        };
        // Event 2 comes round on every tenth tick, so its list is due at ticks 10 and 20, after
        // the frames of lists 0 and 1.
        if (tick % 10 == 0)
        {
            ++event2Passes;
            want.push_back(Hex(Cat({{0x10}, ts, {0x00}})));
            want.push_back(Hex(Cat({{0x11}, FloatBytes(45.0F), {0x01}})));
        }
        std::vector<std::string> got;
        for (const SentFrame& f : out)
        {
            EXPECT_EQ(f.id, 0x300u);
            got.push_back(Hex(f.data));
        }
        // Compares the whole sequence, so a missing, extra or misplaced frame fails as well as a
        // wrong byte.
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(event2Passes, 2);

    /* Disconnect: measurement stops, the session is closed. */
    EXPECT_EQ(Hex(Command({0xFE})), "FF");
    // Twelve passes are longer than the ten-tick period of event 2, so even the slowest list would
    // show up if it were still running.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(Tick().empty());
    // GET_STATUS stays unanswered once the session is closed.
    EXPECT_TRUE(Exchange({0xFD}).empty());
}
