// The text renderer's drawing: collect the glyphs of one UTF-8 line (kerning,
// spacing), place the line in its box by the two alignments, clip every glyph
// to the box and the layer, and blend its coverage into the layer with the
// opacity.
#include "freetype_api.h"

#include "alphablend.h"
#include "dirtyrect.h"
#include "elements.h"
#include "lcd_buffer.h"
#include "text_glyph_source.h"
#include "utf8_decode.h"

#include <algorithm>
#include <array>

namespace
{
const FTF_GLYPH_SOURCE_T* m_source = nullptr;

const FTF_GLYPH_SOURCE_T* Source()
{
    return (m_source != nullptr) ? m_source : FTFFreeTypeGlyphSource();
}

struct GlyphEntry
{
    U32 glyphIndex;
    S32 pen; // pixels from the start of the line, before alignment
    FTF_GLYPH_BITMAP_T bitmap;
    void* node;
};

// Whole pixels of a 26.6 value, rounded down (arithmetic shift).
constexpr S32 FloorPixels(S32 v26_6)
{
    return v26_6 >> 6;
}

S32 StartColumn(const FTF_TEXTBOX_T& box, S32 width)
{
    switch (box.TextHorizontalAlignment)
    {
        case HORIZONTAL_ALIGNMENT_CENTRE:
            return box.Rect.Left + (box.Rect.Right - box.Rect.Left) / 2 - width / 2;
        case HORIZONTAL_ALIGNMENT_RIGHT:
            return box.Rect.Right - width;
        default:
            return box.Rect.Left;
    }
}

S32 BaselineRow(const FTF_TEXTBOX_T& box, S32 ascent, S32 descent)
{
    switch (box.TextVerticalAlignment)
    {
        case VERTICAL_ALIGNMENT_TOP:
            return box.Rect.Top + ascent;
        case VERTICAL_ALIGNMENT_CENTRE:
            // The ascent, not ascent plus descent, is centred in the box.
            return box.Rect.Bottom - ((box.Rect.Bottom - box.Rect.Top - ascent) >> 1);
        default:
            return box.Rect.Bottom - descent;
    }
}

struct Clip
{
    S32 left, top, right, bottom;
};

// Blends one glyph's coverage into the layer inside the clip.
void DrawGlyph(const FTF_GLYPH_BITMAP_T& g, S32 x0, S32 r0, const Clip& clip, const FTF_TEXTBOX_T& box,
               U32 opacity, U32 factor)
{
    if (g.buffer == nullptr || g.width <= 0 || g.height <= 0) return;
    const S32 cx0 = std::max(x0, clip.left);
    const S32 cx1 = std::min(x0 + g.width - 1, clip.right);
    const S32 cr0 = std::max(r0, clip.top);
    const S32 cr1 = std::min(r0 + g.height - 1, clip.bottom);
    if (cx0 > cx1 || cr0 > cr1) return;

    const U16 colour = box.TextColour;
    const U32 red = (colour >> 11) & 0x1Fu;
    const U32 green = (colour >> 5) & 0x3Fu;
    const U32 blue = colour & 0x1Fu;
    const bool back = (box.Layer == LAYER1);
    U16* const layer = back ? Layer1Buffer : Layer2Buffer;
    const S32 stride = gScreenWidth;

    for (S32 r = cr0; r <= cr1; ++r)
    {
        const U8* coverage = g.buffer + (r - r0) * g.pitch + (cx0 - x0);
        U16* dest = layer + r * stride + cx0;
        const U16* under = Layer1Buffer + r * stride + cx0;
        for (S32 x = cx0; x <= cx1; ++x, ++coverage, ++dest, ++under)
        {
            const U32 c = *coverage;
            if (c == 0) continue;
            const U32 a = (opacity >= 100u) ? c : ((factor * c) >> 16);
            if (a == 0) continue;
            if (a == 255u)
            {
                *dest = colour;
                continue;
            }
            // In the front layer a transparent pixel blends against what the viewer
            // sees there: the back layer's pixel.
            const U16 d = (!back && *dest == ALPHA_COLOR) ? *under : *dest;
            *dest = AlphaBlendComponents(d, red, green, blue, a);
        }
    }
}
} // namespace

