/* The screen manager's lock on the terminal: the real-time signal thread changes and
 * reads screens every 10 ms, so every lock those calls take must be priority-inheriting.
 * The screen manager is linked here with the terminal's own mutex code; the linker hands
 * every pthread_mutex_init and pthread_mutex_lock of this program to the watchers below,
 * which note the protocol each mutex was created with and which mutexes a call takes. */
#include <gtest/gtest.h>
#include <pthread.h>
#include <map>
#include <mutex>
#include <vector>
#include "elements.h"
#include "hotareas.h"
#include "mmi.h"

extern "C" int __real_pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* attr);
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* m);

namespace
{
/* The watchers' own bookkeeping is guarded by a spin flag, not by a mutex they watch. */
std::atomic_flag g_busy = ATOMIC_FLAG_INIT;
std::map<const pthread_mutex_t*, int>& protocols()
{
    static std::map<const pthread_mutex_t*, int> table;
    return table;
}
thread_local bool t_watching = false;
thread_local std::vector<const pthread_mutex_t*> t_taken;

struct Spin
{
    Spin()
    {
        while (g_busy.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~Spin() { g_busy.clear(std::memory_order_release); }
};

/* The protocol a mutex was created with; one set up statically (PTHREAD_MUTEX_INITIALIZER,
 * as std::mutex is) never passed through pthread_mutex_init and inherits nothing. */
int protocol_of(const pthread_mutex_t* m)
{
    Spin spin;
    const auto it = protocols().find(m);
    return it == protocols().end() ? PTHREAD_PRIO_NONE : it->second;
}

/* The mutexes that fn takes on this thread. */
template <typename Fn> std::vector<const pthread_mutex_t*> taken_by(Fn fn)
{
    t_taken.clear();
    t_watching = true;
    fn();
    t_watching = false;
    return t_taken;
}

int g_enters = 0;
void on_enter()
{
    ++g_enters;
}
} // namespace

extern "C" int __wrap_pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* attr)
{
    int protocol = PTHREAD_PRIO_NONE;
    if (attr != nullptr) pthread_mutexattr_getprotocol(attr, &protocol);
    const int rc = __real_pthread_mutex_init(m, attr);
    Spin spin;
    protocols()[m] = protocol;
    return rc;
}

extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* m)
{
    if (t_watching) t_taken.push_back(m);
    return __real_pthread_mutex_lock(m);
}

/* The screen manager's neighbours, which these calls do not reach. */
void HotAreaProcess(void) {}
void HotAreaResetAll(void) {}
void ElementResetAll(void) {}

TEST(ScreenManagerLock, EveryLockOfTheSignalThreadsCallsInheritsPriority)
{
    MMIInit(10, 10, 10);
    ASSERT_TRUE(MMIRegisterScreen(1, on_enter, nullptr, nullptr, nullptr));
    ASSERT_TRUE(MMIRegisterScreen(2, on_enter, nullptr, nullptr, nullptr));
    g_enters = 0;

    struct Call
    {
        const char* name;
        void (*run)();
    };
    const Call calls[] = {
        {"MMIScreenGoto", [] { MMIScreenGoto(2); }},
        {"MMIGetScreenIdCurrent", [] { (void)MMIGetScreenIdCurrent(); }},
        {"MMIScreenGotoPrev", [] { MMIScreenGotoPrev(); }},
        {"MMIProcess", [] { MMIProcess(); }}, // the main thread's side of the same lock
    };
    MMIScreenGoto(1);
    for (const Call& call : calls)
    {
        const auto taken = taken_by(call.run);
        EXPECT_FALSE(taken.empty()) << call.name << " takes no lock";
        for (const pthread_mutex_t* m : taken)
            EXPECT_EQ(protocol_of(m), PTHREAD_PRIO_INHERIT) << call.name;
    }
    EXPECT_EQ(g_enters, 3) << "the screen changes happened";
    EXPECT_EQ(MMIGetScreenIdCurrent(), 1u);
    MMIDeInit();
}
