// CAN trace replay: file checks, pacing, skipping of transmitted frames, wrap-around and
// traces with nothing to deliver.
#include "testplatform.h"
#include "trace_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Builds small CAN trace files byte by byte in a temporary folder and replays them through the
// canfile functions against a simulated clock, so no case waits in real time. header() and add()
// lay out the bytes, Trace::trace() joins them, and Trace::write() puts them on disk and returns
// the path that canfile_open is given. The cases then mix canfile_receive_message with
// tp_advance_ms and check which calls give a frame (0) and which give none (-1). The fixture
// resets the clock and the replay before a case and closes ports 0 and 1 before it deletes the
// folder.
struct Rec
{
    U64 ts;
    U32 id;
    U8 flags;
    U8 len;
    U8 first;
};

// Exactly four bytes are taken from id, so the default "CTB" supplies its terminating zero as the
// fourth one, while "CTBX" gives a header without that zero. The version follows with its low byte
// first: 2 becomes 02 00 00 00.
std::vector<U8> header(const char id[4] = "CTB", U32 version = 2)
{
    std::vector<U8> h(id, id + 4);
    for (int i = 0; i < 4; ++i)
        h.push_back(static_cast<U8>(version >> (8 * i)));
    return h;
}

// Appends one 24-byte record: time stamp at offset 0, id at 8, flags at 12, length at 15 and data
// at 16, numbers with the low byte first. Eight data bytes are written whatever r.len says,
// counting up from r.first.
void add(std::vector<U8>& f, const Rec& r)
{
    for (int i = 0; i < 8; ++i)
        f.push_back(static_cast<U8>(r.ts >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<U8>(r.id >> (8 * i)));
    f.push_back(r.flags);
    // Offsets 13 and 14 are not checked by a case. Being nonzero, they would show up in msg_length
    // if the reader took the length from the wrong byte.
    f.push_back(0xAA);
    f.push_back(0xBB);
    f.push_back(r.len);
    for (int i = 0; i < 8; ++i)
        f.push_back(static_cast<U8>(r.first + i));
}

class Trace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tp_reset();
        // The clock starts away from 0, so a replay that took the clock itself for the elapsed
        // time would give out later frames too early and fail the pacing checks.
        tp_set_time_ms(5000);
        canfile_init();
        // The folder carries the name of the running test, so cases do not meet each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("links_trace_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The ports are closed first because Windows does not remove a file that is still open.
        canfile_close(0);
        canfile_close(1);
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The returned pointer stays valid until the fixture is destroyed, also when more files are
    // written, because push_back on a deque does not move its elements. Writing a name again
    // replaces the file's contents under the same path.
    const char* write(const std::string& name, const std::vector<U8>& bytes)
    {
        paths.push_back((dir / name).string());
        std::FILE* f = std::fopen(paths.back().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return paths.back().c_str();
    }
    // The records go into the file in the order given, without sorting by time; an empty list
    // gives a file of just the 8 header bytes.
    const char* trace(const std::string& name, std::initializer_list<Rec> recs)
    {
        std::vector<U8> f = header();
        for (const Rec& r : recs)
            add(f, r);
        return write(name, f);
    }
    std::filesystem::path dir;
    std::deque<std::string> paths; // stable addresses: the replay keeps the path
    CAN_MSG_T msg{};
};

TEST_F(Trace, FramesAtTheirRecordedDistance)
{
    // Stamps are in microseconds and the clock in milliseconds: 1010000 - 1000000 = 10000 us, so
    // the second frame is due 10 ms after the first.
    const char* p = trace(
        "a.ctb", {{1000000, 0x63, 0, 2, 0x10}, {1010000, 0x64, 0, 2, 0x20}, {1020000, 0x65, 0, 2, 0x30}});
    ASSERT_EQ(canfile_open(0, p), 0);
    EXPECT_TRUE(canfile_is_open(0));
    EXPECT_EQ(canfile_status_get(0), CAN_STATUS_ERROR_ACTIVE);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0) << "the first frame at once";
    EXPECT_EQ(msg.id, 0x63u);
    EXPECT_EQ(msg.timestampMicrosecs, 1000000u);
    EXPECT_EQ(msg.msg_length, 2);
    EXPECT_EQ(msg.msg_content[0], 0x10);
    // All eight data bytes are passed on although the length is 2: 0x10 + 7 = 0x17.
    EXPECT_EQ(msg.msg_content[7], 0x17);
    EXPECT_EQ(canfile_receive_message(0, &msg), -1);
    tp_advance_ms(9);
    EXPECT_EQ(canfile_receive_message(0, &msg), -1) << "not due before 10 ms";
    tp_advance_ms(1);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x64u);
    EXPECT_EQ(canfile_receive_message(0, &msg), -1);
    tp_advance_ms(10);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x65u);
}

