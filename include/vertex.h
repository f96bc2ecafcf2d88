/* Vertex list transforms (scale, translate, rotate) and the bounding-box fill. Source
 * and destination may be the same array. */
#ifndef VERTEX_H
#define VERTEX_H

#include "fixed_math.h"
#include "gfx_types.h"

void VertexScale(float xFactor, float yFactor, S32 count, const VERTEX_T* pSource, VERTEX_T* pDestination);
void VertexTranslate(S32 xOffset, S32 yOffset, S32 count, const VERTEX_T* pSource, VERTEX_T* pDestination);
/* Positive angles turn clockwise on the display. */
void VertexRotateRad(S32 centreX, S32 centreY, float angle, S32 count, const VERTEX_T* pSource,
                     VERTEX_T* pDestination);
void VertexFillEle(U32 elementId, S32 vertexCount, const VERTEX_T* pVertexArray, U16 rgbColour, U32 opacity,
                   LAYER_T layer);

static inline void VertexRotateDeg(S32 x, S32 y, float angleDeg, S32 count, const VERTEX_T* pSource,
                                   VERTEX_T* pDestination)
{
    VertexRotateRad(x, y, angleDeg * DEG2RADFACTOR, count, pSource, pDestination);
}

#endif /* VERTEX_H */
