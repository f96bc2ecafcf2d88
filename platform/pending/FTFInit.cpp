// Temporary body until the text renderer exists.
#include "freetype_api.h"

S32 FTFInit(const FTF_FONT_DATA_T*, U32)
{
    return 0;
}
