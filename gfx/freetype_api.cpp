// FreeType side of the text renderer: the library, the cache manager (1 MiB for
// faces, sizes and bitmaps together), the charmap and small-bitmap caches, the
// face requester that opens the compiled-in fonts, and the glyph source the
// renderer draws from.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_MODULE_H

#include "freetype_api.h"
#include "text_glyph_source.h"
#include "text_run_cache.h"

#include <stdint.h>
#include <stdlib.h>

namespace
{
constexpr FT_ULong CACHE_BUDGET_BYTES = 0x100000;

const FTF_FONT_DATA_T* m_paFontData = nullptr;
U32 m_NumFonts = 0;
FT_Library m_FTLibrary = nullptr;
FTC_Manager m_FTCManager = nullptr;
FTC_CMapCache m_FTCCMapCache = nullptr;
FTC_SBitCache m_FTCSBitCache = nullptr;
U8 m_Initialised = 0;

// FreeType's memory: its own default, except that every block comes zeroed. The
// cache manager of this FreeType leaves its running weight as it finds it in a new
// block; a stale value there above the budget makes every new cache node flush all the
// others, so no glyph would survive from one call to the next.
void* ZeroedAlloc(FT_Memory, long size)
{
    return calloc(1, static_cast<size_t>(size));
}
void Free(FT_Memory, void* block)
{
    free(block);
}
void* Realloc(FT_Memory, long, long newSize, void* block)
{
    return realloc(block, static_cast<size_t>(newSize));
}
FT_MemoryRec_ m_FTMemory = {nullptr, ZeroedAlloc, Free, Realloc};

// FT_Init_FreeType over that memory: the library, every module FreeType was built
// with, and the properties of the environment.
FT_Error NewLibrary(FT_Library* pLibrary)
{
    const FT_Error error = FT_New_Library(&m_FTMemory, pLibrary);
    if (error != 0) return error;
    FT_Add_Default_Modules(*pLibrary);
    FT_Set_Default_Properties(*pLibrary);
    return 0;
}

// The face id is the row of the font table.
FTC_FaceID FaceId(U32 fontIndex)
{
    return reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(fontIndex));
}

FTC_ScalerRec Scaler(U32 fontIndex, U32 height)
{
    FTC_ScalerRec scaler;
    scaler.face_id = FaceId(fontIndex);
    scaler.width = 0;
    scaler.height = height;
    scaler.pixel = 1;
    scaler.x_res = 0;
    scaler.y_res = 0;
    return scaler;
}

BOOL FtIsReady(void)
{
    return m_Initialised != 0;
}
U32 FtNumFonts(void)
{
    return m_NumFonts;
}

/* The face is looked up on its own before any size of it: when the cache's sizes are
 * all taken, FreeType 2.12 makes a new size by recycling the oldest one, and if the face
 * then fails to open it frees that recycled size a second time. A face that opens
 * cannot fail there, and one that does not is refused here first. */
bool FaceOpens(U32 fontIndex)
{
    FT_Face face = nullptr;
    return FTC_Manager_LookupFace(m_FTCManager, FaceId(fontIndex), &face) == 0 && face != nullptr;
}

BOOL FtLookupSize(U32 fontIndex, U32 height, S32* pAscender, S32* pDescender, BOOL* pHasKerning)
{
    FTC_ScalerRec scaler = Scaler(fontIndex, height);
    FT_Size size = nullptr;
    // A font that FreeType cannot open, or a height of 0, gives no size: nothing
    // to draw.
    if (!FaceOpens(fontIndex)) return FALSE;
    if (FTC_Manager_LookupSize(m_FTCManager, &scaler, &size) != 0 || size == nullptr) return FALSE;
    *pAscender = static_cast<S32>(size->metrics.ascender);
    *pDescender = static_cast<S32>(size->metrics.descender);
    *pHasKerning = FT_HAS_KERNING(size->face) ? TRUE : FALSE;
    return TRUE;
}

U32 FtCharIndex(U32 fontIndex, U32 codePoint)
{
    return FTC_CMapCache_Lookup(m_FTCCMapCache, FaceId(fontIndex), 0, codePoint);
}

