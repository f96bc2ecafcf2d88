/* The runner's gateway status handler against the runner's end, under Wine: the status
 * handler runs on the link's poll thread, which outlives the runner, so deleting the
 * runner must wait for a status call that is using it and later calls must find none.
 * The window is a stand-in that records status texts and can hold one call. */
#include <gtest/gtest.h>
#include <windows.h>
#include <direct.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "own_folder.h"
#include "simulator_runner.h"
#include "simulator_window.h"

namespace
{
std::mutex g_textLock;
std::vector<std::string> g_texts;
std::atomic<bool> g_holdNext{false};
std::atomic<bool> g_held{false};
std::atomic<bool> g_release{false};

template <typename F> bool eventually(F condition, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (condition()) return true;
        Sleep(10);
    }
    return condition();
}

size_t text_count()
{
    std::lock_guard<std::mutex> lock(g_textLock);
    return g_texts.size();
}
} // namespace

/* The stand-in window: only what the runner calls of it. */
SimulatorWindow::SimulatorWindow() {}
SimulatorWindow::~SimulatorWindow() {}
void SimulatorWindow::SetStatusText(U32 part, const char* text)
{
    if (part != 0) return;
    {
        std::lock_guard<std::mutex> lock(g_textLock);
        g_texts.emplace_back(text);
    }
    if (g_holdNext.exchange(false))
    {
        // As a status text waits for a busy window thread.
        g_held = true;
        while (!g_release)
            Sleep(5);
    }
}

namespace
{
TEST(GwRunner, DeletingTheRunnerWaitsForAStatusCallAndLaterCallsFindNoRunner)
{
    const std::string folder = own_folder_make("gwr");
    ASSERT_FALSE(folder.empty());
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_EQ(_chdir(folder.c_str()), 0);

    g_held = false;
    g_release = false;
    SimulatorWindow window;
    SimulatorRunner* pRunner = new SimulatorRunner(&window);
    pRunner->Start(nullptr);
    g_holdNext = true;
    std::thread poll([] { SimulatorRunner::OnGatewayStatus(0); }); // as the poll thread
    ASSERT_TRUE(eventually([] { return g_held.load(); }));
    std::atomic<bool> deleted{false};
    std::thread closer(
        [&]
        {
            delete pRunner;
            deleted = true;
        });
    Sleep(500);
    EXPECT_FALSE(deleted.load()) << "the runner was deleted under a status call that uses it";
    g_release = true;
    poll.join();
    EXPECT_TRUE(eventually([&] { return deleted.load(); }));
    closer.join();
    const size_t before = text_count();
    std::thread late([] { SimulatorRunner::OnGatewayStatus(2); });
    late.join();
    EXPECT_EQ(text_count(), before) << "a status call after the runner's end set a text";
    _chdir(previous);
    own_folder_remove(folder);
}
} // namespace
