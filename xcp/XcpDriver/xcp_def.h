/* Protocol constants of XCP 1.0 as this slave uses them: packet ids, command ids,
 * error and event codes, session and resource bits, DAQ list modes and properties. */
#ifndef XCP_DEF_H
#define XCP_DEF_H

/* ---- Packet ids ------------------------------------------------------------------ */
#define XCP_PID_RES 0xFFu
#define XCP_PID_ERR 0xFEu
#define XCP_PID_EVENT 0xFDu
#define XCP_PID_SERV 0xFCu

/* ---- Command ids ----------------------------------------------------------------- */
#define XCP_CMD_CONNECT 0xFFu
#define XCP_CMD_DISCONNECT 0xFEu
#define XCP_CMD_GET_STATUS 0xFDu
#define XCP_CMD_SYNCH 0xFCu
#define XCP_CMD_GET_COMM_MODE_INFO 0xFBu
#define XCP_CMD_GET_ID 0xFAu
#define XCP_CMD_SET_REQUEST 0xF9u
#define XCP_CMD_GET_SEED 0xF8u
#define XCP_CMD_UNLOCK 0xF7u
#define XCP_CMD_SET_MTA 0xF6u
#define XCP_CMD_UPLOAD 0xF5u
#define XCP_CMD_SHORT_UPLOAD 0xF4u
#define XCP_CMD_BUILD_CHECKSUM 0xF3u
#define XCP_CMD_TRANSPORT_LAYER_CMD 0xF2u
#define XCP_CMD_USER_CMD 0xF1u
#define XCP_CMD_DOWNLOAD 0xF0u
#define XCP_CMD_DOWNLOAD_NEXT 0xEFu
#define XCP_CMD_DOWNLOAD_MAX 0xEEu
#define XCP_CMD_PROGRAM 0xD0u
#define XCP_CMD_PROGRAM_NEXT 0xCAu
#define XCP_LOWEST_CMD_PID 0xC8u
#define XCP_NUM_CMDS 56u

/* prevCmd while the current command is pending. */
#define XCP_CMD_CURR_CMD 1u

/* ---- Handler results ------------------------------------------------------------- */
#define XCP_RX_READY 0x01u
#define XCP_TX_READY 0x02u

/* ---- Error codes ----------------------------------------------------------------- */
#define XCP_ERR_CMD_SYNCH 0x00u
#define XCP_ERR_CMD_BUSY 0x10u
#define XCP_ERR_DAQ_ACTIVE 0x11u
#define XCP_ERR_PGM_ACTIVE 0x12u
#define XCP_ERR_CMD_UNKNOWN 0x20u
#define XCP_ERR_CMD_SYNTAX 0x21u
#define XCP_ERR_OUT_OF_RANGE 0x22u
#define XCP_ERR_WRITE_PROTECTED 0x23u
#define XCP_ERR_ACCESS_DENIED 0x24u
#define XCP_ERR_ACCESS_LOCKED 0x25u
#define XCP_ERR_PAGE_NOT_VALID 0x26u
#define XCP_ERR_MODE_NOT_VALID 0x27u
#define XCP_ERR_SEGMENT_NOT_VALID 0x28u
#define XCP_ERR_SEQUENCE 0x29u
#define XCP_ERR_DAQ_CONFIG 0x2Au
#define XCP_ERR_MEMORY_OVERFLOW 0x30u
#define XCP_ERR_GENERIC 0x31u
#define XCP_ERR_VERIFY 0x32u

/* ---- Event codes ----------------------------------------------------------------- */
#define XCP_EV_RESUME_MODE 0x00u
#define XCP_EV_CLEAR_DAQ 0x01u
#define XCP_EV_STORE_DAQ 0x02u
#define XCP_EV_STORE_CAL 0x03u
#define XCP_EV_CMD_PENDING 0x05u
#define XCP_EV_DAQ_OVERLOAD 0x06u
#define XCP_EV_SESSION_TERMINATED 0x07u
#define XCP_EV_USER 0xFEu
#define XCP_EV_TRANSPORT 0xFFu

/* ---- Session state and resources ------------------------------------------------ */
#define XCP_SESSION_STATE_STORE_CAL 0x01u
#define XCP_SESSION_STATE_STORE_DAQ 0x04u
#define XCP_SESSION_STATE_CLEAR_DAQ 0x08u
#define XCP_SESSION_STATE_PGM 0x10u
#define XCP_SESSION_STATE_DAQ_RUNNING 0x40u
#define XCP_SESSION_STATE_RESUME 0x80u
/* GET_STATUS hides the internal programming bit and the unused bits 0x02, 0x20. */
#define XCP_SESSION_STATUS_MASK 0xCDu

