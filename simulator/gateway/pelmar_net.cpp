/* The gateway link's message library over Winsock. The table of connections is fixed:
 * a record is never freed, only marked free, so a thread that still holds a pointer to a
 * closed connection reads a dead record, never freed memory. A generation count tells a
 * reused slot from the connection a thread started on. */
#include "pelmar_net.h"

#include "gw_links.h"
#include "gw_messages.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

struct NetConnection
{
    SOCKET socket;
    U8 buffer[PELMARNET_BUFFER_SIZE];
    U32 held;
    bool inUse;
    U32 generation;
};

namespace
{
NetConnection m_table[PELMARNET_MAX_CONNECTIONS];
// Guards the slots' socket, in-use flag and generation, and makes each send whole.
std::mutex m_lock;
SOCKET m_listen = INVALID_SOCKET;
bool m_started = false;
std::atomic<bool> m_pollThreadStarted{false};

void print_line(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

NetConnection* slot_of(void* p)
{
    for (auto& c : m_table)
        if (&c == p) return &c;
    return nullptr;
}

NetConnection* add_socket(SOCKET s)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& c : m_table)
        if (!c.inUse)
        {
            c.socket = s;
            c.held = 0;
            c.inUse = true;
            ++c.generation;
            return &c;
        }
    closesocket(s);
    return nullptr;
}

/* Closes the connection only when the slot still holds the one a caller started on. */
void close_generation(NetConnection* c, U32 generation)
{
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (c->inUse && c->generation == generation)
        {
            closesocket(c->socket);
            c->socket = INVALID_SOCKET;
            c->inUse = false;
            c->held = 0;
            ++c->generation;
            closed = true;
        }
    }
    if (closed) gw_links_clear(c);
}
} // namespace

int net_init(void)
{
    if (m_started) return 0;
    m_started = true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
    {
        print_line("Could not start winsock\n");
        return -1;
    }
    return 0;
}

NetConnection* net_connect(const char* address)
{
    if (!address || !address[0]) return nullptr;
    // The host buffer holds 100 characters with its terminator; a longer text is cut.
    char host[100];
    std::snprintf(host, sizeof host, "%s", address);
    int port = PELMARNET_DEFAULT_PORT;
    if (char* colon = std::strchr(host, ':'))
    {
        port = std::atoi(colon + 1);
        *colon = '\0';
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
    {
        print_line("Could not create a socket\n");
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
    {
        print_line("Unrecognised host name\n");
        closesocket(s);
        return nullptr;
    }
    sockaddr_in to;
    std::memcpy(&to, found->ai_addr, sizeof to);
    freeaddrinfo(found);
    to.sin_port = htons(static_cast<u_short>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    {
        closesocket(s);
        std::printf("Unable to open connection to %s\n", address);
        std::fflush(stdout);
        return nullptr;
    }
    return add_socket(s);
}

U8* net_alloc_payload(U32 size)
{
    U8* block = static_cast<U8*>(std::malloc(size + PELMARNET_HEADER_SIZE));
    return block ? block + PELMARNET_HEADER_SIZE : nullptr;
}

void net_free_payload(U8* pPayload)
{
    if (pPayload) std::free(pPayload - PELMARNET_HEADER_SIZE);
}

S32 net_send(NetConnection* pConn, U32 type, U8* pPayload, U32 length)
{
    S32 result = 0;
    if (type >= PELMARNET_TYPE_END)
    {
        result = -1;
    }
    else if (pConn && pPayload && length <= PELMARNET_MAX_PAYLOAD)
    {
        U8* message = pPayload - PELMARNET_HEADER_SIZE;
        gw_write_header(message, static_cast<U16>(type), static_cast<U16>(length));
        std::lock_guard<std::mutex> lock(m_lock);
        if (slot_of(pConn) && pConn->inUse)
            send(pConn->socket, reinterpret_cast<const char*>(message),
                 static_cast<int>(length + PELMARNET_HEADER_SIZE), 0);
    }
    net_free_payload(pPayload);
    return result;
}

S32 net_send_u32(NetConnection* pConn, U32 type, U32 value)
{
    U8* p = net_alloc_payload(4);
    if (!p) return -1;
    return net_send(pConn, type, p, gw_build_u32(p, value));
}

S32 net_send_u32_pair(NetConnection* pConn, U32 type, U32 first, U32 second)
{
    U8* p = net_alloc_payload(8);
    if (!p) return -1;
    return net_send(pConn, type, p, gw_build_u32_pair(p, first, second));
}

int net_close(void* pConnection)
{
    NetConnection* c = slot_of(pConnection);
    if (!c) return 0;
    U32 generation;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        generation = c->generation;
    }
    close_generation(c, generation);
    return 0;
}

int net_is_connection(void* pConnection)
{
    NetConnection* c = slot_of(pConnection);
    if (!c) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    return c->inUse ? 1 : 0;
}

S32 net_receive(NetConnection* pConn)
{
    NetConnection* c = slot_of(pConn);
    if (!c) return 0;
    SOCKET s;
    U32 generation;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!c->inUse) return 0;
        s = c->socket;
        generation = c->generation;
    }
    // The buffer is the poll thread's own: handlers run without the table lock, so they
    // may send, and the status handler may wait for the window thread.
    for (;;)
    {
        const int room = static_cast<int>(PELMARNET_BUFFER_SIZE - c->held);
        const int n = recv(s, reinterpret_cast<char*>(c->buffer + c->held), room, 0);
        if (n <= 0)
        {
            close_generation(c, generation);
            return 0;
        }
        c->held += static_cast<U32>(n);
        const bool filled = c->held == PELMARNET_BUFFER_SIZE;
        if (gw_dispatch_buffer(c, c->buffer, &c->held) != GW_PARSE_OK)
        {
            close_generation(c, generation);
            return -1;
        }
        // A read that filled the buffer may have left more waiting; read on only when
        // bytes are there, so that the poll thread never blocks here.
        u_long waiting = 0;
        if (!filled || ioctlsocket(s, FIONREAD, &waiting) != 0 || waiting == 0) return 0;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!c->inUse || c->generation != generation) return 0;
    }
}

