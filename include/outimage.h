/* Image blits: whole image, part of an image, and an image turned about a pivot. */
#ifndef OUTIMAGE_H
#define OUTIMAGE_H

#include "gfx_types.h"

void outimageExEle(U32 elementId, S32 destLeftX, S32 destTopY, const BITMAPA* pSrcBitmap, U32 opacity,
                   ALPHACONTROL_T alphaControl, LAYER_T layer);
void outimageareaEle(U32 elementId, S32 destLeftX, S32 destTopY, const BITMAPA* pSrcBitmap, S32 srcLeft,
                     S32 srcTop, S32 srcRight, S32 srcBottom, U32 opacity, ALPHACONTROL_T alphaControl,
                     LAYER_T layer);
/* pSrcPivot and pDestPoint point to two S32 (x, then y); pOutRect may be null. */
void outimagerotateExEle(U32 elementId, const S32* pSrcPivot, const BITMAPA* pSrcBitmap, S32 angle,
                         const S32* pDestPoint, GFX_RECT_T* pOutRect, ALPHACONTROL_T alphaControl,
                         LAYER_T layer);

#endif /* OUTIMAGE_H */
