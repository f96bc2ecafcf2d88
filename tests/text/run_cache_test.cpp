// The renderer's cache of glyph runs on its own: a run found is exactly the run stored
// (line, pens, metrics, every coverage byte), whatever was stored after it; runs that
// the ring has gone past are gone; runs too large are not kept; clearing drops all.
#include "freetype_api.h"
#include "text_run_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// A run of n glyphs of w x h whose coverage bytes and metrics follow from its seed.
struct TestRun
{
    std::string text;
    TEXT_RUN_LINE_T line;
    std::vector<std::vector<U8>> coverage;
    std::vector<TEXT_RUN_GLYPH_T> glyphs;

    TestRun(U32 seed, U32 n, int w, int h, int pitch)
    {
        text = "run " + std::to_string(seed);
        line = {n, static_cast<S64>(seed) * 7 - 3, static_cast<S32>(seed * 64 + 5), -static_cast<S32>(seed)};
        coverage.resize(n);
        for (U32 i = 0; i < n; ++i)
        {
            // Rows pitch bytes apart; the bytes between width and pitch are not part of
            // the glyph.
            coverage[i].resize(static_cast<size_t>(pitch) * h, 0xEE);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    coverage[i][static_cast<size_t>(r) * pitch + c] =
                        static_cast<U8>(seed * 31 + i * 17 + r * 5 + c);
            TEXT_RUN_GLYPH_T g;
            g.pen = static_cast<S64>(i) * 9 + seed;
            g.bitmap = {coverage[i].data(), w, h, static_cast<int>(i % 3) - 1, h - 2, pitch, 9};
            glyphs.push_back(g);
        }
    }
    TEXT_RUN_KEY_T key() const { return TextRunKey(1, 20, 0, text.c_str()); }
    void store() const
    {
        const TEXT_RUN_KEY_T k = key();
        TextRunStore(&k, &line, glyphs);
    }
    // Found and equal to what was stored, found and different (a fault), or not found.
    enum class Found
    {
        SAME,
        DIFFERENT,
        NO
    };
    Found find() const
    {
        const TEXT_RUN_KEY_T k = key();
        TEXT_RUN_LINE_T got;
        std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS> out;
        if (!TextRunFind(&k, &got, out)) return Found::NO;
        if (got.count != line.count || got.width != line.width || got.ascender != line.ascender ||
            got.descender != line.descender)
            return Found::DIFFERENT;
        for (U32 i = 0; i < line.count; ++i)
        {
            const FTF_GLYPH_BITMAP_T& a = glyphs[i].bitmap;
            const FTF_GLYPH_BITMAP_T& b = out[i].bitmap;
            if (out[i].pen != glyphs[i].pen || b.width != a.width || b.height != a.height ||
                b.left != a.left || b.top != a.top)
                return Found::DIFFERENT;
            for (int r = 0; r < a.height; ++r)
                for (int c = 0; c < a.width; ++c)
                    if (b.buffer[r * b.pitch + c] != a.buffer[r * a.pitch + c]) return Found::DIFFERENT;
        }
        return Found::SAME;
    }
};

std::ostream& operator<<(std::ostream& os, TestRun::Found f)
{
    return os << (f == TestRun::Found::SAME        ? "found as stored"
                  : f == TestRun::Found::DIFFERENT ? "found with other bytes"
                                                   : "not found");
}

class RunCache : public ::testing::Test
{
protected:
    void SetUp() override { TextRunCacheClear(); }
    void TearDown() override { TextRunCacheClear(); }
};
} // namespace

TEST_F(RunCache, AFoundRunIsTheStoredRunWhateverCameAfterIt)
{
    // Runs of 1 to 4 glyphs of up to 40 x 30 bytes with padded rows: the ring goes
    // round many times. After every store every run still found must be exactly as
    // stored, the newest run is always found, and the runs the ring has passed are gone.
    std::vector<TestRun> runs;
    for (U32 seed = 0; seed < 300; ++seed)
        runs.emplace_back(seed, 1 + seed % 4, 10 + static_cast<int>(seed % 31),
                          5 + static_cast<int>(seed % 26), 48);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        runs[i].store();
        ASSERT_EQ(runs[i].find(), TestRun::Found::SAME) << "newest run " << i;
        for (size_t j = 0; j < i; ++j)
            ASSERT_NE(runs[j].find(), TestRun::Found::DIFFERENT) << "run " << j << " after storing " << i;
    }
    // The first run's bytes have long been taken by others.
    EXPECT_EQ(runs[0].find(), TestRun::Found::NO);
    EXPECT_GT(TextRunCacheStats().evicted, runs.size() / 2);
}

