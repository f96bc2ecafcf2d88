/* The rig's stand-in for the kernel release text, preloaded (LD_PRELOAD) into the
 * program under test only: uname() answers the real data with the release replaced
 * by RIG_KERNEL_RELEASE, or, when that is unset, by the real release with its last
 * '-' word replaced by "101" (6.1.0-59-amd64 becomes 6.1.0-59-101), so that the
 * terminal's version gate sees kernel version 101. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>

int uname(struct utsname* buf)
{
    int (*real)(struct utsname*) = (int (*)(struct utsname*))dlsym(RTLD_NEXT, "uname");
    if (!real) return -1;
    int rc = real(buf);
    if (rc != 0) return rc;
    const char* wanted = getenv("RIG_KERNEL_RELEASE");
    if (wanted)
    {
        snprintf(buf->release, sizeof buf->release, "%s", wanted);
    }
    else
    {
        char* dash = strrchr(buf->release, '-');
        size_t keep = dash ? (size_t)(dash - buf->release) : strlen(buf->release);
        if (keep + 5 < sizeof buf->release) snprintf(buf->release + keep, sizeof buf->release - keep, "-101");
    }
    return rc;
}
