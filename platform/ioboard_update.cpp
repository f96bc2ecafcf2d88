/* The I/O board's firmware: loading "/app/bin/ioboard<product id>.bin", the update
 * check after every good version query in link state 0, and flashing the board's
 * application through its boot loader (erase, program, verify). */
#include "ioboard_private.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regular_file.h"
#include "uart.h"

namespace
{
constexpr U32 PATH_SIZE = 4096;
constexpr U32 NO_APPLICATION = 0xFF;
constexpr U8 ERASED_BYTE = 0xFF;

// Big-endian read, high byte first: bytes 0x7D 0xFC give 0x7DFC. The image's length and checksum
// fields are stored this way.
U32 be16(const U8* p)
{
    return (static_cast<U32>(p[0]) << 8) | p[1];
}

// Sums the first length bytes and keeps the low 16 bits, so a total of 0x12345 gives 0x2345. The
// caller must have bounded length to the image.
U32 image_sum(const U8* image, U32 length)
{
    U32 sum = 0;
    for (U32 i = 0; i < length; ++i)
        sum += image[i];
    return sum & 0xFFFFu;
}

// Clearing the pointer matters as much as the free: ioboard_update_check takes null to mean that
// there is no image to flash.
void free_image(void)
{
    free(m_pIOBoardFirmware);
    m_pIOBoardFirmware = nullptr;
}

/* One command whose good reply is "$<letter>,0": erase and program. */
bool command_acknowledged(char letter)
{
    char* reply = nullptr;
    if (!ioboard_wait_for_reply(&reply)) return false;
    // Seven characters are the four of "$e,0" plus three that follow the digit. The length is
    // tested first, so the indexed characters exist.
    return strlen(reply) == 7 && reply[1] == letter && reply[3] == '0';
}

// Erases from the top sector down: 0x7C00 + 41 * 0x300 = 0xF700 comes first and 0x7C00 last. A
// stop request or a bad reply ends the loop with the sectors above already erased.
bool erase_flash(void)
{
    for (U32 n = 0; n < IOBOARD_FLASH_SECTORS; ++n)
    {
        const U32 address = IOBOARD_FLASH_BASE + (IOBOARD_FLASH_SECTORS - 1 - n) * IOBOARD_FLASH_SECTOR_SIZE;
        if (m_data.stopRequest.load()) return false;
        uart_flush(IOBOARD_UART_PORT, 1, 0);
        if (!ioboard_send_command("$e,%04X", address) || !command_acknowledged('e'))
        {
            ioboard_log("I/O Board: Failed to erase flash sector!");
            ioboard_log("I/O Board: Failed to erase flash!");
            return false;
        }
    }
    return true;
}

// Sends one command per byte and waits for each reply. Addresses 0x7C00 to 0xF9FF map to image
// offsets 0 to 0x7DFF, so the version, checksum and length fields are programmed too, while the
// rest of the image is not.
bool program_flash(const U8* image)
{
    for (U32 address = IOBOARD_FLASH_BASE; address <= IOBOARD_FLASH_APP_END; ++address)
    {
        const U8 byte = image[address - IOBOARD_FLASH_BASE];
        // An erased byte already reads 0xFF, so skipping it saves a serial exchange. This holds
        // only because erase_flash has succeeded just before.
        if (byte == ERASED_BYTE) continue;
        if (m_data.stopRequest.load()) return false;
        uart_flush(IOBOARD_UART_PORT, 1, 0);
        if (!ioboard_send_command("$p,%04X,%02X", address, byte) || !command_acknowledged('p'))
        {
            ioboard_log("I/O Board: Failed to program flash byte!");
            ioboard_log("I/O Board: Failed to program flash!");
            return false;
        }
    }
    return true;
}

// Has the board sum its own flash over the image's length and compares the four hex digits of the
// reply, from index 3, with the checksum field in the image.
bool verify_flash(const U8* image)
{
    uart_flush(IOBOARD_UART_PORT, 1, 0);
    char* reply = nullptr;
    U32 boardSum = 0;
    bool good = ioboard_send_command("$c,%04X", be16(image + IOBOARD_FW_LENGTH_OFFSET)) &&
                ioboard_wait_for_reply(&reply) && strlen(reply) == 10 && reply[1] == 'c';
    if (good) good = ioboard_convert_asciihex_to_u32(reply + 3, 4, &boardSum) != 0;
    if (!good) ioboard_log("I/O Board: Failed to calculate flash checksum!");
    const U8 hi = static_cast<U8>(boardSum >> 8), lo = static_cast<U8>(boardSum);
    if (hi != image[IOBOARD_FW_CHECKSUM_OFFSET] || lo != image[IOBOARD_FW_CHECKSUM_OFFSET + 1])
    {
        ioboard_log("I/O Board: Failed to verify flash checksum!");
        return false;
    }
    // Without a usable reply the sum may still be 0 and match an image whose checksum is 0x0000;
    // returning good keeps that case a failure.
    return good;
}

// The steps run in order and the first failure skips the rest. isUpgrading is cleared on either
// outcome.
bool flash_application(const U8* image, U32 version)
{
    ioboard_log("I/O Board: Flashing new Application v%d...\n", static_cast<int>(version));
    m_data.isUpgrading = 1;
    const bool ok = erase_flash() && program_flash(image) && verify_flash(image);
    ioboard_log("I/O Board: %s flashing new Application v%d\n", ok ? "Succeeded" : "Failed",
                static_cast<int>(version));
    m_data.isUpgrading = 0;
    return ok;
}
} // namespace

