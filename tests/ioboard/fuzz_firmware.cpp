/* Fuzzer of the firmware file loader: any file content (shorter, longer, any length
 * and checksum fields) gives a defined answer; a loaded image always carries the
 * checksum of the bytes its length field covers, and that length stops short of the
 * checksum field. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ioboard_private.h"

namespace
{
std::string s_dir;
std::string s_prefix;
std::string s_path;

void remove_folder(void)
{
    unlink(s_path.c_str());
    rmdir(s_dir.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!freopen("/dev/null", "w", stdout)) return 0;
    char tmpl[] = "/tmp/ioboard_fw_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    s_dir = tmpl;
    atexit(remove_folder);
    s_prefix = s_dir + "/ioboard";
    s_path = s_prefix + "256.bin";
    g_ioboardFirmwarePrefix = s_prefix.c_str();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    /* Inputs are mostly short: stretch them to around the image size, keeping the
     * fuzzer's bytes at the front and at the length and checksum fields. */
    std::string file(reinterpret_cast<const char*>(data), size);
    if (size > 0 && size < 64)
    {
        const size_t want =
            (data[0] & 1) ? IOBOARD_FIRMWARE_SIZE + (data[0] >> 1) : IOBOARD_FIRMWARE_SIZE - 1;
        std::string image(want, static_cast<char>(0xFF));
        for (size_t i = 0; i < size && IOBOARD_FW_VERSION_OFFSET + i < want; ++i)
            image[IOBOARD_FW_VERSION_OFFSET + i] = file[i];
        for (size_t i = 0; i < size && i < want; ++i)
            image[i] = file[i];
        file = image;
    }
    FILE* f = fopen(s_path.c_str(), "wb");
    if (!f) return 0;
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);

    m_data.productId = 256;
    if (ioboard_read_firmware())
    {
        const U8* img = m_pIOBoardFirmware;
        const U32 length = (img[IOBOARD_FW_LENGTH_OFFSET] << 8) | img[IOBOARD_FW_LENGTH_OFFSET + 1];
        if (length > IOBOARD_FW_CHECKSUM_OFFSET) __builtin_trap();
        U32 sum = 0;
        for (U32 i = 0; i < length; ++i)
            sum += img[i];
        if ((sum & 0xFFFF) !=
            ((static_cast<U32>(img[IOBOARD_FW_CHECKSUM_OFFSET]) << 8) | img[IOBOARD_FW_CHECKSUM_OFFSET + 1]))
            __builtin_trap();
    }
    unlink(s_path.c_str());
    return 0;
}
