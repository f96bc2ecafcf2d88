/* The application's stop for a start-up failure it cannot run without. */
#include "app_refusal.h"
#include <cstdio>
#include <cstdlib>

void App_RefuseToGoOn(const char* message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
    /* At once: the signal thread may already run timer callbacks, and static objects
     * must not be torn down under it. */
    std::_Exit(-1);
}
