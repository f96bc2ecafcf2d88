/* The stimulation test configuration (xcp_stim_config.cpp): what its tests need to know. */
#ifndef XCP_STIM_CONFIG_H
#define XCP_STIM_CONFIG_H

#include "xcp.h"
#include "xcp_can.h"

/* The CAN id of list 1's stimulation frames. */
constexpr uint32 kStimListOneId = 0x210u;

#endif /* XCP_STIM_CONFIG_H */