TEST_F(RunCache, AKeyFindsOnlyItsOwnRun)
{
    // Font, height, spacing and every byte of the text tell runs apart.
    const TestRun run(7, 2, 5, 5, 5);
    run.store();
    TEXT_RUN_LINE_T line;
    std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS> out;
    const TEXT_RUN_KEY_T same = TextRunKey(1, 20, 0, "run 7");
    const TEXT_RUN_KEY_T others[] = {TextRunKey(2, 20, 0, "run 7"),  TextRunKey(1, 21, 0, "run 7"),
                                     TextRunKey(1, 20, 1, "run 7"),  TextRunKey(1, 20, 0, "run 8"),
                                     TextRunKey(1, 20, 0, "run 7 "), TextRunKey(1, 20, 0, "run ")};
    for (const TEXT_RUN_KEY_T& k : others)
        EXPECT_FALSE(TextRunFind(&k, &line, out))
            << k.text << " " << k.font << " " << k.height << " " << k.spacing;
    EXPECT_TRUE(TextRunFind(&same, &line, out));
}

TEST_F(RunCache, RunsLargerThanAQuarterOfTheRingAreNotKept)
{
    // 254 glyphs of 12 x 12: above a quarter of the ring with the glyph records.
    const TestRun big(1, FTF_MAX_GLYPHS, 12, 12, 12);
    big.store();
    EXPECT_EQ(big.find(), TestRun::Found::NO);
    EXPECT_EQ(TextRunCacheStats().stored, 0u);
    // A glyph with no coverage (a space) keeps its metrics.
    TestRun space(2, 1, 4, 4, 4);
    space.glyphs[0].bitmap.buffer = nullptr;
    space.store();
    TEXT_RUN_LINE_T line;
    std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS> out;
    const TEXT_RUN_KEY_T k = space.key();
    ASSERT_TRUE(TextRunFind(&k, &line, out));
    EXPECT_EQ(out[0].bitmap.buffer, nullptr);
    EXPECT_EQ(out[0].bitmap.width, 4);
    EXPECT_EQ(out[0].pen, space.glyphs[0].pen);
}

TEST_F(RunCache, ClearDropsEveryRun)
{
    const TestRun a(3, 2, 6, 6, 8), b(4, 1, 6, 6, 6);
    a.store();
    b.store();
    TextRunCacheClear();
    EXPECT_EQ(a.find(), TestRun::Found::NO);
    EXPECT_EQ(b.find(), TestRun::Found::NO);
}

namespace
{
// Glyphs of random sizes, seeded: runs of 1 to 6 glyphs of up to 60 x 60 coverage
// bytes, so a run takes a few hundred bytes to some 20 kB.
std::vector<TestRun> RandomRuns(U32 count, U32 seed)
{
    std::vector<TestRun> runs;
    U32 state = seed;
    auto next = [&state](U32 n)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (U32 i = 0; i < count; ++i)
    {
        const int w = 1 + static_cast<int>(next(60));
        const int h = 1 + static_cast<int>(next(60));
        runs.emplace_back(1000 + i, 1 + next(6), w, h, w + static_cast<int>(next(3)));
    }
    return runs;
}
} // namespace

TEST_F(RunCache, RunsOfRandomSizesSurviveOnlyUntilTheRingOverwritesThem)
{
    // Runs big enough that the ring goes round while their entries are still held in
    // the sets, at sizes that make every run start and end somewhere else. A run whose
    // bytes a later run took must be gone, never found with the other run's bytes.
    const std::vector<TestRun> runs = RandomRuns(400, 12345);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        runs[i].store();
        ASSERT_EQ(runs[i].find(), TestRun::Found::SAME) << "newest run " << i;
        for (size_t j = i >= 40 ? i - 40 : 0; j < i; ++j)
            ASSERT_NE(runs[j].find(), TestRun::Found::DIFFERENT) << "run " << j << " after storing " << i;
    }
    // The ring has gone round several times with the entries still in their sets.
    EXPECT_GT(TextRunCacheStats().evicted, 300u);
    EXPECT_GT(TextRunCacheStats().hits, 1000u);
}

