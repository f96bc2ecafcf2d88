/* Rectangle outlines: top, left side, bottom, right side, each a line of the given
 * thickness and style. The sides run between y1 + 1 and y2 - 1 as given. */
#include "gfx_internal.h"
#include "hline.h"
#include "rectangl.h"
#include "vline.h"

namespace
{
/* v + d held to the S32 range: the lines clamp into the layer anyway. */
S32 add_sat(S32 v, S32 d) { return static_cast<S32>(gfx::clamp64(static_cast<S64>(v) + d, INT32_MIN, INT32_MAX)); }
} // namespace

void rectangleExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, THICKNESS_T thickness, LINESTYLE_T style,
                    U16 rgbColour, U32 opacity, LAYER_T layer)
{
    const S32 sideTop = add_sat(y1, 1);
    const S32 sideBottom = add_sat(y2, -1);
    hlineExEle(elementId, x1, y1, x2, thickness, style, rgbColour, opacity, layer);
    vlineExEle(elementId, x1, sideTop, sideBottom, thickness, style, rgbColour, opacity, layer);
    hlineExEle(elementId, x1, y2, x2, thickness, style, rgbColour, opacity, layer);
    vlineExEle(elementId, x2, sideTop, sideBottom, thickness, style, rgbColour, opacity, layer);
}
