/* Test stand-in for uname(2), preloaded into hmiapp: answers the kernel release text of
 * FAKE_UNAME_RELEASE so that tests can pass the version gate on any host kernel. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>

int uname(struct utsname* buf)
{
    int (*real)(struct utsname*) = (int (*)(struct utsname*))dlsym(RTLD_NEXT, "uname");
    int rc = real != NULL ? real(buf) : -1;
    const char* release = getenv("FAKE_UNAME_RELEASE");
    if (rc == 0 && release != NULL)
    {
        strncpy(buf->release, release, sizeof(buf->release) - 1);
        buf->release[sizeof(buf->release) - 1] = '\0';
    }
    return rc;
}
