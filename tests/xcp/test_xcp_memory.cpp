/* Memory access over the packed address space 0-203 and identification. */
#include <cstring>
#include "KorvexOneCustomerDemo_records.h"
#include "xcp_test_support.h"

namespace
{
// Checks upload, identification, checksum and download by comparing reply bytes and then the
// records behind the addresses. SetMta and ShortUpload build 8-byte frames with a little-endian
// address in the last four bytes, and Text supplies expected characters. The tests share the
// slave's memory transfer address (MTA): a successful transfer moves it on by the bytes moved, so
// many steps work only in the order given. Tests that write must connect first and then unlock
// resource 0x01.
Bytes SetMta(U32 address)
{
    Bytes b = {0xF6, 0x00, 0x00, 0x00};
    Bytes a = Le32(address);
    b.insert(b.end(), a.begin(), a.end());
    return b;
}

// SHORT_UPLOAD carries its own address, so it needs no SET_MTA before it. ShortUpload(4, 0) gives
// F4 04 00 00 00 00 00 00.
Bytes ShortUpload(U8 n, U32 address)
{
    Bytes b = {0xF4, n, 0x00, 0x00};
    Bytes a = Le32(address);
    b.insert(b.end(), a.begin(), a.end());
    return b;
}

// Leaves out the terminating zero, so the result compares equal to exactly the characters an
// upload should carry.
Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}
} // namespace

TEST_F(XcpTest, UploadReadsAcrossRowsAndMovesTheMta)
{
    RAMEditVariables.CANgauge_OvrVal = 12.25F;
    RAMEditVariables.CANgauge_OvrSts = 1;
    RAMEditVariables.V_Analog1_OvrVal = -3.5F;
    // Needed for the read that starts at 146: its four bytes are 146-147, the last two characters
    // of DateStamp, and 148-149, the first two bytes of this float.
    const Bytes ovr = FloatBytes(12.25F);
    Connect();
    // UPLOAD 5 from 148 takes the float at 148-151 and the status at 152, leaving the MTA at 153
    // for the next step. SET_MTA accepts 204 although nothing is mapped there; only the following
    // UPLOAD answers FE 24. The last step relies on volume being 1 without the test setting it,
    // and on the refused two-byte read leaving the MTA at 203.
    RunSteps({
        {"SET_MTA 148", SetMta(148), {{0xFF}}},
        {"UPLOAD 5: CANgauge_OvrVal then CANgauge_OvrSts",
         {0xF5, 0x05},
         {Cat({{0xFF}, FloatBytes(12.25F), {0x01}})}},
        {"UPLOAD 4 continues at 153: V_Analog1_OvrVal", {0xF5, 0x04}, {Cat({{0xFF}, FloatBytes(-3.5F)})}},
        {"SET_MTA 146: the end of DateStamp", SetMta(146), {{0xFF}}},
        {"UPLOAD 4 runs from the constant into the calibration region",
         {0xF5, 0x04},
         {Cat({{0xFF}, Text("15"), Bytes(ovr.begin(), ovr.begin() + 2)})}},
        {"SET_MTA 0 works (address 0 is ModelName)", SetMta(0), {{0xFF}}},
        {"UPLOAD 3 at 0", {0xF5, 0x03}, {Cat({{0xFF}, Text("Kor")})}},
        {"SHORT_UPLOAD at 0", ShortUpload(4, 0), {Cat({{0xFF}, Text("Korv")})}},
        {"SHORT_UPLOAD of 8 bytes", ShortUpload(8, 148), {{0xFE, 0x22}}},
        {"UPLOAD 0 at the new MTA 148 (SHORT_UPLOAD set it)", {0xF5, 0x00}, {{0xFF}}},
        {"UPLOAD 1 at 204 (outside the map)", SetMta(204), {{0xFF}}},
        {"", {0xF5, 0x01}, {{0xFE, 0x24}}},
        {"SET_MTA 203 and UPLOAD 2 runs past the end", SetMta(203), {{0xFF}}},
        {"", {0xF5, 0x02}, {{0xFE, 0x24}}},
        {"a failed UPLOAD leaves the MTA: UPLOAD 1 reads volume", {0xF5, 0x01}, {{0xFF, 0x01}}},
    });
}

