// Temporary body until the CAN driver exists.
#include "can_driver.h"

S32 can_close(U32)
{
    return 0;
}
