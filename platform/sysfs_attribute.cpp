/* One sysfs attribute read or written through libsysfs, for the backlights, the keypad
 * GPIOs, the buzzer LED and the CAN interface statistics. Failures are reported on
 * standard output and answered with 0; they never stop the caller. */
#include "platform.h"
#include "sysfs_attribute.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <sysfs/libsysfs.h>

namespace
{
/* Closes the attribute on every way out of a function, so a failed read cannot leak it. */
struct AttributeCloser
{
    sysfs_attribute* pAttr;
    ~AttributeCloser() { sysfs_close_attribute(pAttr); }
};
} // namespace

BOOL file_exists(const char* path)
{
    struct stat info;
    return (path != nullptr && stat(path, &info) == 0) ? 1 : 0;
}

BOOL read_attribute(const char* path, char* buffer, U32 length)
{
    return read_attribute_reporting(path, buffer, length, TRUE);
}

BOOL read_attribute_reporting(const char* path, char* buffer, U32 length, BOOL report)
{
    if (buffer != nullptr && length > 0) buffer[0] = '\0';
    if (path == nullptr) return 0;

    sysfs_attribute* pAttr = sysfs_open_attribute(path);
    if (pAttr == nullptr)
    {
        if (report) printf("Error opening attribute %s!\n", path);
        return 0;
    }
    AttributeCloser closer{pAttr};

    if (sysfs_read_attribute(pAttr) != 0)
    {
        if (report) printf("Error reading attribute %s!\n", path);
        return 0;
    }
    if (buffer != nullptr && length > 0 && pAttr->value != nullptr)
    {
        /* The value is not always terminated within len: copy by length. */
        size_t n = pAttr->len;
        if (n > length - 1) n = length - 1;
        const char* end = static_cast<const char*>(memchr(pAttr->value, '\0', n));
        if (end != nullptr) n = static_cast<size_t>(end - pAttr->value);
        memcpy(buffer, pAttr->value, n);
        buffer[n] = '\0';
    }
    return 1;
}

BOOL write_attribute(const char* path, const char* text)
{
    if (path == nullptr || text == nullptr) return 0;

    sysfs_attribute* pAttr = sysfs_open_attribute(path);
    if (pAttr == nullptr)
    {
        printf("Error opening attribute %s!\n", path);
        return 0;
    }
    AttributeCloser closer{pAttr};

    if (sysfs_write_attribute(pAttr, text, strlen(text)) != 0)
    {
        printf("Error writing attribute %s with value %s!\n", path, text);
        return 0;
    }
    return 1;
}
