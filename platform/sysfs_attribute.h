/* The sysfs attribute read for callers that read the same attribute on every pass and
 * say its failure only once (read_attribute itself says every failure). */
#ifndef SYSFS_ATTRIBUTE_H
#define SYSFS_ATTRIBUTE_H

#include "kit_types.h"

/* As read_attribute; prints its failure message only when report is set. */
BOOL read_attribute_reporting(const char* path, char* buffer, U32 length, BOOL report);

#endif /* SYSFS_ATTRIBUTE_H */
