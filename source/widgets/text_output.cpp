// Text output API of the kit: the current text and number font settings, and
// the functions that turn a point and alignments, or a framed box, into a text
// box for the renderer. A point's box reaches the far edge of the layer, so the
// renderer places the line against the point and clips it only where the layer
// ends.
#include "text_output.h"

#include "b_fill.h"
#include "freetype_api.h"
#include "gfx_types.h"

#include <algorithm>
#include <cstdint>

namespace
{
struct FontSettings
{
    FONT_INDEX_T fontIndex;
    U32 size;
    FTF_HORIZONTAL_ALIGNMENT_T align;
    U32 spacing;
};

FontSettings m_text = {FONT_INDEX_TTARIAL, 10, HORIZONTAL_ALIGNMENT_LEFT, 0};
FontSettings m_num = {FONT_INDEX_TTCOURIERBDNUM, 10, HORIZONTAL_ALIGNMENT_LEFT, 3};

void SetFont(FontSettings& s, FONT_INDEX_T fontIndex, U32 size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing)
{
    // An index that names no row keeps the current font; the rest still applies.
    if (static_cast<U32>(fontIndex) < static_cast<U32>(FONT_INDEX_END)) s.fontIndex = fontIndex;
    s.size = size;
    s.align = align;
    s.spacing = spacing;
}

S32 Clamp(S32 v, S32 lo, S32 hi)
{
    return (v < lo) ? lo : ((v > hi) ? hi : v);
}

// Horizontal extent of a point's box. A centred text's box is centred on x and
// reaches the far edge of the layer; a centred number's box stays inside the
// screen width.
void HorizontalExtent(S32 x, FTF_HORIZONTAL_ALIGNMENT_T align, bool keepInside, int* pLeft, int* pRight)
{
    const S32 last = gScreenWidth - 1;
    switch (align)
    {
        case HORIZONTAL_ALIGNMENT_RIGHT:
            *pLeft = 0;
            *pRight = x;
            break;
        case HORIZONTAL_ALIGNMENT_CENTRE:
            if ((x <= last / 2) != keepInside)
            {
                *pLeft = 2 * x - last;
                *pRight = last;
            }
            else
            {
                *pLeft = 0;
                *pRight = 2 * x;
            }
            break;
        default:
            *pLeft = x;
            *pRight = last;
            break;
    }
}

// Vertical extent: a top-aligned line starting on the visible screen stops at
// its last row, one starting in the key-bar band at the band's last row.
void VerticalExtent(S32 y, FTF_VERTICAL_ALIGNMENT_T align, int* pTop, int* pBottom)
{
    const S32 screenLast = gScreenHeight - 1;
    const S32 layerLast = 2 * gScreenHeight - 1;
    switch (align)
    {
        case VERTICAL_ALIGNMENT_TOP:
            *pTop = y;
            *pBottom = (y <= screenLast) ? screenLast : layerLast;
            break;
        case VERTICAL_ALIGNMENT_CENTRE:
            if (y <= screenLast)
            {
                *pTop = 2 * y - layerLast;
                *pBottom = layerLast;
            }
            else
            {
                *pTop = 0;
                *pBottom = 2 * y;
            }
            break;
        default:
            *pTop = 0;
            *pBottom = y;
            break;
    }
}

// Last column (row) of a box by its position and size. An edge beyond the int range
// is beyond the layer, where the int range's end is too.
S32 FarEdge(S32 start, S32 size)
{
    const S64 edge = static_cast<S64>(start) + size - 1;
    return static_cast<S32>(std::clamp<S64>(edge, INT32_MIN, INT32_MAX));
}

void DrawAtPoint(U32 elementId, S32 x, S32 y, const char* str, U32 fontIndex, U32 size,
                 FTF_HORIZONTAL_ALIGNMENT_T hAlign, FTF_VERTICAL_ALIGNMENT_T vAlign, U32 spacing, U16 colour,
                 U32 opacity, LAYER_T layer, bool keepInside)
{
    x = Clamp(x, 0, gScreenWidth - 1);
    y = Clamp(y, 0, 2 * gScreenHeight - 1);
    FTF_TEXTBOX_T box;
    HorizontalExtent(x, hAlign, keepInside, &box.Rect.Left, &box.Rect.Right);
    VerticalExtent(y, vAlign, &box.Rect.Top, &box.Rect.Bottom);
    box.FontIndex = fontIndex;
    box.FontHeight = size;
    box.Layer = layer;
    box.TextColour = colour;
    box.TextHorizontalAlignment = hAlign;
    box.TextVerticalAlignment = vAlign;
    box.CharSpacingAdjust = static_cast<int>(spacing);
    (void)FTFBlitTextBoxExEle(elementId, &box, str, opacity);
}
} // namespace

