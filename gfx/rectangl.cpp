/* Rectangle outlines: top, left side, bottom, right side, each a line of the given
 * thickness and style. The sides run between y1 + 1 and y2 - 1 as given. */
#include "hline.h"
#include "rectangl.h"
#include "vline.h"

void rectangleExEle(U32 elementId, S32 x1, S32 y1, S32 x2, S32 y2, THICKNESS_T thickness, LINESTYLE_T style,
                    U16 rgbColour, U32 opacity, LAYER_T layer)
{
    hlineExEle(elementId, x1, y1, x2, thickness, style, rgbColour, opacity, layer);
    vlineExEle(elementId, x1, y1 + 1, y2 - 1, thickness, style, rgbColour, opacity, layer);
    hlineExEle(elementId, x1, y2, x2, thickness, style, rgbColour, opacity, layer);
    vlineExEle(elementId, x2, y1 + 1, y2 - 1, thickness, style, rgbColour, opacity, layer);
}
