// Temporary body until the font table exists.
#include "frame_calls.h"

const FTF_FONT_DATA_T gpaFreetypeFontData[6] = {};
