// A working folder of a test's own below the system's temporary folder. Its name is
// taken by making the folder, in one step: when the name is there already (another
// process's, or a left-over), another one is tried. A name chosen first and made later
// could be taken by a test process running in parallel in between.
#ifndef OWN_FOLDER_H
#define OWN_FOLDER_H

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The new folder's path, or an empty text when no folder could be made.
inline std::string own_folder_make(const char* prefix)
{
    static std::atomic<unsigned> s_count{0};
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return std::string();
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s%s-%lu-%llu-%u", temp, prefix, GetCurrentProcessId(),
                      static_cast<unsigned long long>(GetTickCount64()), s_count++);
        if (CreateDirectoryA(path, nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    }
    return std::string();
}

// Removes the folder and everything below it; what cannot be removed stays.
inline void own_folder_remove(const std::string& path)
{
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

#endif // OWN_FOLDER_H
