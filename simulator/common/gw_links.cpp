/* Driver links to the gateway connection. */
#include "gw_links.h"

#include <array>
#include <atomic>

namespace
{
std::array<std::atomic<NetConnection*>, GW_LINK_COUNT> m_links{};
}

NetConnection* gw_link_get(GW_LINK_T link)
{
    return m_links[link].load(std::memory_order_acquire);
}

void gw_link_set(GW_LINK_T link, NetConnection* pConn)
{
    m_links[link].store(pConn, std::memory_order_release);
}

void gw_link_adopt(GW_LINK_T link, NetConnection* pConn)
{
    NetConnection* none = nullptr;
    // The exchange succeeds only on an empty link; an existing connection stays, even when another
    // one delivers the message.
    m_links[link].compare_exchange_strong(none, pConn);
}

void gw_links_clear(NetConnection* pConn)
{
    for (auto& l : m_links)
    {
        // Set anew for each link, since a failed exchange overwrites it with the value found.
        NetConnection* expected = pConn;
        l.compare_exchange_strong(expected, nullptr);
    }
}
