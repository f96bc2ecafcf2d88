/* Touch hot areas: the fixed table of 200 touch rectangles and the once-per-pass touch
 * dispatch that turns touch edges into press, release, clicked and hold callbacks. */
#include <array>
#include <atomic>
#include "hotareas.h"
#include "saturate.h"
#include "dirtyrect.h"
#include "lcd.h"
#include "gfx_types.h"
#include "layer_merger.h"
#include "platform_info.h"
#include "platform_os.h"

/* ---- Module state ------------------------------------------------------------------- */

namespace
{
std::array<HOTAREA_T, HOTAREA_MAX> m_hotAreas{};
TOUCHSTATUS_T m_lastState = TOUCH_NONE;
/* Set from the simulator's window thread, read on its frame thread. */
std::atomic<BOOL> m_isHotAreaDebugEnabled{FALSE};

/* A handle names a slot when it is 0..199; compared unsigned so negatives fall out too. */
bool is_slot(HOTAREAHANDLE_T handle)
{
    return static_cast<U32>(handle) < HOTAREA_MAX;
}

HOTAREA_T* used_slot(HOTAREAHANDLE_T handle)
{
    if (!is_slot(handle)) return nullptr;
    HOTAREA_T& area = m_hotAreas[static_cast<size_t>(handle)];
    return area.inUse != 0 ? &area : nullptr;
}

/* While the outlines are shown, every change of the table redraws the whole screen so the
 * outlines follow it. */
void mark_debug_dirty()
{
    if (m_isHotAreaDebugEnabled.load())
        DirtyRectAdd(0, 0, static_cast<S32>(gScreenWidth) - 1, static_cast<S32>(gScreenHeight) - 1);
}

bool contains(const GFX_RECT_T& r, S32 x, S32 y)
{
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

void call(HOTAREACALLBACKFUNC_T func, uintptr_t data)
{
    if (func != nullptr) func(data);
}

/* 0 in pressTimeMs means "no hold timer", so a press at uptime 0 (once per 49.7 days of
 * the 32-bit counter) would lose its hold; it starts one millisecond later instead. */
U32 hold_start_time()
{
    const U32 now = get_uptime_milliseconds();
    return now != 0 ? now : 1u;
}

void process_area(HOTAREA_T& area, S32 x, S32 y, TOUCHSTATUS_T state, bool edge, bool& taken)
{
    if (!contains(area.rect, x, y))
    {
        /* Sliding off a pressed area releases it without a click, on any pass. */
        if (area.state == HOTAREASTATE_PRESSED)
        {
            area.state = HOTAREASTATE_IDLE;
            area.pressTimeMs = 0;
            call(area.pReleaseFunc, area.callbackData);
        }
        return;
    }

    if (area.pressTimeMs != 0 && get_uptime_milliseconds() - area.pressTimeMs >= area.holdTimeMs)
    {
        /* Idle first: a callback may remove the area and another may take its slot. */
        const HOTAREA_T fired = area;
        area.state = HOTAREASTATE_IDLE;
        area.pressTimeMs = 0;
        call(fired.pReleaseFunc, fired.callbackData);
        call(fired.pHoldFunc, fired.callbackData);
        if (area.inUse == 0) return;
    }

    if (edge && state == TOUCH_PRESSED && !taken)
    {
        area.state = HOTAREASTATE_PRESSED;
        if (area.pHoldFunc != nullptr) area.pressTimeMs = hold_start_time();
        taken = true;
        call(area.pPressFunc, area.callbackData);
    }
    else if (edge && state == TOUCH_RELEASED && area.state == HOTAREASTATE_PRESSED)
    {
        const HOTAREA_T ended = area;
        area.state = HOTAREASTATE_IDLE;
        area.pressTimeMs = 0;
        call(ended.pReleaseFunc, ended.callbackData);
        call(ended.pClickedFunc, ended.callbackData);
    }
}
} // namespace

/* ---- Table operations --------------------------------------------------------------- */

HOTAREAHANDLE_T HotAreaCreate(const GFX_RECT_T* pRect, HOTAREACALLBACKFUNC_T pPressFunc,
                              HOTAREACALLBACKFUNC_T pReleaseFunc, uintptr_t callbackData)
{
    mark_debug_dirty();
    for (size_t i = 0; i < m_hotAreas.size(); ++i)
    {
        HOTAREA_T& area = m_hotAreas[i];
        if (area.inUse != 0) continue;
        area.inUse = 1;
        area.rect = pRect != nullptr ? *pRect : GFX_RECT_T{0, 0, 0, 0};
        area.pPressFunc = pPressFunc;
        area.pReleaseFunc = pReleaseFunc;
        area.pHoldFunc = nullptr;
        area.pClickedFunc = nullptr;
        /* holdTimeMs stays: it only counts once HotAreaSetHoldCallback sets it again. */
        area.pressTimeMs = 0;
        area.state = HOTAREASTATE_IDLE;
        area.callbackData = callbackData;
        return static_cast<HOTAREAHANDLE_T>(i);
    }
    return -1;
}

HOTAREAHANDLE_T HotAreaCreatePos(S32 left, S32 top, S32 right, S32 bottom, HOTAREACALLBACKFUNC_T pPressFunc,
                                 HOTAREACALLBACKFUNC_T pReleaseFunc, uintptr_t callbackData)
{
    const GFX_RECT_T rect{left, top, right, bottom};
    return HotAreaCreate(&rect, pPressFunc, pReleaseFunc, callbackData);
}

void HotAreaRemove(HOTAREAHANDLE_T handle)
{
    HOTAREA_T* area = used_slot(handle);
    if (area == nullptr) return;
    area->inUse = 0;
    mark_debug_dirty();
}

void HotAreaMove(HOTAREAHANDLE_T handle, S32 x, S32 y)
{
    HOTAREA_T* area = used_slot(handle);
    if (area == nullptr) return;
    GFX_RECT_T& r = area->rect;
    r.Right = saturate_s32(static_cast<S64>(x) + (static_cast<S64>(r.Right) - r.Left));
    r.Bottom = saturate_s32(static_cast<S64>(y) + (static_cast<S64>(r.Bottom) - r.Top));
    r.Left = x;
    r.Top = y;
    mark_debug_dirty();
}

void HotAreaResize(HOTAREAHANDLE_T handle, S32 width, S32 height)
{
    HOTAREA_T* area = used_slot(handle);
    if (area == nullptr) return;
    area->rect.Right = saturate_s32(static_cast<S64>(area->rect.Left) + width - 1);
    area->rect.Bottom = saturate_s32(static_cast<S64>(area->rect.Top) + height - 1);
    mark_debug_dirty();
}

void HotAreaGet(HOTAREAHANDLE_T handle, GFX_RECT_T* pRect)
{
    const HOTAREA_T* area = used_slot(handle);
    if (area != nullptr && pRect != nullptr) *pRect = area->rect;
}

void HotAreaSetHoldCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pHoldFunc, U32 holdTimeMs)
{
    HOTAREA_T* area = used_slot(handle);
    if (area == nullptr) return;
    area->pHoldFunc = pHoldFunc;
    area->holdTimeMs = holdTimeMs;
}

void HotAreaSetClickedCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pClickedFunc)
{
    if (HOTAREA_T* area = used_slot(handle)) area->pClickedFunc = pClickedFunc;
}

void HotAreaSetPressCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pPressFunc)
{
    if (HOTAREA_T* area = used_slot(handle)) area->pPressFunc = pPressFunc;
}

void HotAreaSetReleaseCallback(HOTAREAHANDLE_T handle, HOTAREACALLBACKFUNC_T pReleaseFunc)
{
    if (HOTAREA_T* area = used_slot(handle)) area->pReleaseFunc = pReleaseFunc;
}

void HotAreaSetCallbackData(HOTAREAHANDLE_T handle, uintptr_t callbackData)
{
    if (HOTAREA_T* area = used_slot(handle)) area->callbackData = callbackData;
}

uintptr_t HotAreaGetCallbackData(HOTAREAHANDLE_T handle)
{
    /* Also of a free slot: the data outlives the area until the slot is taken again. */
    return is_slot(handle) ? m_hotAreas[static_cast<size_t>(handle)].callbackData : 0;
}

void HotAreaResetAll(void)
{
    for (HOTAREA_T& area : m_hotAreas)
        area.inUse = 0;
    mark_debug_dirty();
}

/* ---- Touch dispatch ----------------------------------------------------------------- */

void HotAreaProcess(void)
{
    if (!PlatformHasTouch()) return;

    TOUCHSTATE_T touch{0, 0, TOUCH_NONE};
    touch_get_state(&touch);
    S32 x = touch.x;
    S32 y = touch.y;
    if (isLcdFlipped())
    {
        /* A calibration may map a touch far off the screen: mirrored, it is held at the
         * end of the range instead of overflowing. */
        x = saturate_s32(static_cast<S64>(gScreenWidth) - 1 - x);
        y = saturate_s32(static_cast<S64>(gScreenHeight) - 1 - y);
    }

    const bool edge = touch.state != m_lastState;
    m_lastState = touch.state;
    bool taken = false;

    /* From the top down, so a new press goes to the area created last under the point. A
     * callback may change the table; the scan goes on with the slots below. */
    for (size_t i = m_hotAreas.size(); i-- > 0;)
    {
        HOTAREA_T& area = m_hotAreas[i];
        if (area.inUse != 0) process_area(area, x, y, touch.state, edge, taken);
    }
}

/* ---- Debug outlines ----------------------------------------------------------------- */

BOOL HotAreaIsDebugEnabled(void)
{
    return m_isHotAreaDebugEnabled.load();
}

void HotAreaDebugEnable(BOOL enable)
{
    if (!PlatformHasTouch()) return;
    if (enable)
    {
        m_isHotAreaDebugEnabled.store(TRUE);
        return;
    }
    m_isHotAreaDebugEnabled.store(FALSE);
    DirtyRectAdd(0, 0, static_cast<S32>(gScreenWidth) - 1, static_cast<S32>(gScreenHeight) - 1);
}

void HotAreaDrawDebugOutlines(U16* pFrame)
{
    if (pFrame == nullptr || !m_isHotAreaDebugEnabled.load()) return;
    for (const HOTAREA_T& area : m_hotAreas)
        if (area.inUse != 0) GfxFrameOutlineRect(pFrame, &area.rect, GREEN);
}