TEST_F(RunCache, OneTextAtTwoHeightsIsTwoRuns)
{
    // The same text in the same font at 20 and at 21 pixels: two runs, each found by
    // its own height only.
    const TestRun small(5, 2, 6, 6, 6), large(6, 3, 7, 7, 7);
    const TEXT_RUN_KEY_T k20 = TextRunKey(1, 20, 0, "same text");
    const TEXT_RUN_KEY_T k21 = TextRunKey(1, 21, 0, "same text");
    const TEXT_RUN_KEY_T k22 = TextRunKey(1, 22, 0, "same text");
    TextRunStore(&k20, &small.line, small.glyphs);
    TextRunStore(&k21, &large.line, large.glyphs);
    TEXT_RUN_LINE_T line;
    std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS> out;
    ASSERT_TRUE(TextRunFind(&k21, &line, out));
    EXPECT_EQ(line.count, large.line.count);
    EXPECT_EQ(line.width, large.line.width);
    ASSERT_TRUE(TextRunFind(&k20, &line, out));
    EXPECT_EQ(line.count, small.line.count);
    EXPECT_EQ(line.width, small.line.width);
    EXPECT_FALSE(TextRunFind(&k22, &line, out)) << "a third height was never stored";
    // Spacing and font tell runs of one text apart the same way.
    const TEXT_RUN_KEY_T spaced = TextRunKey(1, 20, 2, "same text");
    const TEXT_RUN_KEY_T otherFont = TextRunKey(3, 20, 0, "same text");
    EXPECT_FALSE(TextRunFind(&spaced, &line, out));
    EXPECT_FALSE(TextRunFind(&otherFont, &line, out));
    // However the keys fall into the sets, some other heights, spacings and fonts of the
    // text share a set with the two runs: none of them finds either.
    for (U32 h = 1; h <= 400; ++h)
    {
        if (h == 20 || h == 21) continue;
        const TEXT_RUN_KEY_T k = TextRunKey(1, h, 0, "same text");
        EXPECT_FALSE(TextRunFind(&k, &line, out)) << "height " << h;
    }
    for (int sp = -200; sp <= 200; ++sp)
    {
        if (sp == 0) continue;
        const TEXT_RUN_KEY_T k = TextRunKey(1, 20, sp, "same text");
        EXPECT_FALSE(TextRunFind(&k, &line, out)) << "spacing " << sp;
    }
    for (U32 f = 0; f <= 400; ++f)
    {
        if (f == 1) continue;
        const TEXT_RUN_KEY_T k = TextRunKey(f, 20, 0, "same text");
        EXPECT_FALSE(TextRunFind(&k, &line, out)) << "font " << f;
    }
}

TEST_F(RunCache, AnEmptyRunAtTheEndOfAFullRingIsKeptInsideIt)
{
    // The largest run that is kept is a quarter of the ring: four of them fill it to
    // its last byte. An empty text stored then must go inside the ring, and be found.
    auto kept = [](int width)
    {
        TextRunCacheClear();
        const TestRun probe(1, 1, width, 1, width);
        probe.store();
        return TextRunCacheStats().stored == 1;
    };
    int lo = 1, hi = static_cast<int>(TEXT_RUN_CACHE_BYTES);
    ASSERT_TRUE(kept(lo));
    ASSERT_FALSE(kept(hi));
    while (hi - lo > 1)
    {
        const int mid = lo + (hi - lo) / 2;
        (kept(mid) ? lo : hi) = mid;
    }
    TextRunCacheClear();
    std::vector<TestRun> quarters;
    for (U32 seed = 1; seed <= 4; ++seed)
        quarters.emplace_back(seed, 1, lo, 1, lo);
    for (const TestRun& q : quarters)
        q.store();
    for (const TestRun& q : quarters)
        ASSERT_EQ(q.find(), TestRun::Found::SAME) << q.text << ": four quarters fit the ring";

    const TEXT_RUN_KEY_T empty = TextRunKey(1, 20, 0, "");
    const TEXT_RUN_LINE_T none = {0, 0, 0, 0};
    TextRunStore(&empty, &none, {});
    TEXT_RUN_LINE_T line{};
    std::array<TEXT_RUN_GLYPH_T, FTF_MAX_GLYPHS> out;
    EXPECT_TRUE(TextRunFind(&empty, &line, out));
    EXPECT_EQ(line.count, 0u);
    // The ring goes on from its start: the next run takes the first quarter's bytes.
    const TestRun after(9, 1, 8, 8, 8);
    after.store();
    EXPECT_EQ(after.find(), TestRun::Found::SAME);
    EXPECT_EQ(quarters[0].find(), TestRun::Found::NO);
    EXPECT_EQ(quarters[1].find(), TestRun::Found::SAME);
}