void TextSetFont(FONT_INDEX_T fontIndex, U32 font_size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing)
{
    SetFont(m_text, fontIndex, font_size, align, spacing);
}

void NumSetFont(FONT_INDEX_T fontIndex, U32 font_size, FTF_HORIZONTAL_ALIGNMENT_T align, U32 spacing)
{
    SetFont(m_num, fontIndex, font_size, align, spacing);
}

void outtextxyExEle(U32 elementId, S32 x, S32 y, const char* str, FONT_INDEX_T fontIndex, U32 font_size,
                    FTF_HORIZONTAL_ALIGNMENT_T hAlign, FTF_VERTICAL_ALIGNMENT_T vAlign, U32 spacing,
                    U16 colour, U32 opacity, LAYER_T layer)
{
    DrawAtPoint(elementId, x, y, str, static_cast<U32>(fontIndex), font_size, hAlign, vAlign, spacing, colour,
                opacity, layer, false);
}

void outtextxyftExEle(U32 elementId, S32 x, S32 y, const char* str, U16 colour, U32 opacity, LAYER_T layer)
{
    DrawAtPoint(elementId, x, y, str, m_text.fontIndex, m_text.size, m_text.align, VERTICAL_ALIGNMENT_TOP,
                m_text.spacing, colour, opacity, layer, false);
}

void outnumxyftExEle(U32 elementId, S32 x, S32 y, const char* str, U16 colour, U32 opacity, LAYER_T layer)
{
    DrawAtPoint(elementId, x, y, str, m_num.fontIndex, m_num.size, m_num.align, VERTICAL_ALIGNMENT_TOP,
                m_num.spacing, colour, opacity, layer, true);
}

void DrawTextBoxExEle(U32 elementId, S32 left, S32 top, S32 width, S32 height, THICKNESS_T border_thickness,
                      U16 border_colour, U32 font_size, U32 font_type, U16 font_colour, const char* str,
                      U32 opacity, LAYER_T layer)
{
    FTF_TEXTBOX_T box;
    box.Rect.Left = left;
    box.Rect.Top = top;
    box.Rect.Right = FarEdge(left, width);
    box.Rect.Bottom = FarEdge(top, height);
    // 0xFFFF: transparent in the front layer, white in the back layer.
    blockclearExEle(elementId, box.Rect.Left, box.Rect.Top, box.Rect.Right, box.Rect.Bottom, 0xFFFF, layer);
    if (border_thickness != NOCHANGE)
    {
        draw_windowEle(elementId, left, top, width, height, static_cast<S32>(border_thickness), border_colour,
                       layer);
    }
    box.FontIndex = font_type;
    box.FontHeight = font_size;
    box.Layer = layer;
    box.TextColour = font_colour;
    box.TextHorizontalAlignment = m_text.align;
    box.TextVerticalAlignment = VERTICAL_ALIGNMENT_TOP;
    box.CharSpacingAdjust = 0;
    (void)FTFBlitTextBoxExEle(elementId, &box, str, opacity);
}
