/* PNG writer: signature, IHDR, one IDAT of stored deflate blocks, IEND. */
#include "png_writer.h"
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Reflected CRC-32, low bit first. The result is returned without the final inversion, so the
// caller has to XOR it with 0xFFFFFFFF.
U32 crc32(const U8* p, size_t n, U32 crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void put32(std::vector<U8>& out, U32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<U8>(v >> s));
}

// The length field counts the data alone, while the CRC covers the four type bytes and the data,
// hence the joined body.
void chunk(std::vector<U8>& out, const char* type, const std::vector<U8>& data)
{
    put32(out, static_cast<U32>(data.size()));
    std::vector<U8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
} // namespace

bool write_png_rgb565(const char* path, const U16* pixels, S32 width, S32 height)
{
    std::vector<U8> raw;
    for (S32 y = 0; y < height; ++y)
    {
        raw.push_back(0); /* no filter */
        for (S32 x = 0; x < width; ++x)
        {
            const U16 p = pixels[y * width + x];
            const U32 r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // Repeating the top bits in the low ones stretches each channel to the full 0..255:
            // red 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
            raw.push_back(static_cast<U8>((r << 3) | (r >> 2)));
            raw.push_back(static_cast<U8>((g << 2) | (g >> 4)));
            raw.push_back(static_cast<U8>((b << 3) | (b >> 2)));
        }
    }
    std::vector<U8> z = {0x78, 0x01};
    // Adler-32 of the uncompressed rows, filter bytes included; zlib expects it after the last
    // block.
    U32 a = 1, b = 0;
    for (U8 c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 1152480 raw bytes take 18 blocks. The off == 0
    // test lets empty input still emit one final block.
    for (size_t off = 0; off < raw.size() || off == 0;)
    {
        const size_t n = std::min<size_t>(65535, raw.size() - off);
        const bool last = off + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<U8>(n));
        z.push_back(static_cast<U8>(n >> 8));
        // LEN is followed by its ones' complement, both low byte first, unlike the big-endian PNG
        // fields.
        z.push_back(static_cast<U8>(~n));
        z.push_back(static_cast<U8>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(off), raw.begin() + static_cast<long>(off + n));
        off += n;
        if (last) break;
    }
    put32(z, (b << 16) | a);

    std::vector<U8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<U8> ihdr;
    put32(ihdr, static_cast<U32>(width));
    put32(ihdr, static_cast<U32>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs first so the file is closed even after a short write, and its result catches
    // errors from flushing buffered data.
    return std::fclose(f) == 0 && ok;
}
