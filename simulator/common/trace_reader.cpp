/* CAN trace replay back end over a recorded trace file. */
#include "trace_reader.h"

#include "platform_os.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct CANFILE_PORT_T
{
    const char* path;
    std::FILE* file;
    U64 playbackStart;
    BOOL baseSet;
    U64 baseTimestamp;
    BOOL pending;
    CTLOGBIN_RECORD_T record;
};

constexpr U32 kPorts = 2;
CANFILE_PORT_T m_ports[kPorts];
BOOL m_started = FALSE;

U64 uptime_us()
{
    return static_cast<U64>(get_uptime_milliseconds()) * 1000u;
}

void clear_port(CANFILE_PORT_T& p)
{
    const char* path = p.path;
    p = CANFILE_PORT_T{};
    p.path = path;
}

void close_port(CANFILE_PORT_T& p)
{
    if (p.file) std::fclose(p.file);
    p.file = nullptr;
    clear_port(p);
}

void start_once()
{
    if (!m_started)
    {
        for (auto& p : m_ports)
            p = CANFILE_PORT_T{};
        m_started = TRUE;
    }
}

/* Reads the next record that was received, not transmitted. FALSE at the end of the file
 * (or on a read error) before one was found. */
BOOL read_receivable(CANFILE_PORT_T& p, CTLOGBIN_RECORD_T* pRecord)
{
    U8 bytes[CTLOGBIN_RECORD_SIZE];
    while (std::fread(bytes, CTLOGBIN_RECORD_SIZE, 1, p.file) == 1)
    {
        trace_decode_record(bytes, pRecord);
        if (!(pRecord->flags & CTLOGBIN_FLAGS_TRANSMIT)) return TRUE;
    }
    return FALSE;
}
} // namespace

void trace_decode_record(const U8 bytes[CTLOGBIN_RECORD_SIZE], CTLOGBIN_RECORD_T* pRecord)
{
    U64 ts = 0;
    for (int i = 7; i >= 0; --i)
        ts = (ts << 8) | bytes[i];
    pRecord->timestamp = ts;
    pRecord->id = static_cast<U32>(bytes[8]) | (static_cast<U32>(bytes[9]) << 8) |
                  (static_cast<U32>(bytes[10]) << 16) | (static_cast<U32>(bytes[11]) << 24);
    pRecord->flags = bytes[12];
    pRecord->length = bytes[15];
    std::memcpy(pRecord->data, bytes + 16, CTLOGBIN_CAN_DATA_MAX_SIZE);
}

BOOL trace_header_valid(const U8 bytes[CTBINLOG_FILEHEADER_SIZE])
{
    const U32 version = static_cast<U32>(bytes[4]) | (static_cast<U32>(bytes[5]) << 8) |
                        (static_cast<U32>(bytes[6]) << 16) | (static_cast<U32>(bytes[7]) << 24);
    return std::memcmp(bytes, CTBINLOG_FILEHEADER_IDENTIFIER, 4) == 0 &&
           version == CTBINLOG_FILEHEADER_VERSION;
}

S32 canfile_init(void)
{
    start_once();
    return 1;
}

S32 canfile_open(U32 port, const char* path)
{
    start_once();
    if (port >= kPorts || !path) return -1;
    CANFILE_PORT_T& p = m_ports[port];
    close_port(p);
    p.path = path;
    p.file = std::fopen(path, "rb");
    if (!p.file) return -1;
    U8 header[CTBINLOG_FILEHEADER_SIZE];
    if (std::fread(header, sizeof header, 1, p.file) != 1 || !trace_header_valid(header))
    {
        close_port(p);
        return -1;
    }
    p.playbackStart = uptime_us();
    return 0;
}

BOOL canfile_is_open(U32 port)
{
    return port < kPorts && m_ports[port].file ? 1 : 0;
}

S32 canfile_close(U32 port)
{
    if (port < kPorts && m_ports[port].file) close_port(m_ports[port]);
    return 0;
}

CAN_STATUS_T canfile_status_get(U32 port)
{
    return canfile_is_open(port) ? CAN_STATUS_ERROR_ACTIVE : CAN_STATUS_STOPPED;
}

S32 canfile_statistics_get(U32, CAN_STATISTICS_T* pStatistics)
{
    if (pStatistics) std::memset(pStatistics, 0, sizeof *pStatistics);
    return 0;
}

S32 canfile_set_receive_callback(U32, CANCALLBACKFUNC_T)
{
    return 0;
}
S32 canfile_set_transmit_callback(U32, CANCALLBACKFUNC_T)
{
    return 0;
}
S32 canfile_transmit_message(U32, CAN_MSG_T*)
{
    return 0;
}
S32 canfile_bitrate_set(U32, U32)
{
    return 0;
}
S32 canfile_bittiming_set(U32, struct can_bittiming*)
{
    return 0;
}

S32 canfile_receive_message(U32 port, CAN_MSG_T* pMsg)
{
    if (port >= kPorts || !m_ports[port].file || !pMsg) return -1;
    CANFILE_PORT_T& p = m_ports[port];
    if (!p.pending)
    {
        CTLOGBIN_RECORD_T record;
        BOOL found = read_receivable(p, &record);
        if (!found)
        {
            // End of the file: play it again from the start. One wrap per call, so a trace
            // with nothing to deliver answers -1 instead of reading for ever.
            const char* path = p.path;
            if (canfile_open(port, path) != 0) return -1; // the port is closed and cleared
            found = read_receivable(p, &record);
            if (!found) return -1;
        }
        p.record = record;
        p.pending = TRUE;
        if (!p.baseSet)
        {
            p.baseTimestamp = record.timestamp;
            p.baseSet = TRUE;
        }
    }
    // A record stamped below the base (a recorder restarted, a stamp that wrapped) is due
    // at once: its unsigned distance from the base would otherwise hold the replay for ever.
    const U64 elapsed = uptime_us() - p.playbackStart;
    const U64 due = p.record.timestamp >= p.baseTimestamp ? p.record.timestamp - p.baseTimestamp : 0;
    if (elapsed < due) return -1;
    pMsg->id = p.record.id;
    pMsg->extend = (p.record.flags & CTLOGBIN_FLAGS_EXTENDED) ? 1 : 0;
    // The length byte comes from a file: a consumer indexes the 8 content bytes with it.
    pMsg->msg_length = std::min<U8>(p.record.length, CAN_CONTENT_MAX_LENGTH);
    std::memcpy(pMsg->msg_content, p.record.data, CAN_CONTENT_MAX_LENGTH);
    pMsg->timestampMicrosecs = p.record.timestamp;
    p.pending = FALSE;
    return 0;
}
