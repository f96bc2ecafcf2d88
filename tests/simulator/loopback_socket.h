// The test gateways' sockets on 127.0.0.1: a listening socket on a free port, and a
// bounded wait for a socket to become readable.
#ifndef LOOPBACK_SOCKET_H
#define LOOPBACK_SOCKET_H

#include <winsock2.h>

#include <string>

// Listens on 127.0.0.1 at a port the system picks and gives its "127.0.0.1:port" address.
// receiveBuffer: the accepted peers' receive buffer in bytes (0: the default).
inline SOCKET loopback_listen(std::string* address, int backlog = 1, int receiveBuffer = 0)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (receiveBuffer > 0)
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof receiveBuffer);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(s, backlog);
    int len = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
    *address = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    return s;
}

inline bool socket_readable(SOCKET s, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

#endif // LOOPBACK_SOCKET_H
