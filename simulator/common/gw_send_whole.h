/* Hands one whole message to a peer that may take it in pieces (a non-blocking socket
 * whose buffers are full). Every byte the peer takes starts the stall limit again, so a
 * slow peer only slows the sender down, however long the message takes; a peer that
 * takes nothing for the whole limit (it reads nothing) ends the send. Platform-free: the
 * caller gives the two socket steps. */
#ifndef GW_SEND_WHOLE_H
#define GW_SEND_WHOLE_H

#include <algorithm>
#include <chrono>

#include "kit_types.h"

/* takeSome(data, size): the bytes the peer took now (1 to size), 0 when it has no room
 * now, below 0 on an error. waitRoom(until): waits for room, at the latest until then;
 * false when the wait itself failed. True when the whole message was taken; false on an
 * error, or once the peer has taken nothing for stallLimit (the message is then only
 * partly sent, which leaves the stream unusable). */
template <typename TakeSome, typename WaitRoom>
bool gw_send_whole(const U8* data, U32 size, std::chrono::steady_clock::duration stallLimit,
                   std::chrono::steady_clock::duration retrySlice, TakeSome takeSome, WaitRoom waitRoom)
{
    using Clock = std::chrono::steady_clock;
    auto stallEnd = Clock::now() + stallLimit;
    while (size > 0)
    {
        const int n = takeSome(data, size);
        if (n > 0)
        {
            const U32 taken = std::min(static_cast<U32>(n), size);
            data += taken;
            size -= taken;
            stallEnd = Clock::now() + stallLimit;
            continue;
        }
        if (n < 0) return false;
        const auto now = Clock::now();
        if (now >= stallEnd) return false;
        if (!waitRoom(std::min(stallEnd, now + retrySlice))) return false;
    }
    return true;
}

#endif /* GW_SEND_WHOLE_H */
