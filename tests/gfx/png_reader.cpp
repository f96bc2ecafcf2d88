/* PNG reader: chunks with their CRC, a zlib stream inflated by canonical Huffman decoding
 * (RFC 1950, 1951), then the row filters (PNG 1.2, section 6) undone. */
#include "png_reader.h"
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// A type of its own lets read_png_rgb turn just the reader's own failures into a false result;
// other exceptions, such as a failed allocation, pass through.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char* what)
{
    throw Failure(what);
}

// Works bit by bit on the reflected polynomial. 0 - (crc & 1) is all ones when the low bit is set
// and 0 otherwise, so the polynomial is applied without a branch.
U32 crc32(const U8* p, size_t n)
{
    U32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Each byte is widened to U32 first, because a byte of 0x80 or more shifted by 24 as an int would
// reach the sign bit.
U32 be32(const U8* p)
{
    return (U32{p[0]} << 24) | (U32{p[1]} << 16) | (U32{p[2]} << 8) | U32{p[3]};
}

/* ---- Inflate ------------------------------------------------------------------------ */
constexpr int kMaxBits = 15;

// Holds a canonical code without storing the codes: count gives the number of codes of each
// length, and symbol lists the symbols by code length and then by value. That is enough for decode
// to work out the rest.
struct Huffman
{
    std::array<int, kMaxBits + 1> count{};
    std::vector<int> symbol;
};

// A counting sort by code length. Lengths {2, 1, 0, 2} give one code of length 1 and two of length
// 2, and the symbol list starts 1, 0, 3. The codes are then 0 for symbol 1, 10 for symbol 0 and 11
// for symbol 3.
Huffman build(const int* lengths, int n)
{
    Huffman h;
    h.symbol.assign(static_cast<size_t>(n), 0);
    for (int s = 0; s < n; ++s)
        ++h.count[static_cast<size_t>(lengths[s])];
    h.count[0] = 0;
    // One entry more than count, because the loop writes offset[len + 1] up to index 16.
    std::array<int, kMaxBits + 2> offset{};
    for (int len = 1; len <= kMaxBits; ++len)
        offset[static_cast<size_t>(len + 1)] =
            offset[static_cast<size_t>(len)] + h.count[static_cast<size_t>(len)];
    // Going through the symbols in rising order keeps those of equal length sorted by value, as
    // canonical codes require. Length 0 marks a symbol without a code.
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0) h.symbol[static_cast<size_t>(offset[static_cast<size_t>(lengths[s])]++)] = s;
    return h;
}

// Keeps a reference to the input, so the vector must outlive the object. Position, bit buffer and
// output carry over from block to block, so an object serves for one run.
class Inflater
{
public:
    Inflater(const std::vector<U8>& in, size_t pos) : m_in(in), m_pos(pos) {}

    std::vector<U8> run()
    {
        bool last = false;
        while (!last)
        {
            last = bits(1) != 0;
            switch (bits(2))
            {
                case 0:
                    stored();
                    break;
                case 1:
                    fixed();
                    break;
                case 2:
                    dynamic();
                    break;
                default:
                    fail("deflate block type 3");
            }
        }
        return m_out;
    }
    // Meaningful after run. Bytes are loaded only when needed, so the bits left over belong to a
    // byte already counted, and this is the first whole byte after the stream.
    size_t byte_pos() const { return m_pos; }

private:
    // Takes bits from the low end of each byte and keeps the unused ones for the next call. From
    // the byte 0x05, bits(1) gives 1 and then bits(2) gives 2. A request for 0 bits returns 0
    // without reading, which the length and distance tables rely on.
    int bits(int need)
    {
        long value = m_bitBuf;
        while (m_bitCount < need)
        {
            if (m_pos >= m_in.size()) fail("deflate stream ends early");
            value |= static_cast<long>(m_in[m_pos++]) << m_bitCount;
            m_bitCount += 8;
        }
        m_bitBuf = static_cast<int>(value >> need);
        m_bitCount -= need;
        return static_cast<int>(value & ((1L << need) - 1));
    }

    void stored()
    {
        // A stored block starts on a byte boundary. Fewer than 8 bits are ever left over, so
        // dropping them skips just the rest of the current byte.
        m_bitBuf = 0;
        m_bitCount = 0;
        if (m_pos + 4 > m_in.size()) fail("stored block header");
        const unsigned len = m_in[m_pos] | (m_in[m_pos + 1] << 8);
        const unsigned nlen = m_in[m_pos + 2] | (m_in[m_pos + 3] << 8);
        m_pos += 4;
        // The length is followed by its complement, which reveals a stream that has lost its
        // place.
        if (len != (~nlen & 0xFFFFu)) fail("stored block length");
        if (m_pos + len > m_in.size()) fail("stored block ends early");
        m_out.insert(m_out.end(), m_in.begin() + static_cast<long>(m_pos),
                     m_in.begin() + static_cast<long>(m_pos + len));
        m_pos += len;
    }

