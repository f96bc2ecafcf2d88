/* A debug switch of the toolkit (dirty-rectangle or hot-area outlines) that the window's
 * thread flips from the View menu while the frame thread draws and composes. The switches
 * and the dirty-rectangle lists belong to the frame thread (switching off marks the screen
 * dirty), so the window's thread only records the wanted state and the frame thread
 * applies it at the start of its next pass. Platform-free. */
#ifndef DEBUG_SWITCH_H
#define DEBUG_SWITCH_H

#include <atomic>
#include "kit_types.h"

struct SIMDEBUGSWITCH_T
{
    BOOL (*isEnabled)(void);
    void (*enable)(BOOL);
    std::atomic<U32> wanted{0}; /* the toolkit's switches start off */
    std::atomic<bool> pending{false};

    /* Window's thread: flips the wanted state; the new state, 1 on or 0 off. */
    U32 Toggle(void)
    {
        const U32 next = wanted.load() == 1 ? 0 : 1;
        wanted.store(next);
        pending.store(true);
        return next;
    }

    /* Frame thread, at the start of a pass: hands a pending change to the toolkit. */
    void Apply(void)
    {
        if (!pending.exchange(false)) return;
        U32 want = wanted.load();
        enable(want != 0 ? 1 : 0);
        /* A switch that the toolkit refuses (the outlines need dirty tracking) reads as
         * it is, unless the menu has asked again meanwhile. */
        const U32 now = isEnabled() == 1 ? 1 : 0;
        if (now != want) wanted.compare_exchange_strong(want, now);
    }
};

#endif /* DEBUG_SWITCH_H */
