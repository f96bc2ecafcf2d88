// Temporary body until the I/O board driver exists.
#include "kit_types.h"

BOOL ioboard_close(void);
BOOL ioboard_close(void)
{
    return TRUE;
}
