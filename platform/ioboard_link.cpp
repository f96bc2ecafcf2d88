/* The I/O board link: sentence sender and reader, hexadecimal fields, the version
 * query, the one-time probe, open, close and the link status queries. */
#include "ioboard_private.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform_info.h"
#include "uart.h"

// Carries checksummed text sentences to and from the I/O board over a UART and controls the life
// of the driver. ioboard_open probes the board once, resets the state in m_data, opens the port
// and starts the thread; ioboard_close stops and joins that thread before it closes the port.
// Reading goes from refill, which fetches a block, through ioboard_scan_sentence, which assembles
// and checks sentences, to ioboard_wait_for_reply, which loops over both until a deadline. The
// reader has no lock of its own, so only one thread may use it at a time.
IOBOARDDATA_T m_data;
// Set up at run time by m_mutexInit because its priority protocol needs an attribute object.
// Constructors of other static objects must not rely on it being ready.
pthread_mutex_t m_mutex;
U8* m_pIOBoardFirmware = nullptr;

const char* g_ioboardFirmwarePrefix = "/app/bin/ioboard";
void (*g_ioboardLogSink)(const char* line) = nullptr;
// ioboard_open starts the thread through this pointer, so thread creation can be replaced. As with
// pthread_create, any result other than 0 means failure.
int (*g_ioboardThreadCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = pthread_create;

/* Serialises open and close (taken before the probe's lock and m_mutex), so a close that
 * is joining the thread and an open that resets the state block never overlap. */
static pthread_mutex_t m_lifeMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t m_probeMutex = PTHREAD_MUTEX_INITIALIZER;
static BOOL m_bIOBoardProbed = 0;
static BOOL m_bIOBoardExists = 0;

namespace
{
/* The signal thread (real-time) reads the board through the accessors while the main
 * thread may hold the lock: priority inheritance keeps it from waiting on a preempted
 * lower thread. */
struct MutexInit
{
    MutexInit()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        // Where priority inheritance is refused, a plain mutex is used: locking still works, only
        // without the priority boost.
        if (pthread_mutex_init(&m_mutex, &attr) != 0) pthread_mutex_init(&m_mutex, nullptr);
        pthread_mutexattr_destroy(&attr);
    }
};
MutexInit m_mutexInit;

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr U32 SEND_LIMIT = 255; /* formatted text including its terminator */

// Accepts both cases and returns -1 for anything else. Letters beyond F are raised to upper case
// as well, but then fail the range test.
int hex_value(char c)
{
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

BOOL sentence_is_valid(const char* s, U32 n)
{
    // n does not count the CR. The shortest sentence is "$", one letter, "*" and two digits, which
    // makes 5; the length is tested first because the later tests index back from the end.
    if (n + 1 < 6 || s[0] != '$' || s[n - 3] != '*') return 0;
    const int hi = hex_value(s[n - 2]);
    const int lo = hex_value(s[n - 1]);
    if (hi < 0 || lo < 0) return 0;
    // The sum covers everything from "$" up to and including "*". For "$W" that is 0x24 + 0x57 +
    // 0x2A = 0xA5, so the line reads "$W*A5".
    return static_cast<U8>(hi * 16 + lo) == ioboard_checksum(s, n - 2);
}

/* Takes the next block from the port into the reader; 0 on silence, on the probe's
 * deadline or when the thread is asked to stop. */
BOOL refill(IOBOARDREADER_T* r)
{
    if (m_data.stopRequest.load()) return 0;
    U32 waitMs = IOBOARD_READ_WAIT_MS;
    const U64 now = ioboard_now_ms();
    if (now >= r->deadlineMs) return 0;
    // Shortens the wait to what is left before the deadline, so a silent port cannot hold the
    // caller for a full read wait beyond it.
    if (r->deadlineMs - now < waitMs) waitMs = static_cast<U32>(r->deadlineMs - now);
    ioboard_pause_ms(IOBOARD_READ_PAUSE_MS);
    // The old block may be dropped here because ioboard_wait_for_reply calls this only after the
    // scan has used it up. A sentence begun in it survives in r->sentence.
    r->rxIndex = 0;
    r->rxCount = 0;
    U32 count = 0;
    if (!uart_read_buffer_wait(IOBOARD_UART_PORT, r->rxBuffer, IOBOARD_RX_BUFFER_SIZE, waitMs, &count))
        count = 0;
    /* Never scan beyond what the port says it delivered, nor beyond the buffer. */
    r->rxCount = count <= IOBOARD_RX_BUFFER_SIZE ? count : 0;
    return r->rxCount > 0;
}
} // namespace

/* ---- Helpers ----------------------------------------------------------------------------- */

U64 ioboard_now_ms(void)
{
    // The monotonic clock is not moved when the time of day is set, so deadlines and pauses keep
    // their length.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<U64>(ts.tv_sec) * 1000u + static_cast<U64>(ts.tv_nsec) / 1000000u;
}

void ioboard_pause_ms(U32 ms)
{
    /* In slices, so that ioboard_close never waits long for a pausing thread. */
    const U64 end = ioboard_now_ms() + ms;
    for (;;)
    {
        const U64 now = ioboard_now_ms();
        if (now >= end || m_data.stopRequest.load()) return;
        const U64 slice = end - now < 10 ? end - now : 10;
        timespec ts{0, static_cast<long>(slice) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

void ioboard_log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t len = strlen(line);
    // Removes one trailing newline, so callers may pass it or not and the output still gets a
    // single one. The sink receives the line without it.
    if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
    printf("%s\n", line);
    fflush(stdout);
    if (g_ioboardLogSink) g_ioboardLogSink(line);
}

U8 ioboard_checksum(const char* text, U32 length)
{
    U32 sum = 0;
    for (U32 i = 0; i < length; ++i)
        sum += static_cast<U8>(text[i]);
    return static_cast<U8>(sum);
}

/* ---- Sending and reading ------------------------------------------------------------------ */

BOOL ioboard_send_command(const char* format, ...)
{
    char text[SEND_LIMIT + 4];
    va_list args;
    va_start(args, format);
    // At most 254 characters are kept, and the buffer has 4 bytes beyond the limit for "*", two
    // digits and CR. Longer text is cut, yet still goes out with a matching checksum.
    const int n = vsnprintf(text, SEND_LIMIT, format, args);
    va_end(args);
    if (n < 0) return 0;
    U32 len = static_cast<U32>(n) < SEND_LIMIT ? static_cast<U32>(n) : SEND_LIMIT - 1;
    // The star must be in place before summing because it is part of the checksum: "$T,1" becomes
    // "$T,1*FF" and a CR.
    text[len++] = '*';
    const U8 sum = ioboard_checksum(text, len);
    text[len++] = HEX_DIGITS[sum >> 4];
    text[len++] = HEX_DIGITS[sum & 0x0F];
    text[len++] = '\r';
    return uart_write_buffer(IOBOARD_UART_PORT, reinterpret_cast<const U8*>(text), len) ? 1 : 0;
}

// Returns 1 at each valid sentence and keeps its place in the block, so the next call continues
// behind it. A sentence split over two blocks is joined, because the text and its length live in
// the reader.
BOOL ioboard_scan_sentence(IOBOARDREADER_T* r)
{
    while (r->rxIndex < r->rxCount)
    {
        const U8 byte = r->rxBuffer[r->rxIndex++];
        // A "$" starts afresh even in the middle of a sentence, so a lost CR costs only the
        // damaged sentence and not the one after it.
        if (byte == '$')
        {
            r->sentence[0] = '$';
            r->sentenceLength = 1;
        }
        else if (byte == 0)
        {
            r->sentenceLength = 0;
        }
        else if (byte == '\r')
        {
            // No sentence is open: stray CRs and anything between sentences, such as a line feed,
            // are skipped.
            if (r->sentenceLength == 0) continue;
            const U32 n = r->sentenceLength;
            r->sentence[n] = '\r';
            /* Cleared on acceptance too: a second CR must not hand the same sentence
             * out again. The text stays in place until the next "$". */
            r->sentenceLength = 0;
            if (sentence_is_valid(r->sentence, n))
            {
                r->sentence[n] = '\0';
                return 1;
            }
        }
        else if (r->sentenceLength != 0)
        {
            // The length may reach IOBOARD_SENTENCE_MAX_CHARS, and the CR or terminator is then
            // written behind it, so the array needs one element more. After an overrun the rest is
            // ignored until the next "$".
            if (r->sentenceLength > IOBOARD_SENTENCE_MAX_CHARS - 1)
            {
                ioboard_log("I/O Board: Sentence buffer overrun!");
                r->sentenceLength = 0;
            }
            else
            {
                r->sentence[r->sentenceLength++] = static_cast<char>(byte);
            }
        }
    }
    return 0;
}

// Returns the first valid sentence of any kind; matching it to a command is up to the caller. The
// pointer leads into the reader and its text is overwritten by later reading, so use it before the
// next call.
BOOL ioboard_wait_for_reply(char** sentence)
{
    IOBOARDREADER_T* r = &m_data.reader;
    r->deadlineMs = ioboard_now_ms() + IOBOARD_REPLY_DEADLINE_MS;
    for (;;)
    {
        if (ioboard_scan_sentence(r))
        {
            if (sentence) *sentence = r->sentence;
            return 1;
        }
        if (!refill(r))
        {
            if (!m_data.stopRequest.load()) ioboard_log("I/O Board: Timeout receiving data!");
            return 0;
        }
    }
}

BOOL ioboard_convert_asciihex_to_u32(const char* text, U32 digits, U32* value)
{
    U32 v = 0;
    BOOL ok = 1;
    for (U32 i = 0; i < digits; ++i)
    {
        const int d = hex_value(text[i]);
        if (d < 0)
        {
            ok = 0;
            break;
        }
        // The first digit is the highest: "1F" gives 1 * 16 + 15 = 31. With more than eight digits
        // the leading ones are checked but do not count.
        const U32 shift = 4u * (digits - 1u - i);
        if (shift < 32u) v |= static_cast<U32>(d) << shift;
    }
    if (value) *value = v;
    return ok;
}

BOOL ioboard_convert_asciihex_to_u16(const char* text, U16* value)
{
    U32 v = 0;
    const BOOL ok = ioboard_convert_asciihex_to_u32(text, 4, &v);
    if (value) *value = static_cast<U16>(v);
    return ok;
}

/* ---- Version query and probe -------------------------------------------------------------- */

BOOL ioboard_cmd_get_version_info(U32* isBootloader, U32* bootloaderVersion, U32* applicationVersion,
                                  U32* hardwareId)
{
    BOOL ok = 0;
    char* s = nullptr;
    uart_flush(IOBOARD_UART_PORT, 1, 0);
    if (ioboard_send_command("$W") && ioboard_wait_for_reply(&s))
    {
        const size_t len = strlen(s);
        // Only the very next sentence is examined, so any other kind arriving first makes the
        // query fail. The longer form also carries the hardware id; for the shorter one it is set
        // to 0.
        if ((len == 15 || len == 20) && s[1] == 'W' && (s[3] == 'b' || s[3] == 'm'))
        {
            const BOOL boot = s[3] == 'b';
            // The program that is running reports its own version first, so the two fields swap
            // meaning between "b" and "m".
            U32* first = boot ? bootloaderVersion : applicationVersion;
            U32* second = boot ? applicationVersion : bootloaderVersion;
            *isBootloader = boot;
            ok = ioboard_convert_asciihex_to_u32(s + 5, 2, first) &&
                 ioboard_convert_asciihex_to_u32(s + 10, 2, second);
            if (ok)
            {
                if (len == 20)
                    ok = ioboard_convert_asciihex_to_u32(s + 15, 2, hardwareId);
                else
                    *hardwareId = 0;
            }
        }
    }
    if (!ok) ioboard_log("I/O Board: Failed to get version information!");
    return ok;
}

BOOL ioboard_probe(void)
{
    // Held through the whole probe, so a second caller waits for the result instead of using the
    // port at the same time.
    pthread_mutex_lock(&m_probeMutex);
    if (!m_bIOBoardProbed)
    {
        if (!uart_open(IOBOARD_UART_PORT, IOBOARD_UART_SPEED_115200, 1, 0, 0, nullptr))
        {
            ioboard_log("I/O Board: Probe failed to open UART port! (%s)\n", strerror(errno));
        }
        else
        {
            /* The probe runs before the thread exists, so it has the reader to itself. */
            ioboard_send_command("$Z,%04X", IOBOARD_PROBE_GUARD);
            ioboard_pause_ms(IOBOARD_COMMAND_PAUSE_MS);
            U32 boot = 0, bootVersion = 0, appVersion = 0, hardware = 0;
            m_bIOBoardExists = ioboard_cmd_get_version_info(&boot, &bootVersion, &appVersion, &hardware);
            // Closed again whatever the answer was; ioboard_open opens the port anew for the
            // thread.
            uart_close(IOBOARD_UART_PORT);
        }
        // Set after a failure too, so a board that was not found stays not found until
        // ioboard_reset_for_test clears this.
        m_bIOBoardProbed = 1;
    }
    const BOOL exists = m_bIOBoardExists;
    pthread_mutex_unlock(&m_probeMutex);
    return exists;
}

/* ---- Open and close ----------------------------------------------------------------------- */

static void reset_state_block(void)
{
    m_data.productId = 0;
    std::memset(&m_data.reader, 0, sizeof m_data.reader);
    m_data.thread = pthread_t{};
    m_data.stopRequest = 0;
    m_data.linkState = 0;
    m_data.linkSubState = 0;
    m_data.dataFlags = 0;
    m_data.isUpgrading = 0;
    m_data.bootloaderVersion = 0;
    m_data.applicationVersion = 0;
    m_data.hardwareId = 0;
    m_data.streamSet = 0;
    m_data.streamSetPending = 0;
    std::memset(&m_data.stream, 0, sizeof m_data.stream);
}

namespace
{
// Releases the mutex on every return path of open and close. Copying is forbidden because a copy
// would unlock it a second time.
class LifeLock
{
public:
    LifeLock() { pthread_mutex_lock(&m_lifeMutex); }
    ~LifeLock() { pthread_mutex_unlock(&m_lifeMutex); }
    LifeLock(const LifeLock&) = delete;
    LifeLock& operator=(const LifeLock&) = delete;
};
} // namespace

BOOL ioboard_open(void)
{
    LifeLock life;
    if (!ioboard_probe())
    {
        ioboard_log("I/O Board hardware not found!");
        return 0;
    }
    // A second open succeeds without touching the running state. An open after a close, however,
    // resets it, so masks, duties, filter rates and calibration have to be set again.
    if (m_data.isOpen.load()) return 1;

    // Held until the function returns, so no accessor sees the state half reset.
    IoBoardLock lock;
    reset_state_block();
    m_data.productId = GetPlatformProductId();
    ioboard_set_data_defaults();
    // With 0 here and 1 wanted, the first streaming pass finds a difference and selects the
    // stream.
    m_data.streamSet = 0;
    m_data.stream.wantedStreamSet = 1;

    if (!uart_open(IOBOARD_UART_PORT, IOBOARD_UART_SPEED_115200, 1, 0, 0, nullptr))
    {
        ioboard_log("I/O Board: Failed to open UART port! (%s)\n", strerror(errno));
        return 0;
    }
    m_data.isOpen = 1;
    ioboard_read_firmware();
    m_data.stopRequest = 0;
    if (g_ioboardThreadCreate(&m_data.thread, nullptr, ioboard_thread, nullptr) != 0)
    {
        /* Without a thread nothing would ever read the board: leave the driver closed
         * so that a later open can try again and close has nothing to join. */
        ioboard_log("I/O Board: Failed creating thread!");
        m_data.isOpen = 0;
        uart_close(IOBOARD_UART_PORT);
        return 0;
    }
    return 1;
}

BOOL ioboard_close(void)
{
    LifeLock life;
    if (!m_data.isOpen.load()) return 1;
    m_data.isOpen = 0;
    // Must come before the join: the pauses and refill check this flag, which lets a waiting
    // thread end early. IoBoardLock must not be held here, because the streaming pass takes it and
    // the join would then never return.
    m_data.stopRequest = 1;
    pthread_join(m_data.thread, nullptr);
    // Only after the join, so the thread cannot use a port that is already closed.
    uart_close(IOBOARD_UART_PORT);
    return 1;
}

/* ---- Status --------------------------------------------------------------------------------- */

BOOL ioboard_is_running(void)
{
    IoBoardLock lock;
    return ioboard_data_complete();
}

BOOL ioboard_is_upgrading(void)
{
    return m_data.isUpgrading.load();
}

BOOL ioboard_get_version_info(U32* bootloaderVersion, U32* applicationVersion)
{
    IoBoardLock lock;
    // Versions are reported only while the link is up; otherwise both outputs are 0 and so is the
    // result.
    const BOOL running = m_data.linkState.load() == 1;
    if (bootloaderVersion) *bootloaderVersion = running ? m_data.bootloaderVersion.load() : 0;
    if (applicationVersion) *applicationVersion = running ? m_data.applicationVersion.load() : 0;
    return running;
}

void ioboard_reset_for_test(void)
{
    // Comes first and outside the other locks: it joins the thread, which must be gone before the
    // state block is cleared and the firmware image freed.
    ioboard_close();
    pthread_mutex_lock(&m_probeMutex);
    m_bIOBoardProbed = 0;
    m_bIOBoardExists = 0;
    pthread_mutex_unlock(&m_probeMutex);
    IoBoardLock lock;
    free(m_pIOBoardFirmware);
    m_pIOBoardFirmware = nullptr;
    reset_state_block();
}
