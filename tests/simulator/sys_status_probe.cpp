// Test helper for the simulator's system tests: prints the text of the first part of the
// status bar of the running simulator's window ("PC Simulator"), read through
// WM_GETTEXT, which crosses process boundaries. Exit status 1 when no window is found.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{
HWND g_found = nullptr;

BOOL CALLBACK look(HWND window, LPARAM)
{
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    if (std::strstr(title, "PC Simulator") != nullptr)
    {
        g_found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

int main()
{
    EnumWindows(look, 0);
    if (g_found == nullptr) return 1;
    HWND bar = FindWindowExA(g_found, nullptr, "msctls_statusbar32", nullptr);
    if (bar == nullptr) return 1;
    char text[256] = {};
    SendMessageA(bar, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::printf("%s\n", text);
    std::fflush(stdout);
    return 0;
}