// An 8-byte frame holds FF and seven data bytes, so 25 bytes need parts of 7, 7, 7 and 4.
TEST_F(XcpTest, UploadOfTheSoftwareIdIsSentInFourPartsOnFourPasses)
{
    Connect();
    ASSERT_EQ(Hex(Command(SetMta(52))), "FF");
    std::vector<SentFrame> first = Exchange({0xF5, 25});
    std::vector<Bytes> parts;
    for (const SentFrame& f : first)
        parts.push_back(f.data);
    ASSERT_EQ(parts.size(), 1u) << "one part per pass";
    // Three passes would be enough for the remaining parts. The two extra ones would bring out a
    // surplus frame, which the count of four below then rejects.
    for (int pass = 0; pass < 5; ++pass)
    {
        for (const SentFrame& f : Tick())
            parts.push_back(f.data);
    }
    ASSERT_EQ(parts.size(), 4u);
    Bytes text;
    const size_t sizes[] = {7, 7, 7, 4};
    for (size_t i = 0; i < 4; ++i)
    {
        // Stops the test before the code below indexes the part and skips its first byte, both of
        // which need a part that isn't empty.
        ASSERT_EQ(parts[i].size(), sizes[i] + 1) << "part " << i;
        EXPECT_EQ(parts[i][0], 0xFF);
        text.insert(text.end(), parts[i].begin() + 1, parts[i].end());
    }
    EXPECT_EQ(Hex(text), Hex(Text("KorvexOneCustomerDemo_023")));
}

