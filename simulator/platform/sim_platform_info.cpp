/* Platform answers of the simulator: always the 800 x 480 touch variant, fixed versions
 * and identity values, and the program's file name as the application name. */
#include <windows.h>
#include <cstring>
#include <mutex>
#include "platform_info.h"

namespace
{
// Answers the platform queries from constants, so the program sees the same device on every run.
// Only the application name is looked up: the first request takes it from the path of the running
// program and keeps it in a static buffer for later callers.
constexpr U32 APP_NAME_SIZE = 260;
constexpr U32 PRODUCT_ID = PLATFORM_PELMARB;
constexpr U32 INFO_WORD_800X480 = 0x0208020Eu;
constexpr U32 SIM_SERIAL = 0x00C0FFEEu;
constexpr U32 SIM_OTP_USER1 = 0x11111111u;
constexpr U32 SIM_OTP_USER2 = 0x22222222u;
constexpr U8 SIM_MAC[ETHERNETMACADDR_LEN] = {0x02, 0x00, 0x00, 0x5E, 0x00, 0x01};

char m_appName[APP_NAME_SIZE] = "AppName.exe";
std::once_flag m_appNameOnce;

void fill_app_name(void)
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so its last part cannot be relied on; the
    // default name then stays.
    if (n == 0 || n >= MAX_PATH)
    {
        return;
    }
    const char* pSlash = std::strrchr(path, '\\');
    if (pSlash == nullptr || pSlash[1] == '\0')
    {
        return;
    }
    // Copies what follows the last backslash: "C:\sim\Panel.exe" gives "Panel.exe".
    std::strncpy(m_appName, pSlash + 1, APP_NAME_SIZE - 1);
    m_appName[APP_NAME_SIZE - 1] = '\0';
}
} // namespace

const char* GetPlatformAppName(void)
{
    // Threads that ask at the same time wait for one fill. A lookup that kept the default name
    // also counts as done and is not repeated.
    std::call_once(m_appNameOnce, fill_app_name);
    return m_appName;
}

U32 GetPlatformBootloaderVersion(void)
{
    return 11;
}

S32 GetPlatformOSVersion(void)
{
    return 22;
}

U32 GetPlatformRootFSVersion(void)
{
    return 33;
}

// Reports success with both figures 0; either pointer may be null when the caller wants just one.
BOOL GetPlatformMemoryUsage(U32* pTotal, U32* pFree)
{
    if (pTotal != nullptr)
    {
        *pTotal = 0;
    }
    if (pFree != nullptr)
    {
        *pFree = 0;
    }
    return 1;
}

BOOL GetPlatformMemoryUsageBytes(U64* pTotal, U64* pFree)
{
    if (pTotal != nullptr)
    {
        *pTotal = 0;
    }
    if (pFree != nullptr)
    {
        *pFree = 0;
    }
    return 1;
}

U32 GetPlatformProductId(void)
{
    return PRODUCT_ID;
}

U32 GetPlatformProductSerial(void)
{
    return SIM_SERIAL;
}

U32 GetPlatformOTPUser1(void)
{
    return SIM_OTP_USER1;
}

U32 GetPlatformOTPUser2(void)
{
    return SIM_OTP_USER2;
}

BOOL PlatformHasTouch(void)
{
    return 1;
}

void GetPlatformInfo(PLATFORMINFO_T* pInfo)
{
    if (pInfo == nullptr)
    {
        return;
    }
    pInfo->productId = PRODUCT_ID;
    // Must agree with PlatformHasTouch; the runner passes touches on only while this is nonzero.
    pInfo->hasTouch = 1;
    pInfo->screenWidth = 800;
    pInfo->screenHeight = 480;
    pInfo->reserved = INFO_WORD_800X480;
}

void GetPlatformEthernetMACAddress(U8 mac[ETHERNETMACADDR_LEN])
{
    if (mac != nullptr)
    {
        std::memcpy(mac, SIM_MAC, ETHERNETMACADDR_LEN);
    }
}