    // Lengthens the code by one bit at a time; first is the lowest code of the current length and
    // index its place in symbol. With the code from build's example and the bits 1, 1: length 1
    // does not match, so index becomes 1 and first 2; at length 2 the code is 3, which gives
    // symbol[1 + (3 - 2)] = 3.
    int decode(const Huffman& h)
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len)
        {
            code |= bits(1);
            const int count = h.count[static_cast<size_t>(len)];
            if (code - count < first) return h.symbol[static_cast<size_t>(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        fail("bad Huffman code");
    }

    // Symbols below 256 are literal bytes, 256 ends the block, and higher ones start a copy.
    // Symbol 266 becomes index 9: base 13 plus one extra bit, so a length of 13 or 14. The
    // length's extra bits must be read before the distance symbol, as they come in that order.
    void codes(const Huffman& lit, const Huffman& dist)
    {
        static constexpr int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;)
        {
            int sym = decode(lit);
            if (sym < 256)
            {
                m_out.push_back(static_cast<U8>(sym));
                continue;
            }
            if (sym == 256) return;
            sym -= 257;
            // The fixed code also contains symbols 286 and 287, which stand for no length and
            // would index past the tables.
            if (sym >= 29) fail("bad length code");
            const int len = kLenBase[sym] + bits(kLenExtra[sym]);
            const int d = decode(dist);
            if (d >= 30) fail("bad distance code");
            const size_t back = static_cast<size_t>(kDistBase[d] + bits(kDistExtra[d]));
            if (back > m_out.size()) fail("distance before the output");
            // Copies byte by byte because source and target may overlap: distance 1 with length 5
            // repeats the last byte five times. The output grows with each step, so the same
            // distance moves the source along.
            for (int i = 0; i < len; ++i)
                m_out.push_back(m_out[m_out.size() - back]);
        }
    }

    void fixed()
    {
        // Both alphabets share one array, with the distance lengths from index 288 on.
        int lengths[288 + 30];
        for (int s = 0; s < 288; ++s)
            lengths[s] = s < 144 ? 8 : (s < 256 ? 9 : (s < 280 ? 7 : 8));
        for (int s = 0; s < 30; ++s)
            lengths[288 + s] = 5;
        codes(build(lengths, 288), build(lengths + 288, 30));
    }

    void dynamic()
    {
        static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // The three reads must happen in this order. Separate declarators run from left to right,
        // which arguments of one call would not guarantee.
        const int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
        if (nlen > 286 || ndist > 30) fail("dynamic block counts");
        // Used twice: first for the 19 lengths of the code-length code, then, once build has
        // turned these into lencode, for the real lengths. At most 286 + 30 = 316 entries are
        // needed. Code lengths that are not sent stay 0.
        int lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            lengths[kOrder[i]] = bits(3);
        const Huffman lencode = build(lengths, 19);
        int index = 0;
        // Literal and distance lengths form one run, because a repeat may cross from the first set
        // into the second.
        while (index < nlen + ndist)
        {
            int sym = decode(lencode);
            if (sym < 16)
            {
                lengths[index++] = sym;
                continue;
            }
            int len = 0, repeat = 0;
            // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes
            // 11 to 138.
            if (sym == 16)
            {
                if (index == 0) fail("repeat with no previous length");
                len = lengths[index - 1];
                repeat = 3 + bits(2);
            }
            else if (sym == 17)
                repeat = 3 + bits(3);
            else
                repeat = 11 + bits(7);
            if (index + repeat > nlen + ndist) fail("too many lengths");
            while (repeat-- > 0)
                lengths[index++] = len;
        }
        codes(build(lengths, nlen), build(lengths + nlen, ndist));
    }

    const std::vector<U8>& m_in;
    size_t m_pos;
    int m_bitBuf = 0;
    int m_bitCount = 0;
    std::vector<U8> m_out;
};

std::vector<U8> zlib_inflate(const std::vector<U8>& z)
{
    // Six bytes are the two-byte header and the checksum. The header must name method 8 and be a
    // multiple of 31 as a 16-bit number, as 0x789C = 31 * 996 is. Streams that need a preset
    // dictionary are refused.
    if (z.size() < 6 || (z[0] & 0x0F) != 8 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[1] & 0x20) != 0)
        fail("not a zlib stream");
    Inflater inf(z, 2);
    std::vector<U8> out = inf.run();
    const size_t pos = inf.byte_pos();
    if (pos + 4 > z.size()) fail("no Adler-32");
    // A single byte 97 makes both sums 98, so the stored value would be 0x00620062.
    U32 a = 1, b = 0;
    for (U8 c : out)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    if (be32(&z[pos]) != ((b << 16) | a)) fail("Adler-32 mismatch");
    return out;
}