// GET_ID returns only the length, little-endian in bytes 4-7 (0x19 is 25); the item itself is
// fetched by an UPLOAD from the MTA that GET_ID has set.
TEST_F(XcpTest, GetIdPointsTheMtaAtTheIdentificationItems)
{
    Connect();
    // The last UPLOAD shows that an unknown type leaves the MTA alone: reading the four bytes of
    // EcuAddr ends at 137, and the next byte read is still the first character of DateStamp.
    RunSteps({
        {"GET_ID 0: SwIdTxt, 25 bytes", {0xFA, 0x00}, {{0xFF, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00}}},
        {"the MTA is at 52", {0xF5, 0x07}, {Cat({{0xFF}, Text("KorvexO")})}},
        {"GET_ID 1: no ASAM MC2 file name", {0xFA, 0x01}, {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"GET_ID 0x80: IdTableRev", {0xFA, 0x80}, {{0xFF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}}},
        {"", {0xF5, 0x02}, {{0xFF, 0x02, 0x00}}},
        {"GET_ID 0x81: HardwareType", {0xFA, 0x81}, {{0xFF, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}}},
        {"GET_ID 0x82: EcuAddr", {0xFA, 0x82}, {{0xFF, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}}},
        {"", {0xF5, 0x04}, {{0xFF, 0xFD, 0x00, 0x00, 0x00}}},
        {"GET_ID of an unknown type: length 0, MTA unchanged",
         {0xFA, 0x42},
         {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"UPLOAD 1 at 137: DateStamp", {0xF5, 0x01}, {Cat({{0xFF}, Text("0")})}},
    });
}

TEST_F(XcpTest, ChecksumAddsTheBytesIntoOneByte)
{
    RAMVariables.CANgauge = 1234.5F;
    Bytes f = FloatBytes(1234.5F);
    // The cast keeps the sum modulo 256. For 1234.5F the bytes are 00 50 9A 44, which add up to
    // 302 and leave 0x2E, so the value also exercises the overflow.
    U8 sum = static_cast<U8>(f[0] + f[1] + f[2] + f[3]);
    Connect();
    // A refused block size is answered with FE 22 and the largest size allowed, 0xFFFF. The last
    // request gets the same answer for another reason: 18 bytes from 187 reach 204, one address
    // past the end of the map. It also depends on the checksum before it having moved the MTA by
    // four.
    RunSteps({
        {"BUILD_CHECKSUM of 0x10000 bytes",
         {0xF3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},
         {{0xFE, 0x22, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}}},
        {"SET_MTA 183", SetMta(183), {{0xFF}}},
        {"BUILD_CHECKSUM of 4 bytes: CANgauge",
         {0xF3, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
         {{0xFF, 0x01, 0x00, 0x00, sum, 0x00, 0x00, 0x00}}},
        {"the MTA moved on to 187: a block into unmapped memory",
         {0xF3, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00},
         {{0xFE, 0x22, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}}},
    });
}

// A block of ten bytes from 163 covers the gain (163-166), the scale factor (167-170) and the
// first half of the dial value (171-172). The first frame has room for six of them, so
// DOWNLOAD_NEXT must announce the remaining four; a wrong count is answered with FE 29 and the
// count expected.
TEST_F(XcpTest, DownloadWritesCalibrationValues)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    Bytes gain = FloatBytes(12.5F), scale = FloatBytes(0.75F), dial = FloatBytes(33.0F);
    RunSteps({
        {"SET_MTA 163", SetMta(163), {{0xFF}}},
        {"DOWNLOAD 10 opens a block: no answer", Cat({{0xF0, 10}, gain, {scale[0], scale[1]}}), {}},
        {"DOWNLOAD_NEXT 3 while 4 are expected",
         {0xEF, 0x03, scale[2], scale[3], dial[0]},
         {{0xFE, 0x29, 0x04}}},
        {"the block is still open: DOWNLOAD_NEXT 4",
         {0xEF, 0x04, scale[2], scale[3], dial[0], dial[1]},
         {{0xFF}}},
        {"DOWNLOAD_NEXT after the block", {0xEF, 0x01, 0x00}, {{0xFE, 0x29, 0x00}}},
    });
    EXPECT_EQ(RAMEditVariables.Voltage2positionGain, 12.5F);
    EXPECT_EQ(RAMEditVariables.DialPositionScaleFactor, 0.75F);
    // Copied out as bytes because the block ends in the middle of this float: the first half comes
    // from the download and the second half must still be zero.
    Bytes got(4);
    std::memcpy(got.data(), &RAMEditVariables.FinalDialPosition_OvrVal, 4);
    EXPECT_EQ(Hex(Bytes(got.begin(), got.begin() + 2)), Hex(Bytes(dial.begin(), dial.begin() + 2)));
    EXPECT_EQ(Hex(Bytes(got.begin() + 2, got.end())), "00 00");
}

TEST_F(XcpTest, DownloadFailuresLeaveMemoryAndTheBlockClean)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    // Taken after unlocking and before the first refused write, so the comparison at the end
    // covers the whole calibration record.
    const RAMEditVariables_T before = RAMEditVariables;
    // Writes are all or nothing: four bytes from 146 would put two into the constant region and
    // two into calibration data, and neither pair may be stored. The write at 203 sends zeros
    // because volume holds 1, so a byte stored before the refusal would show.
    RunSteps({
        {"SET_MTA 137 (DateStamp, constant)", SetMta(137), {{0xFF}}},
        {"DOWNLOAD 4 into the constant region", {0xF0, 0x04, 1, 2, 3, 4}, {{0xFE, 0x24}}},
        {"SET_MTA 146", SetMta(146), {{0xFF}}},
        {"DOWNLOAD across the constant/calibration edge", {0xF0, 0x04, 1, 2, 3, 4}, {{0xFE, 0x24}}},
        {"a refused first part of a block does not open it", {0xF0, 0x0A, 1, 2, 3, 4, 5, 6}, {{0xFE, 0x24}}},
        {"so DOWNLOAD_NEXT finds no block", {0xEF, 0x04, 7, 8, 9, 10}, {{0xFE, 0x29, 0x00}}},
        {"SET_MTA 203", SetMta(203), {{0xFF}}},
        {"DOWNLOAD 2 past the end moves no byte", {0xF0, 0x02, 0x00, 0x00}, {{0xFE, 0x24}}},
        {"SET_MTA 148", SetMta(148), {{0xFF}}},
        {"DOWNLOAD announcing 4 bytes but carrying 2", {0xF0, 0x04, 0xAA, 0xBB}, {{0xFE, 0x21}}},
        {"MODIFY_BITS is refused by this application", {0xEC, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {{0xFE, 0x24}}},
    });
    EXPECT_EQ(std::memcmp(&before, &RAMEditVariables, sizeof(before)), 0);
    // volume lies outside the record compared above and needs its own check.
    EXPECT_EQ(RAMVariables.volume, 1);
}

// DOWNLOAD_MAX has no count byte, so seven data bytes fit: 153-156 for the float, 157 for its
// status and 158-159 for half of the next float. The DOWNLOAD that follows must therefore continue
// at 160 to complete 24.0.
TEST_F(XcpTest, DownloadMaxWritesSevenBytes)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    Bytes val = FloatBytes(2.0F), psv = FloatBytes(24.0F);
    RunSteps({
        {"SET_MTA 153", SetMta(153), {{0xFF}}},
        {"DOWNLOAD_MAX", Cat({{0xEE}, val, {0x01}, {psv[0], psv[1]}}), {{0xFF}}},
        {"DOWNLOAD 2 continues at 160", {0xF0, 0x02, psv[2], psv[3]}, {{0xFF}}},
    });
    EXPECT_EQ(RAMEditVariables.V_Analog1_OvrVal, 2.0F);
    EXPECT_EQ(RAMEditVariables.V_Analog1_OvrSts, 1);
    EXPECT_EQ(RAMEditVariables.V_PowerSupply_OvrVal, 24.0F);
}

TEST_F(XcpTest, MeasurementRegionIsWritableAndReadable)
{
    Connect();
    ASSERT_EQ(Hex(Unlock(0x01)), Hex({0xFF, 0x1C}));
    // The write starts on the last byte of one variable and runs into the next. It leaves the MTA
    // at 204, but SHORT_UPLOAD brings its own address and reads from 202 again.
    RunSteps({
        {"SET_MTA 202", SetMta(202), {{0xFF}}},
        {"DOWNLOAD 2: last byte of DialPosition and volume", {0xF0, 0x02, 0x11, 0x00}, {{0xFF}}},
        {"SHORT_UPLOAD 2 at 202", ShortUpload(2, 202), {{0xFF, 0x11, 0x00}}},
    });
    EXPECT_EQ(RAMVariables.volume, 0);
}
