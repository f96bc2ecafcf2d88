/* What the program knows about its board, read lazily on first use into one block of
 * sixteen words that lives for the whole run: identity record, variant, the versions of
 * the version gate, and the exit code and flag of the process. The words are atomics:
 * the I/O board thread asks for the product id while the main thread may still be
 * retrying a missing identity record. */
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "platform.h"
#include "platform_info.h"
#include "platform_info_internal.h"
#include "regular_file.h"

namespace
{
constexpr const char* OTP_ID_PATH = "/sys/uid/otp/id.bin";
constexpr const char* ROOTFS_VERSION_PATH = "/etc/VERSION";
constexpr const char* BOOTLOADER_COMMAND = "/usr/sbin/fw_printenv -n version";
constexpr U32 NOT_READ = 0xFFFFFFFFu;
constexpr size_t BOOTLOADER_LINE_SIZE = 1023; /* fgets: at most 1022 characters */
constexpr size_t ROOTFS_VERSION_MAX_BYTES = 10;

/* A locally administered prefix: the board's maker has no registered one of its own here. */
constexpr U8 FIXED_MAC_ADDR[ETHERNETMACADDR_LEN] = {0x02, 0x48, 0x4D, 0x00, 0x00, 0x00};

enum Word : size_t
{
    W_BOOTLOADER = 0,
    W_OS = 1,
    W_ROOTFS = 2,
    W_OTP_LOADED = 3,
    W_OTP_SERIAL = 4,
    W_OTP_PRODUCT = 5,
    W_OTP_USER1 = 6,
    W_OTP_USER2 = 7,
    W_INFO_COMPUTED = 8,
    W_INFO_PRODUCT = 9,
    W_INFO_TOUCH = 10,
    W_INFO_WIDTH = 11,
    W_INFO_HEIGHT = 12,
    W_INFO_RESERVED = 13,
    W_EXIT_CODE = 14,
    W_EXIT_SIGNALLED = 15,
    W_COUNT = 16
};

std::atomic<U32> m_data[W_COUNT] = {NOT_READ, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static_assert(sizeof(m_data) == 16 * sizeof(U32), "the block is sixteen words");

/* Whether the boot loader version was read: a version text of "-1" gives NOT_READ
 * itself, which must not send every later call to the boot loader tool again. */
std::atomic<bool> m_bootloaderRead{false};

/* A version or identity file that is no regular file is said once per run: both are
 * asked again while they are not known. */
std::atomic<bool> m_saidOtpNotFile{false};
std::atomic<bool> m_saidRootfsNotFile{false};

const char* m_testRoot = nullptr;
const char* m_testRelease = nullptr;

std::string fixed_path(const char* path)
{
    std::string full = m_testRoot != nullptr ? m_testRoot : "";
    full += path;
    return full;
}

/* Opens one of the board's fixed files for reading: a regular file only, never waiting. */
int open_board_file(const std::string& path, std::atomic<bool>& said)
{
    const int fd = open_regular_fd(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == NOT_A_REGULAR_FILE && !said.exchange(true))
        printf("Platform: %s is not a regular file; it is not read\n", path.c_str());
    return fd;
}

U32 le32(const U8* p)
{
    return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
           (static_cast<U32>(p[3]) << 24);
}

/* Loads the identity record until one complete 16-byte read succeeded; "PRODUCT_ID" is
 * thus read once, at that first complete read. */
bool otp_loaded(void)
{
    if (m_data[W_OTP_LOADED].load() != 0) return true;
    const int fd = open_board_file(fixed_path(OTP_ID_PATH), m_saidOtpNotFile);
    if (fd < 0) return false;
    U8 raw[sizeof(PLATFORMOTPID_T)];
    const size_t got = read_up_to(fd, raw, sizeof(raw));
    close(fd);
    if (got != sizeof(raw)) return false;

    U32 productId = le32(raw + 4);
    const char* env = getenv("PRODUCT_ID");
    if (env != nullptr) productId = static_cast<U32>(strtol(env, nullptr, 10));
    m_data[W_OTP_SERIAL] = le32(raw);
    m_data[W_OTP_PRODUCT] = productId;
    m_data[W_OTP_USER1] = le32(raw + 8);
    m_data[W_OTP_USER2] = le32(raw + 12);
    m_data[W_OTP_LOADED] = 1;
    return true;
}

U32 otp_word(Word w)
{
    return otp_loaded() ? m_data[w].load() : 0;
}
} // namespace

/* ---- Identity record and variant ------------------------------------------------- */

U32 GetPlatformProductId(void)
{
    return otp_word(W_OTP_PRODUCT);
}
U32 GetPlatformProductSerial(void)
{
    return otp_word(W_OTP_SERIAL);
}
U32 GetPlatformOTPUser1(void)
{
    return otp_word(W_OTP_USER1);
}
U32 GetPlatformOTPUser2(void)
{
    return otp_word(W_OTP_USER2);
}

BOOL PlatformHasTouch(void)
{
    return otp_loaded() && m_data[W_OTP_PRODUCT].load() == PLATFORM_PELMARB ? TRUE : FALSE;
}

void GetPlatformInfo(PLATFORMINFO_T* pInfo)
{
    if (m_data[W_INFO_COMPUTED].load() == 0)
    {
        const U32 productId = otp_word(W_OTP_PRODUCT);
        PLATFORMINFO_T info{PLATFORM_UNKNOWN, FALSE, 0, 0, 0};
        if (productId == PLATFORM_PELMARA)
            info = {PLATFORM_PELMARA, FALSE, 320, 240, 0x02040207u};
        else if (productId == PLATFORM_PELMARB)
            info = {PLATFORM_PELMARB, TRUE, 800, 480, 0x0208020Eu};
        m_data[W_INFO_PRODUCT] = info.productId;
        m_data[W_INFO_TOUCH] = static_cast<U32>(info.hasTouch);
        m_data[W_INFO_WIDTH] = info.screenWidth;
        m_data[W_INFO_HEIGHT] = info.screenHeight;
        m_data[W_INFO_RESERVED] = info.reserved;
        m_data[W_INFO_COMPUTED] = 1;
    }
    if (pInfo == nullptr) return;
    pInfo->productId = m_data[W_INFO_PRODUCT].load();
    pInfo->hasTouch = static_cast<BOOL>(m_data[W_INFO_TOUCH].load());
    pInfo->screenWidth = m_data[W_INFO_WIDTH].load();
    pInfo->screenHeight = m_data[W_INFO_HEIGHT].load();
    pInfo->reserved = m_data[W_INFO_RESERVED].load();
}

void GetPlatformEthernetMACAddress(U8 mac[ETHERNETMACADDR_LEN])
{
    if (mac == nullptr) return;
    memcpy(mac, FIXED_MAC_ADDR, ETHERNETMACADDR_LEN);
    if (!otp_loaded()) return;
    const U32 serial = m_data[W_OTP_SERIAL].load();
    mac[3] = static_cast<U8>(serial >> 16);
    mac[4] = static_cast<U8>(serial >> 8);
    mac[5] = static_cast<U8>(serial);
}

/* ---- Versions of the version gate ------------------------------------------------ */

U32 GetPlatformBootloaderVersion(void)
{
    if (m_bootloaderRead.load()) return m_data[W_BOOTLOADER].load();
    m_bootloaderRead = true;
    m_data[W_BOOTLOADER] = 1;
    FILE* pipe = popen(fixed_path(BOOTLOADER_COMMAND).c_str(), "r");
    if (pipe == nullptr) return 1;
    char line[BOOTLOADER_LINE_SIZE];
    if (fgets(line, sizeof(line), pipe) != nullptr)
    {
        /* From the end backwards: the last conversion is of the text after the first '_'. */
        for (size_t i = strlen(line); i-- > 0;)
        {
            if (line[i] == '_') m_data[W_BOOTLOADER] = static_cast<U32>(strtol(&line[i + 1], nullptr, 10));
        }
    }
    pclose(pipe);
    return m_data[W_BOOTLOADER].load();
}

S32 GetPlatformOSVersion(void)
{
    if (m_data[W_OS].load() != 0) return static_cast<S32>(m_data[W_OS].load());
    utsname names{};
    const char* release = m_testRelease;
    if (release == nullptr)
    {
        if (uname(&names) != 0) return 0;
        release = names.release;
    }
    const char* dash = strrchr(release, '-');
    if (dash == nullptr) return 0;
    m_data[W_OS] = static_cast<U32>(strtol(dash + 1, nullptr, 10));
    return static_cast<S32>(m_data[W_OS].load());
}

U32 GetPlatformRootFSVersion(void)
{
    if (m_data[W_ROOTFS].load() != 0) return m_data[W_ROOTFS].load();
    const int fd = open_board_file(fixed_path(ROOTFS_VERSION_PATH), m_saidRootfsNotFile);
    if (fd < 0) return 0;
    char text[ROOTFS_VERSION_MAX_BYTES + 1];
    ssize_t n;
    do
    {
        n = read(fd, text, ROOTFS_VERSION_MAX_BYTES);
    } while (n < 0 && errno == EINTR);
    if (n > 0)
    {
        text[n] = '\0';
        /* strtoll: the same value for ten digits on the 32-bit board as on the host. */
        m_data[W_ROOTFS] = static_cast<U32>(strtoll(text, nullptr, 10));
    }
    close(fd);
    return m_data[W_ROOTFS].load();
}

/* ---- Memory and name ------------------------------------------------------------- */

BOOL GetPlatformMemoryUsageBytes(U64* pTotal, U64* pFree)
{
    if (pTotal != nullptr) *pTotal = 0;
    if (pFree != nullptr) *pFree = 0;
    struct sysinfo si
    {
    };
    if (sysinfo(&si) != 0) return FALSE;
    const U64 unit = si.mem_unit == 0 ? 1 : si.mem_unit;
    if (pTotal != nullptr) *pTotal = static_cast<U64>(si.totalram) * unit;
    if (pFree != nullptr) *pFree = static_cast<U64>(si.freeram) * unit;
    return TRUE;
}

BOOL GetPlatformMemoryUsage(U32* pTotal, U32* pFree)
{
    U64 total = 0;
    U64 free = 0;
    const BOOL ok = GetPlatformMemoryUsageBytes(&total, &free);
    /* The byte counts are formed in 64 bits; a machine with 4 GiB or more saturates the
     * 32-bit results instead of wrapping to a small number. */
    constexpr U64 U32_MAX_VALUE = 0xFFFFFFFFu;
    if (pTotal != nullptr) *pTotal = static_cast<U32>(total > U32_MAX_VALUE ? U32_MAX_VALUE : total);
    if (pFree != nullptr) *pFree = static_cast<U32>(free > U32_MAX_VALUE ? U32_MAX_VALUE : free);
    return ok;
}

const char* GetPlatformAppName(void)
{
    return program_invocation_short_name;
}

/* ---- Exit code and flag of the process ------------------------------------------- */

void SetPlatformExitCode(S32 code)
{
    m_data[W_EXIT_CODE] = static_cast<U32>(code);
    m_data[W_EXIT_SIGNALLED] = 1;
}

BOOL IsPlatformExitSignaled(void)
{
    return m_data[W_EXIT_SIGNALLED].load() != 0 ? TRUE : FALSE;
}

S32 GetPlatformExitCode(void)
{
    return static_cast<S32>(m_data[W_EXIT_CODE].load());
}

/* ---- Test seam ------------------------------------------------------------------- */

void platform_info_test_set_root(const char* prefix)
{
    m_testRoot = prefix;
}
void platform_info_test_set_release(const char* release)
{
    m_testRelease = release;
}

void platform_info_test_reset(void)
{
    for (auto& word : m_data)
        word = 0;
    m_data[W_BOOTLOADER] = NOT_READ;
    m_bootloaderRead = false;
    m_saidOtpNotFile = false;
    m_saidRootfsNotFile = false;
}