TEST_F(Trace, SameTimeStampOnSuccessiveCallsAndTransmittedSkipped)
{
    // The base is 70, the stamp of the first receivable record, not the 50 of the transmitted one
    // before it. With 50 as the base, the first call would come 20 us too early and answer -1.
    const char* p = trace("b.ctb", {{50, 0x100, CTLOGBIN_FLAGS_TRANSMIT, 1, 0},
                                    {70, 0x101, 0, 1, 0},
                                    {70, 0x102, CTLOGBIN_FLAGS_EXTENDED, 1, 0},
                                    {70, 0x103, CTLOGBIN_FLAGS_TRANSMIT | CTLOGBIN_FLAGS_EXTENDED, 1, 0},
                                    {70, 0x104, 0, 1, 0}});
    ASSERT_EQ(canfile_open(1, p), 0);
    std::vector<U32> ids;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(canfile_receive_message(1, &msg), 0);
        ids.push_back(msg.id);
        // msg is reused between calls, so extend has to be written for standard frames too;
        // otherwise the 1 from 0x102 would still be there for 0x104.
        if (msg.id == 0x102)
            EXPECT_EQ(msg.extend, 1);
        else
            EXPECT_EQ(msg.extend, 0);
    }
    EXPECT_EQ(ids, (std::vector<U32>{0x101, 0x102, 0x104}));
}

TEST_F(Trace, EndOfFileStartsAgainAtOnceWithANewBase)
{
    // The base is 100000, so 0x3 is due (300000 - 100000) / 1000 = 200 ms after 0x2.
    const char* p = trace(
        "c.ctb", {{0, 0x1, CTLOGBIN_FLAGS_TRANSMIT, 0, 0}, {100000, 0x2, 0, 0, 0}, {300000, 0x3, 0, 0, 0}});
    ASSERT_EQ(canfile_open(0, p), 0);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x2u);
    tp_advance_ms(200);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x3u);
    // The second pass gets its own start time: it begins at 5201 ms on the simulated clock, so 0x3
    // comes again at 5401 ms.
    tp_advance_ms(1);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0) << "wrapped: the first receivable record at once";
    EXPECT_EQ(msg.id, 0x2u);
    EXPECT_EQ(canfile_receive_message(0, &msg), -1);
    tp_advance_ms(200);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x3u);
}

TEST_F(Trace, RecordBelowTheBasePlaysAtOnceAndTheReplayGoesOn)
{
    // Time stamps that fall back below the first receivable record (a recorder restarted,
    // or a stamp that wrapped) are played at once instead of waiting for an unsigned
    // difference near 2^64 microseconds; the records after them keep their pace.
    const char* p = trace(
        "back.ctb",
        {{5000000, 0x21, 0, 1, 0}, {1000000, 0x22, 0, 1, 0}, {0, 0x23, 0, 1, 0}, {5020000, 0x24, 0, 1, 0}});
    ASSERT_EQ(canfile_open(0, p), 0);
    std::vector<U32> ids;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(canfile_receive_message(0, &msg), 0) << "call " << i << " at the start";
        ids.push_back(msg.id);
    }
    EXPECT_EQ(ids, (std::vector<U32>{0x21, 0x22, 0x23}));
    EXPECT_EQ(msg.timestampMicrosecs, 0u) << "the recorded stamp is passed on unchanged";
    // The two lower stamps have not moved the base: 5020000 - 5000000 = 20000 us.
    EXPECT_EQ(canfile_receive_message(0, &msg), -1) << "the next record is 20 ms after the base";
    tp_advance_ms(20);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x24u);
    tp_advance_ms(1);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0) << "wrapped to the first record";
    EXPECT_EQ(msg.id, 0x21u);
}

TEST_F(Trace, BadFilesAreRefusedAndThePortStaysClosed)
{
    std::vector<U8> shortHeader = header();
    shortHeader.resize(7);
    std::vector<U8> noZero = header("CTBX");
    // Each file breaks one rule of the header: 7 bytes instead of 8, a wrong letter, a nonzero
    // fourth byte, and the versions 1 and 0x102. The last has 2 as its low byte, so a check of
    // that byte alone would accept it.
    const char* files[] = {write("short.ctb", shortHeader), write("id.ctb", header("CTA")),
                           write("nozero.ctb", noZero), write("v1.ctb", header("CTB", 1)),
                           write("v3.ctb", header("CTB", 0x102))};
    for (const char* f : files)
    {
        EXPECT_EQ(canfile_open(0, f), -1) << f;
        EXPECT_FALSE(canfile_is_open(0)) << f;
        EXPECT_EQ(canfile_status_get(0), CAN_STATUS_STOPPED);
        EXPECT_EQ(canfile_receive_message(0, &msg), -1);
    }
    EXPECT_EQ(canfile_open(0, (dir / "missing.ctb").string().c_str()), -1);
    EXPECT_EQ(canfile_open(0, nullptr), -1);
    EXPECT_EQ(canfile_open(2, files[0]), -1);
}

