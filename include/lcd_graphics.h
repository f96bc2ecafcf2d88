/* The toolkit's drawing header: every drawing operation of the layers, and the
 * wrappers without an element id (drawing that is not tracked as an element). */
#ifndef LCD_GRAPHICS_H
#define LCD_GRAPHICS_H

#include "gfx_types.h"
#include "lcd_buffer.h"
#include "lcd_blan.h"
#include "layer_merger.h"
#include "dirtyrect.h"
#include "elements.h"
#include "alphablend.h"
#include "fixed_math.h"
#include "hline.h"
#include "vline.h"
#include "rectangl.h"
#include "b_fill.h"
#include "outimage.h"
#include "antialias.h"
#include "vertex.h"
#include "drawarc.h"

static inline void blockfillEx(S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, U32 opacity, LAYER_T layer)
{
    blockfillExEle(ELEMENTID_INVALID, x1, y1, x2, y2, rgbColour, opacity, layer);
}

static inline void rectangleEx(S32 x1, S32 y1, S32 x2, S32 y2, THICKNESS_T thickness, LINESTYLE_T style,
                               U16 rgbColour, U32 opacity, LAYER_T layer)
{
    rectangleExEle(ELEMENTID_INVALID, x1, y1, x2, y2, thickness, style, rgbColour, opacity, layer);
}

static inline void outimageEx(S32 destLeftX, S32 destTopY, const BITMAPA* pSrcBitmap, U32 opacity,
                              ALPHACONTROL_T alphaControl, LAYER_T layer)
{
    outimageExEle(ELEMENTID_INVALID, destLeftX, destTopY, pSrcBitmap, opacity, alphaControl, layer);
}

#endif /* LCD_GRAPHICS_H */
