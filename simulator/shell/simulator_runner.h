/* The simulation runner: the frame thread (one application main-loop pass per display
 * frame), the tick thread (the 10 ms software timers), pause and play, the frame rate,
 * and the injection of touches, keys and outside events from the window. */
#ifndef SIMULATOR_RUNNER_H
#define SIMULATOR_RUNNER_H
#include <windows.h>
#include <atomic>
#include "kit_types.h"

class SimulatorWindow;

struct SIMDRAWSPEED_T
{
    U32 framesPerSecond;
    U32 periodMs;
};

/* The "Draw Speed" rates, indexed by the speed index. */
constexpr SIMDRAWSPEED_T SIM_DRAW_SPEEDS[4] = {
    {75, 1000 / 75}, {37, 1000 / 37}, {5, 1000 / 5}, {1, 1000 / 1}};
constexpr U32 SIM_DRAW_SPEED_COUNT = 4;
constexpr U32 SIM_HEARTBEAT_LIMIT_MS = 3000;

class SimulatorRunner
{
public:
    explicit SimulatorRunner(SimulatorWindow* pWindow);
    ~SimulatorRunner();
    SimulatorRunner(const SimulatorRunner&) = delete;
    SimulatorRunner& operator=(const SimulatorRunner&) = delete;

    void Start(HWND window);
    void StartFrameThread(void);
    U32 SetPaused(U32 paused);
    U32 IsPaused(void) const { return m_paused; }
    void SetDrawSpeed(U32 index);
    void ArmTimers(U32 on);
    void Stop(void);

    static void CopyFrame(U32* pDest);
    static void SetKey(U32 key, U32 down);
    void TouchPress(S32 x, S32 y);
    void TouchRelease(S32 x, S32 y);
    void TouchMove(S32 x, S32 y);
    static void FireEvent(U32 index);
    static U32 ToggleDirtyRectDebug(void);
    static U32 ToggleHotAreaDebug(void);

    void ConnectGateway(const char* address, U32 functionMask);
    void ReconnectGateway(void);
    static void OnGatewayStatus(U32 code);

private:
    static DWORD WINAPI FrameThread(LPVOID pParam);
    static DWORD WINAPI TickThread(LPVOID pParam);
    void RunFrames(void);
    void RunTicks(void);
    void ShowHeartbeat(void);

    std::atomic<U32> m_running{0};
    SimulatorWindow* m_pWindow;
    HANDLE m_frameThread = nullptr;
    std::atomic<HANDLE> m_tickThread{nullptr};
    HWND m_window = nullptr;
    std::atomic<U32> m_paused{1};
    HANDLE m_frameTimer;
    HANDLE m_tickTimer;
    std::atomic<U32> m_speedIndex{0};
    std::atomic<U32> m_lastHeartbeat{0};
    /* Set while the connection made by the last connect is meant to be there: cleared
     * only by the user's reconnect, so a connection that went away shows as lost. */
    std::atomic<bool> m_gatewayHeld{false};
    PLATFORMINFO_T m_platformInfo{};
    std::atomic<bool> m_bFrameThreadDone{false};
};

#endif /* SIMULATOR_RUNNER_H */
