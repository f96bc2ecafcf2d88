/* Rectangle outlines built from four lines. */
#ifndef RECTANGL_H
#define RECTANGL_H

#include "gfx_types.h"

void rectangleExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, THICKNESS_T thickness, LINESTYLE_T style,
                    U16 rgbColour, U32 opacity, LAYER_T layer);

#endif /* RECTANGL_H */
