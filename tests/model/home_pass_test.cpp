/* The Home screen's passes on the program's own text path (the benchmark's passes, with
 * every gauge moving and the USB stick coming and going): once each text has been drawn,
 * a pass draws all of them from the glyph-run cache and asks FreeType for nothing. */
#include <gtest/gtest.h>
#include "home_pass.h"
#include "lcd_graphics.h"
#include "mmi.h"
#include "text_run_cache.h"

namespace
{
class HomePass : public ::testing::Test
{
protected:
    void SetUp() override { HomePassStart(); }
    void TearDown() override { MMIDeInit(); }

    /* Pass i; the cache's hits and misses in it. */
    static TEXT_RUN_CACHE_STATS_T Pass(int i)
    {
        const TEXT_RUN_CACHE_STATS_T before = TextRunCacheStats();
        HomePassChangeInputs(i);
        MMIProcess();
        merge_layers();
        const TEXT_RUN_CACHE_STATS_T after = TextRunCacheStats();
        return {after.hits - before.hits, after.misses - before.misses, after.stored - before.stored,
                after.evicted - before.evicted};
    }
};
} // namespace

TEST_F(HomePass, EveryTextOfASteadyPassComesFromTheRunCache)
{
    /* Four gauge faces of five scale numbers each, and the USB box's text: "No USB" since
     * the start, "USB Inserted" first in pass 1, while the stick comes in. */
    const TEXT_RUN_CACHE_STATS_T first = Pass(1);
    EXPECT_EQ(first.hits, 20u);
    EXPECT_EQ(first.misses, 1u);
    for (int i = 2; i <= 100; ++i)
    {
        const TEXT_RUN_CACHE_STATS_T s = Pass(i);
        ASSERT_EQ(s.hits, 21u) << "pass " << i;
        ASSERT_EQ(s.misses, 0u) << "pass " << i;
        ASSERT_EQ(s.evicted, 0u) << "pass " << i;
    }
}
