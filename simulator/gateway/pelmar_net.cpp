/* The gateway link's message library over Winsock. The table of connections is fixed:
 * a record is never freed, only marked free, so a thread that still holds a pointer to a
 * closed connection reads a dead record, never freed memory. A generation count tells a
 * reused slot from the connection a thread started on.
 *
 * The table lock is never held across a socket call that can wait, nor across a handler:
 * sockets are non-blocking, a send waits for room without the lock, and a connection
 * whose peer has taken no byte for a bounded time is dropped (a gateway that stopped
 * reading must not stop the tick, frame or window thread). The send buffer is kept
 * small, so the backlog stays what a gateway can catch up on and a slow one slows the
 * senders instead. Every operation that uses a socket outside the lock counts itself as
 * a user of its slot; a closed slot keeps its socket (shut down, so waits end at once)
 * and its buffer until the last user has left, and only then becomes free, so neither a
 * socket value nor a receive buffer is reused under a thread. */
#include "pelmar_net.h"

#include "gw_links.h"
#include "gw_messages.h"
#include "gw_send_whole.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
    bool inUse; /* open: sends and receives go to it */
    U32 generation;
    U32 users; /* operations using the socket outside the lock */
    /* Senders take turns in the order they came (tickets), one at a time, so that
     * messages stay whole on the wire and no thread is starved by a busy one. */
    U32 ticketNext;
    U32 ticketServing;
    bool receiving; /* one receiver at a time owns the buffer and its held count */
};

namespace
{
using Clock = std::chrono::steady_clock;

/* A send during which the peer takes no byte for this time (it reads nothing) drops the
 * connection, which also ends the wait of every sender after it. */
constexpr auto SEND_STALL_LIMIT = std::chrono::milliseconds(1000);
/* Left to itself the system grows a send buffer to megabytes, and reports room only once
 * much of it is free: a gateway reading a little slower than the output would wait
 * seconds for that with bytes still flowing. A small fixed buffer bounds the backlog to
 * what a gateway catches up on, and room shows after every few kilobytes taken. */
constexpr int SEND_BUFFER_BYTES = 32 * 1024;
/* Room is looked for again at least this often, so that bytes taken count as progress
 * even when the system would report room later. */
constexpr auto SEND_RETRY_SLICE = std::chrono::milliseconds(20);

NetConnection m_table[PELMARNET_MAX_CONNECTIONS];
// Guards every slot's fields but the buffer (owned by the receiver while it receives).
std::mutex m_lock;
std::condition_variable m_sendTurn; /* a sender finished, or a connection closed */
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
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const int sendBuffer = SEND_BUFFER_BYTES;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer), sizeof sendBuffer);
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& c : m_table)
        if (!c.inUse && c.users == 0)
        {
            c.socket = s;
            c.held = 0;
            c.inUse = true;
            c.ticketNext = 0;
            c.ticketServing = 0;
            c.receiving = false;
            ++c.generation;
            return &c;
        }
    closesocket(s);
    return nullptr;
}

/* Counts the caller as a user of the connection it started on; false when that one is
 * gone. Caller holds m_lock. */
bool enter_locked(NetConnection* c, U32 generation)
{
    if (!c->inUse || c->generation != generation) return false;
    ++c->users;
    return true;
}

/* The last user of a closed slot closes its socket and frees the slot. */
void leave(NetConnection* c)
{
    SOCKET toClose = INVALID_SOCKET;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (--c->users == 0 && !c->inUse)
        {
            toClose = c->socket;
            c->socket = INVALID_SOCKET;
            c->held = 0;
        }
    }
    if (toClose != INVALID_SOCKET) closesocket(toClose);
}

/* Closes the connection only when the slot still holds the one a caller started on. */
void close_generation(NetConnection* c, U32 generation)
{
    bool closed = false;
    SOCKET toClose = INVALID_SOCKET;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (c->inUse && c->generation == generation)
        {
            c->inUse = false;
            ++c->generation;
            closed = true;
            if (c->users == 0)
            {
                toClose = c->socket;
                c->socket = INVALID_SOCKET;
                c->held = 0;
            }
            else
            {
                // Ends a user's wait on the socket at once; the last user closes it.
                shutdown(c->socket, SD_BOTH);
            }
        }
    }
    if (!closed) return;
    m_sendTurn.notify_all();
    if (toClose != INVALID_SOCKET) closesocket(toClose);
    gw_links_clear(c);
}

/* Waits up to the deadline for room to send (or an error); false when the wait itself
 * failed (the socket is gone). */