const FTF_GLYPH_SOURCE_T* FTFSetGlyphSource(const FTF_GLYPH_SOURCE_T* pSource)
{
    const FTF_GLYPH_SOURCE_T* previous = Source();
    m_source = pSource;
    return previous;
}

U32 FTFBlitTextBoxExEle(U32 elementId, const FTF_TEXTBOX_T* pTextBox, const char* pText, U32 opacity)
{
    const FTF_GLYPH_SOURCE_T* src = Source();
    if (pTextBox == nullptr || pText == nullptr || opacity == 0 || !src->isReady() ||
        pTextBox->FontIndex >= src->numFonts())
    {
        return 0;
    }
    const FTF_TEXTBOX_T& box = *pTextBox;
    const U32 font = box.FontIndex;
    const U32 height = box.FontHeight;

    S32 ascender = 0;
    S32 descender = 0;
    BOOL hasKerning = FALSE;
    // A font that cannot be had at this height draws nothing, like an unknown
    // row.
    if (!src->lookupSize(font, height, &ascender, &descender, &hasKerning)) return 0;

    // Collect the glyphs. The list holds what a widget text can hold; a longer
    // text is cut there.
    std::array<GlyphEntry, FTF_MAX_GLYPHS> glyphs;
    U32 count = 0;
    S32 pen = 0;
    U32 previous = 0;
    const char* p = pText;
    while (count < glyphs.size())
    {
        U32 codePoint = 0;
        const U32 used = Utf8DecodeNext(p, &codePoint);
        if (used == 0) break;
        p += used;
        const U32 glyphIndex = src->charIndex(font, codePoint);
        if (previous != 0)
        {
            if (hasKerning && glyphIndex != 0)
                pen += FloorPixels(src->kerning(font, height, previous, glyphIndex));
            pen += box.CharSpacingAdjust;
        }
        GlyphEntry& e = glyphs[count];
        e.glyphIndex = glyphIndex;
        e.pen = pen;
        e.node = nullptr;
        if (!src->lookupGlyph(font, height, glyphIndex, &e.bitmap, &e.node)) continue;
        previous = glyphIndex;
        ++count;
        pen += e.bitmap.xadvance;
    }

    // Place the line.
    const S32 width = pen;
    const S32 start = StartColumn(box, width);
    const S32 baseline = BaselineRow(box, FloorPixels(ascender), FloorPixels(-descender));

    const S32 W = gScreenWidth;
    const S32 H = gScreenHeight;
    const Clip clip = {std::max(0, box.Rect.Left), std::max(0, box.Rect.Top), std::min(W - 1, box.Rect.Right),
                       std::min(2 * H - 1, box.Rect.Bottom)};
    // The opacity factor is formed once; full coverage then gives 2, 25, 63, 127,
    // 191 and 252 for opacities 1, 10, 25, 50, 75 and 99.
    const U32 factor = (opacity >= 100u) ? 65536u : (opacity * 65536u) / 100u;

    GFX_RECT_T report = {W, H, 0, 0};
    for (U32 i = 0; i < count; ++i)
    {
        const GlyphEntry& e = glyphs[i];
        const S32 x0 = start + e.pen + e.bitmap.left;
        const S32 r0 = baseline - e.bitmap.top;
        // The report box covers every collected glyph, also those the clip hides.
        report.Left = std::min(report.Left, x0);
        report.Top = std::min(report.Top, r0);
        report.Right = std::max(report.Right, x0 + e.bitmap.width - 1);
        report.Bottom = std::max(report.Bottom, r0 + e.bitmap.height - 1);
        DrawGlyph(e.bitmap, x0, r0, clip, box, opacity, factor);
        src->release(e.node);
    }

    DirtyRectAddFromRect(&report);
    ElementUpdateFromRect(elementId, &report);
    return count;
}