#define XCP_RESOURCE_CAL_PAG 0x01u
#define XCP_RESOURCE_DAQ 0x04u
#define XCP_RESOURCE_STIM 0x08u
#define XCP_RESOURCE_PGM 0x10u

/* ---- DAQ ------------------------------------------------------------------------- */
#define XCP_DAQLIST_UNDEF 0xFFFFu

#define XCP_DAQLISTMODE_SELECTED 0x01u
#define XCP_DAQLISTMODE_DIRECTION 0x02u
#define XCP_DAQLISTMODE_TIMESTAMP 0x10u
#define XCP_DAQLISTMODE_PIDOFF 0x20u
#define XCP_DAQLISTMODE_RUNNING 0x40u
#define XCP_DAQLISTMODE_RESUME 0x80u

#define XCP_DAQLISTPROPERTY_DAQ 0x01u
#define XCP_DAQLISTPROPERTY_STIM 0x02u
#define XCP_DAQLISTPROPERTY_DAQ_STIM 0x03u
#define XCP_DAQLISTPROPERTY_EVENTFIXED 0x04u

#define XCP_ODTENTRY_SINGLE_BIT 0x80u
#define XCP_ODTENTRY_BITOFFSET_MASK 0x07u

#define XCP_DAQLIST_SYNC_STOPALL 0u
#define XCP_DAQLIST_SYNC_STARTSEL 1u
#define XCP_DAQLIST_SYNC_STOPSEL 2u

/* DAQ processor properties and key byte. */
#define DAQ_CONFIG_TYPE 0x01u
#define PRESCALER_SUPPORTED 0x02u
#define RESUME_SUPPORTED 0x04u
#define BIT_STIM_SUPPORTED 0x08u
#define TIMESTAMP_SUPPORTED 0x10u
#define PID_OFF_SUPPORTED 0x20u
#define NO_OVERLOAD_INDICATION 0x00u
#define ADDRESS_EXTENSION_DAQ 3u
#define XCP_ADDR_EXTENSION_TYPE ADDRESS_EXTENSION_DAQ
#define XCP_DAQ_KEY_BYTE 0x30u

/* Time stamps: unit 1 ms, one tick per unit. */
#define XCP_TIMESTAMP_UNIT 6u
#define XCP_TIMESTAMP_TICKS 1u

/* Event processing results. */
#define XCPEVENT_DAQSTIM_NOT_EXECUTED 0x00u
#define XCPEVENT_DAQ_OVERLOAD 0x01u
#define XCPEVENT_DTO_OVERFILL 0x02u
#define XCPEVENT_MISSING_DTO 0x04u
#define XCPEVENT_DAQSTIM_EXECUTED 0x08u

/* ---- Memory and checksums ------------------------------------------------------- */
#define XCP_CHECKSUM_TYPE_ADD_11 0x01u
#define XCP_MAX_CHECKSUM_BLOCKSIZE 0xFFFFu

/* ---- Calibration pages and requests --------------------------------------------- */
#define XCP_SEGMODE_FREEZE 0x01u
#define XCP_SEGMODE_FREEZE_PENDING 0x80u
#define XCP_CALPAGE_MODE_ECU 0x01u
#define XCP_CALPAGE_MODE_XCP 0x02u
#define XCP_CALPAGE_MODE_ALL 0x80u
#define XCP_STORE_CAL_REQ 0x01u
#define XCP_STORE_DAQ_REQ 0x04u
#define XCP_CLEAR_DAQ_REQ 0x08u
#define XCP_NVMEM_MAGIC_NUMBER 0xDEADBEEFu
#define XCP_INVALID_NV_IDX 0xFFFFFFFFu
/* A transport part of a resume image that its transport refuses (pDoResume). */
#define XCP_NV_PART_INVALID 0xFFFFFFFFu

/* ---- Driver version -------------------------------------------------------------- */
#define XCP_DRIVER_VERSION_MAJOR 1u
#define XCP_DRIVER_VERSION_MINOR 0u

#define XCP_BYTE_ORDER_LITTLE_ENDIAN 0u
/* Xcp_GetTimestamp writes low byte first by itself, and entries are copied as they lie in memory,
   so changing this value alone does not swap any data. */
#define XCP_TARGET_BYTE_ORDER XCP_BYTE_ORDER_LITTLE_ENDIAN

#endif /* XCP_DEF_H */
