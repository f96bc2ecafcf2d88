// Driver links: closing a connection clears exactly the links that refer to it.
#include "gw_links.h"

#include <gtest/gtest.h>

namespace
{
// Checks the table of connections by driver link, using made-up distinct addresses that are
// compared but not dereferenced. The table outlives a test, so tests set the links they rely on
// and clear them at the end.
NetConnection* conn(int n)
{
    return reinterpret_cast<NetConnection*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(GwLinks, ClearTakesOnlyTheLinksOfThatConnection)
{
    gw_link_set(GW_LINK_RUNNER, conn(1));
    gw_link_set(GW_LINK_CAN, conn(1));
    gw_link_set(GW_LINK_IO, conn(2));
    gw_link_set(GW_LINK_UART, conn(1));
    gw_link_set(GW_LINK_BUZZER, nullptr);
    gw_links_clear(conn(1));
    EXPECT_EQ(gw_link_get(GW_LINK_RUNNER), nullptr);
    EXPECT_EQ(gw_link_get(GW_LINK_CAN), nullptr);
    EXPECT_EQ(gw_link_get(GW_LINK_UART), nullptr);
    // The link of another connection must survive the clearing.
    EXPECT_EQ(gw_link_get(GW_LINK_IO), conn(2));
    gw_links_clear(conn(2));
    EXPECT_EQ(gw_link_get(GW_LINK_IO), nullptr);
}

TEST(GwLinks, AdoptSetsOnlyAnEmptyLink)
{
    gw_link_set(GW_LINK_CAN, nullptr);
    gw_link_adopt(GW_LINK_CAN, conn(3));
    EXPECT_EQ(gw_link_get(GW_LINK_CAN), conn(3));
    // Adopting fills an empty link, while gw_link_set overwrites.
    gw_link_adopt(GW_LINK_CAN, conn(4));
    EXPECT_EQ(gw_link_get(GW_LINK_CAN), conn(3)) << "a status message does not steal a set link";
    gw_links_clear(conn(3));
}
} // namespace
