// Fuzzer of what the platform information reads from outside: the identity record
// "/sys/uid/otp/id.bin" (any length and content), "PRODUCT_ID", "/etc/VERSION", the
// first line that "/usr/sbin/fw_printenv -n version" prints, and the kernel release
// text. The files lie below a private folder (the module's test root); the boot loader
// tool there is a script that prints the fuzzed text. Every answer is checked against
// the reading rules, then the inputs change and the caching rules are checked: a whole
// record, the variant and the boot loader version are read once; a missing or short
// record, a zero root file system version and an unparsable kernel release are
// retried.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "platform_info.h"
#include "platform_info_internal.h"

namespace
{
constexpr size_t RECORD = 16;
constexpr size_t BOOTLOADER_LINE_MAX = 1022; /* characters of the tool's first line */
constexpr size_t ROOTFS_VERSION_MAX = 10;    /* bytes of "/etc/VERSION" */
constexpr U32 NO_VERSION = 1;                /* boot loader version when none is found */

std::string m_root;
U8 m_template[ETHERNETMACADDR_LEN];

void fail(const char* what)
{
    fprintf(stderr, "platform information fuzzer: %s\n", what);
    abort();
}

std::string path(const char* fixed)
{
    return m_root + fixed;
}

void remove_file(const char* fixed)
{
    unlink(path(fixed).c_str());
}

U32 le32(const std::string& bytes, size_t at)
{
    U32 v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<U32>(static_cast<U8>(bytes[at + i])) << (8 * i);
    return v;
}

/* Text as a C string sees it: up to the first zero byte. */
std::string c_text(const std::string& bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

/* The files and settings of one phase. */
struct Inputs
{
    bool hasRecord = false;
    std::string record;
    bool hasProductEnv = false;
    std::string productEnv;
    bool hasVersionFile = false;
    std::string versionFile;
    bool hasTool = false;
    std::string toolOutput;
    std::string release;
};

/* Which inputs exist, from four bits: record, "PRODUCT_ID", "/etc/VERSION", tool. */
Inputs present(uint8_t bits)
{
    Inputs in;
    in.hasRecord = (bits & 1) != 0;
    in.hasProductEnv = (bits & 2) != 0;
    in.hasVersionFile = (bits & 4) != 0;
    in.hasTool = (bits & 8) != 0;
    return in;
}

void apply(const Inputs& in)
{
    if (in.hasRecord)
        fuzz_write_file(path("/sys/uid/otp/id.bin"), in.record);
    else
        remove_file("/sys/uid/otp/id.bin");
    if (in.hasProductEnv)
        setenv("PRODUCT_ID", c_text(in.productEnv).c_str(), 1);
    else
        unsetenv("PRODUCT_ID");
    if (in.hasVersionFile)
        fuzz_write_file(path("/etc/VERSION"), in.versionFile);
    else
        remove_file("/etc/VERSION");
    fuzz_write_file(path("/tool-output"), in.toolOutput);
    /* Without the tool the shell prints nothing on standard output and fails; the
     * stand-in does the same, without the shell's message on every run. */
    const std::string tool =
        in.hasTool ? "#!/bin/sh\nexec cat '" + path("/tool-output") + "'\n" : "#!/bin/sh\nexit 127\n";
    fuzz_write_file(path("/usr/sbin/fw_printenv"), tool);
    chmod(path("/usr/sbin/fw_printenv").c_str(), 0755);
}

/* What the reading rules give for one phase's inputs. */
struct Expected
{
    bool loaded = false;
    U32 serial = 0, product = 0, user1 = 0, user2 = 0;
    U32 bootloader = NO_VERSION;
    U32 rootfs = 0;
    S32 os = 0;
};

Expected expected(const Inputs& in)
{
    Expected e;
    /* A record shorter than 16 bytes counts as missing; "PRODUCT_ID" counts only with
     * a record. */
    if (in.hasRecord && in.record.size() >= RECORD)
    {
        e.loaded = true;
        e.serial = le32(in.record, 0);
        e.product = in.hasProductEnv ? static_cast<U32>(strtol(c_text(in.productEnv).c_str(), nullptr, 10))
                                     : le32(in.record, 4);
        e.user1 = le32(in.record, 8);
        e.user2 = le32(in.record, 12);
    }
    if (in.hasTool)
    {
        /* The number after the first '_' of the first line, as far as the line is read. */
        std::string line = in.toolOutput.substr(0, BOOTLOADER_LINE_MAX);
        const size_t end = line.find('\n');
        if (end != std::string::npos) line.resize(end + 1);
        line = c_text(line);
        const size_t underscore = line.find('_');
        if (underscore != std::string::npos)
            e.bootloader = static_cast<U32>(strtol(line.c_str() + underscore + 1, nullptr, 10));
    }
    if (in.hasVersionFile && !in.versionFile.empty())
        e.rootfs = static_cast<U32>(
            strtol(c_text(in.versionFile.substr(0, ROOTFS_VERSION_MAX)).c_str(), nullptr, 10));
    const size_t dash = in.release.rfind('-');
    if (dash != std::string::npos)
        e.os = static_cast<S32>(strtol(in.release.c_str() + dash + 1, nullptr, 10));
    return e;
}

PLATFORMINFO_T variant_of(const Expected& e)
{
    const U32 product = e.loaded ? e.product : 0;
    if (product == PLATFORM_PELMARA) return {PLATFORM_PELMARA, 0, 320, 240, 0x02040207u};
    if (product == PLATFORM_PELMARB) return {PLATFORM_PELMARB, 1, 800, 480, 0x0208020Eu};
    return {PLATFORM_UNKNOWN, 0, 0, 0, 0};
}

bool same(const PLATFORMINFO_T& a, const PLATFORMINFO_T& b)
{
    return a.productId == b.productId && a.hasTouch == b.hasTouch && a.screenWidth == b.screenWidth &&
           a.screenHeight == b.screenHeight && a.reserved == b.reserved;
}

/* The identity record's answers: those of `e` when it is loaded, else all 0. */
void check_record(const Expected& e)
{
    if (GetPlatformProductId() != (e.loaded ? e.product : 0)) fail("product id");
    if (GetPlatformProductSerial() != (e.loaded ? e.serial : 0)) fail("serial number");
    if (GetPlatformOTPUser1() != (e.loaded ? e.user1 : 0)) fail("user word 1");
    if (GetPlatformOTPUser2() != (e.loaded ? e.user2 : 0)) fail("user word 2");
    if (PlatformHasTouch() != ((e.loaded && e.product == PLATFORM_PELMARB) ? 1 : 0)) fail("touch flag");
    U8 mac[ETHERNETMACADDR_LEN];
    GetPlatformEthernetMACAddress(mac);
    U8 want[ETHERNETMACADDR_LEN];
    memcpy(want, m_template, sizeof(want));
    if (e.loaded)
    {
        want[3] = static_cast<U8>(e.serial >> 16);
        want[4] = static_cast<U8>(e.serial >> 8);
        want[5] = static_cast<U8>(e.serial);
    }
    if (memcmp(mac, want, sizeof(mac)) != 0) fail("MAC address");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    m_root = fuzz_temp_folder("hmi-platform-info-fuzz");
    for (const char* folder : {"/sys", "/sys/uid", "/sys/uid/otp", "/etc", "/usr", "/usr/sbin"})
        if (mkdir(path(folder).c_str(), 0777) != 0) fail("cannot make the test root");
    platform_info_test_set_root(m_root.c_str());
    /* The template: the address without a record. */
    platform_info_test_reset();
    unsetenv("PRODUCT_ID");
    GetPlatformEthernetMACAddress(m_template);
    if (m_template[3] != 0 || m_template[4] != 0 || m_template[5] != 0)
        fail("the MAC address template does not end in three zero bytes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: flags (bit 0 record, 1 "PRODUCT_ID", 2 "/etc/VERSION", 3 the tool; bits 4 to
    // 7 the same for the second phase), then length-prefixed record, "PRODUCT_ID" text,
    // "/etc/VERSION" content and kernel release of the first phase, the tool's output of
    // the first phase (up to the second phase's length byte), and the second phase's
    // record.
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    Inputs first = present(flags);
    first.record = in.take(in.byte() % 33);
    first.productEnv = in.take(in.byte() % 24);
    first.versionFile = in.take(in.byte() % 16);
    first.release = c_text(in.take(in.byte() % 65));
    first.toolOutput = in.take(in.u16() % 1400);

    Inputs second = present(static_cast<uint8_t>(flags >> 4));
    second.record = in.take(in.byte() % 33);
    second.productEnv = "256";
    second.versionFile = "4711";
    second.toolOutput = "u-boot_99\n";
    second.release = "3.1-77";

    platform_info_test_reset();
    apply(first);
    platform_info_test_set_release(first.release.c_str());
    const Expected e1 = expected(first);
    check_record(e1);
    PLATFORMINFO_T info;
    GetPlatformInfo(&info);
    const PLATFORMINFO_T variant = variant_of(e1);
    if (!same(info, variant)) fail("variant");
    if (GetPlatformBootloaderVersion() != e1.bootloader) fail("boot loader version");
    if (GetPlatformRootFSVersion() != e1.rootfs) fail("root file system version");
    if (GetPlatformOSVersion() != e1.os) fail("kernel version");

    // Second phase: what was read whole stays, what was missing is read again.
    apply(second);
    platform_info_test_set_release(second.release.c_str());
    const Expected e2 = expected(second);
    check_record(e1.loaded ? e1 : e2);
    GetPlatformInfo(&info);
    if (!same(info, variant)) fail("the variant changed after the first call");
    if (GetPlatformBootloaderVersion() != e1.bootloader) fail("the boot loader version was read twice");
    if (GetPlatformRootFSVersion() != (e1.rootfs != 0 ? e1.rootfs : e2.rootfs))
        fail("root file system version after the first read");
    if (GetPlatformOSVersion() != (e1.os != 0 ? e1.os : e2.os)) fail("kernel version after the first read");
    platform_info_test_set_release(nullptr);
    return 0;
}
