/* Element records: for each drawn object with an element id, the box its drawing
 * covered in the last composed frame, so an update can erase the old drawing. */
#ifndef ELEMENTS_H
#define ELEMENTS_H

#include "gfx_types.h"

#define ELEMENT_POOL_SIZE 2000
#define ELEMENT_HASH_SIZE 1000
#define ELEMENTID_DYNAMIC_BEGIN 10000u

U32 ElementGetNewId(void);
void ElementResetAll(void);
void ElementUpdateFromRect(U32 elementId, const GFX_RECT_T* pRect);
void ElementUpdate(U32 elementId, S32 left, S32 top, S32 right, S32 bottom);
/* Fills the element's previous box with the colour (plain store) and marks it dirty. */
void ElementFillPrevRect(U32 elementId, U16 colour, LAYER_T layer);
BOOL ElementGetPrevRect(U32 elementId, GFX_RECT_T* pRect);
/* Current boxes become previous boxes; once per composed frame. */
void ElementFlip(void);

#endif /* ELEMENTS_H */
