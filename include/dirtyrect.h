/* Dirty rectangles: which parts of the visible screen changed since each of the three
 * display buffers last received a frame. Every rectangle is put on three lists and each
 * composed frame consumes one of them. */
#ifndef DIRTYRECT_H
#define DIRTYRECT_H

#include "gfx_types.h"

typedef struct DIRTYRECT_S
{
    GFX_RECT_T rect;
    struct DIRTYRECT_S* next;
} DIRTYRECT_T;

#define DIRTYRECT_POOL_SIZE 18000
#define DIRTYRECT_LIST_COUNT 3

void DirtyRectInit(void);
void DirtyRectEnable(BOOL enabled);
BOOL DirtyRectIsEnabled(void);
BOOL DirtyRectIsDebugEnabled(void);
void DirtyRectDebugEnable(BOOL enabled);
void DirtyRectAdd(S32 left, S32 top, S32 right, S32 bottom);
void DirtyRectAddFromRect(const GFX_RECT_T* pRect);
/* Merges the current list until no two entries intersect. */
void DirtyRectFixup(void);
/* Empties the current list and moves to the next one. */
void DirtyRectFlip(void);
/* First entry of the current list; none while tracking is off. */
DIRTYRECT_T* DirtyRectGetFirst(void);
/* TRUE when the current list lost a rectangle because the pool ran out: the frame
 * that consumes it must be composed whole. Cleared by DirtyRectFlip. */
BOOL DirtyRectIsCurrentOverflowed(void);
/* Index 0..2 of the list that the next composed frame consumes. */
U32 DirtyRectGetCurrentIndex(void);

#endif /* DIRTYRECT_H */
