// Test helper for the simulator's system tests, against the running simulator's window
// ("PC Simulator"):
//   (no argument)              prints the text of the first part of the status bar, read
//                              through WM_GETTEXT, which crosses process boundaries;
//   command ID [COUNT [MS]]    gives the menu command ID (WM_COMMAND, sent: each returns
//                              once the window has handled it) COUNT times, MS apart;
//   checks ID...               prints "ID 1" or "ID 0" per menu item: checked or not.
// Exit status 1 when no window (or menu) is found, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

int status_text()
{
    HWND bar = FindWindowExA(g_found, nullptr, "msctls_statusbar32", nullptr);
    if (bar == nullptr) return 1;
    char text[256] = {};
    SendMessageA(bar, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    std::printf("%s\n", text);
    std::fflush(stdout);
    return 0;
}

int command(int argc, char** argv)
{
    if (argc < 3) return 2;
    const WPARAM id = std::strtoul(argv[2], nullptr, 0);
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 0) : 1;
    const DWORD pause = argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0;
    long sent = 0;
    for (; sent < count; ++sent)
    {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(g_found, WM_COMMAND, id, 0, SMTO_NORMAL, 10000, &result)) break;
        if (pause != 0) Sleep(pause);
    }
    std::printf("sent %ld\n", sent);
    std::fflush(stdout);
    return sent == count ? 0 : 1;
}

int checks(int argc, char** argv)
{
    HMENU menu = GetMenu(g_found);
    if (menu == nullptr) return 1;
    for (int i = 2; i < argc; ++i)
    {
        const UINT id = std::strtoul(argv[i], nullptr, 0);
        const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1)) return 1;
        std::printf("%u %d\n", id, (state & MF_CHECKED) != 0 ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    EnumWindows(look, 0);
    if (g_found == nullptr) return 1;
    if (argc < 2) return status_text();
    if (std::strcmp(argv[1], "command") == 0) return command(argc, argv);
    if (std::strcmp(argv[1], "checks") == 0) return checks(argc, argv);
    return 2;
}
