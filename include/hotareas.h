/* Touch hot areas: rectangles of the screen that react to the touch screen. Once per
 * main-loop pass HotAreaProcess reads the touch state and calls the press, release,
 * clicked and hold callbacks of the areas concerned. The table is fixed for the run and
 * used on the main thread only (the debug outline switch may be set from another one). */
#ifndef HOTAREAS_H
#define HOTAREAS_H

#include <stdint.h>
#include "kit_types.h"

#define HOTAREA_MAX 200

#define HOTAREASTATE_IDLE 0
#define HOTAREASTATE_PRESSED 2

/* Gets the area's callbackData; any returned value is ignored. */
typedef void (*HOTAREACALLBACKFUNC_T)(uintptr_t callbackData);

typedef struct
{
    U32 inUse;
    GFX_RECT_T rect;
    HOTAREACALLBACKFUNC_T pPressFunc;
    HOTAREACALLBACKFUNC_T pReleaseFunc;
    HOTAREACALLBACKFUNC_T pHoldFunc;
    HOTAREACALLBACKFUNC_T pClickedFunc;
    U32 holdTimeMs;
    U32 pressTimeMs; /* 0: no hold timer running */
    U8 state;
    uintptr_t callbackData;
} HOTAREA_T;

HOTAREAHANDLE_T HotAreaCreate(const GFX_RECT_T* pRect, HOTAREACALLBACKFUNC_T pPressFunc,
                              HOTAREACALLBACKFUNC_T pReleaseFunc, uintptr_t callbackData);
HOTAREAHANDLE_T HotAreaCreatePos(S32 left, S32 top, S32 right, S32 bottom, HOTAREACALLBACKFUNC_T pPressFunc,
                                 HOTAREACALLBACKFUNC_T pReleaseFunc, uintptr_t callbackData);
void HotAreaRemove(HOTAREAHANDLE_T handle);
void HotAreaMove(HOTAREAHANDLE_T handle, S32 x, S32 y);
void HotAreaResize(HOTAREAHANDLE_T handle, S32 width, S32 height);
void HotAreaGet(HOTAREAHANDLE_T handle, GFX_RECT_T* pRect);
void HotAreaSetHoldCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pHoldFunc, U32 holdTimeMs);
void HotAreaSetClickedCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pClickedFunc);
void HotAreaSetPressCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pPressFunc);
void HotAreaSetReleaseCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pReleaseFunc);
void HotAreaSetCallbackData(HOTAREAHANDLE_T handle, uintptr_t callbackData);
uintptr_t HotAreaGetCallbackData(HOTAREAHANDLE_T handle);
void HotAreaResetAll(void);
void HotAreaProcess(void);
BOOL HotAreaIsDebugEnabled(void);
void HotAreaDebugEnable(BOOL enable);
/* The simulator's composition overlay (drawn by merge_layers while the debug overlays
 * are built): while the outline switch is on, outlines every hot area in use in GREEN in
 * the W x H display frame. */
void HotAreaDrawDebugOutlines(U16* pFrame);

#endif /* HOTAREAS_H */
