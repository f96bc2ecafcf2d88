// The synthetic glyph source of the text tests (see synthetic_glyphs.h).
#include "synthetic_glyphs.h"

namespace
{
const FTF_GLYPH_SOURCE_T* m_previous = nullptr;
// Its address doubles as the node handle that LookupGlyph gives out and Release recognises, so no
// real nodes are needed.
int m_held = 0;
int m_lookups = 0;

// One block serves every solid shape, since each sets its pitch to its own width; the largest, 5 x
// 4, reads 20 of the 30 bytes.
const U8 FULL[6 * 5] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
const U8 GRADIENT[2 * 3] = {0, 64, 128, 255, 1, 0};

BOOL Ready(void)
{
    return TRUE;
}
U32 NumFonts(void)
{
    return kSynthFonts;
}

BOOL LookupSize(U32 font, U32 height, S32* pAsc, S32* pDesc, BOOL* pKern)
{
    if (font == kSynthBrokenFont || height == 0) return FALSE;
    *pAsc = kSynthAscent * 64 + 20; // 8.3 px: rounds down to 8
    *pDesc = -(kSynthDescent * 64); // D = 3
    *pKern = (font == kSynthKerningFont) ? TRUE : FALSE;
    return TRUE;
}

U32 CharIndex(U32, U32 cp)
{
    // Apart from 'X' the index is the code point itself, which lets Kerning and LookupGlyph
    // compare against character literals.
    return (cp == 'X') ? 0u : cp;
}

S32 Kerning(U32 font, U32, U32 l, U32 r)
{
    // In 1/64 px, 1000 is over 15 px, so a renderer that ignored pKern would visibly shift its
    // glyphs.
    if (font != kSynthKerningFont) return 1000; // must never be asked for
    if (l == 'A' && r == 'V') return -160;      // -2.5 px
    if (l == 'T' && r == 'o') return 80;        // +1.25 px
    return 0;
}

BOOL LookupGlyph(U32, U32, U32 g, FTF_GLYPH_BITMAP_T* p, void** ppNode)
{
    // Counted before the failure check: 'F' adds a lookup but no held node.
    ++m_lookups;
    if (g == 'F') return FALSE;
    if (g == 0)
        *p = {FULL, kMissingW, kMissingH, 0, kMissingH, kMissingW, kMissingAdvance};
    else if (g == 'g')
        *p = {FULL, 3, 6, 1, 3, 3, kGlyphAdvance};
    else if (g == '#')
        *p = {GRADIENT, 3, 2, 0, 2, 3, kGlyphAdvance};
    else if (g == 'M')
        *p = {FULL, 5, 4, 0, 4, 5, kGlyphAdvance};
    else if (g == ' ')
        *p = {nullptr, 0, 0, 0, 0, 0, kGlyphAdvance};
    else
        *p = {FULL, kGlyphW, kGlyphH, kGlyphLeft, kGlyphTop, kGlyphW, kGlyphAdvance};
    // Only a successful lookup holds a node, so the renderer owes one Release for each TRUE.
    ++m_held;
    *ppNode = &m_held;
    return TRUE;
}

void Release(void* node)
{
    if (node == &m_held) --m_held;
}

const FTF_GLYPH_SOURCE_T SOURCE = {Ready, NumFonts, LookupSize, CharIndex, Kerning, LookupGlyph, Release};
} // namespace

void SynthInstall()
{
    const FTF_GLYPH_SOURCE_T* prev = FTFSetGlyphSource(&SOURCE);
    if (prev != &SOURCE) m_previous = prev;
    SynthResetCounters();
}

void SynthUninstall()
{
    FTFSetGlyphSource(nullptr);
}
int SynthHeldNodes()
{
    return m_held;
}
int SynthLookups()
{
    return m_lookups;
}
void SynthResetCounters()
{
    // Reset only while no node is held; a later Release would take the count to -1.
    m_held = 0;
    m_lookups = 0;
}
