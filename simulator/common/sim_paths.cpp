/* Path forming of the simulator's files and folders: the folder table below "rootfs"
 * and the terminal's rules for joining, slashes and trailing slashes. Platform-free. */
#include <cstdio>
#include <cstring>
#include "sim_paths.h"

namespace
{
constexpr const char* FOLDERS[FOLDERLOC_MAX] = {
    "rootfs/app",          "rootfs/app/bin",   "rootfs/app/data", "rootfs/app/data/config",
    "rootfs/app/data/log", "rootfs/app/event", "rootfs/media",    "rootfs/tmp"};
} // namespace

BOOL sim_form_path(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size)
{
    if (buffer == nullptr || size == 0)
    {
        return 0;
    }
    const U32 index = static_cast<U32>(location);
    if (index >= FOLDERLOC_MAX)
    {
        // Names no folder: taken as another one, a call would act on the wrong files.
        buffer[0] = '\0';
        return 0;
    }
    const char* folder = FOLDERS[index];
    std::snprintf(buffer, size, "%s/%s", folder, relPath != nullptr ? relPath : "");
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
