// Temporary body until the CAN driver exists.
#include "can_driver.h"

BOOL can_is_open(U32)
{
    return FALSE;
}
