/* The terminal's application callbacks of the XCP slave. The memory callbacks translate
 * the packed XCP address space into the application's records through the generated
 * maps. The page and freeze, request-state, non-volatile memory and programming
 * callbacks have units of their own (xcp_callbacks_pages, xcp_callbacks_request,
 * xcp_callbacks_nvmem, xcp_callbacks_program). */
#include "xcp_callbacks.h"
#include "xcp_memmap.h"
#include "xcp_target.h"
#include "platform.h"

/* ---- Address translation ------------------------------------------------------------ */
namespace
{
struct Region
{
    const Xcp_MemoryMap_t* rows;
    const uint32* count;
    const Xcp_Addr_t* start;
    const Xcp_Addr_t* end;
};

/* Reading visits every region, writing all but the constant one (in this order). */
const Region kRegions[] = {
    {constMap, &constMapSize, &constStart, &constEnd},
    {ramEditMap, &ramEditMapSize, &ramEditStart, &ramEditEnd},
    {ramMap, &ramMapSize, &ramStart, &ramEnd},
    {EEMap, &EEMapSize, &EEStart, &EEEnd},
};
constexpr uint kFirstWritableRegion = 1u;
constexpr uint kNumRegions = sizeof(kRegions) / sizeof(kRegions[0]);

/* The row holding an address, searched in region and table order. */
const Xcp_MemoryMap_t* _FindRow(uint64_t address, bool write)
{
    for (uint r = write ? kFirstWritableRegion : 0u; r < kNumRegions; ++r)
    {
        const Region& region = kRegions[r];
        if (address < *region.start || address >= *region.end) continue;
        for (uint32 i = 0u; i < *region.count; ++i)
        {
            const Xcp_MemoryMap_t& row = region.rows[i];
            if (address >= row.addr && address < static_cast<uint64_t>(row.addr) + row.size) return &row;
        }
    }
    return nullptr;
}

/* Walks a transfer run by run (each run inside one row): first checks that every
 * byte is mapped, then hands each run to `op`. No byte moves unless all are mapped. */
template <typename Op> Xcp_CalMemState _Transfer(Xcp_Addr_t mta, uint32 numBytes, bool write, Op op)
{
    if (_FindRow(mta, write) == nullptr) return CALMEM_REQUESTNOTVALID;
    for (int pass = 0; pass < 2; ++pass)
    {
        uint64_t address = mta;
        uint32 done = 0u;
        while (done < numBytes)
        {
            const Xcp_MemoryMap_t* row = _FindRow(address, write);
            if (row == nullptr) return CALMEM_REQUESTNOTVALID;
            uint64_t inRow = static_cast<uint64_t>(row->addr) + row->size - address;
            uint32 run = static_cast<uint32>(inRow < numBytes - done ? inRow : numBytes - done);
            if (pass == 1) op(row->data + (address - row->addr), done, run);
            address += run;
            done += run;
        }
    }
    return CALMEM_FINISHED;
}
} // namespace

Xcp_Addr_t XcpApp_ConvertAddress(uint32 address, uchar8 extension)
{
    (void)extension;
    return address;
}

Xcp_CalMemState XcpApp_CalMemRead(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes)
{
    return _Transfer(mta, numBytes, false,
                     [pBytes](uint8* p, uint32 offset, uint32 n) { Xcp_MemCopy(pBytes + offset, p, n); });
}

Xcp_CalMemState XcpApp_CalMemWrite(Xcp_Addr_t mta, uint32 numBytes, uint8* pBytes)
{
    return _Transfer(mta, numBytes, true,
                     [pBytes](uint8* p, uint32 offset, uint32 n) { Xcp_MemCopy(p, pBytes + offset, n); });
}

Xcp_CalMemState XcpApp_CalMemGetChecksum(Xcp_Addr_t address, uint32 numBytes, uint8* pChecksumType,
                                         uint32* pChecksum)
{
    uint8 sum = 0u;
    Xcp_CalMemState state = _Transfer(address, numBytes, false,
                                      [&sum](uint8* p, uint32, uint32 n)
                                      {
                                          for (uint32 i = 0u; i < n; ++i)
                                              sum = static_cast<uint8>(sum + p[i]);
                                      });
    if (state != CALMEM_FINISHED) return state;
    *pChecksumType = 1u; /* ADD_11 */
    *pChecksum = sum;
    return CALMEM_FINISHED;
}

sint XcpApp_IsRegionMeasurable(uint32 address, uchar8 extension, uint32 numBytes)
{
    (void)address;
    (void)extension;
    (void)numBytes;
    return 1;
}

/* ---- Connection and time -------------------------------------------------------------- */

void XcpApp_OnNormalCxn(uint sessionId)
{
    (void)sessionId;
}
void XcpApp_OnUserDefinedCxn(uint sessionId)
{
    (void)sessionId;
}
void XcpApp_OnDisconnect(uint sessionId)
{
    (void)sessionId;
}

uint32 XcpApp_GetTimestamp(void)
{
    return ticks();
}
