/* Handler table and receive-buffer parser of the gateway link. */
#include "gw_dispatch.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace
{
// Handlers are registered from the UI thread while the poll thread dispatches: each
// entry is read and written whole.
std::array<std::atomic<NETCALLBACKFUNC_T>, PELMARNET_TYPE_END> m_handlers{};

void print_line(const char* text)
{
    // Flushed at once, so the line shows even where stdout is buffered.
    std::fputs(text, stdout);
    std::fflush(stdout);
}

struct DispatchContext
{
    NetConnection* conn;
};

// Uses type as an unchecked index; gw_parse_buffer has already refused types from
// PELMARNET_TYPE_END up. The handler's return value is ignored.
void dispatch_to_handler(void* pContext, U16 type, const U8* pPayload, U32 length)
{
    // Loaded once, so the null check and the call see the same pointer even if the UI thread
    // replaces the entry in between.
    NETCALLBACKFUNC_T handler = m_handlers[type].load(std::memory_order_acquire);
    if (!handler)
    {
        print_line("NET NO CALLBACK ERROR\n");
        return;
    }
    handler(static_cast<DispatchContext*>(pContext)->conn, pPayload, length);
}
} // namespace

S32 net_set_callback(U32 type, NETCALLBACKFUNC_T handler)
{
    if (type >= PELMARNET_TYPE_END) return -1;
    m_handlers[type].store(handler, std::memory_order_release);
    return 0;
}

NETCALLBACKFUNC_T net_get_callback(U32 type)
{
    return type < PELMARNET_TYPE_END ? m_handlers[type].load(std::memory_order_acquire) : nullptr;
}

void net_clear_callbacks(void)
{
    for (auto& h : m_handlers)
        h.store(nullptr);
}

GW_PARSE_RESULT_T gw_parse_buffer(U8* buffer, U32* pHeld, GW_MESSAGE_SINK_T sink, void* pContext,
                                  U16* pBadType)
{
    U32 held = *pHeld;
    if (held > PELMARNET_BUFFER_SIZE) held = PELMARNET_BUFFER_SIZE;
    U32 pos = 0;
    // pos never passes held, because it advances only over messages found complete; the unsigned
    // subtraction therefore cannot wrap.
    while (held - pos >= PELMARNET_HEADER_SIZE)
    {
        const U8* header = buffer + pos;
        // An error return leaves *pHeld as it was, and messages earlier in the buffer have already
        // gone to the sink.
        if (gw_get_u16(header) != PELMAR_NET_CHECK) return GW_PARSE_BAD_MAGIC;
        const U16 type = gw_get_u16(header + 2);
        if (type >= PELMARNET_TYPE_END)
        {
            if (pBadType) *pBadType = type;
            return GW_PARSE_BAD_TYPE;
        }
        const U32 length = gw_get_u16(header + 4);
        if (length > PELMARNET_MAX_PAYLOAD) return GW_PARSE_OVERSIZE;
        // The header of an incomplete message stays in the buffer too, so the next call checks it
        // again from its first byte.
        if (held - pos - PELMARNET_HEADER_SIZE < length) break;
        sink(pContext, type, header + PELMARNET_HEADER_SIZE, length);
        pos += PELMARNET_HEADER_SIZE + length;
    }
    // The two ranges may overlap, hence memmove. Payload pointers given to the sink point into
    // this buffer, so a handler must copy what it wants to keep.
    if (pos > 0 && pos < held) std::memmove(buffer, buffer + pos, held - pos);
    *pHeld = held - pos;
    return GW_PARSE_OK;
}

GW_PARSE_RESULT_T gw_dispatch_buffer(NetConnection* pConn, U8* buffer, U32* pHeld)
{
    // May live on the stack because the handlers run inside the gw_parse_buffer call.
    DispatchContext ctx{pConn};
    U16 badType = 0;
    const GW_PARSE_RESULT_T result = gw_parse_buffer(buffer, pHeld, dispatch_to_handler, &ctx, &badType);
    if (result == GW_PARSE_BAD_MAGIC)
    {
        print_line("NET CHECK ERROR!\n");
    }
    else if (result == GW_PARSE_BAD_TYPE)
    {
        std::printf("NET TYPE ERROR: %d\n", badType);
        std::fflush(stdout);
    }
    return result;
}
