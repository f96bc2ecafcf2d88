// The text renderer's drawing: collect the glyphs of one UTF-8 line (kerning,
// spacing), or take them from the cache of glyph runs when the text was drawn
// before, place the line in its box by the two alignments, clip every glyph to the
// box and the layer, and blend its coverage into the layer with the opacity.
#include "freetype_api.h"

#include "alphablend.h"
#include "dirtyrect.h"
#include "elements.h"
#include "lcd_buffer.h"
#include "text_glyph_source.h"
#include "text_run_cache.h"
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

// The collected glyphs: pen positions (pixels from the start of the line, before
// alignment) and bitmaps, and the source's nodes that keep the bitmaps alive.
using GlyphList = std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS>;
using NodeList = std::array<void*, FTF_MAX_GLYPHS>;

// Whole pixels of a 26.6 value, rounded down (arithmetic shift).
constexpr S64 FloorPixels(S64 v26_6)
{
    return v26_6 >> 6;
}

// The line's geometry is worked out in 64 bits: box edges anywhere in the int range,
// and a pen moved by any spacing over the whole glyph list, cannot overflow there.
// What lies beyond the int range lies beyond the layer.
S64 StartColumn(const FTF_TEXTBOX_T& box, S64 width)
{
    const S64 left = box.Rect.Left;
    const S64 right = box.Rect.Right;
    switch (box.TextHorizontalAlignment)
    {
        case HORIZONTAL_ALIGNMENT_CENTRE:
            return left + (right - left) / 2 - width / 2;
        case HORIZONTAL_ALIGNMENT_RIGHT:
            return right - width;
        default:
            return left;
    }
}

S64 BaselineRow(const FTF_TEXTBOX_T& box, S64 ascent, S64 descent)
{
    const S64 top = box.Rect.Top;
    const S64 bottom = box.Rect.Bottom;
    switch (box.TextVerticalAlignment)
    {
        case VERTICAL_ALIGNMENT_TOP:
            return top + ascent;
        case VERTICAL_ALIGNMENT_CENTRE:
            // The ascent, not ascent plus descent, is centred in the box.
            return bottom - ((bottom - top - ascent) >> 1);
        default:
            return bottom - descent;
    }
}

struct Clip
{
    S32 left, top, right, bottom;
};

// Blends one glyph's coverage into the layer inside the clip.
void DrawGlyph(const FTF_GLYPH_BITMAP_T& g, S64 x0, S64 r0, const Clip& clip, const FTF_TEXTBOX_T& box,
               U32 opacity, U32 factor)
{
    if (g.buffer == nullptr || g.width <= 0 || g.height <= 0) return;
    if (x0 > clip.right || x0 + g.width - 1 < clip.left || r0 > clip.bottom || r0 + g.height - 1 < clip.top)
        return;
    // Inside the clip every coordinate is a layer coordinate again.
    const S32 cx0 = static_cast<S32>(std::max<S64>(x0, clip.left));
    const S32 cx1 = static_cast<S32>(std::min<S64>(x0 + g.width - 1, clip.right));
    const S32 cr0 = static_cast<S32>(std::max<S64>(r0, clip.top));
    const S32 cr1 = static_cast<S32>(std::min<S64>(r0 + g.height - 1, clip.bottom));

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

enum class Collected
{
    NO_SIZE, // the font cannot be had at this height
    WHOLE,   // every glyph's bitmap was had
    PART     // some were left out
};

// Collects the glyphs of the text from the source: kerning and spacing between them,
// held until drawn. The list holds what a widget text can hold; a longer text is cut
// there.
Collected Collect(const FTF_GLYPH_SOURCE_T& src, const FTF_TEXTBOX_T& box, const char* pText,
                  TEXT_RUN_LINE_T* pLine, GlyphList& glyphs, NodeList& nodes)
{
    const U32 font = box.FontIndex;
    const U32 height = box.FontHeight;
    BOOL hasKerning = FALSE;
    if (!src.lookupSize(font, height, &pLine->ascender, &pLine->descender, &hasKerning))
        return Collected::NO_SIZE;

    Collected result = Collected::WHOLE;
    U32 count = 0;
    S64 pen = 0;
    U32 previous = 0;
    const char* p = pText;
    while (count < glyphs.size())
    {
        U32 codePoint = 0;
        const U32 used = Utf8DecodeNext(p, &codePoint);
        if (used == 0) break;
        p += used;
        const U32 glyphIndex = src.charIndex(font, codePoint);
        if (previous != 0)
        {
            if (hasKerning && glyphIndex != 0)
                pen += FloorPixels(src.kerning(font, height, previous, glyphIndex));
            pen += box.CharSpacingAdjust;
        }
        TEXT_RUN_GLYPH_T& e = glyphs[count];
        e.pen = pen;
        nodes[count] = nullptr;
        if (!src.lookupGlyph(font, height, glyphIndex, &e.bitmap, &nodes[count]))
        {
            result = Collected::PART;
            continue;
        }
        previous = glyphIndex;
        ++count;
        pen += e.bitmap.xadvance;
    }
    pLine->count = count;
    pLine->width = pen;
    return result;
}
} // namespace

