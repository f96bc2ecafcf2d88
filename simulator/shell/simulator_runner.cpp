/* The simulation runner's threads and controls. The frame thread runs the application
 * frame paced by the frame timer; the tick thread runs the software timers every 10 ms at
 * the highest priority. While paused neither timer fires. */
#include "simulator_runner.h"
#include "debug_switch.h"
#include "dirtyrect.h"
#include "events.h"
#include "frame_convert.h"
#include "gw_links.h"
#include "hotareas.h"
#include "keypad.h"
#include "layer_merger.h"
#include "platform.h"
#include "platform_info.h"
#include "platform_os.h"
#include "files.h"
#include "sim_display.h"
#include "sim_gateway_link.h"
#include "sim_platform.h"
#include "simulator_window.h"

namespace
{
constexpr DWORD WAIT_SLICE_MS = 100;
constexpr LONGLONG TICK_DUE_100NS = -100000; /* 10 ms, relative */
constexpr LONG TICK_PERIOD_MS = 10;

std::atomic<SimulatorRunner*> m_pRunner{nullptr};
/* Gateway status calls (poll thread) that may be using the runner; its destructor waits
 * for them after clearing the pointer. Sequentially consistent with the pointer: a call
 * either sees no runner or is counted before the destructor looks. */
std::atomic<U32> m_statusCallsInFlight{0};

/* The View menu's debug switches, applied by the frame thread. */
SIMDEBUGSWITCH_T m_dirtyRectDebug{DirtyRectIsDebugEnabled, DirtyRectDebugEnable};
SIMDEBUGSWITCH_T m_hotAreaDebug{HotAreaIsDebugEnabled, HotAreaDebugEnable};
} // namespace

SimulatorRunner::SimulatorRunner(SimulatorWindow* pWindow) : m_pWindow(pWindow)
{
    GetPlatformInfo(&m_platformInfo);
    m_frameTimer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    m_tickTimer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
}

SimulatorRunner::~SimulatorRunner()
{
    Stop();
    SimulatorRunner* pSelf = this;
    m_pRunner.compare_exchange_strong(pSelf, nullptr);
    /* A status call may be setting a status text, a synchronous call into this (UI)
     * thread: serve such calls while waiting for it to leave the runner. */
    while (m_statusCallsInFlight.load() != 0)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (m_frameTimer != nullptr)
    {
        CloseHandle(m_frameTimer);
        m_frameTimer = nullptr;
    }
    if (m_tickTimer != nullptr)
    {
        CloseHandle(m_tickTimer);
        m_tickTimer = nullptr;
    }
}

void SimulatorRunner::Start(HWND window)
{
    m_window = window;
    m_pRunner = this;
    for (U32 i = 0; i < FOLDERLOC_MAX; ++i)
    {
        const FOLDERLOC_T location = static_cast<FOLDERLOC_T>(i);
        if (!FolderExists(location, ""))
        {
            FolderCreateRecursive(location, "");
        }
    }
    sim_gateway_set_status_handler(SimulatorRunner::OnGatewayStatus);
    (void)net_init();
    /* The composition draws the toolkit's debug outlines in the simulator. */
    LayerMergerEnableDebugOverlays(1);
    PelmarMainInit();
    m_running = 1;
}

void SimulatorRunner::StartFrameThread(void)
{
    m_frameThread = CreateThread(nullptr, 0, FrameThread, this, 0, nullptr);
}

U32 SimulatorRunner::SetPaused(U32 paused)
{
    const U32 previous = m_paused.exchange(paused);
    ArmTimers(paused == 0 ? 1 : 0);
    return previous;
}

void SimulatorRunner::SetDrawSpeed(U32 index)
{
    if (index >= SIM_DRAW_SPEED_COUNT || index == m_speedIndex)
    {
        return;
    }
    m_speedIndex = index;
    if (m_paused == 0)
    {
        ArmTimers(1);
    }
}