bool wait_writable(SOCKET s, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return true;
    fd_set writeSet, exceptSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&exceptSet);
    FD_SET(s, &writeSet);
    FD_SET(s, &exceptSet);
    timeval tv{static_cast<long>(left.count() / 1000000), static_cast<long>(left.count() % 1000000)};
    return select(0, nullptr, &writeSet, &exceptSet, &tv) != SOCKET_ERROR;
}

/* Hands the whole message to the socket; normally one send call. A slow peer only slows
 * this down (gw_send_whole); false when the peer took nothing for the whole stall limit,
 * or on an error. A message only partly sent then leaves the stream unusable: the caller
 * closes. */
bool send_whole(SOCKET s, const U8* data, int size)
{
    const auto takeSome = [s](const U8* p, U32 n)
    {
        const int taken = send(s, reinterpret_cast<const char*>(p), static_cast<int>(n), 0);
        if (taken > 0) return taken;
        return taken == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    };
    const auto waitRoom = [s](Clock::time_point until) { return wait_writable(s, until); };
    return gw_send_whole(data, static_cast<U32>(size), SEND_STALL_LIMIT, SEND_RETRY_SLICE, takeSome,
                         waitRoom);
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
    if (type >= PELMARNET_TYPE_END)
    {
        net_free_payload(pPayload);
        return -1;
    }
    NetConnection* c = slot_of(pConn);
    if (!c || !pPayload || length > PELMARNET_MAX_PAYLOAD)
    {
        net_free_payload(pPayload);
        return 0;
    }
    U8* message = pPayload - PELMARNET_HEADER_SIZE;
    gw_write_header(message, static_cast<U16>(type), static_cast<U16>(length));
    SOCKET s;
    U32 generation;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        generation = c->generation;
        const auto ownConnection = [&] { return c->inUse && c->generation == generation; };
        if (!ownConnection())
        {
            lock.unlock();
            net_free_payload(pPayload);
            return 0;
        }
        // Each message ahead goes on while its peer takes bytes, and the first that
        // stalls drops the connection, which ends this wait too.
        const U32 ticket = c->ticketNext++;
        m_sendTurn.wait(lock, [&] { return !ownConnection() || c->ticketServing == ticket; });
        if (!enter_locked(c, generation))
        {
            lock.unlock();
            net_free_payload(pPayload);
            return 0;
        }
        s = c->socket;
    }
    const bool sent = send_whole(s, message, static_cast<int>(length + PELMARNET_HEADER_SIZE));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++c->ticketServing;
    }
    m_sendTurn.notify_all();
    if (!sent) close_generation(c, generation);
    leave(c);
    net_free_payload(pPayload);
    return 0;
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
        if (c->receiving || !enter_locked(c, c->generation)) return 0;
        c->receiving = true;
        s = c->socket;
        generation = c->generation;
    }
    // The buffer is this receiver's while it is counted as a user: a close leaves the
    // slot (buffer and held count) alone until it has left, so a new connection never
    // starts with this stream's bytes. Handlers run without the lock, so they may send,
    // and the status handler may wait for the window thread.
    S32 result = 0;
    for (;;)
    {
        const int room = static_cast<int>(PELMARNET_BUFFER_SIZE - c->held);
        const int n = recv(s, reinterpret_cast<char*>(c->buffer + c->held), room, 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) break;
        if (n <= 0)
        {
            close_generation(c, generation);
            break;
        }
        {
            // Closed meanwhile (a reconnect): its bytes go nowhere.
            std::lock_guard<std::mutex> lock(m_lock);
            if (!c->inUse || c->generation != generation) break;
        }
        c->held += static_cast<U32>(n);
        const bool filled = c->held == PELMARNET_BUFFER_SIZE;
        if (gw_dispatch_buffer(c, c->buffer, &c->held) != GW_PARSE_OK)
        {
            close_generation(c, generation);
            result = -1;
            break;
        }
        // A read that filled the buffer may have left more waiting; the socket does
        // not block, so reading on ends when nothing more is there.
        if (!filled) break;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        c->receiving = false;
    }
    leave(c);
    return result;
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
        // Each polled connection is counted as a user, so its socket stays open (at most
        // shut down) for the whole select.
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& c : m_table)
            if (count < 63 && enter_locked(&c, c.generation))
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
    const int ready = select(0, &readSet, nullptr, &exceptSet, &tv);
    if (ready > 0 && m_listen != INVALID_SOCKET && FD_ISSET(m_listen, &readSet)) net_accept();
    for (int i = 0; i < count; ++i)
    {
        Polled& p = polled[i];
        if (ready > 0)
        {
            if (FD_ISSET(p.socket, &exceptSet))
                close_generation(p.conn, p.generation);
            else if (FD_ISSET(p.socket, &readSet))
                net_receive(p.conn);
        }
        leave(p.conn);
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
