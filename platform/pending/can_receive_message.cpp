// Temporary body until the CAN driver exists.
#include "can_driver.h"

S32 can_receive_message(U32, CAN_MSG_T*)
{
    return -1;
}
