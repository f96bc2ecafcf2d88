// The text renderer's cache of rendered glyph runs (see text_run_cache.h): a ring of
// bytes holding each run's glyph records, coverage and text, and a set-associative
// table of entries pointing into it.
#include "text_run_cache.h"

#include <array>
#include <cstring>

namespace
{
constexpr U32 kSets = 32;
constexpr U32 kWays = 4;
constexpr U64 kLargestRun = TEXT_RUN_CACHE_BYTES / 4;

// A glyph as a run keeps it: coverage rows are packed, pitch = width.
struct StoredGlyph
{
    S64 pen;
    S32 width, height, left, top;
    U32 coverage; // offset in the run's block; NO_COVERAGE for none
};
constexpr U32 NO_COVERAGE = 0xFFFFFFFFu;

struct Entry
{
    bool valid;
    U32 hash;
    U32 font, height;
    int spacing;
    U32 textLength;
    U32 offset, bytes; // the run's block in the ring
    U32 textOffset;    // in the block
    TEXT_RUN_LINE_T line;
    U64 stamp; // order of storing
};

alignas(8) std::array<U8, TEXT_RUN_CACHE_BYTES> m_ring;
std::array<Entry, kSets * kWays> m_entries;
U32 m_head = 0;
U64 m_clock = 0;
TEXT_RUN_CACHE_STATS_T m_stats = {0, 0, 0, 0};

constexpr U64 Align8(U64 n)
{
    return (n + 7u) & ~static_cast<U64>(7u);
}

bool HasCoverage(const FTF_GLYPH_BITMAP_T& b)
{
    return b.buffer != nullptr && b.width > 0 && b.height > 0;
}

bool Matches(const Entry& e, const TEXT_RUN_KEY_T& k)
{
    return e.valid && e.hash == k.hash && e.font == k.font && e.height == k.height &&
           e.spacing == k.spacing && e.textLength == k.textLength &&
           std::memcmp(&m_ring[e.offset + e.textOffset], k.text, k.textLength) == 0;
}

void Evict(Entry& e)
{
    e.valid = false;
    ++m_stats.evicted;
}

// Block of bytes for a new run at the ring's head, wrapping to its start when the
// rest of the ring is too short; every run stored there before is dropped. The head
// stays inside the ring: a run that ends on its last byte sends the next one to the
// start, so even an empty run is placed at a byte of the ring.
U32 TakeBytes(U32 bytes)
{
    if (m_head + bytes > TEXT_RUN_CACHE_BYTES) m_head = 0;
    const U32 start = m_head;
    for (Entry& e : m_entries)
        if (e.valid && e.offset < start + bytes && start < e.offset + e.bytes) Evict(e);
    m_head = start + bytes;
    if (m_head == TEXT_RUN_CACHE_BYTES) m_head = 0;
    return start;
}

// Entry for a new run in the key's set: a free way, else the set's oldest run.
Entry& TakeEntry(U32 hash)
{
    Entry* set = &m_entries[(hash % kSets) * kWays];
    Entry* oldest = set;
    for (U32 w = 0; w < kWays; ++w)
    {
        if (!set[w].valid) return set[w];
        if (set[w].stamp < oldest->stamp) oldest = &set[w];
    }
    Evict(*oldest);
    return *oldest;
}
} // namespace

TEXT_RUN_KEY_T TextRunKey(U32 font, U32 height, int spacing, const char* text)
{
    // FNV-1a over all that a run is found by, so that the variants of one text (a
    // number at several sizes) spread over the sets instead of sharing the four ways of
    // one.
    U32 h = 2166136261u;
    U32 n = 0;
    for (const char* p = text; *p != '\0'; ++p, ++n)
        h = (h ^ static_cast<U8>(*p)) * 16777619u;
    for (U32 v : {font, height, static_cast<U32>(spacing)})
        h = (h ^ v) * 16777619u;
    return {font, height, spacing, text, n, h};
}

BOOL TextRunFind(const TEXT_RUN_KEY_T* key, TEXT_RUN_LINE_T* line, std::span<TEXT_RUN_GLYPH_T> glyphs)
{
    const Entry* set = &m_entries[(key->hash % kSets) * kWays];
    for (U32 w = 0; w < kWays; ++w)
    {
        const Entry& e = set[w];
        if (!Matches(e, *key) || e.line.count > glyphs.size()) continue;
        *line = e.line;
        const U8* block = &m_ring[e.offset];
        for (U32 i = 0; i < e.line.count; ++i)
        {
            StoredGlyph s;
            std::memcpy(&s, block + i * sizeof(StoredGlyph), sizeof s);
            FTF_GLYPH_BITMAP_T& b = glyphs[i].bitmap;
            glyphs[i].pen = s.pen;
            b.buffer = (s.coverage == NO_COVERAGE) ? nullptr : block + s.coverage;
            b.width = s.width;
            b.height = s.height;
            b.left = s.left;
            b.top = s.top;
            b.pitch = s.width;
            b.xadvance = 0; // the pens are already placed
        }
        ++m_stats.hits;
        return TRUE;
    }
    ++m_stats.misses;
    return FALSE;
}

void TextRunStore(const TEXT_RUN_KEY_T* key, const TEXT_RUN_LINE_T* line,
                  std::span<const TEXT_RUN_GLYPH_T> glyphs)
{
    if (line->count > glyphs.size()) return;
    const std::span<const TEXT_RUN_GLYPH_T> run = glyphs.first(line->count);
    U64 coverageBytes = 0;
    for (const TEXT_RUN_GLYPH_T& g : run)
        if (HasCoverage(g.bitmap))
            coverageBytes += static_cast<U64>(g.bitmap.width) * static_cast<U64>(g.bitmap.height);
    const U64 recordBytes = run.size() * sizeof(StoredGlyph);
    const U64 bytes = Align8(recordBytes + coverageBytes + key->textLength);
    if (bytes > kLargestRun) return;

    const U32 offset = TakeBytes(static_cast<U32>(bytes));
    U8* block = &m_ring[offset];
    U32 coverage = static_cast<U32>(recordBytes);
    for (size_t i = 0; i < run.size(); ++i)
    {
        const FTF_GLYPH_BITMAP_T& b = run[i].bitmap;
        StoredGlyph s = {run[i].pen, b.width, b.height, b.left, b.top, NO_COVERAGE};
        if (HasCoverage(b))
        {
            // Row by row as the renderer reads the source's bitmap, whatever its pitch.
            s.coverage = coverage;
            for (S32 r = 0; r < b.height; ++r)
                std::memcpy(block + coverage + static_cast<U32>(r * b.width),
                            b.buffer + static_cast<S64>(r) * b.pitch, static_cast<size_t>(b.width));
            coverage += static_cast<U32>(b.width * b.height);
        }
        std::memcpy(block + i * sizeof(StoredGlyph), &s, sizeof s);
    }
    std::memcpy(block + coverage, key->text, key->textLength);

    Entry& e = TakeEntry(key->hash);
    e = {true,         key->hash,       key->font, key->height,
         key->spacing, key->textLength, offset,    static_cast<U32>(bytes),
         coverage,     *line,           ++m_clock};
    ++m_stats.stored;
}

void TextRunCacheClear(void)
{
    for (Entry& e : m_entries)
        e.valid = false;
    m_head = 0;
    m_clock = 0;
    m_stats = {0, 0, 0, 0};
}

TEXT_RUN_CACHE_STATS_T TextRunCacheStats(void)
{
    return m_stats;
}
