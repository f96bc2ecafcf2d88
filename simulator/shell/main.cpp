/* Program entry of the simulator: "CODEGEN" as the whole command line ends at once (the
 * code generator's probe); otherwise the window runs until it is closed. */
#include <windows.h>
#include <cstring>
#include <new>
#include "sim_display.h"
#include "simulator_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    if (commandLine != nullptr && std::strcmp(commandLine, "CODEGEN") == 0)
    {
        return 0;
    }
    SimulatorWindow* pWindow = nullptr;
    try
    {
        pWindow = new SimulatorWindow();
    }
    catch (...)
    {
        MessageBoxA(nullptr, "Error", "Main initialization", MB_OK | MB_ICONWARNING);
        return -1;
    }
    const int result = pWindow->Run(instance, previous, commandLine, showCommand);
    delete pWindow;
    sim_display_release();
    return result;
}
