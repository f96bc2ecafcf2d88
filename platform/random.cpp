/* The system's random source on the terminal: the kernel's CRNG through getrandom. */
#include <sys/random.h>
#include <cerrno>
#include "platform_os.h"

BOOL get_random_bytes(U8* pBuffer, U32 numBytes)
{
    if (pBuffer == nullptr && numBytes != 0u) return FALSE;
    U32 done = 0u;
    while (done < numBytes)
    {
        /* GRND_NONBLOCK: the XCP slave asks under its entry lock, which the 10 ms task
         * also takes; early after boot, before the CRNG is seeded, the answer is EAGAIN
         * instead of a wait that would hold up the task. */
        const ssize_t n = getrandom(pBuffer + done, numBytes - done, GRND_NONBLOCK);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return FALSE;
        }
        done += static_cast<U32>(n);
    }
    return TRUE;
}
