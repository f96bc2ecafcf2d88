/* Vertical lines: with thickness, style and opacity, and the plain one-pixel form. */
#ifndef VLINE_H
#define VLINE_H

#include "gfx_types.h"

void vlineExEle(U32 elementId, S32 x, S32 y1, S32 y2, THICKNESS_T thickness, LINESTYLE_T style, U16 rgbColour,
                U32 opacity, LAYER_T layer);
void draw_line_verticalEle(U32 elementId, S32 y1, S32 y2, S32 x, U16 rgbColour, LAYER_T layer);

#endif /* VLINE_H */
