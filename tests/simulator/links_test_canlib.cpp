// Test stand-in for the PC CAN adapter library "CanLib32.dll": the nine entry points the
// simulator uses, with frames a test injects and reads back. Every call is logged: in
// memory (links_canlib_log) and, when "LINKS_CANLIB_LOG" names a file, one line per call
// appended there. When "LINKS_CANLIB_PORT" names a UDP port, every written frame is also
// sent as a datagram to 127.0.0.1 on that port, and datagrams arriving on the next port
// (port + 1, bound to 127.0.0.1) are queued as received frames. A datagram is 24 bytes:
// u32 handle, u32 id, u32 length, u32 flags, 8 data bytes (little-endian). When
// "LINKS_CANLIB_REFUSE" holds "id:count" (e.g. "0x300:1"), the first count writes of that
// identifier are refused as by a full transmit queue: logged with " refused" at the end,
// neither kept nor sent on, and answered with the adapter's buffer overflow error. When
// "LINKS_CANLIB_REFUSE_WHILE" holds "id:path", every write of that identifier is refused
// in the same way for as long as the file at path exists (the test ends a full queue by
// removing the file, at a moment of its own choosing).
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#define EXPORT extern "C" __declspec(dllexport)

namespace
{
struct Frame
{
    int handle;
    int id;
    unsigned length;
    unsigned flags;
    unsigned char data[8];
};
std::mutex g_lock;
std::deque<Frame> g_rx, g_tx;
std::string g_log;
SOCKET g_udp = INVALID_SOCKET;
sockaddr_in g_peer{};
bool g_udpStarted = false;
bool g_refuseRead = false;
long g_refuseId = -1;
int g_refuseLeft = 0;
long g_holdId = -1;
std::string g_holdPath;
constexpr int kTransmitBufferOverflow = -13;

// The process environment as Windows keeps it (the C library's copy is taken at start).
std::string env(const char* name)
{
    char value[512];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void log_call(const char* text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_log += text;
    g_log += '\n';
    const std::string path = env("LINKS_CANLIB_LOG");
    if (!path.empty())
    {
        if (FILE* f = std::fopen(path.c_str(), "a"))
        {
            std::fprintf(f, "%s\n", text);
            std::fclose(f);
        }
    }
}

void put32(unsigned char* p, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
unsigned get32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (unsigned(p[3]) << 24);
}

void start_udp()
{
    if (g_udpStarted) return;
    g_udpStarted = true;
    const std::string portText = env("LINKS_CANLIB_PORT");
    if (portText.empty()) return;
    const int port = std::atoi(portText.c_str());
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    g_peer.sin_family = AF_INET;
    g_peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    g_peer.sin_port = htons(static_cast<u_short>(port));
    const SOCKET udp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at = g_peer;
    at.sin_port = htons(static_cast<u_short>(port + 1));
    if (bind(udp, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    {
        closesocket(udp);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_udp = udp;
    }
    std::thread(
        [udp]
        {
            unsigned char d[64];
            for (;;)
            {
                const int n = recv(udp, reinterpret_cast<char*>(d), sizeof d, 0);
                if (n == SOCKET_ERROR)
                {
                    // A reset closed this socket; any other error (a port-unreachable
                    // report from an earlier send) leaves it usable.
                    std::lock_guard<std::mutex> lock(g_lock);
                    if (g_udp != udp) return;
                    continue;
                }
                if (n < 24) continue;
                Frame f{static_cast<int>(get32(d)),
                        static_cast<int>(get32(d + 4)),
                        get32(d + 8),
                        get32(d + 12),
                        {}};
                std::memcpy(f.data, d + 16, 8);
                std::lock_guard<std::mutex> lock(g_lock);
                if (g_udp != udp) return;
                g_rx.push_back(f);
            }
        })
        .detach();
}
} // namespace

EXPORT void __stdcall canInitializeLibrary(void)
{
    start_udp();
    log_call("canInitializeLibrary");
}

EXPORT int __stdcall canUnloadLibrary(void)
{
    log_call("canUnloadLibrary");
    return 0;
}

EXPORT int __stdcall canOpenChannel(int channel, int flags)
{
    char t[64];
    std::snprintf(t, sizeof t, "canOpenChannel %d 0x%x", channel, flags);
    log_call(t);
    return channel;
}

EXPORT int __stdcall canSetBusParams(int handle, long freq, unsigned tseg1, unsigned tseg2, unsigned sjw,
                                     unsigned noSamp, unsigned syncmode)
{
    char t[96];
    std::snprintf(t, sizeof t, "canSetBusParams %d %ld %u %u %u %u %u", handle, freq, tseg1, tseg2, sjw,
                  noSamp, syncmode);
    log_call(t);
    return 0;
}

EXPORT int __stdcall canBusOn(int handle)
{
    char t[32];
    std::snprintf(t, sizeof t, "canBusOn %d", handle);
    log_call(t);
    return 0;
}

EXPORT int __stdcall canBusOff(int handle)
{
    char t[32];
    std::snprintf(t, sizeof t, "canBusOff %d", handle);
    log_call(t);
    return 0;
}

EXPORT int __stdcall canClose(int handle)
{
    char t[32];
    std::snprintf(t, sizeof t, "canClose %d", handle);
    log_call(t);
    return 0;
}

// True when this write is one of those the environment asks to refuse.
bool refuse_write(long id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_refuseRead)
    {
        g_refuseRead = true;
        const std::string rule = env("LINKS_CANLIB_REFUSE");
        const size_t colon = rule.find(':');
        if (colon != std::string::npos)
        {
            g_refuseId = std::strtol(rule.substr(0, colon).c_str(), nullptr, 0);
            g_refuseLeft = std::atoi(rule.c_str() + colon + 1);
        }
        const std::string hold = env("LINKS_CANLIB_REFUSE_WHILE");
        const size_t at = hold.find(':');
        if (at != std::string::npos)
        {
            g_holdId = std::strtol(hold.substr(0, at).c_str(), nullptr, 0);
            g_holdPath = hold.substr(at + 1);
        }
    }
    if (id == g_holdId && GetFileAttributesA(g_holdPath.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (id != g_refuseId || g_refuseLeft <= 0) return false;
    --g_refuseLeft;
    return true;
}

EXPORT int __stdcall canWrite(int handle, long id, void* msg, unsigned dlc, unsigned flags)
{
    char t[96];
    std::snprintf(t, sizeof t, "canWrite %d 0x%lx %u %u", handle, id, dlc, flags);
    if (refuse_write(id))
    {
        std::strcat(t, " refused");
        log_call(t);
        return kTransmitBufferOverflow;
    }
    log_call(t);
    Frame f{handle, static_cast<int>(id), dlc, flags, {}};
    std::memcpy(f.data, msg, 8);
    std::lock_guard<std::mutex> lock(g_lock);
    g_tx.push_back(f);
    if (g_udp != INVALID_SOCKET)
    {
        unsigned char d[24];
        put32(d, handle);
        put32(d + 4, static_cast<unsigned>(id));
        put32(d + 8, dlc);
        put32(d + 12, flags);
        std::memcpy(d + 16, f.data, 8);
        sendto(g_udp, reinterpret_cast<const char*>(d), 24, 0, reinterpret_cast<sockaddr*>(&g_peer),
               sizeof g_peer);
    }
    return 0;
}

EXPORT int __stdcall canRead(int handle, long* id, void* msg, unsigned* dlc, unsigned* flags,
                             unsigned long* time)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_rx.begin(); it != g_rx.end(); ++it)
        if (it->handle == handle)
        {
            *id = it->id;
            std::memcpy(msg, it->data, 8);
            *dlc = it->length;
            *flags = it->flags;
            *time = 1234;
            g_rx.erase(it);
            return 0;
        }
    return -2; // no frame waiting
}

// ---- Test controls ----
EXPORT void links_canlib_inject(int handle, int id, unsigned length, unsigned flags,
                                const unsigned char* data)
{
    Frame f{handle, id, length, flags, {}};
    std::memcpy(f.data, data, 8);
    std::lock_guard<std::mutex> lock(g_lock);
    g_rx.push_back(f);
}

EXPORT int links_canlib_take_written(int* handle, int* id, unsigned* length, unsigned* flags,
                                     unsigned char* data)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_tx.empty()) return 0;
    const Frame f = g_tx.front();
    g_tx.pop_front();
    *handle = f.handle;
    *id = f.id;
    *length = f.length;
    *flags = f.flags;
    std::memcpy(data, f.data, 8);
    return 1;
}

EXPORT const char* links_canlib_log(void)
{
    static std::string copy;
    std::lock_guard<std::mutex> lock(g_lock);
    copy = g_log;
    return copy.c_str();
}

// Back to the state of a freshly loaded library, for tests that share one process: no
// queued frames, an empty log, the datagram side closed, to be opened again from the
// environment by the next canInitializeLibrary, and the refusals read again from it.
EXPORT void links_canlib_reset(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_rx.clear();
    g_tx.clear();
    g_log.clear();
    if (g_udp != INVALID_SOCKET) closesocket(g_udp);
    g_udp = INVALID_SOCKET;
    g_udpStarted = false;
    g_refuseRead = false;
    g_refuseId = -1;
    g_refuseLeft = 0;
    g_holdId = -1;
    g_holdPath.clear();
}
