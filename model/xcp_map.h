/* The application's XCP memory map (generated with the application): the row tables
 * and bounds that the XCP slave's memory callbacks read. */
#ifndef XCP_MAP_H
#define XCP_MAP_H

#include "xcp_memmap.h"

/* XCP addresses of the identification items. */
#define XCP_MAP_ADDR_SWIDTXT 52u
#define XCP_MAP_ADDR_IDTABLEREV 127u
#define XCP_MAP_ADDR_HARDWARETYPE 129u
#define XCP_MAP_ADDR_ECUADDR 133u

#endif /* XCP_MAP_H */
