/* CAN trace replay back end: plays the received frames of a recorded trace file ("CTB",
 * version 2, 24-byte records) at their recorded pace, one file per port, starting again
 * at the end of the file. Operations follow the CAN driver's. Platform-free (C stdio). */
#ifndef TRACE_READER_H
#define TRACE_READER_H

#include "kit_types.h"

#define CTBINLOG_FILEHEADER_IDENTIFIER "CTB"
#define CTBINLOG_FILEHEADER_VERSION 2u
#define CTBINLOG_FILEHEADER_SIZE 8u
#define CTLOGBIN_RECORD_SIZE 24u
#define CTLOGBIN_FLAGS_TRANSMIT 0x0001u
#define CTLOGBIN_FLAGS_EXTENDED 0x0002u
#define CTLOGBIN_CAN_DATA_MAX_SIZE 8u

struct can_bittiming;

typedef struct
{
    U64 timestamp; /* microseconds */
    U32 id;
    U8 flags;
    U8 length;
    U8 data[CTLOGBIN_CAN_DATA_MAX_SIZE];
} CTLOGBIN_RECORD_T;

/* Decodes one 24-byte record from the file's bytes. */
void trace_decode_record(const U8 bytes[CTLOGBIN_RECORD_SIZE], CTLOGBIN_RECORD_T* pRecord);
/* TRUE when the 8 header bytes are "CTB\0" and version 2. */
BOOL trace_header_valid(const U8 bytes[CTBINLOG_FILEHEADER_SIZE]);

S32 canfile_init(void);
/* The path is kept by reference: it must stay valid while the port is open. */
S32 canfile_open(U32 port, const char* path);
BOOL canfile_is_open(U32 port);
S32 canfile_close(U32 port);
CAN_STATUS_T canfile_status_get(U32 port);
S32 canfile_statistics_get(U32 port, CAN_STATISTICS_T* pStatistics);
S32 canfile_set_receive_callback(U32 port, CANCALLBACKFUNC_T callback);
S32 canfile_set_transmit_callback(U32 port, CANCALLBACKFUNC_T callback);
S32 canfile_transmit_message(U32 port, CAN_MSG_T* pMsg);
S32 canfile_bitrate_set(U32 port, U32 bitRate);
S32 canfile_bittiming_set(U32 port, struct can_bittiming* pBitTiming);
/* 0 with a due frame in *pMsg, -1 without. */
S32 canfile_receive_message(U32 port, CAN_MSG_T* pMsg);

#endif /* TRACE_READER_H */
