/* The menu commands of the simulator's window, the pixel grid and the screenshot file. */
#include <windows.h>
#include <commdlg.h>
#include <cstring>
#include "frame_convert.h"
#include "resource.h"
#include "sim_display.h"
#include "simulator_runner.h"
#include "simulator_window.h"

namespace
{
// Carries out the menu commands and keeps the check marks in step with the state behind them.
// OnCommand serves both WM_COMMAND and direct calls from the window's own code, and it passes
// pause, speed and debug switches to the runner. The grid commands redraw an overlay that OnPaint
// blends in, while the screenshot writes the pixels that OnPaint copied last.
constexpr UINT GRID_ITEMS[4] = {ID_GRID_40, ID_GRID_20, ID_GRID_10, ID_GRID_5};
// Paired by index with GRID_ITEMS. OnCommand also indexes it by id - ID_GRID_40, so the four ids
// must be consecutive and in this order.
constexpr U32 GRID_WIDTHS[4] = {40, 20, 10, 5};
// In the order of SIM_DRAW_SPEEDS, since the position here is the speed index.
constexpr UINT SPEED_ITEMS[4] = {ID_SPEED_75, ID_SPEED_37, ID_SPEED_5, ID_SPEED_1};
constexpr DWORD SAVE_NAME_SIZE = 1024;
} // namespace

void SimulatorWindow::OnCommand(WPARAM command)
{
    // The high word carries the source of the command, such as 1 for an accelerator, and must not
    // take part in the comparison.
    const UINT id = LOWORD(command);
    switch (id)
    {
        case ID_FILE_SAVESCREEN:
            SaveScreen();
            break;
        case ID_FILE_EXIT:
            PostMessageA(m_window, WM_CLOSE, 0, 0);
            break;
        case ID_SIMULATE_PLAY:
            SetMenuState(ID_SIMULATE_PLAY, MFS_CHECKED);
            SetMenuState(ID_SIMULATE_PAUSE, MFS_UNCHECKED);
            m_pRunner->SetPaused(0);
            break;
        case ID_SIMULATE_PAUSE:
            SetMenuState(ID_SIMULATE_PAUSE, MFS_CHECKED);
            SetMenuState(ID_SIMULATE_PLAY, MFS_UNCHECKED);
            m_pRunner->SetPaused(1);
            break;
        case ID_GRID_40:
        case ID_GRID_20:
        case ID_GRID_10:
        case ID_GRID_5:
            // ID_GRID_10 lies 2 above ID_GRID_40 and so picks GRID_WIDTHS[2], which is 10.
            SetGrid(1, GRID_WIDTHS[id - ID_GRID_40]);
            break;
        case ID_GRID_NONE:
            // The width is passed on unchanged, so it is still there to be saved while the grid is
            // off.
            SetGrid(0, m_gridWidth);
            break;
        case ID_EVENT_1:
        case ID_EVENT_2:
            SimulatorRunner::FireEvent(id - ID_EVENT_1);
            break;
        case ID_VIEW_DIRTYRECTS:
            SetMenuState(ID_VIEW_DIRTYRECTS,
                         SimulatorRunner::ToggleDirtyRectDebug() > 0 ? MFS_CHECKED : MFS_UNCHECKED);
            break;
        case ID_VIEW_HOTAREAS:
            SetMenuState(ID_VIEW_HOTAREAS,
                         SimulatorRunner::ToggleHotAreaDebug() > 0 ? MFS_CHECKED : MFS_UNCHECKED);
            break;
        case ID_VIEW_ZOOM:
            m_zoom = m_zoom != 0 ? 0 : 1;
            DisableZoom();
            Relayout();
            break;
        case ID_SPEED_75:
        case ID_SPEED_37:
        case ID_SPEED_5:
        case ID_SPEED_1:
            SetDrawSpeed(id - ID_SPEED_75);
            break;
        case ID_SIMULATE_GATEWAY:
            // Uses the menu commands rather than SetPaused so that the check marks follow the
            // runner.
            OnCommand(ID_SIMULATE_PAUSE);
            GatewayDialog();
            OnCommand(ID_SIMULATE_PLAY);
            break;
        default:
            DefWindowProcA(m_window, WM_COMMAND, command, 0);
            break;
    }
}