S32 FtKerning(U32 fontIndex, U32 height, U32 leftGlyph, U32 rightGlyph)
{
    // The size is looked up again for each pair: the bitmap lookups in between
    // may have evicted the size (and its face) from the cache, and this also
    // makes it the face's active size, which FT_KERNING_DEFAULT scales with.
    FTC_ScalerRec scaler = Scaler(fontIndex, height);
    FT_Size size = nullptr;
    if (!FaceOpens(fontIndex)) return 0;
    if (FTC_Manager_LookupSize(m_FTCManager, &scaler, &size) != 0 || size == nullptr) return 0;
    FT_Vector delta = {0, 0};
    if (FT_Get_Kerning(size->face, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return static_cast<S32>(delta.x);
}

BOOL FtLookupGlyph(U32 fontIndex, U32 height, U32 glyphIndex, FTF_GLYPH_BITMAP_T* pGlyph, void** ppNode)
{
    FTC_ScalerRec scaler = Scaler(fontIndex, height);
    FTC_SBit sbit = nullptr;
    FTC_Node node = nullptr;
    if (FTC_SBitCache_LookupScaler(m_FTCSBitCache, &scaler, FT_LOAD_RENDER, glyphIndex, &sbit, &node) != 0 ||
        sbit == nullptr)
    {
        return FALSE;
    }
    // The cache answers success for a glyph it could not load or whose metrics do
    // not fit its 8-bit fields, and marks it with no buffer but a nonzero size.
    // Such a glyph is a failure here, not an empty bitmap.
    if (sbit->buffer == nullptr && (sbit->width != 0 || sbit->height != 0))
    {
        if (node != nullptr) FTC_Node_Unref(node, m_FTCManager);
        return FALSE;
    }
    pGlyph->buffer = sbit->buffer;
    pGlyph->width = sbit->width;
    pGlyph->height = sbit->height;
    pGlyph->left = sbit->left;
    pGlyph->top = sbit->top;
    pGlyph->pitch = sbit->pitch;
    pGlyph->xadvance = sbit->xadvance;
    *ppNode = node;
    return TRUE;
}

void FtRelease(void* pNode)
{
    if (pNode != nullptr) FTC_Node_Unref(static_cast<FTC_Node>(pNode), m_FTCManager);
}

constexpr FTF_GLYPH_SOURCE_T FREETYPE_SOURCE = {FtIsReady, FtNumFonts,    FtLookupSize, FtCharIndex,
                                                FtKerning, FtLookupGlyph, FtRelease};
} // namespace

const FTF_GLYPH_SOURCE_T* FTFFreeTypeGlyphSource(void)
{
    return &FREETYPE_SOURCE;
}

FT_Error FTCFaceRequester(FTC_FaceID faceId, FT_Library library, FT_Pointer requestData, FT_Face* pFace)
{
    (void)requestData;
    // The renderer checks the row against the table before any lookup.
    const U32 row = static_cast<U32>(reinterpret_cast<uintptr_t>(faceId));
    const FTF_FONT_DATA_T& font = m_paFontData[row];
    return FT_New_Memory_Face(library, font.pFontData, static_cast<FT_Long>(*font.pFontDataLength), 0, pFace);
}

S32 FTFInit(const FTF_FONT_DATA_T* pFontTable, U32 numFonts)
{
    // Started once; a second call hands over the new table and drops every face,
    // size and bitmap cached from the old one.
    m_paFontData = pFontTable;
    m_NumFonts = numFonts;
    TextRunCacheClear(); // runs rendered from the old table
    if (m_Initialised)
    {
        FTC_Manager_Reset(m_FTCManager);
        return 0;
    }

    FT_Error error = NewLibrary(&m_FTLibrary);
    if (error != 0) return error;
    error = FTC_Manager_New(m_FTLibrary, 0, 0, CACHE_BUDGET_BYTES, FTCFaceRequester, nullptr, &m_FTCManager);
    if (error != 0) return error;
    error = FTC_CMapCache_New(m_FTCManager, &m_FTCCMapCache);
    if (error != 0) return error;
    error = FTC_SBitCache_New(m_FTCManager, &m_FTCSBitCache);
    if (error != 0) return error;
    m_Initialised = 1;
    return 0;
}
