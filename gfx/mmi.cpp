/* Screen manager: screen registry, ring of visited screens, hook rows and the
 * once-per-pass run of the current screen (touch dispatch, hooks, create, update).
 *
 * Serialisation between the main thread (MMIProcess) and the thread that changes the
 * screen (the application's 10 ms task on the signal thread): m_lock guards the tables'
 * bookkeeping, the ring, its index and the invalidation flag, and is held only for those
 * few reads and writes, never across a callback or hook. A screen change counts itself in
 * m_changesInFlight from before its exit callback until after its enter callback; while one
 * is in flight MMIProcess goes on with the screen it had and leaves the invalidation flag
 * for a later pass, so the new screen's create step is never lost and never runs before
 * its enter callback. */
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include "mmi.h"
#include "elements.h"
#include "hotareas.h"
#include "platform_os.h"

/* ---- Module state ------------------------------------------------------------------- */

namespace
{
using HookEntry = std::atomic<MMICALLBACKFUNC_T>;

/* The kit's mutex, priority-inheriting on the terminal: the real-time signal thread takes
 * this lock every 10 ms and must not wait on a main thread that a middle-priority thread
 * keeps from running. Made on first use (MMIInit at start-up) and kept for the run, so
 * the signal thread never meets it half made or already gone. */
class KitLock
{
public:
    void lock() { (void)MutexLock(handle()); }
    void unlock() { (void)MutexUnlock(handle()); }
    bool made() { return *handle() != nullptr; }

private:
    static MUTEXHANDLE_T* handle()
    {
        static MUTEXHANDLE_T s_handle = make();
        return &s_handle;
    }
    static MUTEXHANDLE_T make()
    {
        MUTEXHANDLE_T h = nullptr;
        return MutexCreate(&h) ? h : nullptr;
    }
};

KitLock m_lock;
std::unique_ptr<MMISCREEN_T[]> m_pScreenRegistry;
U32 m_screenRegistryCount = 0;
std::unique_ptr<const MMISCREEN_T*[]> m_pScreenStack; /* nullptr: empty entry */
U32 m_screenStackIndex = 0;
/* MMI_HOOK_KINDS rows of m_hookCallbacksMax entries; atomic, because the enter and exit
 * hooks are read on the thread that changes the screen. */
std::unique_ptr<HookEntry[]> m_pHookCallbackFuncs;
U32 m_screenRegistryMax = 0;
U32 m_screenStackMax = 0;
U32 m_hookCallbacksMax = 0;
BOOL m_isInitialised = FALSE;
BOOL m_isInvalidated = FALSE;
U32 m_changesInFlight = 0;
const MMISCREEN_T* m_pProcessedScreen = nullptr; /* the screen the last pass updated */
MMICALLBACKFUNC_T m_pScreenErase = nullptr;      /* before the resets of a screen change */

template <typename T> std::unique_ptr<T[]> allocate(size_t count)
{
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

bool is_kind(MMICALLBACKTYPE_T kind)
{
    return static_cast<U32>(kind) < MMI_HOOK_KINDS;
}

/* Ring position n back from the current one. Going back a whole ring or more wraps
 * around it (modulo its size) instead of leaving the table. Needs m_lock. */
U32 ring_back(U32 n)
{
    const U32 back = n % m_screenStackMax;
    return (m_screenStackIndex + m_screenStackMax - back) % m_screenStackMax;
}

/* A row of hooks, read under the lock; its entries are read one by one while it runs. */
struct HookRow
{
    HookEntry* entries = nullptr;
    U32 count = 0;
};

HookRow hook_row_locked(MMICALLBACKTYPE_T kind)
{
    if (!m_isInitialised || !is_kind(kind)) return {};
    return {&m_pHookCallbackFuncs[static_cast<size_t>(kind) * m_hookCallbacksMax], m_hookCallbacksMax};
}

void call_hooks(MMICALLBACKTYPE_T kind)
{
    HookRow row;
    {
        std::lock_guard guard(m_lock);
        row = hook_row_locked(kind);
    }
    for (U32 i = 0; i < row.count; ++i)
    {
        const MMICALLBACKFUNC_T hook = row.entries[i].load();
        if (hook != nullptr) hook();
    }
}

void call(MMICALLBACKFUNC_T func)
{
    if (func != nullptr) func();
}

/* Steps shared by every screen change, entered with the lock held and the change already
 * counted in flight: leave the current screen, move the ring to position j (after storing
 * pTarget there when store is set), enter the new screen, end the in-flight count. */
void change_screen(std::unique_lock<KitLock>& lock, U32 j, const MMISCREEN_T* pTarget, bool store)
{
    const MMISCREEN_T* pCurrent = m_pScreenStack[m_screenStackIndex];
    const MMICALLBACKFUNC_T pExit = pCurrent != nullptr ? pCurrent->pExit : nullptr;
    lock.unlock();

    call(pExit);
    call_hooks(MMICALLBACKTYPE_EXIT);

    lock.lock();
    const bool entered = m_isInitialised != FALSE; /* not when torn down meanwhile */
    if (entered)
    {
        if (store) m_pScreenStack[j] = pTarget;
        m_screenStackIndex = j;
        m_isInvalidated = TRUE;
    }
    const MMICALLBACKFUNC_T pEnter = entered ? pTarget->pEnter : nullptr;
    lock.unlock();

    if (entered)
    {
        call_hooks(MMICALLBACKTYPE_ENTER);
        call(pEnter);
    }

    lock.lock();
    if (m_changesInFlight > 0) --m_changesInFlight;
    lock.unlock();
}

/* Back to the uninitialised manager; called with m_lock held. */
void release_tables()
{
    m_pScreenRegistry.reset();
    m_pScreenStack.reset();
    m_pHookCallbackFuncs.reset();
    m_screenRegistryMax = m_screenStackMax = m_hookCallbacksMax = 0;
    m_screenRegistryCount = 0;
    m_screenStackIndex = 0;
    m_isInitialised = FALSE;
    m_changesInFlight = 0;
    m_pProcessedScreen = nullptr;
    m_pScreenErase = nullptr;
}
} // namespace

/* ---- Set-up ------------------------------------------------------------------------- */

void MMIInit(U32 registryMax, U32 stackMax, U32 hooksPerKind)
{
    std::lock_guard guard(m_lock);
    release_tables();
    if (!m_lock.made()) return; /* without its lock the manager is not shared safely */

    registryMax = registryMax < MMI_MIN_TABLE_SIZE ? MMI_MIN_TABLE_SIZE : registryMax;
    stackMax = stackMax < MMI_MIN_TABLE_SIZE ? MMI_MIN_TABLE_SIZE : stackMax;
    hooksPerKind = hooksPerKind < MMI_MIN_TABLE_SIZE ? MMI_MIN_TABLE_SIZE : hooksPerKind;

    auto registry = allocate<MMISCREEN_T>(registryMax);
    auto stack = allocate<const MMISCREEN_T*>(stackMax);
    const size_t hookCount = static_cast<size_t>(hooksPerKind);
    auto hooks =
        hookCount <= SIZE_MAX / MMI_HOOK_KINDS ? allocate<HookEntry>(hookCount * MMI_HOOK_KINDS) : nullptr;
    if (!registry || !stack || !hooks) return;

    m_pScreenRegistry = std::move(registry);
    m_pScreenStack = std::move(stack);
    m_pHookCallbackFuncs = std::move(hooks);
    m_screenRegistryMax = registryMax;
    m_screenStackMax = stackMax;
    m_hookCallbacksMax = hooksPerKind;
    m_isInitialised = TRUE;
}

void MMIDeInit(void)
{
    std::lock_guard guard(m_lock);
    release_tables();
}

BOOL MMIRegisterScreen(U32 screenId, MMICALLBACKFUNC_T pEnter, MMICALLBACKFUNC_T pCreate,
                       MMICALLBACKFUNC_T pUpdate, MMICALLBACKFUNC_T pExit)
{
    std::lock_guard guard(m_lock);
    if (!m_isInitialised || m_screenRegistryCount >= m_screenRegistryMax) return FALSE;
    m_pScreenRegistry[m_screenRegistryCount++] = MMISCREEN_T{screenId, pEnter, pCreate, pUpdate, pExit};
    return TRUE;
}

/* ---- Screen ids and changes --------------------------------------------------------- */

U32 MMIGetScreenIdCurrent(void)
{
    return MMIGetScreenIdFromStack(0);
}

U32 MMIGetScreenIdFromStack(U32 n)
{
    std::lock_guard guard(m_lock);
    if (!m_isInitialised) return SCREENID_INVALID;
    const MMISCREEN_T* pScreen = m_pScreenStack[ring_back(n)];
    return pScreen != nullptr ? pScreen->screenId : SCREENID_INVALID;
}

void MMIScreenGoto(U32 screenId)
{
    std::unique_lock lock(m_lock);
    if (!m_isInitialised) return;
    const MMISCREEN_T* pTarget = nullptr;
    for (U32 i = 0; i < m_screenRegistryCount && pTarget == nullptr; ++i)
        if (m_pScreenRegistry[i].screenId == screenId) pTarget = &m_pScreenRegistry[i];
    if (pTarget == nullptr) return;

    ++m_changesInFlight;
    /* The next ring position, overwriting the oldest entry once the ring is full. */
    change_screen(lock, (m_screenStackIndex + 1) % m_screenStackMax, pTarget, true);
}

void MMIScreenGotoPrev(void)
{
    MMIScreenGotoStackPositon(1);
}

void MMIScreenGotoStackPositon(U32 n)
{
    std::unique_lock lock(m_lock);
    if (!m_isInitialised) return;
    const U32 j = ring_back(n);
    const MMISCREEN_T* pTarget = m_pScreenStack[j];
    if (pTarget == nullptr) return;

    ++m_changesInFlight;
    change_screen(lock, j, pTarget, false);
}

void MMIInvalidate(void)
{
    std::lock_guard guard(m_lock);
    if (m_isInitialised) m_isInvalidated = TRUE;
}

/* ---- Hooks -------------------------------------------------------------------------- */

BOOL MMIRegisterCallback(MMICALLBACKTYPE_T kind, MMICALLBACKFUNC_T pHook)
{
    std::lock_guard guard(m_lock);
    const HookRow row = hook_row_locked(kind);
    if (row.count == 0) return FALSE;
    /* A hook is held once per kind: registering it again moves it to the lowest free entry. */
    for (U32 i = 0; i < row.count; ++i)
    {
        if (row.entries[i].load() == pHook)
        {
            row.entries[i].store(nullptr);
            break;
        }
    }
    for (U32 i = 0; i < row.count; ++i)
    {
        if (row.entries[i].load() == nullptr)
        {
            row.entries[i].store(pHook);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL MMIDeregisterCallback(MMICALLBACKTYPE_T kind, MMICALLBACKFUNC_T pHook)
{
    std::lock_guard guard(m_lock);
    const HookRow row = hook_row_locked(kind);
    for (U32 i = 0; i < row.count; ++i)
    {
        if (row.entries[i].load() == pHook)
        {
            row.entries[i].store(nullptr);
            return TRUE;
        }
    }
    return FALSE;
}

void MMISetScreenEraseCallback(MMICALLBACKFUNC_T pErase)
{
    std::lock_guard guard(m_lock);
    if (m_isInitialised) m_pScreenErase = pErase;
}

/* ---- One pass ----------------------------------------------------------------------- */

void MMIProcess(void)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_isInitialised) return;
    }

    HotAreaProcess();
    call_hooks(MMICALLBACKTYPE_PREPROCESS);

    /* Read now, so a change made by a pre-process hook or a touch callback is seen. */
    MMISCREEN_T screen{SCREENID_INVALID, nullptr, nullptr, nullptr, nullptr};
    bool create = false;
    MMICALLBACKFUNC_T pErase = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (!m_isInitialised) return;
        if (m_changesInFlight == 0)
        {
            m_pProcessedScreen = m_pScreenStack[m_screenStackIndex];
            create = m_isInvalidated != FALSE;
            m_isInvalidated = FALSE;
        }
        if (m_pProcessedScreen != nullptr) screen = *m_pProcessedScreen;
        pErase = m_pScreenErase;
    }

    if (create)
    {
        /* The old screen's widgets are erased while their element boxes are still known;
         * then the resets, so that the pre-create hooks, and what they make, belong to
         * the new screen. */
        call(pErase);
        ElementResetAll();
        HotAreaResetAll();
        call_hooks(MMICALLBACKTYPE_PRECREATE);
        call(screen.pCreate);
        call_hooks(MMICALLBACKTYPE_POSTCREATE);
    }

    call_hooks(MMICALLBACKTYPE_PREUPDATE);
    call(screen.pUpdate);
    call_hooks(MMICALLBACKTYPE_POSTUPDATE);
    call_hooks(MMICALLBACKTYPE_POSTPROCESS);
}