TEST_F(Trace, NothingToDeliverAnswersInsteadOfLoopingForEver)
{
    // Neither file has a receivable record, so the search for the next one must end after a
    // fruitless pass instead of rewinding again and again.
    const char* onlyHeader = trace("h.ctb", {});
    const char* onlyTx =
        trace("tx.ctb", {{1, 0x5, CTLOGBIN_FLAGS_TRANSMIT, 8, 0}, {2, 0x6, CTLOGBIN_FLAGS_TRANSMIT, 8, 0}});
    // The second file is opened on port 0 without a close in between; opening replaces the trace
    // that was there.
    for (const char* p : {onlyHeader, onlyTx})
    {
        ASSERT_EQ(canfile_open(0, p), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(canfile_receive_message(0, &msg), -1);
        EXPECT_TRUE(canfile_is_open(0)) << "the replay stays on its file";
    }
}

TEST_F(Trace, LengthByteAboveEightIsBounded)
{
    // The length byte says 200, but a record holds 8 data bytes. Code that copies msg_length bytes
    // out of msg_content relies on this bound.
    const char* p = trace("len.ctb", {{0, 0x7, 0, 200, 1}});
    ASSERT_EQ(canfile_open(0, p), 0);
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.msg_length, 8);
}

TEST_F(Trace, RequestRemoteIsLeftAsTheCallerHadIt)
{
    // The replay does not write this field, so a caller that reads it must set it first.
    const char* p = trace("rr.ctb", {{0, 0x7, 0, 1, 1}});
    ASSERT_EQ(canfile_open(0, p), 0);
    msg.request_remote = 0x5C;
    ASSERT_EQ(canfile_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.request_remote, 0x5C);
}

TEST_F(Trace, ReopeningWithAnotherPathReplaysTheNewFile)
{
    const char* a = trace("first.ctb", {{0, 0xA, 0, 1, 0}});
    const char* b = trace("second.ctb", {{0, 0xB, 0, 1, 0}});
    ASSERT_EQ(canfile_open(0, a), 0);
    ASSERT_EQ(canfile_open(0, b), 0);
    // The trace has a single record, so the second and third calls wrap. They show that the wrap
    // also goes back to the second file and not to the first.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(canfile_receive_message(0, &msg), 0);
        EXPECT_EQ(msg.id, 0xBu);
    }
    // The first file is closed: it can be removed (Windows refuses to remove an open file).
    EXPECT_TRUE(std::filesystem::remove(a));
}

TEST_F(Trace, FileGoneAtTheWrapClosesThePort)
{
    const char* p = trace("gone.ctb", {{0, 0xC, 0, 1, 0}});
    ASSERT_EQ(canfile_open(1, p), 0);
    ASSERT_EQ(canfile_receive_message(1, &msg), 0);
    canfile_close(1);
    EXPECT_FALSE(canfile_is_open(1));
    ASSERT_EQ(canfile_open(1, p), 0);
    // Replace the file with an unreadable trace between two wraps.
    ASSERT_EQ(canfile_receive_message(1, &msg), 0);
    // The same name gives the same path, so the replay meets the new contents when it returns to
    // the start. The bad header then ends the replay: the call answers -1 and the port is closed.
    write("gone.ctb", header("XXX"));
    EXPECT_EQ(canfile_receive_message(1, &msg), -1);
    EXPECT_FALSE(canfile_is_open(1));
    EXPECT_EQ(canfile_receive_message(1, &msg), -1);
}

TEST_F(Trace, DriverLikeOperationsAcceptAndDoNothing)
{
    CAN_STATISTICS_T st;
    // Filled with 0xFF so that the zeros checked below can only have been written by the call.
    std::memset(&st, 0xFF, sizeof st);
    EXPECT_EQ(canfile_statistics_get(0, &st), 0);
    EXPECT_EQ(st.rx_packets, 0u);
    EXPECT_EQ(st.reserved, 0u);
    EXPECT_EQ(canfile_transmit_message(0, &msg), 0);
    EXPECT_EQ(canfile_bitrate_set(0, 500000), 0);
    EXPECT_EQ(canfile_close(0), 0);
    // canfile_init answers 1 for success, where the calls above answer 0.
    EXPECT_EQ(canfile_init(), 1);
}
} // namespace
