/* Creation, layout, surfaces, message handling and painting of the simulator's window. */
#include "simulator_window.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include "resource.h"
#include "sim_display.h"
#include "simulator_runner.h"

namespace
{
// Builds the window and then turns its messages into calls on the runner. Run creates the window,
// the surfaces and the runner's threads in that order and stays in the message loop until
// WM_DESTROY. Mouse positions are mapped through m_displayRect, which CreateSurfaces sets together
// with the bitmaps, so a change of size or zoom has to go through Relayout. OnPaint composes frame
// and grid in a back surface that already holds the bezel and copies it to the screen in one step.
constexpr const char* WINDOW_CLASS = "Simulator";
constexpr const char* DEFAULT_GATEWAY_ADDRESS = "192.168.1.100";
constexpr int TITLE_SIZE = 41;
constexpr int STATUS_TEXT_SIZE = 21;
// Counted from the right edge of the bar and including the last part, so the middle part is 170 -
// 60 = 110 wide.
constexpr int STATUS_PART_GATEWAY_WIDTH = 170;
constexpr int STATUS_PART_WATCHDOG_WIDTH = 60;

// Lets the plain window procedure reach the object; valid from the constructor to the end of the
// destructor, which allows one SimulatorWindow at a time.
SimulatorWindow* m_pWindow = nullptr;

LRESULT CALLBACK SimulatorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pWindow == nullptr)
    {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return m_pWindow->WndProc(window, message, wParam, lParam);
}
} // namespace

SimulatorWindow::SimulatorWindow()
{
    // The default goes in before LoadSettings so that a stored address can replace it.
    std::snprintf(m_gatewayAddress, SIM_GATEWAY_ADDRESS_SIZE - 1, "%s", DEFAULT_GATEWAY_ADDRESS);
    m_pWindow = this;
    LoadSettings();
    m_pRunner = new SimulatorRunner(this);
}

SimulatorWindow::~SimulatorWindow()
{
    // The settings are saved first, while the fields still hold the last position and view.
    SaveSettings();
    ReleaseSurfaces();
    delete m_pRunner;
    m_pRunner = nullptr;
    /* System cursors and resource cursors are shared and need no release. */
    m_pWindow = nullptr;
}

void SimulatorWindow::SetGatewaySettings(const char* address, U32 mask)
{
    // A null address becomes an empty one, and a longer one is cut to 254 characters. The source
    // must not be m_gatewayAddress itself, since snprintf does not allow overlapping buffers.
    std::snprintf(m_gatewayAddress, SIM_GATEWAY_ADDRESS_SIZE - 1, "%s", address != nullptr ? address : "");
    m_gatewayFunction = mask;
}

int SimulatorWindow::Run(HINSTANCE instance, HINSTANCE previous, LPSTR /*commandLine*/, int showCommand)
{
    m_instance = instance;
    // Registers the status bar's window class, without which creating the bar below would fail.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (previous == nullptr)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = SimulatorWndProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SIMULATOR));
        windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINMENU);
        windowClass.lpszClassName = WINDOW_CLASS;
        RegisterClassA(&windowClass);
    }
    m_arrowCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); /* IDC_ARROW */
    m_handCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  /* IDC_HAND */
    m_displayCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_DISPLAY_CURSOR));
    m_currentCursor = m_arrowCursor;
    char title[TITLE_SIZE] = {};
    LoadStringA(instance, IDS_TITLE, title, TITLE_SIZE);
    // The handle is not taken from the return value: WM_CREATE arrives during this call and
    // OnCreate stores it in m_window, which the next lines rely on.
    CreateWindowExA(0, WINDOW_CLASS, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                    CW_USEDEFAULT, BEZEL_WIDTH, BEZEL_HEIGHT, nullptr, nullptr, instance, nullptr);
    m_statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_window,
                                  nullptr, instance, nullptr);
    // A status bar answers WM_SIZE by placing itself along the bottom of its parent; only then is
    // its height worth measuring.
    SendMessageA(m_statusBar, WM_SIZE, 0, 0);
    RECT barRect{};
    GetWindowRect(m_statusBar, &barRect);
    m_statusBarHeight = barRect.bottom - barRect.top;
    const int barWidth = barRect.right - barRect.left;
    // The values are right edges, not widths, and -1 means up to the border. A bar 1000 wide gives
    // 830, 940 and the border.
    int parts[3] = {barWidth - STATUS_PART_GATEWAY_WIDTH, barWidth - STATUS_PART_WATCHDOG_WIDTH, -1};
    SendMessageA(m_statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));

    m_pRunner->Start(m_window);
    SetMenuState(ID_VIEW_HOTAREAS, MFS_UNCHECKED);
    SetDrawSpeed(0);
    m_zoom = 0;
    // Creates the surfaces, so it must come before SetGrid, which draws into the grid pixels, and
    // before the frame thread starts.
    Relayout();
    DisableZoom();
    SetGrid(m_gridOn, m_gridWidth);
    m_pRunner->StartFrameThread();
    // The runner starts out paused; going through the menu command sets the check marks as well.
    OnCommand(ID_SIMULATE_PLAY);
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);

    MSG msg;
    // Zero means WM_QUIT and a negative value an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void SimulatorWindow::OnCreate(HWND window)
{
    m_window = window;
    m_menu = GetMenu(window);
    m_menuItem.cbSize = sizeof(MENUITEMINFOA);
    // With only the state in the mask, SetMenuState leaves an item's text and id alone.
    m_menuItem.fMask = MIIM_STATE;
    m_menuItem.fType = MFT_RADIOCHECK;
}

