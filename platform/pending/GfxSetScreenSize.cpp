// Temporary body until the graphics core exists.
#include "gfx_types.h"

S32 gScreenWidth = 0;
S32 gScreenHeight = 0;

BOOL GfxSetScreenSize(S32 width, S32 height)
{
    if (width <= 0 || height <= 0 || width > MAX_SCREEN_WIDTH || height > MAX_SCREEN_HEIGHT ||
        (width % 2) != 0)
        return FALSE;
    gScreenWidth = width;
    gScreenHeight = height;
    return TRUE;
}
