/* A driver session against the fake board on a pseudo-terminal: the driver's serial
 * port is the terminal's slave side, the firmware folder a private temporary one. */
#ifndef IOBOARD_SESSION_FIXTURE_H
#define IOBOARD_SESSION_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

#include "fake_board.h"
#include "firmware_file.h"
#include "ioboard_private.h"
#include "test_doubles.h"

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ioboard_session_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_prefix = m_dir + "/ioboard";
        m_fwPath = m_prefix + "256.bin";
        /* Points into m_prefix, which must stay unchanged until TearDown puts the literal back. */
        g_ioboardFirmwarePrefix = m_prefix.c_str();
        test_os_reset();
        test_log_install();
        ioboard_reset_for_test();
        /* Drops whatever the reset logged, so logged() sees only the test's lines. */
        test_log_clear();
        board.reset(fakeio::FakeBoard::create_pty());
        ASSERT_TRUE(board);
        test_uart_set_device(board->slave_path());
        board->set_stream_period_ms(20);
    }
    void TearDown() override
    {
        ioboard_reset_for_test();
        /* TearDown runs even when an assertion in SetUp failed, so there may be no board. */
        if (board)
        {
            EXPECT_EQ(board->rejected(), 0) << "the driver sent sentences the board could not take";
        }
        g_ioboardThreadCreate = pthread_create;
        if (board) board->stop();
        board.reset();
        unlink(m_fwPath.c_str());
        /* rmdir removes only an empty folder, hence the unlink first. */
        rmdir(m_dir.c_str());
        g_ioboardFirmwarePrefix = "/app/bin/ioboard";
    }
    /* A failed assertion leaves only this helper; the calling test continues. */
    void write_firmware(const std::vector<uint8_t>& img) { ASSERT_TRUE(fw::write(m_fwPath, img)); }

    static bool wait_until(const std::function<bool()>& pred, int timeoutMs = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        /* One last look catches a condition that came true during the final sleep. */
        return pred();
    }
    static bool logged(const std::string& line) { return test_log_count(line) > 0; }
    static double seconds_since(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }

    static double process_cpu_seconds()
    {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
               static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    }
    /* Ends the line with `cut` (nothing when it is dead already) and watches the driver
     * for 5 s: the stream's 1 s read wait ends the link; a silent board is then retried
     * about every 1.26 s (probe command, 250 ms pause, 10 ms pause, 1000 ms read wait):
     * 5 s hold at most four passes, and a line that is dead is no reason to try faster.
     * An idle driver spends next to no CPU; a spinning one a whole core. */
    static void expect_retries_at_a_silent_boards_pace(const std::function<void()>& cut)
    {
        const std::string failed = "I/O Board: Failed to get version information!";
        const int before = test_log_count(failed);
        const double cpu0 = process_cpu_seconds();
        cut();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double spent = process_cpu_seconds() - cpu0;
        const int failures = test_log_count(failed) - before;
        RecordProperty("cpu_ms", static_cast<int>(spent * 1000));
        RecordProperty("version_failures", failures);
        EXPECT_LT(spent, 0.3) << "CPU seconds in 5 s with the line dead";
        EXPECT_GE(failures, 2) << "the driver keeps trying";
        EXPECT_LE(failures, 5) << "version queries in 5 s";
        EXPECT_FALSE(ioboard_is_running());
    }

    std::unique_ptr<fakeio::FakeBoard> board;
    std::string m_dir, m_prefix, m_fwPath;
};

#endif
