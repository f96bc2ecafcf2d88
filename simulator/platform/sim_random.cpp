/* The system's random source in the simulator: the system-preferred generator of
 * Windows' cryptographic primitives (BCryptGenRandom). */
#include <windows.h>
#include <bcrypt.h>
#include "platform_os.h"

BOOL get_random_bytes(U8* pBuffer, U32 numBytes)
{
    if (numBytes == 0u) return TRUE;
    if (pBuffer == nullptr) return FALSE;
    const NTSTATUS status = BCryptGenRandom(nullptr, pBuffer, numBytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return status >= 0 ? TRUE : FALSE;
}
