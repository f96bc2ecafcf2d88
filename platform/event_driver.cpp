/* Outside events: SIGUSR1 and SIGUSR2 reach the signal thread, which hands them to the
 * one registered callback as EVENTID_EVENT1 and EVENTID_EVENT2. */
#include <atomic>
#include "events.h"

namespace
{
std::atomic<EVENTCALLBACKFUNC_T> m_pEventCallback{nullptr};
} // namespace

void event_register(EVENTCALLBACKFUNC_T callback)
{
    m_pEventCallback = callback;
}

void event_trigger(EVENTID_T eventId)
{
    if (static_cast<U32>(eventId) >= EVENTID_MAX_EVENTS) return;
    EVENTCALLBACKFUNC_T callback = m_pEventCallback.load();
    if (callback != nullptr) callback(eventId);
}
