/* One row of the application's XCP memory map, and the regions the generated maps form:
 * the packed XCP address space over the application's records. */
#ifndef XCP_MEMMAP_H
#define XCP_MEMMAP_H

#include "xcp_types.h"

typedef struct
{
    Xcp_Addr_t addr; /* XCP address of the row's first byte */
    uint32 size;     /* bytes */
    uint8* data;     /* the variable in memory */
} Xcp_MemoryMap_t;

/* The generated maps (xcp_map) and their bounds: first address, end address (one past
 * the last) and row count. */
extern const Xcp_MemoryMap_t constMap[];
extern const Xcp_Addr_t constStart;
extern const Xcp_Addr_t constEnd;
extern const uint32 constMapSize;
extern const Xcp_MemoryMap_t ramEditMap[];
extern const Xcp_Addr_t ramEditStart;
extern const Xcp_Addr_t ramEditEnd;
extern const uint32 ramEditMapSize;
extern const Xcp_MemoryMap_t ramMap[];
extern const Xcp_Addr_t ramStart;
extern const Xcp_Addr_t ramEnd;
extern const uint32 ramMapSize;
extern const Xcp_MemoryMap_t EEMap[];
extern const Xcp_Addr_t EEStart;
extern const Xcp_Addr_t EEEnd;
extern const uint32 EEMapSize;

#endif /* XCP_MEMMAP_H */
