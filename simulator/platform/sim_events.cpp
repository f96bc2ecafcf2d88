/* Outside events of the simulator: the "Event" menu items raise them on the UI thread. */
#include <atomic>
#include "events.h"

namespace
{
std::atomic<EVENTCALLBACKFUNC_T> m_callback{nullptr};
} // namespace

void event_register(EVENTCALLBACKFUNC_T callback)
{
    m_callback = callback;
}

void event_trigger(EVENTID_T eventId)
{
    const EVENTCALLBACKFUNC_T callback = m_callback;
    if (static_cast<U32>(eventId) < static_cast<U32>(EVENTID_MAX_EVENTS) && callback != nullptr)
    {
        callback(eventId);
    }
}