// Replaces the item's whole state. MFS_UNCHECKED is zero, so it also enables an item that was
// greyed.
void SimulatorWindow::SetMenuState(UINT id, UINT state)
{
    m_menuItem.fState = state;
    SetMenuItemInfoA(m_menu, id, FALSE, &m_menuItem);
}

// Text sent before Run has created the bar is dropped. SendMessageA returns only after the bar has
// taken the text, so a call from another thread waits for the window's thread.
void SimulatorWindow::SetStatusText(U32 part, const char* text)
{
    if (m_statusBar != nullptr && part < 3)
    {
        SendMessageA(m_statusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text));
    }
}

// The right and bottom edges are excluded, so that dividing by the zoom can't give a coordinate
// equal to the display's width or height.
bool SimulatorWindow::InDisplay(S32 x, S32 y) const
{
    return x >= m_displayRect.left && x < m_displayRect.right && y >= m_displayRect.top &&
           y < m_displayRect.bottom;
}

// Passes on moves whether or not a button is down. At zoom 1 the display starts at 134, 101, so
// the client point 334, 201 becomes 200, 100. The cursor is only chosen here; WM_SETCURSOR applies
// it.
void SimulatorWindow::OnMouseMove(S32 x, S32 y)
{
    if (!InDisplay(x, y))
    {
        m_currentCursor = m_arrowCursor;
        SetStatusText(2, "");
        return;
    }
    const S32 zoom = m_zoom != 0 ? 2 : 1;
    const S32 dx = (x - m_displayRect.left) / zoom;
    const S32 dy = (y - m_displayRect.top) / zoom;
    m_pRunner->TouchMove(dx, dy);
    m_currentCursor = m_displayCursor;
    char text[STATUS_TEXT_SIZE];
    std::snprintf(text, sizeof text, "X:%d Y:%d", static_cast<int>(dx), static_cast<int>(dy));
    SetStatusText(2, text);
}

