/* Path forming of the simulator's files and folders: the folder table below "rootfs"
 * and the terminal's rules for joining, slashes and trailing slashes. A path that does
 * not fit in its buffer is refused, never cut: a cut path names another file, and the
 * EEPROM's names, which differ only in their ends, would become one. The first refusal
 * of the run is said. Platform-free. */
#include <atomic>
#include <cstdio>
#include <cstring>
#include "sim_paths.h"

namespace
{
constexpr const char* FOLDERS[FOLDERLOC_MAX] = {
    "rootfs/app",          "rootfs/app/bin",   "rootfs/app/data", "rootfs/app/data/config",
    "rootfs/app/data/log", "rootfs/app/event", "rootfs/media",    "rootfs/tmp"};

std::atomic<bool> m_refusalSaid{false};

bool is_slash(char c)
{
    return c == '/' || c == '\\';
}

/* The length of "%s/%s" once its trailing slashes are removed (never the first
 * character; the folders have none of their own). */
size_t formed_length(const char* folder, const char* relPath)
{
    size_t relLength = std::strlen(relPath);
    while (relLength > 0 && is_slash(relPath[relLength - 1]))
    {
        --relLength;
    }
    return std::strlen(folder) + (relLength > 0 ? 1 + relLength : 0);
}

void say_refused(const char* folder, const char* relPath, size_t length, U32 size)
{
    if (m_refusalSaid.exchange(true))
    {
        return;
    }
    std::printf("Files: a path of %u characters is refused (at most %u fit): %s/%s\n",
                static_cast<unsigned>(length), static_cast<unsigned>(size - 1), folder, relPath);
    std::fflush(stdout);
}
} // namespace

BOOL sim_form_path(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size)
{
    if (buffer == nullptr || size == 0)
    {
        return 0;
    }
    buffer[0] = '\0';
    const U32 index = static_cast<U32>(location);
    if (index >= FOLDERLOC_MAX)
    {
        // Names no folder: taken as another one, a call would act on the wrong files.
        return 0;
    }
    const char* folder = FOLDERS[index];
    if (relPath == nullptr)
    {
        relPath = "";
    }
    const size_t length = formed_length(folder, relPath);
    if (length >= size)
    {
        say_refused(folder, relPath, length, size);
        return 0;
    }
    std::snprintf(buffer, size, "%s/%s", folder, relPath);
    for (char* p = buffer; *p != '\0'; ++p)
    {
        if (*p == '\\')
        {
            *p = '/';
        }
    }
    for (size_t n = std::strlen(buffer); n > 1 && buffer[n - 1] == '/'; --n)
    {
        buffer[n - 1] = '\0';
    }
    return 1;
}
