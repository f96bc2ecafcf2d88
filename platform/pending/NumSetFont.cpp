// Temporary body until the text output exists.
#include "text_output.h"

void NumSetFont(FONT_INDEX_T, U32, FTF_HORIZONTAL_ALIGNMENT_T, U32) {}
