/* The 32 KiB EEPROM image kept in a file and saved by a writer thread. */
#ifndef EEPROM_H
#define EEPROM_H

#include "kit_types.h"

#define EEPROM_SIZE (32 * 1024)

void eeprom_init(void);
void eeprom_read(U32 offset, void* pDest, U32 length);
void eeprom_write(U32 offset, const void* pSrc, U32 length);
void eeprom_deinit(void);

#endif /* EEPROM_H */