void SimulatorRunner::ArmTimers(U32 on)
{
    if (on == 0)
    {
        CancelWaitableTimer(m_frameTimer);
        CancelWaitableTimer(m_tickTimer);
        return;
    }
    const SIMDRAWSPEED_T speed = SIM_DRAW_SPEEDS[m_speedIndex];
    LARGE_INTEGER frameDue;
    frameDue.QuadPart = static_cast<LONGLONG>(-10000000) / static_cast<LONGLONG>(speed.framesPerSecond);
    SetWaitableTimer(m_frameTimer, &frameDue, static_cast<LONG>(speed.periodMs), nullptr, nullptr, FALSE);
    LARGE_INTEGER tickDue;
    tickDue.QuadPart = TICK_DUE_100NS;
    SetWaitableTimer(m_tickTimer, &tickDue, TICK_PERIOD_MS, nullptr, nullptr, FALSE);
}

void SimulatorRunner::Stop(void)
{
    if (m_running.exchange(0) == 0)
    {
        return;
    }
    SetPlatformExitCode(0);
    /* Both threads notice the exit flag within one 100 ms wait. The frame thread sets
     * status texts by sent messages into this (UI) thread, so the wait keeps serving
     * sent messages; and it waits until both threads have really ended, so nothing they
     * use is released under them. */
    HANDLE threads[2] = {nullptr, nullptr};
    DWORD count = 0;
    if (m_frameThread != nullptr)
    {
        threads[count++] = m_frameThread;
    }
    HANDLE tick = m_tickThread.load();
    if (tick == nullptr && m_frameThread != nullptr)
    {
        /* The frame thread makes the tick thread first thing; wait for it to exist or
         * for the frame thread to end. */
        while (m_tickThread.load() == nullptr && WaitForSingleObject(m_frameThread, 0) == WAIT_TIMEOUT)
        {
            Sleep(1);
        }
        tick = m_tickThread.load();
    }
    if (tick != nullptr)
    {
        threads[count++] = tick;
    }
    HANDLE pending[2] = {threads[0], threads[1]};
    DWORD pendingCount = count;
    while (pendingCount > 0)
    {
        const DWORD result =
            MsgWaitForMultipleObjects(pendingCount, pending, FALSE, WAIT_SLICE_MS, QS_SENDMESSAGE);
        if (result == WAIT_FAILED)
        {
            break;
        }
        if (result == WAIT_OBJECT_0 + pendingCount)
        {
            MSG msg;
            /* Delivers the messages sent from the other threads, removes nothing posted. */
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        DWORD kept = 0;
        for (DWORD i = 0; i < pendingCount; ++i)
        {
            if (WaitForSingleObject(pending[i], 0) == WAIT_TIMEOUT)
            {
                pending[kept++] = pending[i];
            }
        }
        pendingCount = kept;
    }
    for (DWORD i = 0; i < count; ++i)
    {
        CloseHandle(threads[i]);
    }
    m_frameThread = nullptr;
    m_tickThread = nullptr;
    CancelWaitableTimer(m_frameTimer);
    CancelWaitableTimer(m_tickTimer);
}

DWORD WINAPI SimulatorRunner::FrameThread(LPVOID pParam)
{
    static_cast<SimulatorRunner*>(pParam)->RunFrames();
    return 0;
}

DWORD WINAPI SimulatorRunner::TickThread(LPVOID pParam)
{
    static_cast<SimulatorRunner*>(pParam)->RunTicks();
    return 0;
}

void SimulatorRunner::RunFrames(void)
{
    m_tickThread = CreateThread(nullptr, 0, TickThread, this, 0, nullptr);
    PelmarMain();
    while (!IsPlatformExitSignaled())
    {
        if (WaitForSingleObject(m_frameTimer, WAIT_SLICE_MS) != WAIT_OBJECT_0)
        {
            /* No frame (paused, or a slow draw speed): the status still follows the
             * link, so a gateway gone while paused is not shown connected. */
            ShowHeartbeat();
            continue;
        }
        m_dirtyRectDebug.Apply();
        m_hotAreaDebug.Apply();
        watchdog_sim_advance(SIM_DRAW_SPEEDS[m_speedIndex].periodMs);
        m_pWindow->SetStatusText(1, watchdog_sim_has_expired() ? "WDOG: TIMEOUT!" : "WDOG: OK");
        ShowHeartbeat();
        PelmarMainLoop();
        InvalidateRect(m_window, nullptr, FALSE);
    }
    DoPlatformShutdownCallbacks();
    /* Posted, not sent: the UI thread may be waiting in Stop for this thread. */
    if (m_running != 0)
    {
        PostMessageA(m_window, WM_CLOSE, 0, 0);
    }
}

void SimulatorRunner::RunTicks(void)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    while (!IsPlatformExitSignaled())
    {
        if (WaitForSingleObject(m_tickTimer, WAIT_SLICE_MS) == WAIT_OBJECT_0)
        {
            timer_process();
        }
    }
}

