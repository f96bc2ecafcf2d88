/* Builds firmware images for the tests: application bytes, version, checksum and
 * length fields at their offsets. */
#ifndef IOBOARD_FIRMWARE_FILE_H
#define IOBOARD_FIRMWARE_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fw
{
constexpr size_t SIZE = 33792;
constexpr size_t VERSION = 0x7DFB, CHECKSUM = 0x7DFC, LENGTH = 0x7DFE;

/* An image of version v with `programmed` non-0xFF bytes at its start (the rest
 * erased), the length field covering application and version byte, and a correct
 * checksum unless told otherwise. */
inline std::vector<uint8_t> image(uint8_t v, size_t programmed = 40, int checksumDelta = 0,
                                  uint32_t length = VERSION + 1)
{
    std::vector<uint8_t> img(SIZE, 0xFF);
    for (size_t i = 0; i < programmed; ++i)
        img[i] = static_cast<uint8_t>((i * 13 + 1) % 0xFF); /* never 0xFF */
    img[VERSION] = v;
    unsigned sum = 0;
    for (uint32_t i = 0; i < length && i < SIZE; ++i)
        sum += img[i];
    sum = (sum + static_cast<unsigned>(checksumDelta)) & 0xFFFF;
    img[CHECKSUM] = static_cast<uint8_t>(sum >> 8);
    img[CHECKSUM + 1] = static_cast<uint8_t>(sum);
    img[LENGTH] = static_cast<uint8_t>(length >> 8);
    img[LENGTH + 1] = static_cast<uint8_t>(length);
    return img;
}

inline bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
} // namespace fw

#endif
