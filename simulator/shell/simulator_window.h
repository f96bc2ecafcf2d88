/* The simulator's one window: the terminal's bezel with the simulated display set into
 * it, the menu bar and the status bar; mouse as touch, F1 to F5 as the five keys. It owns
 * the runner and keeps the view and gateway settings saved in the registry. */
#ifndef SIMULATOR_WINDOW_H
#define SIMULATOR_WINDOW_H
#include <windows.h>
#include "kit_types.h"

class SimulatorRunner;

constexpr U32 SIM_GATEWAY_ADDRESS_SIZE = 256;
constexpr U32 SIM_GATEWAY_FUNCTION_ALL = 0x1FFFFFFFu;
constexpr S32 SIM_POSITION_NOT_SET = static_cast<S32>(0x80000000u);

class SimulatorWindow
{
public:
    SimulatorWindow();
    ~SimulatorWindow();
    SimulatorWindow(const SimulatorWindow&) = delete;
    SimulatorWindow& operator=(const SimulatorWindow&) = delete;

    int Run(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
    void SetStatusText(U32 part, const char* text);
    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const char* GatewayAddress(void) const { return m_gatewayAddress; }
    U32 GatewayFunctionMask(void) const { return m_gatewayFunction; }
    void SetGatewaySettings(const char* address, U32 mask);

    void LoadSettings(void);
    void SaveSettings(void);
    void OnCommand(WPARAM command);
    void SetDrawSpeed(U32 index);
    void SetGrid(U32 on, U32 width);
    void BuildGridOverlay(void);
    void SaveScreen(void);
    void WriteBitmapFile(const char* fileName);

private:
    void OnCreate(HWND window);
    void OnPaint(void);
    void OnMouseMove(S32 x, S32 y);
    void Relayout(void);
    void DisableZoom(void);
    void CreateSurfaces(void);
    void ReleaseSurfaces(void);
    void SetMenuState(UINT id, UINT state);
    bool InDisplay(S32 x, S32 y) const;
    void GatewayDialog(void);

public:
    /* Fields kept in the registry, in the order of its values. */
    U32 m_gatewayFunction = SIM_GATEWAY_FUNCTION_ALL;
    char m_gatewayAddress[SIM_GATEWAY_ADDRESS_SIZE] = {};
    S32 m_windowX = SIM_POSITION_NOT_SET;
    S32 m_windowY = SIM_POSITION_NOT_SET;
    U32 m_zoom = 0;
    U32 m_gridOn = 0;
    U32 m_gridWidth = 10;

private:
    SimulatorRunner* m_pRunner = nullptr;
    static constexpr S32 BEZEL_WIDTH = 1066;
    static constexpr S32 BEZEL_HEIGHT = 727;
    static constexpr S32 DISPLAY_ORIGIN_X = 134;
    static constexpr S32 DISPLAY_ORIGIN_Y = 101;
    HWND m_window = nullptr;
    HWND m_statusBar = nullptr;
    HMENU m_menu = nullptr;
    HINSTANCE m_instance = nullptr;
    MENUITEMINFOA m_menuItem{};
    S32 m_statusBarHeight = 0;
    RECT m_displayRect{};
    U32 m_drawSpeed = 0;
    HDC m_frameDc = nullptr;
    HBITMAP m_frameBitmap = nullptr;
    HGDIOBJ m_frameOld = nullptr;
    U32* m_pFramePixels = nullptr;
    HDC m_backDc = nullptr;
    HBITMAP m_backBitmap = nullptr;
    HGDIOBJ m_backOld = nullptr;
    HDC m_gridDc = nullptr;
    HBITMAP m_gridBitmap = nullptr;
    HGDIOBJ m_gridOld = nullptr;
    U32* m_pGridPixels = nullptr;
    HCURSOR m_currentCursor = nullptr;
    HCURSOR m_arrowCursor = nullptr;
    HCURSOR m_handCursor = nullptr;
    HCURSOR m_displayCursor = nullptr;
};

#endif /* SIMULATOR_WINDOW_H */
