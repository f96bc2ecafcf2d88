/* Horizontal lines: with thickness, style and opacity, and the plain one-pixel form. */
#ifndef HLINE_H
#define HLINE_H

#include "gfx_types.h"

void hlineExEle(U32 elementId, S32 x1, S32 y, S32 x2, THICKNESS_T thickness, LINESTYLE_T style, U16 rgbColour,
                U32 opacity, LAYER_T layer);
void draw_line_horizontalEle(U32 elementId, S32 x1, S32 x2, S32 y, U16 rgbColour, LAYER_T layer);

#endif /* HLINE_H */
