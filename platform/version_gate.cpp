/* The version gate: the application needs a kernel of version above 100 and a root file
 * system above 99; anything older (or unreadable, which reads as 0) gets the warning
 * screen instead. */
#include "platform_info.h"
#include "process_internal.h"

namespace
{
constexpr U32 MIN_KERNEL_VERSION_EXCLUSIVE = 100;
constexpr U32 MIN_ROOTFS_VERSION_EXCLUSIVE = 99;
} // namespace

BOOL platform_version_gate_passes(U32 kernelVersion, U32 rootfsVersion)
{
    return kernelVersion > MIN_KERNEL_VERSION_EXCLUSIVE && rootfsVersion > MIN_ROOTFS_VERSION_EXCLUSIVE
               ? TRUE
               : FALSE;
}

BOOL platform_version_gate(void)
{
    if (static_cast<U32>(GetPlatformOSVersion()) <= MIN_KERNEL_VERSION_EXCLUSIVE) return FALSE;
    return platform_version_gate_passes(static_cast<U32>(GetPlatformOSVersion()), GetPlatformRootFSVersion());
}