const FTF_GLYPH_SOURCE_T* FTFSetGlyphSource(const FTF_GLYPH_SOURCE_T* pSource)
{
    const FTF_GLYPH_SOURCE_T* previous = Source();
    m_source = pSource;
    // Runs rendered by another source are not this one's.
    TextRunCacheClear();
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

    // A text drawn before comes from the run cache; otherwise from the source, and a
    // run that came whole goes into the cache.
    GlyphList glyphs;
    NodeList nodes;
    TEXT_RUN_LINE_T line;
    const TEXT_RUN_KEY_T key = TextRunKey(box.FontIndex, box.FontHeight, box.CharSpacingAdjust, pText);
    const bool cached = TextRunFind(&key, &line, glyphs) != FALSE;
    if (!cached)
    {
        const Collected collected = Collect(*src, box, pText, &line, glyphs, nodes);
        // A font that cannot be had at this height draws nothing, like an unknown
        // row.
        if (collected == Collected::NO_SIZE) return 0;
        if (collected == Collected::WHOLE) TextRunStore(&key, &line, std::span(glyphs).first(line.count));
    }
    const U32 count = line.count;

    // Place the line.
    const S64 start = StartColumn(box, line.width);
    const S64 baseline =
        BaselineRow(box, FloorPixels(line.ascender), FloorPixels(-static_cast<S64>(line.descender)));

    const S32 W = gScreenWidth;
    const S32 H = gScreenHeight;
    const Clip clip = {std::max(0, box.Rect.Left), std::max(0, box.Rect.Top), std::min(W - 1, box.Rect.Right),
                       std::min(2 * H - 1, box.Rect.Bottom)};
    // The opacity factor is formed once; full coverage then gives 2, 25, 63, 127,
    // 191 and 252 for opacities 1, 10, 25, 50, 75 and 99.
    const U32 factor = (opacity >= 100u) ? 65536u : (opacity * 65536u) / 100u;

    S64 reportLeft = W, reportTop = H, reportRight = 0, reportBottom = 0;
    for (U32 i = 0; i < count; ++i)
    {
        const TEXT_RUN_GLYPH_T& e = glyphs[i];
        const S64 x0 = start + e.pen + e.bitmap.left;
        const S64 r0 = baseline - e.bitmap.top;
        // The report box covers every collected glyph, also those the clip hides.
        reportLeft = std::min(reportLeft, x0);
        reportTop = std::min(reportTop, r0);
        reportRight = std::max(reportRight, x0 + e.bitmap.width - 1);
        reportBottom = std::max(reportBottom, r0 + e.bitmap.height - 1);
        DrawGlyph(e.bitmap, x0, r0, clip, box, opacity, factor);
        if (!cached) src->release(nodes[i]);
    }

    // Edges beyond the int range are beyond the layer; the dirty list clamps them.
    const auto edge = [](S64 v) { return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); };
    const GFX_RECT_T report = {edge(reportLeft), edge(reportTop), edge(reportRight), edge(reportBottom)};
    DirtyRectAddFromRect(&report);
    ElementUpdateFromRect(elementId, &report);
    return count;
}
