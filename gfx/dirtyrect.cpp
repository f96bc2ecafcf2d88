/* Dirty rectangles: a fixed pool of list entries and three lists, one per display
 * buffer. A rectangle goes onto all three lists; each composed frame consumes one.
 * When the pool runs out, the list that could not take a rectangle is given up and
 * marked overflowed: the frame that consumes it is composed whole, so no display buffer
 * keeps stale pixels. */
#include <array>
#include "dirtyrect.h"
#include "gfx_internal.h"

namespace
{
std::array<DIRTYRECT_T, DIRTYRECT_POOL_SIZE> m_dirtyRectFreePool;
DIRTYRECT_T* m_pDirtyRectFreeList = nullptr;
std::array<DIRTYRECT_T*, DIRTYRECT_LIST_COUNT> m_pDirtyRectLists = {};
std::array<BOOL, DIRTYRECT_LIST_COUNT> m_isDirtyRectListOverflowed = {};
U32 m_curDirtyRectListIndex = 0;
BOOL m_isDirtyRectEnabled = TRUE;
BOOL m_isDirtyRectDebugEnabled = FALSE;
BOOL m_isDirtyRectInitialised = FALSE;

void _DirtyRectInitOnce()
{
    if (m_isDirtyRectInitialised) return;
    m_pDirtyRectFreeList = nullptr;
    for (size_t i = m_dirtyRectFreePool.size(); i-- > 0;)
    {
        m_dirtyRectFreePool[i].next = m_pDirtyRectFreeList;
        m_pDirtyRectFreeList = &m_dirtyRectFreePool[i];
    }
    m_pDirtyRectLists.fill(nullptr);
    m_isDirtyRectListOverflowed.fill(FALSE);
    m_curDirtyRectListIndex = 0;
    m_isDirtyRectEnabled = TRUE;
    m_isDirtyRectInitialised = TRUE;
}

void _DirtyRectFreeList(U32 listIndex)
{
    DIRTYRECT_T* p = m_pDirtyRectLists[listIndex];
    while (p != nullptr)
    {
        DIRTYRECT_T* next = p->next;
        p->next = m_pDirtyRectFreeList;
        m_pDirtyRectFreeList = p;
        p = next;
    }
    m_pDirtyRectLists[listIndex] = nullptr;
}

/* The rectangle test of the composition, inlined here: the merge runs it for nearly
 * every pair of entries, many times per frame. */
inline bool _Intersect(const GFX_RECT_T& a, const GFX_RECT_T& b)
{
    const bool x = (b.Left <= a.Left && a.Left <= b.Right) || (a.Left <= b.Left && b.Left <= a.Right);
    const bool y = (b.Top <= a.Top && a.Top <= b.Bottom) || (a.Top <= b.Top && b.Top <= a.Bottom);
    return x && y;
}

void _DirtyRectAddNew(GFX_RECT_T r)
{
    if (!gfx::screen_ok()) return;
    const S32 w = gfx::width();
    const S32 h = gfx::height();
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
    if (r.Right >= w) r.Right = w - 1;
    if (r.Bottom >= h) r.Bottom = h - 1;
    if (r.Right < r.Left || r.Bottom < r.Top) return;

    for (U32 list = 0; list < DIRTYRECT_LIST_COUNT; ++list)
    {
        if (m_isDirtyRectListOverflowed[list]) continue; /* composed whole anyway */
        if (m_pDirtyRectFreeList == nullptr)
        {
            /* Give this list up: its frame is composed whole, and its entries serve the
             * lists that can still be tracked. */
            _DirtyRectFreeList(list);
            m_isDirtyRectListOverflowed[list] = TRUE;
            continue;
        }
        DIRTYRECT_T* e = m_pDirtyRectFreeList;
        m_pDirtyRectFreeList = e->next;
        e->rect = r;
        e->next = m_pDirtyRectLists[list];
        m_pDirtyRectLists[list] = e;
    }
}
} // namespace

void DirtyRectInit(void)
{
    _DirtyRectInitOnce();
}

void DirtyRectEnable(BOOL enabled)
{
    _DirtyRectInitOnce();
    m_isDirtyRectEnabled = enabled ? TRUE : FALSE;
}

BOOL DirtyRectIsEnabled(void)
{
    _DirtyRectInitOnce();
    return m_isDirtyRectEnabled;
}

BOOL DirtyRectIsDebugEnabled(void)
{
    _DirtyRectInitOnce();
    return m_isDirtyRectDebugEnabled;
}

void DirtyRectDebugEnable(BOOL enabled)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return;
    m_isDirtyRectDebugEnabled = enabled ? TRUE : FALSE;
    if (!enabled) _DirtyRectAddNew({0, 0, gfx::width() - 1, gfx::height() - 1});
}

