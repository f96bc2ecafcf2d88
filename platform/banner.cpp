/* The start-up banner: hardware variant, the three versions of the version gate and the
 * memory figures. */
#include <cstdio>
#include "platform_info.h"
#include "process_internal.h"

void platform_print_banner(void)
{
    const char* hardware = GetPlatformProductId() == PLATFORM_PELMARA ? "PelmarA" : "PelmarB";
    const U32 bootloader = GetPlatformBootloaderVersion();
    const S32 kernel = GetPlatformOSVersion();
    const U32 rootfs = GetPlatformRootFSVersion();
    printf("Hardware: %s\nBootloader Version: %u\nKernel Version: %u\nRootFS Version: %u\n", hardware,
           bootloader, static_cast<unsigned>(kernel), rootfs);
    U64 total = 0;
    U64 free = 0;
    if (GetPlatformMemoryUsageBytes(&total, &free))
    {
        printf("OS Memory: Total %u KB, Free %u KB\n", static_cast<unsigned>(total >> 10),
               static_cast<unsigned>(free >> 10));
    }
}
