/* Anti-aliased lines, closed outlines and filled polygons in 16.16 fixed point. */
#ifndef ANTIALIAS_H
#define ANTIALIAS_H

#include "gfx_types.h"

/* Declares the anti-aliased drawing calls, which take an element id, a colour, an opacity and a
   target layer, plus an inline shorthand for polygons drawn without an element. */
void LineAAEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, U16 rgbColour, U32 opacity, LAYER_T layer);
void PolyStrokeAAEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                     LAYER_T layer);
void PolyFillAAEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                   LAYER_T layer);

/* Forwards to PolyFillAAEle with ELEMENTID_INVALID as the element id. */
static inline void PolyFillAA(S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                              LAYER_T layer)
{
    PolyFillAAEle(ELEMENTID_INVALID, vertexCount, pVertexArray, rgbColour, opacity, layer);
}

#endif /* ANTIALIAS_H */
