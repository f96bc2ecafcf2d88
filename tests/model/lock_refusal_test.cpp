/* Start-up without the application's locks: when the data lock of the records or the
 * send lock of CAN port 0 cannot be made, the program says so and ends with -1 instead
 * of running with no locking between the main and the signal thread. Each case runs in
 * a fresh process (the locks are made once per process). */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "CAN_463__0004.h"
#include "KorvexOneCustomerDemo.h"
#include "testplatform.h"

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
#include <unistd.h>

namespace
{
/* The diagnostics go to standard output; a death test matches standard error. */
void output_to_stderr()
{
    std::fflush(stdout);
    (void)dup2(STDERR_FILENO, STDOUT_FILENO);
}
} // namespace

struct RefusalCase
{
    void (*start)(void);
    const char* message;
};

TEST(LockRefusal, WithoutItsLockTheApplicationDoesNotStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const RefusalCase cases[] = {
        {QuorinInit, "Application: Could not create the data lock"},    // the records' lock
        {start_CAN_463__0004, "CAN 0: Could not create the send lock"}, // port 0's send path
    };
    for (const RefusalCase& c : cases)
    {
        EXPECT_EXIT(
            {
                output_to_stderr();
                tp_reset();
                tp_set_mutex_create_fails(true);
                c.start();
                std::fputs("started without the lock\n", stderr);
                std::exit(0);
            },
            testing::ExitedWithCode(255), c.message);
    }
}
#endif