/* ---- Row filters ---------------------------------------------------------------------- */
U8 paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // The order of the comparisons settles ties: left before up, up before upper left. For a = 10,
    // b = 20, c = 15 the estimate is 15, so c is the nearest.
    if (pa <= pb && pa <= pc) return static_cast<U8>(a);
    return static_cast<U8>(pb <= pc ? b : c);
}

std::vector<U8> unfilter(const std::vector<U8>& raw, S32 width, S32 height, int bpp)
{
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    // Each row is one filter byte plus stride data bytes. Requiring the exact size keeps all the
    // indexing below in range.
    if (raw.size() != (stride + 1) * static_cast<size_t>(height)) fail("image data size");
    std::vector<U8> out(stride * static_cast<size_t>(height));
    for (S32 y = 0; y < height; ++y)
    {
        const U8 type = raw[static_cast<size_t>(y) * (stride + 1)];
        const U8* in = &raw[static_cast<size_t>(y) * (stride + 1) + 1];
        U8* row = &out[static_cast<size_t>(y) * stride];
        const U8* up = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i)
        {
            // The neighbours come from restored output, not from the filtered input, and lie one
            // whole pixel back so that channels match. Outside the image they count as 0.
            const int a = i >= static_cast<size_t>(bpp) ? row[i - static_cast<size_t>(bpp)] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c =
                (up != nullptr && i >= static_cast<size_t>(bpp)) ? up[i - static_cast<size_t>(bpp)] : 0;
            int v = in[i];
            switch (type)
            {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    // The sum is formed as an int, so it does not wrap at 256 before it is halved.
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += paeth(a, b, c);
                    break;
                default:
                    fail("unknown row filter");
            }
            // Filters work modulo 256, and the cast drops the carry.
            row[i] = static_cast<U8>(v);
        }
    }
    return out;
}
} // namespace

// Decodes everything before touching *pImage, so after a decoding failure the caller's image is
// unchanged. pError may be null.
bool read_png_rgb(const char* path, PngImage* pImage, std::string* pError)
{
    try
    {
        FILE* f = std::fopen(path, "rb");
        if (f == nullptr) fail("cannot open the file");
        std::vector<U8> file;
        U8 chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            file.insert(file.end(), chunk, chunk + n);
        // The whole file is in memory and closed before the first format check, so a failing check
        // leaves no file open.
        std::fclose(f);

        static constexpr U8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) fail("not a PNG file");
        S32 width = 0, height = 0;
        int bpp = 0;
        // The zlib stream may be split over several IDAT chunks at any byte, so their data is
        // joined before it is inflated.
        std::vector<U8> idat;
        size_t pos = 8;
        bool ended = false;
        while (!ended)
        {
            if (pos + 12 > file.size()) fail("chunk runs past the file");
            const U32 len = be32(&file[pos]);
            // Written as a subtraction, which the check above keeps from going below 0, so a huge
            // length cannot wrap a sum.
            if (len > file.size() - pos - 12) fail("chunk runs past the file");
            const U8* type = &file[pos + 4];
            const U8* data = &file[pos + 8];
            // The CRC covers the type as well as the data, but not the length field. Chunks of
            // other types are checked too and then skipped.
            if (crc32(type, len + 4) != be32(data + len)) fail("chunk CRC mismatch");
            const std::string name(reinterpret_cast<const char*>(type), 4);
            if (name == "IHDR")
            {
                if (len != 13) fail("IHDR size");
                width = static_cast<S32>(be32(data));
                height = static_cast<S32>(be32(data + 4));
                if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 ||
                    data[12] != 0)
                    fail("only 8-bit RGB or RGBA without interlace is read");
                bpp = data[9] == 2 ? 3 : 4;
                // A size above the S32 range arrives here as a negative number and is refused with
                // the rest.
                if (width <= 0 || height <= 0 || width > 4096 || height > 4096) fail("image size");
            }
            else if (name == "IDAT")
                idat.insert(idat.end(), data, data + len);
            else if (name == "IEND")
                ended = true;
            // 12 is the chunk's length, type and CRC fields at 4 bytes each.
            pos += 12 + len;
        }
        if (bpp == 0) fail("no IHDR");
        const std::vector<U8> pixels = unfilter(zlib_inflate(idat), width, height, bpp);
        pImage->width = width;
        pImage->height = height;
        pImage->rgb.clear();
        pImage->rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        // Steps by whole pixels and copies three bytes of each, which drops the alpha channel of
        // an RGBA image.
        for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(bpp))
            pImage->rgb.insert(pImage->rgb.end(), &pixels[i], &pixels[i] + 3);
        return true;
    }
    catch (const Failure& e)
    {
        if (pError != nullptr) *pError = std::string(path) + ": " + e.what();
        return false;
    }
}
