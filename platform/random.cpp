/* The system's random source on the terminal: the kernel's CRNG through getrandom. */
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <cerrno>
#include "platform_os.h"

namespace
{
/* One source until the buffer is full; false with errno from the source otherwise. */
template <typename Read> bool _Fill(U8* pBuffer, U32 numBytes, Read read)
{
    U32 done = 0u;
    while (done < numBytes)
    {
        const ssize_t n = read(pBuffer + done, numBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<U32>(n);
    }
    return true;
}

bool _FromUrandom(U8* pBuffer, U32 numBytes)
{
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = _Fill(pBuffer, numBytes, [fd](U8* p, size_t n) { return read(fd, p, n); });
    close(fd);
    return ok;
}
} // namespace

BOOL get_random_bytes(U8* pBuffer, U32 numBytes)
{
    if (numBytes == 0u) return TRUE;
    if (pBuffer == nullptr) return FALSE;
    /* Never a wait: the XCP slave asks under its entry lock, which the 10 ms task also
     * takes. Early after boot, before the pool counts as initialised (EAGAIN, as on the
     * rig), the kernel's bytes as they are: they already mix the boot's cycle counter,
     * interrupt timing and device data, so they do not follow from the uptime. Kernels before 5.6 (EINVAL)
     * or 3.17 (ENOSYS) give the same through /dev/urandom. */
    if (_Fill(pBuffer, numBytes, [](U8* p, size_t n) { return getrandom(p, n, GRND_NONBLOCK); })) return TRUE;
    if (errno == EAGAIN &&
        _Fill(pBuffer, numBytes, [](U8* p, size_t n) { return getrandom(p, n, GRND_INSECURE); }))
        return TRUE;
    if (errno != EINVAL && errno != ENOSYS) return FALSE;
    return _FromUrandom(pBuffer, numBytes) ? TRUE : FALSE;
}