void SimulatorWindow::SetDrawSpeed(U32 index)
{
    // An index outside the table changes nothing; the previous speed and its check mark stay.
    if (index >= SIM_DRAW_SPEED_COUNT)
    {
        return;
    }
    m_drawSpeed = index;
    m_pRunner->SetDrawSpeed(index);
    for (U32 i = 0; i < SIM_DRAW_SPEED_COUNT; ++i)
    {
        SetMenuState(SPEED_ITEMS[i], i == index ? MFS_CHECKED : MFS_UNCHECKED);
    }
}

void SimulatorWindow::SetGrid(U32 on, U32 width)
{
    m_gridOn = on;
    m_gridWidth = width;
    // Switching off leaves the old overlay in place, as OnPaint skips it while m_gridOn is 0 and
    // switching on draws it anew.
    if (on != 1)
    {
        SetMenuState(ID_GRID_NONE, MFS_CHECKED);
        for (UINT item : GRID_ITEMS)
        {
            SetMenuState(item, MFS_UNCHECKED);
        }
        return;
    }
    SetMenuState(ID_GRID_NONE, MFS_UNCHECKED);
    for (U32 i = 0; i < 4; ++i)
    {
        SetMenuState(GRID_ITEMS[i], GRID_WIDTHS[i] == width ? MFS_CHECKED : MFS_UNCHECKED);
    }
    BuildGridOverlay();
}

// Needs the surfaces from CreateSurfaces. The grid bitmap has screen size, so the spacing grows
// with it: width 10 at zoom 2 becomes 20 pixels.
void SimulatorWindow::BuildGridOverlay(void)
{
    const U32 zoom = m_zoom != 0 ? 2 : 1;
    sim_build_grid(m_pGridPixels, SIM_DISPLAY_WIDTH * zoom, SIM_DISPLAY_HEIGHT * zoom, m_gridOn,
                   m_gridWidth * zoom);
}

void SimulatorWindow::SaveScreen(void)
{
    // The result is given back to SetPaused at the end, on cancel too, so a simulation that was
    // already paused stays paused.
    const U32 wasPaused = m_pRunner->SetPaused(1);
    char name[SAVE_NAME_SIZE] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    // Pairs of label and pattern; the list must end with two zero bytes, the second being the
    // literal's own terminator.
    dialog.lpstrFilter = "Bitmap File\0*.bmp\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name;
    dialog.nMaxFile = SAVE_NAME_SIZE;
    dialog.lpstrDefExt = "bmp";
    /* A new file may be named: the writer creates or replaces it, so only the folder
     * must exist. */
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (GetSaveFileNameA(&dialog))
    {
        InvalidateRect(m_window, nullptr, FALSE);
        WriteBitmapFile(name);
    }
    m_pRunner->SetPaused(wasPaused);
}

void SimulatorWindow::WriteBitmapFile(const char* fileName)
{
    if (m_pFramePixels == nullptr)
    {
        return;
    }
    HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return;
    }
    U8 headers[SIM_BMP_HEADER_SIZE];
    sim_bmp_headers(headers, SIM_DISPLAY_WIDTH, SIM_DISPLAY_HEIGHT);
    DWORD written = 0;
    // The 14 bytes of the file header and the 40 of the info header lie one after the other in the
    // buffer.
    WriteFile(file, headers, 14, &written, nullptr);
    WriteFile(file, headers + 14, 40, &written, nullptr);
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so the whole image goes out in one write.
    WriteFile(file, m_pFramePixels, SIM_DISPLAY_WIDTH * SIM_DISPLAY_HEIGHT * 4, &written, nullptr);
    CloseHandle(file);
}
