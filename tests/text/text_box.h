/* A text box for the renderer's tests: rectangle, font row, height, colour and layer;
 * left- and top-aligned with no spacing unless given. */
#ifndef TEXT_TEST_BOX_H
#define TEXT_TEST_BOX_H

#include "freetype_api.h"

inline FTF_TEXTBOX_T TextBox(int left, int top, int right, int bottom, U32 font, U32 height,
                             U16 colour = 0xFFFE, LAYER_T layer = LAYER1,
                             FTF_HORIZONTAL_ALIGNMENT_T h = HORIZONTAL_ALIGNMENT_LEFT,
                             FTF_VERTICAL_ALIGNMENT_T v = VERTICAL_ALIGNMENT_TOP, int spacing = 0)
{
    FTF_TEXTBOX_T box;
    box.Rect = {left, top, right, bottom};
    box.FontIndex = font;
    box.FontHeight = height;
    box.Layer = layer;
    box.TextColour = colour;
    box.TextHorizontalAlignment = h;
    box.TextVerticalAlignment = v;
    box.CharSpacingAdjust = spacing;
    return box;
}

#endif /* TEXT_TEST_BOX_H */
