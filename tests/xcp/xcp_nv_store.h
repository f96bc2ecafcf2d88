/* An in-memory non-volatile store for the XCP resume image: this unit answers the
 * application's three non-volatile memory callbacks in place of the terminal's (which
 * keep nothing), and builds resume images by hand for the shipped DAQ layout. */
#ifndef XCP_NV_STORE_H
#define XCP_NV_STORE_H

#include <cstdint>
#include <vector>
#include "kit_types.h"

/* Forgets everything stored; reads then find no data. */
void NvStoreClear(void);
/* The store holds exactly these bytes from offset 0 on. */
void NvStoreLoad(const std::vector<U8>& image);

/* One stored list of the shipped layout (7 entries per ODT): its state record, dynamic
 * record, entries and CAN id, as the resume image lays them out. ODT 0 holds one entry
 * at `firstEntryAddr` of `firstEntryCfg`. */
struct NvStoredList
{
    U8 maxOdtIdUsed = 0;
    U8 mode = 0x80; /* RESUME */
    U16 list = 0;
    U16 event = 1;
    U8 numOdt = 1;
    U8 firstOdtEntries = 1;
    U8 firstEntryCfg = 1;
    U32 firstEntryAddr = 203; /* volume */
    U32 canId = 0xFFFFFFFFu;  /* none of its own */
};
/* A whole image: header (magic, configuration id, allocated lists, record count), then
 * the records. */
std::vector<U8> NvImage(U16 cfgId, U16 numDyn, const std::vector<NvStoredList>& lists);

#endif /* XCP_NV_STORE_H */
