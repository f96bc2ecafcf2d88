/* Clock, product id and line recorder doubles of the I/O board tests. */
#include "test_doubles.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "ioboard_private.h"
#include "platform_info.h"
#include "platform_os.h"

namespace
{
// Guards s_lines, which the driver's thread can append to while a test reads it. The product id
// and the clock offset are atomics and need no lock.
std::mutex s_lock;
std::atomic<U32> s_productId{PLATFORM_PELMARB};
std::atomic<S32> s_secondsAhead{0};
std::vector<std::string> s_lines;
} // namespace

U32 GetPlatformProductId(void)
{
    return s_productId;
}
void test_os_set_product_id(U32 id)
{
    s_productId = id;
}

S32 get_uptime_seconds(void)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The offset is added to the real monotonic clock, so a test can skip 31 seconds without
    // waiting while time still runs on.
    return static_cast<S32>(ts.tv_sec) + s_secondsAhead;
}
void test_os_advance_seconds(S32 s)
{
    s_secondsAhead += s;
}
void test_os_reset(void)
{
    // Recorded lines are not touched here; test_log_clear does that.
    s_secondsAhead = 0;
    s_productId = PLATFORM_PELMARB;
    test_uart_fail_open(false);
    test_uart_fail_writes(false);
}

static void sink(const char* line)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_lines.emplace_back(line);
}
void test_log_install(void)
{
    g_ioboardLogSink = sink;
}
void test_log_clear(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_lines.clear();
}
std::vector<std::string> test_log_lines(void)
{
    // The copy is made while the lock is held, so the caller can walk it while new lines arrive.
    std::lock_guard<std::mutex> g(s_lock);
    return s_lines;
}
int test_log_count(const std::string& line)
{
    std::lock_guard<std::mutex> g(s_lock);
    int n = 0;
    for (const auto& l : s_lines)
        if (l == line) ++n;
    return n;
}
