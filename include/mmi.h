/* Screen manager: the registry of screens (enter, create, update and exit callbacks under
 * a numeric id), the ring of visited screens, the hooks that widgets and drivers hang on
 * each pass, and MMIProcess, the once-per-pass run of the user interface.
 *
 * Threads: MMIProcess, the create and update callbacks and the process, create and update
 * hooks run on the main thread. MMIScreenGoto, MMIScreenGotoPrev, MMIScreenGotoStackPositon,
 * MMIInvalidate and the id queries may also be called from the signal thread; the exit and
 * enter callbacks and hooks then run there. The manager's own data is guarded by a short
 * internal lock that is never held while a callback or hook runs, so callbacks may take
 * locks of their own and call the manager again. MMIInit and MMIDeInit belong to start-up
 * and shutdown, when no other thread uses the manager. */
#ifndef MMI_H
#define MMI_H

#include "kit_types.h"

typedef void (*MMICALLBACKFUNC_T)(void);

typedef struct
{
    U32 screenId;
    MMICALLBACKFUNC_T pEnter;
    MMICALLBACKFUNC_T pCreate;
    MMICALLBACKFUNC_T pUpdate;
    MMICALLBACKFUNC_T pExit;
} MMISCREEN_T;

/* Smallest size of each of the three tables given to MMIInit. */
#define MMI_MIN_TABLE_SIZE 10u
#define MMI_HOOK_KINDS 8u

void MMIInit(U32 registryMax, U32 stackMax, U32 hooksPerKind);
void MMIDeInit(void);
BOOL MMIRegisterScreen(U32 screenId, MMICALLBACKFUNC_T pEnter, MMICALLBACKFUNC_T pCreate,
                       MMICALLBACKFUNC_T pUpdate, MMICALLBACKFUNC_T pExit);
U32 MMIGetScreenIdCurrent(void);
U32 MMIGetScreenIdFromStack(U32 n);
void MMIScreenGoto(U32 screenId);
void MMIScreenGotoPrev(void);
void MMIScreenGotoStackPositon(U32 n);
void MMIInvalidate(void);
BOOL MMIRegisterCallback(MMICALLBACKTYPE_T kind, MMICALLBACKFUNC_T pHook);
BOOL MMIDeregisterCallback(MMICALLBACKTYPE_T kind, MMICALLBACKFUNC_T pHook);
/* The kit's erase of the old screen's widgets at a screen change: MMIProcess calls it
 * before the element records and hot areas are reset, so that it can still erase through
 * the element boxes, whether or not the new screen blanks the front layer. ButtonInit
 * sets it; none after MMIInit, and nullptr removes it. */
void MMISetScreenEraseCallback(MMICALLBACKFUNC_T pErase);
void MMIProcess(void);

#endif /* MMI_H */
