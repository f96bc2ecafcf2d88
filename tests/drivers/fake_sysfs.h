/* An in-memory stand-in for sysfs attributes behind read_attribute, write_attribute and
 * file_exists: a write replaces the whole value (as the kernel's store does), every
 * write is logged, and single attributes can be made unreadable or unwritable; which
 * failed reads would have been said is logged too.
 * Thread-safe, since the buzzer is driven from two threads. */
#ifndef FAKE_SYSFS_H
#define FAKE_SYSFS_H

#include <string>
#include <vector>

struct FakeWrite
{
    std::string path;
    std::string value;
};

void fake_sysfs_reset(void);
void fake_sysfs_set(const std::string& path, const std::string& value); /* an attribute that exists */
void fake_sysfs_remove(const std::string& path);
void fake_sysfs_set_unreadable(const std::string& path);
void fake_sysfs_set_unwritable(const std::string& path);
std::vector<FakeWrite> fake_sysfs_writes(void);
std::vector<std::string> fake_sysfs_values_written(const std::string& path);
std::vector<std::string> fake_sysfs_reads(void);
/* The attributes whose failed read was to be said (read_attribute, or
 * read_attribute_reporting with report set), in order. */
std::vector<std::string> fake_sysfs_failures_said(void);

#endif /* FAKE_SYSFS_H */
