/* Test platform: the system's random source over the host's (std::random_device), with
 * a switch that makes it fail. */
#include <atomic>
#include <mutex>
#include <random>
#include "platform_os.h"
#include "testplatform.h"

namespace
{
std::atomic<bool> m_randomFails{false};
} // namespace

void tp_set_random_fails(bool fails)
{
    m_randomFails = fails;
}

BOOL get_random_bytes(U8* pBuffer, U32 numBytes)
{
    if (m_randomFails) return FALSE;
    if (numBytes == 0u) return TRUE;
    if (pBuffer == nullptr) return FALSE;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    try
    {
        static std::random_device source;
        for (U32 i = 0; i < numBytes; ++i)
            pBuffer[i] = static_cast<U8>(source());
    }
    catch (...)
    {
        return FALSE;
    }
    return TRUE;
}
