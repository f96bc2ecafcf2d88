/* Element records: a fixed pool of records in a hash table of buckets, each holding the
 * box drawn for an element id in the last composed frame (prevRect) and since then
 * (curRect). When the pool is exhausted, the boxes of the ids that found no record are
 * gathered in one spill record, and the ids themselves in a fixed set: an erase of a
 * spilled id erases the spill's previous box (more than needed, but no drawing is left
 * standing); an id that was never drawn has nothing to erase. */
#include <array>
#include "dirtyrect.h"
#include "elements.h"
#include "gfx_internal.h"

namespace
{
struct ELEMENT_T
{
    U32 id;
    GFX_RECT_T prevRect;
    GFX_RECT_T curRect;
    ELEMENT_T* next;
};

std::array<ELEMENT_T, ELEMENT_POOL_SIZE> m_elementFreePool;
ELEMENT_T* m_pElementFreeList = nullptr;
std::array<ELEMENT_T*, ELEMENT_HASH_SIZE> m_elementHashTab = {};
ELEMENT_T m_elementSpill;

/* Ids that drew while the pool was exhausted: open addressing over a power-of-two
 * table, kept at most half full so that every probe ends at a free slot. Beyond that an
 * id is not remembered and its drawing is not erased later, as with no spill at all. */
constexpr size_t kSpillSlots = 4096;
constexpr size_t kSpillIdsMax = kSpillSlots / 2;
std::array<U32, kSpillSlots> m_spilledIds;
size_t m_spilledCount = 0;
U32 m_uniqueId = ELEMENTID_DYNAMIC_BEGIN;
BOOL m_isElementInitialised = FALSE;

GFX_RECT_T _EmptyRect()
{
    return {gfx::width(), 0, 0, 0};
}
bool _IsEmpty(const GFX_RECT_T& r)
{
    return r.Left >= gfx::width();
}

void _ElementFreeAll()
{
    m_pElementFreeList = nullptr;
    for (size_t i = m_elementFreePool.size(); i-- > 0;)
    {
        m_elementFreePool[i].next = m_pElementFreeList;
        m_pElementFreeList = &m_elementFreePool[i];
    }
    m_elementHashTab.fill(nullptr);
    m_elementSpill = {ELEMENTID_INVALID, _EmptyRect(), _EmptyRect(), nullptr};
    /* ELEMENTID_INVALID never enters the set, so it marks a free slot. */
    m_spilledIds.fill(ELEMENTID_INVALID);
    m_spilledCount = 0;
}

size_t _SpillSlot(U32 id)
{
    size_t i = (id * 2654435761u) & (kSpillSlots - 1);
    while (m_spilledIds[i] != ELEMENTID_INVALID && m_spilledIds[i] != id)
        i = (i + 1) & (kSpillSlots - 1);
    return i;
}

bool _IsSpilled(U32 id)
{
    return m_spilledIds[_SpillSlot(id)] == id;
}

/* FALSE when the set is full and the id is not in it. */
bool _RememberSpilled(U32 id)
{
    const size_t i = _SpillSlot(id);
    if (m_spilledIds[i] == id) return true;
    if (m_spilledCount >= kSpillIdsMax) return false;
    m_spilledIds[i] = id;
    ++m_spilledCount;
    return true;
}

void _ElementInitOnce()
{
    if (m_isElementInitialised) return;
    _ElementFreeAll();
    m_uniqueId = ELEMENTID_DYNAMIC_BEGIN;
    m_isElementInitialised = TRUE;
}

ELEMENT_T* _ElementFind(U32 id)
{
    for (ELEMENT_T* e = m_elementHashTab[id % ELEMENT_HASH_SIZE]; e != nullptr; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

void _GrowCurRect(ELEMENT_T* e, const GFX_RECT_T& box)
{
    if (_IsEmpty(e->curRect))
        e->curRect = box;
    else
        GfxRectUnion(&e->curRect, &box);
}

/* The record whose previous box an erase of this id uses: its own, the spill's for an
 * id that spilled, none for an id that was never drawn. */
const ELEMENT_T* _ElementForErase(U32 id)
{
    const ELEMENT_T* e = _ElementFind(id);
    if (e == nullptr && _IsSpilled(id)) e = &m_elementSpill;
    return e;
}
} // namespace

U32 ElementGetNewId(void)
{
    if (!m_isElementInitialised)
    {
        _ElementInitOnce();
        m_uniqueId = ELEMENTID_DYNAMIC_BEGIN + 1;
        return m_uniqueId;
    }
    if (m_uniqueId >= 0xFFFFFFFEu || m_uniqueId < ELEMENTID_STATIC_END)
        m_uniqueId = ELEMENTID_DYNAMIC_BEGIN;
    else
        ++m_uniqueId;
    return m_uniqueId;
}

void ElementResetAll(void)
{
    _ElementInitOnce();
    _ElementFreeAll();
}

void ElementUpdateFromRect(U32 elementId, const GFX_RECT_T* pRect)
{
    _ElementInitOnce();
    if (elementId == ELEMENTID_INVALID || pRect == nullptr) return;
    ELEMENT_T* e = _ElementFind(elementId);
    if (e != nullptr)
    {
        _GrowCurRect(e, *pRect);
        return;
    }
    if (m_pElementFreeList == nullptr)
    {
        if (_RememberSpilled(elementId)) _GrowCurRect(&m_elementSpill, *pRect);
        return;
    }
    e = m_pElementFreeList;
    m_pElementFreeList = e->next;
    e->id = elementId;
    e->prevRect = _EmptyRect();
    e->curRect = *pRect;
    ELEMENT_T*& head = m_elementHashTab[elementId % ELEMENT_HASH_SIZE];
    e->next = head;
    head = e;
}

void ElementUpdate(U32 elementId, S32 left, S32 top, S32 right, S32 bottom)
{
    const GFX_RECT_T box = {left, top, right, bottom};
    ElementUpdateFromRect(elementId, &box);
}

void ElementFillPrevRect(U32 elementId, U16 colour, LAYER_T layer)
{
    _ElementInitOnce();
    if (elementId == ELEMENTID_INVALID || !gfx::screen_ok()) return;
    const ELEMENT_T* e = _ElementForErase(elementId);
    if (e == nullptr || _IsEmpty(e->prevRect)) return;
    const GFX_RECT_T prev = e->prevRect;
    const S32 w = gfx::width();
    const S32 rows = gfx::layer_rows();
    const S32 left = gfx::clamp(prev.Left, 0, w - 1);
    const S32 right = gfx::clamp(prev.Right, 0, w - 1);
    const S32 top = gfx::clamp(prev.Top, 0, rows - 1);
    const S32 bottom = gfx::clamp(prev.Bottom, 0, rows - 1);
    if (right >= left)
    {
        U16* buf = gfx::layer_buffer(layer);
        for (S32 y = top; y <= bottom; ++y)
            gfx::fill_span(&buf[y * w + left], right - left + 1, colour);
    }
    DirtyRectAddFromRect(&prev);
}

BOOL ElementGetPrevRect(U32 elementId, GFX_RECT_T* pRect)
{
    _ElementInitOnce();
    if (pRect == nullptr || elementId == ELEMENTID_INVALID) return FALSE;
    const ELEMENT_T* e = _ElementForErase(elementId);
    if (e == nullptr || _IsEmpty(e->prevRect)) return FALSE;
    *pRect = e->prevRect;
    return TRUE;
}

void ElementFlip(void)
{
    _ElementInitOnce();
    auto flip = [](ELEMENT_T* e)
    {
        if (_IsEmpty(e->curRect)) return;
        e->prevRect = e->curRect;
        e->curRect = _EmptyRect();
    };
    for (ELEMENT_T* head : m_elementHashTab)
        for (ELEMENT_T* e = head; e != nullptr; e = e->next)
            flip(e);
    flip(&m_elementSpill);
}