void SimulatorRunner::ShowHeartbeat(void)
{
    /* The gateway link clears the runner's link when the connection closes (peer gone,
     * read failed, framing error, a peer that stopped reading): a connection made and not
     * given up by the user that is no longer there is lost at once, not only after the
     * heartbeat's limit. */
    void* pConnection = gw_link_get(GW_LINK_RUNNER);
    const bool gone = pConnection == nullptr && m_gatewayHeld;
    if (gone ||
        (pConnection != nullptr && get_uptime_milliseconds() - m_lastHeartbeat > SIM_HEARTBEAT_LIMIT_MS))
    {
        m_pWindow->SetStatusText(0, "GW: Lost connection!");
    }
}

void SimulatorRunner::CopyFrame(U32* pDest)
{
    sim_convert_frame(sim_display_finished_frame(), pDest, SIM_DISPLAY_WIDTH, SIM_DISPLAY_HEIGHT);
}

void SimulatorRunner::SetKey(U32 key, U32 down)
{
    if (key < 1 || key > 5)
    {
        return;
    }
    U8 code = static_cast<U8>(keypad_read());
    const U8 bit = static_cast<U8>(1u << (key - 1));
    code = down != 0 ? static_cast<U8>(code | bit) : static_cast<U8>(code & ~bit);
    keypad_sim_set_code(code);
}

void SimulatorRunner::TouchPress(S32 x, S32 y)
{
    if (m_platformInfo.hasTouch != 0)
    {
        touch_sim_press(x, y);
    }
}

void SimulatorRunner::TouchRelease(S32 x, S32 y)
{
    if (m_platformInfo.hasTouch != 0)
    {
        touch_sim_release(x, y);
    }
}

void SimulatorRunner::TouchMove(S32 x, S32 y)
{
    if (m_platformInfo.hasTouch != 0)
    {
        touch_sim_move(x, y);
    }
}

void SimulatorRunner::FireEvent(U32 index)
{
    event_trigger(static_cast<EVENTID_T>(index));
}

U32 SimulatorRunner::ToggleDirtyRectDebug(void)
{
    return m_dirtyRectDebug.Toggle();
}

U32 SimulatorRunner::ToggleHotAreaDebug(void)
{
    return m_hotAreaDebug.Toggle();
}

void SimulatorRunner::ConnectGateway(const char* address, U32 functionMask)
{
    /* The gateway link keeps the connection as the runner's link. */
    void* pConnection = sim_gateway_connect(address, functionMask);
    m_gatewayHeld = pConnection != nullptr;
    m_pWindow->SetStatusText(0, pConnection == nullptr ? "GW: Could not connect!" : "GW: Connected");
}

void SimulatorRunner::ReconnectGateway(void)
{
    /* Given up by the user: not a lost connection. */
    m_gatewayHeld = false;
    NetConnection* pConnection = gw_link_get(GW_LINK_RUNNER);
    if (pConnection != nullptr)
    {
        net_close(pConnection);
    }
    ConnectGateway(m_pWindow->GatewayAddress(), m_pWindow->GatewayFunctionMask());
}

void SimulatorRunner::OnGatewayStatus(U32 code)
{
    /* Runs on the poll thread, which outlives the runner: counted, so that the runner's
     * destructor waits until this call has left it. */
    m_statusCallsInFlight.fetch_add(1);
    SimulatorRunner* pRunner = m_pRunner.load();
    static constexpr const char* TEXTS[] = {"GW: Connected", "GW: Could not connect!",
                                            "GW: Device already in use!", "GW: Device not found!"};
    if (pRunner != nullptr && code < 4)
    {
        if (code == 0)
        {
            pRunner->m_lastHeartbeat = get_uptime_milliseconds();
        }
        pRunner->m_pWindow->SetStatusText(0, TEXTS[code]);
    }
    m_statusCallsInFlight.fetch_sub(1);
}
