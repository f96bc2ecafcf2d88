/* In-memory sysfs attributes for the driver tests. */
#include "fake_sysfs.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform.h"
#include "sysfs_attribute.h"

namespace
{
// Guards all the tables below. It is not recursive, so a function that holds it must not call
// another one that locks.
std::mutex m_mutex;
std::map<std::string, std::string> m_values;
// These marks are kept apart from the values: a path marked unreadable still exists for
// file_exists, and removing or setting a value leaves its marks in place.
std::set<std::string> m_unreadable;
std::set<std::string> m_unwritable;
std::vector<FakeWrite> m_writes;
std::vector<std::string> m_reads;
std::vector<std::string> m_failuresSaid;
} // namespace

void fake_sysfs_reset(void)
{
    std::lock_guard guard(m_mutex);
    m_values.clear();
    m_unreadable.clear();
    m_unwritable.clear();
    m_writes.clear();
    m_reads.clear();
    m_failuresSaid.clear();
}

void fake_sysfs_remove(const std::string& path)
{
    std::lock_guard guard(m_mutex);
    m_values.erase(path);
}

std::vector<std::string> fake_sysfs_failures_said(void)
{
    std::lock_guard guard(m_mutex);
    return m_failuresSaid;
}

void fake_sysfs_set(const std::string& path, const std::string& value)
{
    std::lock_guard guard(m_mutex);
    m_values[path] = value;
}

void fake_sysfs_set_unreadable(const std::string& path)
{
    std::lock_guard guard(m_mutex);
    m_unreadable.insert(path);
}

void fake_sysfs_set_unwritable(const std::string& path)
{
    std::lock_guard guard(m_mutex);
    m_unwritable.insert(path);
}

std::vector<FakeWrite> fake_sysfs_writes(void)
{
    std::lock_guard guard(m_mutex);
    return m_writes;
}

// Lists the values in the order written, including those of writes that were refused.
std::vector<std::string> fake_sysfs_values_written(const std::string& path)
{
    std::lock_guard guard(m_mutex);
    std::vector<std::string> values;
    for (const FakeWrite& w : m_writes)
        if (w.path == path) values.push_back(w.value);
    return values;
}

std::vector<std::string> fake_sysfs_reads(void)
{
    std::lock_guard guard(m_mutex);
    return m_reads;
}

BOOL file_exists(const char* path)
{
    std::lock_guard guard(m_mutex);
    return m_values.count(path) != 0 ? 1 : 0;
}

// Takes no lock itself, because the function it calls does.
BOOL read_attribute(const char* path, char* buffer, U32 length)
{
    return read_attribute_reporting(path, buffer, length, TRUE);
}

BOOL read_attribute_reporting(const char* path, char* buffer, U32 length, BOOL report)
{
    std::lock_guard guard(m_mutex);
    // Logged before the outcome is known, so failed reads count too.
    m_reads.push_back(path);
    // A failed read leaves an empty string in the buffer, not its old content.
    if (length > 0) buffer[0] = '\0';
    auto it = m_values.find(path);
    if (it == m_values.end() || m_unreadable.count(path) != 0)
    {
        if (report) m_failuresSaid.push_back(path);
        return 0;
    }
    // With length 0 the subtraction below would wrap around, so the buffer is left alone and the
    // read still succeeds. Otherwise the value is cut to fit its terminator: "12345" into 4 bytes
    // gives "123".
    if (length > 0)
    {
        size_t n = std::min<size_t>(it->second.size(), length - 1);
        memcpy(buffer, it->second.data(), n);
        buffer[n] = '\0';
    }
    return 1;
}

BOOL write_attribute(const char* path, const char* text)
{
    std::lock_guard guard(m_mutex);
    // The attempt is logged even if it is then refused, in which case the old value stays. An
    // accepted write to an unknown path creates the attribute.
    m_writes.push_back({path, text});
    if (m_unwritable.count(path) != 0) return 0;
    m_values[path] = text;
    return 1;
}
