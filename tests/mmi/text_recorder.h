/* Stand-in for the kit's text output in the widget tests: records every text call (the
 * font settings and each string with its position), so a test checks where a widget puts
 * its captions without depending on glyph rendering. */
#ifndef MMI_TEST_TEXT_RECORDER_H
#define MMI_TEST_TEXT_RECORDER_H

#include <string>
#include <vector>
#include "kit_types.h"

struct TextCall
{
    U32 elementId;
    S32 x;
    S32 y;
    std::string text;
    U16 colour;
    U32 opacity;
    LAYER_T layer;
    /* The font settings in force when the text was drawn. */
    FONT_INDEX_T fontIndex;
    U32 fontSize;
    FTF_HORIZONTAL_ALIGNMENT_T align;
    U32 spacing;
};

std::vector<TextCall> textCalls(void);
void clearTextCalls(void);

#endif /* MMI_TEST_TEXT_RECORDER_H */
