// Temporary body until the text renderer exists.
#include "frame_calls.h"

S32 FTFInit(const FTF_FONT_DATA_T*, U32)
{
    return 0;
}
