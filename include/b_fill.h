/* Filled boxes: blended fills, opaque clears, boxes by position and size, windows. */
#ifndef B_FILL_H
#define B_FILL_H

#include "gfx_types.h"

/* Declares the box drawing calls, which take an element id and a target layer; a box is given by
   two corners, by a GFX_RECT_T or by position and size. */
void blockfillExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, U32 opacity, LAYER_T layer);
void blockfillRectEle(U32 elementId, const GFX_RECT_T* pRect, U16 rgbColour, U32 opacity, LAYER_T layer);
/* Takes no opacity, so a blended box needs blockfillExEle or blockfillRectEle. */
void blockclearExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, LAYER_T layer);
void blockclearRectEle(U32 elementId, const GFX_RECT_T* pRect, U16 rgbColour, LAYER_T layer);
void drawrectangleEle(U32 elementId, S32 x, S32 y, S32 width, S32 height, U16 rgbColour, LAYER_T layer);
void draw_windowEle(U32 elementId, S32 x, S32 y, S32 width, S32 height, S32 border, U16 rgbColour,
                    LAYER_T layer);

#endif /* B_FILL_H */