BOOL ioboard_read_firmware(void)
{
    free_image();
    m_pIOBoardFirmware = static_cast<U8*>(malloc(IOBOARD_FIRMWARE_SIZE));
    if (!m_pIOBoardFirmware)
    {
        ioboard_log("I/O Board: Failed to allocate memory for firmware!");
        return 0;
    }
    char path[PATH_SIZE];
    snprintf(path, sizeof path, "%s%d%s", g_ioboardFirmwarePrefix, static_cast<int>(m_data.productId),
             ".bin");
    /* Read under the driver's mutex on the main thread: a FIFO there must not hold it. */
    const int fd = open_regular_fd(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == NOT_A_REGULAR_FILE)
            ioboard_log("I/O Board: Firmware file %s is not a regular file!\n", path);
        else
            ioboard_log("I/O Board: Failed to open firmware file %s!\n", path);
        free_image();
        return 0;
    }
    const size_t got = read_up_to(fd, m_pIOBoardFirmware, IOBOARD_FIRMWARE_SIZE);
    close(fd);
    if (got < IOBOARD_FIRMWARE_SIZE)
    {
        free_image();
        return 0;
    }
    U8* image = m_pIOBoardFirmware;
    const U32 length = be16(image + IOBOARD_FW_LENGTH_OFFSET);
    /* A length that reaches into the checksum field itself can never verify (the sum
     * changes with the bytes it is stored in): the board would be erased and flashed
     * on every pass. Such a file is refused. */
    if (length > IOBOARD_FW_CHECKSUM_OFFSET)
    {
        ioboard_log("I/O Board: Length field 0x%04X of firmware file %s covers its checksum, file refused!\n",
                    static_cast<unsigned>(length), path);
        free_image();
        return 0;
    }
    /* 255 is what a board without a valid application reports: flashed, the board would
     * report it again and be erased and flashed on every pass. */
    if (image[IOBOARD_FW_VERSION_OFFSET] == NO_APPLICATION)
    {
        ioboard_log(
            "I/O Board: Application version 255 of firmware file %s means no application, file refused!\n",
            path);
        free_image();
        return 0;
    }
    const U32 sum = image_sum(image, length);
    if (sum != be16(image + IOBOARD_FW_CHECKSUM_OFFSET))
    {
        ioboard_log("I/O Board: Checksums in firmware file %s corrected\n", path);
        image[IOBOARD_FW_CHECKSUM_OFFSET] = static_cast<U8>(sum >> 8);
        image[IOBOARD_FW_CHECKSUM_OFFSET + 1] = static_cast<U8>(sum);
    }
    return 1;
}

void ioboard_update_check(void)
{
    const U32 appVersion = m_data.applicationVersion.load();
    ioboard_log("I/O Board: Update Check - Bootloader v%d, Application v%d\n",
                static_cast<int>(m_data.bootloaderVersion.load()), static_cast<int>(appVersion));
    const U8* image = m_pIOBoardFirmware;
    if (!image)
    {
        if (appVersion == NO_APPLICATION)
        {
            ioboard_log("I/O Board: Application cannot be flashed as no firmware file present!");
            return;
        }
        ioboard_start_application();
        return;
    }
    const U32 fileVersion = image[IOBOARD_FW_VERSION_OFFSET];
    // Any difference triggers flashing, a lower file version included: a board at 12 with a file
    // at 10 is flashed to 10.
    if (appVersion == NO_APPLICATION || appVersion != fileVersion)
    {
        // After a failure the link state is still 0, so the thread probes again and the next good
        // version query retries the update.
        if (!flash_application(image, fileVersion)) return;
        m_data.applicationVersion = fileVersion;
    }
    ioboard_start_application();
}