LRESULT SimulatorWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Through short the sign survives: a point one pixel left of the client area arrives as 0xFFFF
    // and becomes -1, not 65535. Only the mouse messages use these two values.
    const S32 x = static_cast<S32>(static_cast<short>(LOWORD(lParam)));
    const S32 y = static_cast<S32>(static_cast<short>(HIWORD(lParam)));
    const S32 zoom = m_zoom != 0 ? 2 : 1;
    switch (message)
    {
        case WM_CREATE:
            OnCreate(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_MOVE:
        case WM_SIZE:
        {
            RECT rect{};
            GetWindowRect(window, &rect);
            m_windowX = rect.left;
            m_windowY = rect.top;
            if (message == WM_SIZE)
            {
                InvalidateRect(window, nullptr, TRUE);
            }
            return 0;
        }
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_CLOSE:
            // The runner is stopped while its window still exists. DestroyWindow then brings
            // WM_DESTROY, which ends the loop in Run.
            m_pRunner->Stop();
            DestroyWindow(window);
            return 0;
        case WM_SETCURSOR:
            SetCursor(m_currentCursor);
            // A non-zero result ends the cursor handling, so the system does not put its own
            // cursor back.
            return 1;
        case WM_COMMAND:
            OnCommand(wParam);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE)
            {
                PostMessageA(window, WM_CLOSE, 0, 0);
            }
            else if (wParam >= VK_F1 && wParam <= VK_F5)
            {
                // F1 gives key 1 and F5 key 5. Windows repeats WM_KEYDOWN while a key is held, so
                // SetKey can be called several times for one press.
                SimulatorRunner::SetKey(static_cast<U32>(wParam - VK_F1 + 1), 1);
            }
            return 0;
        case WM_KEYUP:
            if (wParam >= VK_F1 && wParam <= VK_F5)
            {
                SimulatorRunner::SetKey(static_cast<U32>(wParam - VK_F1 + 1), 0);
            }
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(x, y);
            return 0;
        case WM_LBUTTONDOWN:
            if (InDisplay(x, y))
            {
                m_pRunner->TouchPress((x - m_displayRect.left) / zoom, (y - m_displayRect.top) / zoom);
            }
            return 0;
        case WM_LBUTTONUP:
            if (InDisplay(x, y))
            {
                m_pRunner->TouchRelease((x - m_displayRect.left) / zoom, (y - m_displayRect.top) / zoom);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void SimulatorWindow::Relayout(void)
{
    const S32 zoom = m_zoom != 0 ? 2 : 1;
    RECT windowRect{};
    GetWindowRect(m_window, &windowRect);
    if (m_windowX == SIM_POSITION_NOT_SET || m_windowY == SIM_POSITION_NOT_SET)
    {
        m_windowX = windowRect.left;
        m_windowY = windowRect.top;
    }
    RECT clientRect{};
    GetClientRect(m_window, &clientRect);
    // Border and caption size, measured as outer minus client size: an outer width of 1066 with a
    // client width of 1060 gives 6, so the new outer width at zoom 1 is 1072.
    const S32 frameW = (windowRect.right - windowRect.left) - (clientRect.right - clientRect.left);
    const S32 frameH = (windowRect.bottom - windowRect.top) - (clientRect.bottom - clientRect.top);
    /* Moving may change the position fields through WM_MOVE; keep the wanted ones. */
    const S32 wantedX = m_windowX;
    const S32 wantedY = m_windowY;
    MoveWindow(m_window, wantedX, wantedY, BEZEL_WIDTH * zoom + frameW,
               BEZEL_HEIGHT * zoom + m_statusBarHeight + frameH, TRUE);
    SendMessageA(m_statusBar, WM_SIZE, 0, 0);
    // Comes last because it reads the client area that MoveWindow has just set.
    CreateSurfaces();
}

// Changes only the field and the menu item. If zoom was on, Relayout must follow so that window
// and surfaces fit again.
void SimulatorWindow::DisableZoom(void)
{
    m_zoom = 0;
    SetMenuState(ID_VIEW_ZOOM, MFS_GRAYED);
}

// Works on surfaces that were never made, so both the destructor and CreateSurfaces can call it at
// any time.
void SimulatorWindow::ReleaseSurfaces(void)
{
    auto release = [](HDC& dc, HBITMAP& bitmap, HGDIOBJ& old)
    {
        if (dc != nullptr)
        {
            // A bitmap can't be deleted while it is selected into a DC, so the old object goes
            // back first.
            SelectObject(dc, old);
            DeleteDC(dc);
            dc = nullptr;
        }
        if (bitmap != nullptr)
        {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        old = nullptr;
    };
    release(m_frameDc, m_frameBitmap, m_frameOld);
    release(m_backDc, m_backBitmap, m_backOld);
    release(m_gridDc, m_gridBitmap, m_gridOld);
    // These pointers lead into the deleted bitmaps; null tells OnPaint and WriteBitmapFile that
    // there is no frame.
    m_pFramePixels = nullptr;
    m_pGridPixels = nullptr;
}

void SimulatorWindow::CreateSurfaces(void)
{
    const S32 zoom = m_zoom != 0 ? 2 : 1;
    ReleaseSurfaces();
    RECT client{};
    GetClientRect(m_window, &client);
    const S32 areaW = client.right - client.left;
    const S32 areaH = client.bottom - client.top - m_statusBarHeight;
    m_displayRect.left = client.left + DISPLAY_ORIGIN_X * zoom;
    m_displayRect.top = client.top + DISPLAY_ORIGIN_Y * zoom;
    m_displayRect.right = m_displayRect.left + static_cast<S32>(SIM_DISPLAY_WIDTH) * zoom;
    m_displayRect.bottom = m_displayRect.top + static_cast<S32>(SIM_DISPLAY_HEIGHT) * zoom;

    HDC windowDc = GetDC(m_window);
    m_backDc = CreateCompatibleDC(windowDc);
    // Made from the window's DC, because a fresh memory DC would give a monochrome bitmap. The
    // lower limit of 1 covers a client area no taller than the status bar.
    m_backBitmap = CreateCompatibleBitmap(windowDc, areaW > 0 ? areaW : 1, areaH > 0 ? areaH : 1);
    m_backOld = SelectObject(m_backDc, m_backBitmap);
    HBITMAP bezel = static_cast<HBITMAP>(
        LoadImageA(m_instance, MAKEINTRESOURCEA(IDB_BEZEL), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bezel != nullptr)
    {
        HDC bezelDc = CreateCompatibleDC(windowDc);
        HGDIOBJ oldBezel = SelectObject(bezelDc, bezel);
        SetStretchBltMode(m_backDc, COLORONCOLOR);
        // The bezel is drawn only here. OnPaint overwrites just the display rectangle, so the
        // bezel around it lasts until the next CreateSurfaces.
        StretchBlt(m_backDc, 0, 0, areaW, areaH, bezelDc, 0, 0, BEZEL_WIDTH, BEZEL_HEIGHT, SRCCOPY);
        SelectObject(bezelDc, oldBezel);
        DeleteDC(bezelDc);
        DeleteObject(bezel);
    }

    auto make_dib = [windowDc](S32 w, S32 h, HDC& dc, HBITMAP& bitmap, HGDIOBJ& old, U32*& pPixels)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A positive height means the bottom row comes first in memory, the row order of a BMP
        // file, which lets WriteBitmapFile write the pixels unchanged.
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Stays null if the bitmap can't be created, and that null ends up in the pixel pointer.
        void* pBits = nullptr;
        dc = CreateCompatibleDC(windowDc);
        bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        pPixels = static_cast<U32*>(pBits);
    };
    make_dib(static_cast<S32>(SIM_DISPLAY_WIDTH), static_cast<S32>(SIM_DISPLAY_HEIGHT), m_frameDc,
             m_frameBitmap, m_frameOld, m_pFramePixels);
    make_dib(static_cast<S32>(SIM_DISPLAY_WIDTH) * zoom, static_cast<S32>(SIM_DISPLAY_HEIGHT) * zoom,
             m_gridDc, m_gridBitmap, m_gridOld, m_pGridPixels);
    ReleaseDC(m_window, windowDc);
    // The new grid bitmap is empty, so the overlay has to be drawn again after each rebuild.
    BuildGridOverlay();
}

// While paused nothing is copied, and m_pFramePixels keeps the frame painted last. BeginPaint and
// EndPaint run in either case, since without them the area stays invalid and WM_PAINT keeps
// coming.
void SimulatorWindow::OnPaint(void)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    if (m_pRunner->IsPaused() == 0 && m_backDc != nullptr && m_pFramePixels != nullptr)
    {
        const S32 zoom = m_zoom != 0 ? 2 : 1;
        SimulatorRunner::CopyFrame(m_pFramePixels);
        GdiFlush();
        SetStretchBltMode(m_backDc, COLORONCOLOR);
        // Covers the whole display rectangle, including the grid blended in by the last paint, so
        // the grid lines do not build up.
        StretchBlt(m_backDc, m_displayRect.left, m_displayRect.top, m_displayRect.right - m_displayRect.left,
                   m_displayRect.bottom - m_displayRect.top, m_frameDc, 0, 0,
                   static_cast<int>(SIM_DISPLAY_WIDTH), static_cast<int>(SIM_DISPLAY_HEIGHT), SRCCOPY);
        if (m_gridOn != 0 && m_gridDc != nullptr)
        {
            // The constant alpha of 255 leaves the blending to each pixel's own alpha, which
            // AlphaBlend expects to be multiplied into the colours already.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            AlphaBlend(m_backDc, m_displayRect.left, m_displayRect.top,
                       m_displayRect.right - m_displayRect.left, m_displayRect.bottom - m_displayRect.top,
                       m_gridDc, 0, 0, static_cast<int>(SIM_DISPLAY_WIDTH) * zoom,
                       static_cast<int>(SIM_DISPLAY_HEIGHT) * zoom, blend);
        }
        BitBlt(dc, 0, 0, BEZEL_WIDTH * zoom, BEZEL_HEIGHT * zoom, m_backDc, 0, 0, SRCCOPY);
    }
    EndPaint(m_window, &paint);
}
