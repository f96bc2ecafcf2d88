// Temporary body until the text output exists.
#include "text_output.h"

void outnumxyftExEle(U32, S32, S32, const char*, U16, U32, LAYER_T) {}
