// Fuzzer of the EEPROM store's start-up load: the main image file and its ".old" copy
// with any size (missing, empty, short, whole, longer, a folder) and any content. After
// every load the image must be the main file's first 32768 bytes when the main file is
// whole, else the ".old" file's when that one is, else erased (all 0xFF). Some inputs
// then change one byte and stop the store: the main file must then hold the changed
// image, a whole main file must have become the ".old" copy, and the next start must
// load the changed image. Runs in the sandbox: "/app/data/config" is a private tmpfs.
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "eeprom.h"
#include "fuzz_files.h"
#include "fuzz_input.h"
#include "platform_info.h"

namespace
{
constexpr long TMPFS_MAGIC_NUMBER = 0x01021994;
constexpr size_t IMAGE = EEPROM_SIZE;

std::string m_main;
std::string m_old;

void fail(const char* what)
{
    fprintf(stderr, "EEPROM load fuzzer: %s\n", what);
    abort();
}

void remove_path(const std::string& path)
{
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
}

void clean(void)
{
    remove_path(m_main);
    remove_path(m_old);
    unlink((m_main + ".tmp").c_str());
}

/* One file as the input describes it: missing, a folder, or `size` bytes drawn from
 * the pattern (zeros when the pattern is empty). Sizes spread over 0 to 65535 with the
 * image size at 0, so that one more and one less are a step away. */
enum class Kind
{
    Missing,
    Folder,
    File
};

struct Planned
{
    Kind kind = Kind::Missing;
    std::string bytes;
};

Planned plan(uint8_t flags, uint16_t sizeCode, const std::string& pattern, uint8_t salt)
{
    Planned p;
    if ((flags & 1) == 0) return p;
    if ((flags & 2) != 0)
    {
        p.kind = Kind::Folder;
        return p;
    }
    p.kind = Kind::File;
    const size_t size = static_cast<uint16_t>(sizeCode + IMAGE);
    p.bytes.resize(size);
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t base = pattern.empty() ? 0 : static_cast<uint8_t>(pattern[i % pattern.size()]);
        /* The round number keeps a short pattern from repeating unchanged. */
        p.bytes[i] = static_cast<char>(base ^ (pattern.empty() ? 0 : salt * (i / pattern.size())));
    }
    return p;
}

void make(const std::string& path, const Planned& p)
{
    if (p.kind == Kind::Folder && mkdir(path.c_str(), 0777) != 0) fail("cannot make a folder");
    if (p.kind == Kind::File) fuzz_write_file(path, p.bytes);
}

bool whole(const Planned& p)
{
    return p.kind == Kind::File && p.bytes.size() >= IMAGE;
}

std::string expected_image(const Planned& mainFile, const Planned& oldFile)
{
    if (whole(mainFile)) return mainFile.bytes.substr(0, IMAGE);
    if (whole(oldFile)) return oldFile.bytes.substr(0, IMAGE);
    return std::string(IMAGE, '\xFF');
}

std::string image(void)
{
    std::string out(IMAGE, '\0');
    eeprom_read(0, out.data(), IMAGE);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    /* Outside the sandbox the fuzzer would write into the machine's own "/app". */
    struct statfs fs;
    if (statfs("/app/data/config", &fs) != 0 || fs.f_type != TMPFS_MAGIC_NUMBER)
        fail("needs the sandbox (tests/sandbox/run-in-sandbox.sh): /app/data/config is not a private tmpfs");
    m_main = std::string("/app/data/config/") + GetPlatformAppName() + "-eeprom.dat";
    m_old = m_main + ".old";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: flags of the main file (bit 0 present, bit 1 a folder), flags of the ".old"
    // file, both size codes, a change (bit 0 of the third byte: make one; offset, value),
    // the salt, then the content pattern: its first half for the main file, the rest
    // for the ".old" file.
    FuzzInput in(data, size);
    const uint8_t mainFlags = in.byte();
    const uint8_t oldFlags = in.byte();
    const uint16_t mainSize = in.u16();
    const uint16_t oldSize = in.u16();
    const bool change = (in.byte() & 1) != 0;
    const uint16_t offset = static_cast<uint16_t>(in.u16() % IMAGE);
    const uint8_t value = in.byte();
    const uint8_t salt = in.byte();
    const std::string pattern = in.rest();
    const std::string mainPattern = pattern.substr(0, pattern.size() / 2);
    const std::string oldPattern = pattern.substr(pattern.size() / 2);

    clean();
    const Planned mainFile = plan(mainFlags, mainSize, mainPattern, salt);
    const Planned oldFile = plan(oldFlags, oldSize, oldPattern, static_cast<uint8_t>(salt + 1));
    make(m_main, mainFile);
    make(m_old, oldFile);

    eeprom_init();
    std::string want = expected_image(mainFile, oldFile);
    if (image() != want) fail("the loaded image is not the one the load rules give");

    /* A folder in place of the main file cannot be replaced; the save is then lost as
     * the store's failure rules allow, so only regular files go on to the save. */
    if (change && mainFile.kind != Kind::Folder)
    {
        eeprom_write(offset, &value, 1);
        want[offset] = static_cast<char>(value);
        if (image() != want) fail("a written byte is not in the image");
        eeprom_deinit();

        std::string saved;
        if (!fuzz_read_file(m_main, saved) || saved != want) fail("the main file is not the saved image");
        std::string copy;
        if (whole(mainFile) && oldFile.kind != Kind::Folder &&
            (!fuzz_read_file(m_old, copy) || copy != mainFile.bytes))
            fail("the whole main file did not become the .old copy");
        if (fuzz_exists(m_main + ".tmp")) fail("a temporary file was left behind");

        eeprom_init();
        if (image() != want) fail("the next start does not load the saved image");
    }
    eeprom_deinit();
    clean();
    return 0;
}
