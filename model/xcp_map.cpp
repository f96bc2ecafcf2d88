/* The application's XCP memory map: the packed XCP address space 0 to 203 over the
 * records CONSTVariables (read only), RAMEditVariables and RAMVariables, consecutive
 * addresses with no gaps. */
#include "xcp_map.h"
#include "KorvexOneCustomerDemo_records.h"

// Size and memory location come from the field itself, so padding inside a record does not matter.
// Only the XCP address is written by hand: it must equal the previous row's address plus that
// row's size.
#define XCP_MAP_ROW(address, record, field)                                                                  \
    {                                                                                                        \
        (address), sizeof((record).field), reinterpret_cast<uint8*>(&(record).field)                         \
    }

// Each step between addresses is a field size: SwIdTxt runs from 52 to 76, the 25 bytes that
// xcp_protocol.cpp gives as idStringLen. Moving a row also means changing the matching
// XCP_MAP_ADDR_ macro in xcp_map.h.
const Xcp_MemoryMap_t constMap[] = {
    XCP_MAP_ROW(0, CONSTVariables, ModelName),      XCP_MAP_ROW(21, CONSTVariables, BuildNumber),
    XCP_MAP_ROW(25, CONSTVariables, MatlabVersion), XCP_MAP_ROW(37, CONSTVariables, QuorinVersion),
    XCP_MAP_ROW(52, CONSTVariables, SwIdTxt),       XCP_MAP_ROW(77, CONSTVariables, CalIdTxt),
    XCP_MAP_ROW(106, CONSTVariables, BuildUID),     XCP_MAP_ROW(127, CONSTVariables, IdTableRev),
    XCP_MAP_ROW(129, CONSTVariables, HardwareType), XCP_MAP_ROW(133, CONSTVariables, EcuAddr),
    XCP_MAP_ROW(137, CONSTVariables, DateStamp),
};
const Xcp_Addr_t constStart = 0;
// The end is exclusive: DateStamp's last byte is at 147, and 148 already belongs to the next
// table.
const Xcp_Addr_t constEnd = 148;
// Counted by hand, like the other two sizes; it must follow when a row is added or removed.
const uint32 constMapSize = 11;

// Timer_7Je7r copies this record under the XCP lock on each run, and an OvrSts other than 0 makes
// it use the OvrVal beside it. Addresses are packed without alignment, so the value after a
// one-byte status starts at 153.
const Xcp_MemoryMap_t ramEditMap[] = {
    XCP_MAP_ROW(148, RAMEditVariables, CANgauge_OvrVal),
    XCP_MAP_ROW(152, RAMEditVariables, CANgauge_OvrSts),
    XCP_MAP_ROW(153, RAMEditVariables, V_Analog1_OvrVal),
    XCP_MAP_ROW(157, RAMEditVariables, V_Analog1_OvrSts),
    XCP_MAP_ROW(158, RAMEditVariables, V_PowerSupply_OvrVal),
    XCP_MAP_ROW(162, RAMEditVariables, V_PowerSupply_OvrSts),
    XCP_MAP_ROW(163, RAMEditVariables, Voltage2positionGain),
    XCP_MAP_ROW(167, RAMEditVariables, DialPositionScaleFactor),
    XCP_MAP_ROW(171, RAMEditVariables, FinalDialPosition_OvrVal),
    XCP_MAP_ROW(175, RAMEditVariables, FinalDialPosition_OvrSts),
    XCP_MAP_ROW(176, RAMEditVariables, Output1_DutyCycle_OvrVal),
    XCP_MAP_ROW(178, RAMEditVariables, Output1_DutyCycle_OvrSts),
    XCP_MAP_ROW(179, RAMEditVariables, Output1_Frequency),
};
const Xcp_Addr_t ramEditStart = 148;
const Xcp_Addr_t ramEditEnd = 183;
const uint32 ramEditMapSize = 13;

const Xcp_MemoryMap_t ramMap[] = {
    XCP_MAP_ROW(183, RAMVariables, CANgauge),      XCP_MAP_ROW(187, RAMVariables, V_Analog1),
    XCP_MAP_ROW(191, RAMVariables, V_PowerSupply), XCP_MAP_ROW(195, RAMVariables, FinalDialPosition),
    XCP_MAP_ROW(199, RAMVariables, DialPosition),  XCP_MAP_ROW(203, RAMVariables, volume),
};
const Xcp_Addr_t ramStart = 183;
// volume is the single byte at 203, so the map ends at 204.
const Xcp_Addr_t ramEnd = 204;
const uint32 ramMapSize = 6;

/* No non-volatile variables: one empty row keeps the table well-formed. */
const Xcp_MemoryMap_t EEMap[] = {{204, 0u, nullptr}};
const Xcp_Addr_t EEStart = 204;
const Xcp_Addr_t EEEnd = 204;
// Zero rows and equal bounds make this range empty; the placeholder row is not counted.
const uint32 EEMapSize = 0;
