/* Circular arcs, opaque, counter-clockwise from the start to the end angle (degrees, 0
 * pointing right, 90 up); the line width grows inward from the radius. */
#ifndef DRAWARC_H
#define DRAWARC_H

#include "gfx_types.h"

void gfDrawArcExEle(U32 elementId, S32 xc, S32 yc, U32 radius, float start_angle, float end_angle,
                    U32 ucLineWidth, U16 rgbColour, LAYER_T layer);

static inline void gfDrawArcEx(S32 xc, S32 yc, U32 radius, float start_angle, float end_angle,
                               U32 ucLineWidth, U16 rgbColour, LAYER_T layer)
{
    gfDrawArcExEle(ELEMENTID_INVALID, xc, yc, radius, start_angle, end_angle, ucLineWidth, rgbColour, layer);
}

#endif /* DRAWARC_H */