S32 net_listen(U16 port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
    {
        print_line("Could not open listen socket\n");
        return -1;
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(s, 1) != 0)
    {
        closesocket(s);
        std::printf("Could not listen on port %d\n", port);
        std::fflush(stdout);
        return -1;
    }
    m_listen = s;
    std::printf("Listening on port %d\n", port);
    std::fflush(stdout);
    return 0;
}

S32 net_accept(void)
{
    SOCKET s = accept(m_listen, nullptr, nullptr);
    if (s == INVALID_SOCKET) return -1;
    add_socket(s);
    return 0;
}

S32 net_poll(U32 timeoutMs)
{
    if (timeoutMs >= 1000) timeoutMs = 999;
    struct Polled
    {
        NetConnection* conn;
        SOCKET socket;
        U32 generation;
    };
    Polled polled[64];
    int count = 0;
    fd_set readSet, exceptSet;
    FD_ZERO(&readSet);
    FD_ZERO(&exceptSet);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& c : m_table)
            if (c.inUse && count < 63)
            {
                polled[count++] = {&c, c.socket, c.generation};
                FD_SET(c.socket, &readSet);
                FD_SET(c.socket, &exceptSet);
            }
    }
    if (m_listen != INVALID_SOCKET) FD_SET(m_listen, &readSet);
    if (count == 0 && m_listen == INVALID_SOCKET)
    {
        Sleep(timeoutMs);
        return 0;
    }
    timeval tv{0, static_cast<long>(timeoutMs) * 1000};
    if (select(0, &readSet, nullptr, &exceptSet, &tv) <= 0) return 0;
    if (m_listen != INVALID_SOCKET && FD_ISSET(m_listen, &readSet)) net_accept();
    for (int i = 0; i < count; ++i)
    {
        Polled& p = polled[i];
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!p.conn->inUse || p.conn->generation != p.generation) continue;
        }
        if (FD_ISSET(p.socket, &exceptSet))
            close_generation(p.conn, p.generation);
        else if (FD_ISSET(p.socket, &readSet))
            net_receive(p.conn);
    }
    return 0;
}

void net_start_poll_thread(void)
{
    if (m_pollThreadStarted.exchange(true)) return;
    // Polls for the whole run; the process ends it at exit, as nothing of the link is
    // closed then.
    std::thread(
        []
        {
            for (;;)
                net_poll(100);
        })
        .detach();
}
