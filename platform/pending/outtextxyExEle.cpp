// Temporary body until the text renderer exists.
#include "text_output.h"

void outtextxyExEle(U32, S32, S32, const char*, FONT_INDEX_T, U32, FTF_HORIZONTAL_ALIGNMENT_T,
                    FTF_VERTICAL_ALIGNMENT_T, U32, U16, U32, LAYER_T)
{
}