void DirtyRectAdd(S32 left, S32 top, S32 right, S32 bottom)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return;
    _DirtyRectAddNew({left, top, right, bottom});
}

void DirtyRectAddFromRect(const GFX_RECT_T* pRect)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled || pRect == nullptr) return;
    _DirtyRectAddNew(*pRect);
}

/* The merge is defined as: take the head; at the first later entry that intersects it,
 * grow it by that entry, free the entry and start again at the head; when nothing
 * after an entry intersects it, go on with its successor. Whatever the order in which
 * intersecting entries are merged, the end is the same set of rectangles (every
 * rectangle of one order's result lies inside one of the other's, and they are disjoint
 * within each), and each stands where the newest rectangle of its group stood. So the
 * list is merged in one walk: the entries before the walk form a merged prefix, each
 * next entry is merged into the prefix entry that it meets (it lies after it) or joins
 * the prefix, and a prefix entry that grew is merged on with the others it now meets,
 * the earlier of two keeping its place. Each entry is compared with the prefix only,
 * a few merged boxes on a typical screen, not with every entry after it. */
namespace
{
inline bool _Contains(const GFX_RECT_T& outer, const GFX_RECT_T& inner)
{
    return outer.Left <= inner.Left && inner.Right <= outer.Right && outer.Top <= inner.Top &&
           inner.Bottom <= outer.Bottom;
}

inline void _FreeEntry(DIRTYRECT_T* e)
{
    e->next = m_pDirtyRectFreeList;
    m_pDirtyRectFreeList = e;
}

/* g, an entry of the merged prefix head .. *ppTail, grew: merge it with every other
 * prefix entry that it meets now, until the prefix is disjoint again. */
void _SettleGrown(DIRTYRECT_T* head, DIRTYRECT_T** ppTail, DIRTYRECT_T* g)
{
    for (;;)
    {
        DIRTYRECT_T* prev = nullptr;
        bool passedG = false;
        DIRTYRECT_T* p = head;
        for (;; prev = p, p = p->next)
        {
            if (p == g)
                passedG = true;
            else if (_Intersect(g->rect, p->rect))
                break;
            if (p == *ppTail) return; /* g meets no other entry */
        }
        if (passedG)
        {
            /* p lies after g: g takes it over */
            GfxRectUnion(&g->rect, &p->rect);
            prev->next = p->next;
            if (p == *ppTail) *ppTail = prev;
            _FreeEntry(p);
        }
        else
        {
            /* p lies before g: p takes g over */
            DIRTYRECT_T* prevOfG = p;
            while (prevOfG->next != g)
                prevOfG = prevOfG->next;
            GfxRectUnion(&p->rect, &g->rect);
            prevOfG->next = g->next;
            if (g == *ppTail) *ppTail = prevOfG;
            _FreeEntry(g);
            g = p;
        }
    }
}
} // namespace

void DirtyRectFixup(void)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return;
    DIRTYRECT_T* const head = m_pDirtyRectLists[m_curDirtyRectListIndex];
    if (head == nullptr) return;
    /* The head never goes: it is the newest entry of its group. */
    DIRTYRECT_T* tail = head;
    while (tail->next != nullptr)
    {
        DIRTYRECT_T* e = tail->next;
        DIRTYRECT_T* g = head;
        while (g != nullptr && !_Intersect(g->rect, e->rect))
            g = (g == tail) ? nullptr : g->next;
        if (g == nullptr)
        {
            tail = e; /* meets nothing merged so far */
            continue;
        }
        tail->next = e->next;
        if (_Contains(g->rect, e->rect))
        {
            _FreeEntry(e); /* nothing grows: the prefix stays disjoint */
            continue;
        }
        GfxRectUnion(&g->rect, &e->rect);
        _FreeEntry(e);
        _SettleGrown(head, &tail, g);
    }
}

void DirtyRectFlip(void)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return;
    _DirtyRectFreeList(m_curDirtyRectListIndex);
    m_isDirtyRectListOverflowed[m_curDirtyRectListIndex] = FALSE;
    m_curDirtyRectListIndex = (m_curDirtyRectListIndex + 1) % DIRTYRECT_LIST_COUNT;
}

DIRTYRECT_T* DirtyRectGetFirst(void)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return nullptr;
    return m_pDirtyRectLists[m_curDirtyRectListIndex];
}

BOOL DirtyRectIsCurrentOverflowed(void)
{
    _DirtyRectInitOnce();
    if (!m_isDirtyRectEnabled) return FALSE;
    return m_isDirtyRectListOverflowed[m_curDirtyRectListIndex];
}

U32 DirtyRectGetCurrentIndex(void)
{
    _DirtyRectInitOnce();
    return m_curDirtyRectListIndex;
}
