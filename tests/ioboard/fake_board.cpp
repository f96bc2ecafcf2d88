/* The fake I/O board: command handling, the flash model and the data stream. */
#include "fake_board.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fakeio
{
namespace
{
// Pads with zeros to at least the given digits but never cuts a wider value, so callers mask first
// where it matters. hex(10, 2) gives "0A"; the upper case is what upper_hex_byte() demands of the
// host as well.
std::string hex(uint32_t v, int digits)
{
    char b[16];
    snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// Reads exactly the given number of digits, in either case, and writes *out only on success. In
// "$p,7C00,FF" position 3 with four digits gives 0x7C00 and position 8 with two digits gives 0xFF.
bool parse_hex(const std::string& s, size_t pos, int digits, uint32_t* out)
{
    if (pos + digits > s.size()) return false;
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i)
    {
        const char c = s[pos + i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

/* Two digits of "0123456789ABCDEF" at pos giving the value. */
bool upper_hex_byte(const std::string& s, size_t pos, uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    return pos + 2 <= s.size() && s[pos] == digits[value >> 4] && s[pos + 1] == digits[value & 0x0F];
}

// Does nothing when tcgetattr() fails, as it does on a descriptor that is no terminal.
void make_raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0)
    {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}
} // namespace

// Byte sum modulo 256. Callers pass the text with its "$" and the closing "*": "$x*" is 0x24 +
// 0x78 + 0x2A = 0xC6.
uint8_t FakeBoard::checksum(const std::string& text)
{
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    return static_cast<uint8_t>(sum);
}

std::string FakeBoard::sentence(const std::string& text)
{
    const std::string body = text + "*";
    return body + hex(checksum(body), 2) + "\r";
}

// The caller owns the returned board and must call start() before it serves anything. Gives
// nullptr when no pseudo-terminal can be set up.
FakeBoard* FakeBoard::create_pty()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return nullptr;
    auto* board = new FakeBoard(master);
    board->m_slavePath = ptsname(master);
    /* Held open so that the master never sees a hang-up while the driver has the port
     * closed, and set raw so that a CR stays a CR and nothing echoes. */
    board->m_slaveFd = open(board->m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (board->m_slaveFd >= 0) make_raw(board->m_slaveFd);
    make_raw(master);
    return board;
}

// The flash begins erased. The descriptor is made non-blocking so that a full line shows up in
// write_bytes() as EAGAIN instead of stalling the thread for good with m_lock held.
FakeBoard::FakeBoard(int fd) : m_fd(fd), m_flash(FLASH_SIZE, 0xFF)
{
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The thread has to end before the descriptors close, because run() polls and reads m_fd.
FakeBoard::~FakeBoard()
{
    stop();
    if (m_slaveFd >= 0) close(m_slaveFd);
    if (m_fd >= 0) close(m_fd);
}

// Clears the flag before the thread exists, or run() could leave at once. Call it only while no
// thread runs: assigning to a joinable std::thread terminates the process.
void FakeBoard::start()
{
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

// May be called repeatedly. It must not hold m_lock while joining, since run() needs that lock to
// finish its pass.
void FakeBoard::stop()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

/* ---- Script and observation ------------------------------------------------------------ */

void FakeBoard::set_bootloader_version(uint8_t v)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_bootVersion = v;
}

void FakeBoard::set_hardware_id(int id)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_hardwareId = id;
}

// Leaves the personality alone and changes flash only. The length is 0xF9FB - 0x7C00 + 1 = 0x7DFC,
// so the sum runs up to and including the version byte and stops right before the checksum field.
// Version 0xFF would read back as "no valid application".
void FakeBoard::install_application(uint8_t version)
{
    std::lock_guard<std::mutex> g(m_lock);
    std::fill(m_flash.begin(), m_flash.end(), 0xFF);
    // A pattern that depends on the version, so images of different versions differ in more than
    // the version byte.
    for (uint32_t i = 0; i < 64; ++i)
        m_flash[i] = static_cast<uint8_t>(i * 7 + version);
    const uint32_t length = FW_VERSION - FLASH_BASE + 1;
    m_flash[FW_VERSION - FLASH_BASE] = version;
    // Summed after the version byte is in place, because the sum covers it. Checksum and length
    // are both stored high byte first, as app_version_locked() reads them.
    unsigned sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += m_flash[i];
    m_flash[FW_CHECKSUM - FLASH_BASE] = static_cast<uint8_t>(sum >> 8);
    m_flash[FW_CHECKSUM - FLASH_BASE + 1] = static_cast<uint8_t>(sum);
    m_flash[FW_LENGTH - FLASH_BASE] = static_cast<uint8_t>(length >> 8);
    m_flash[FW_LENGTH - FLASH_BASE + 1] = static_cast<uint8_t>(length);
}

void FakeBoard::erase_application()
{
    std::lock_guard<std::mutex> g(m_lock);
    std::fill(m_flash.begin(), m_flash.end(), 0xFF);
}

// Unlike "$x", this does not look at the flash. The stream set stays as it was; anything other
// than 2 streams the short list of frame_letters().
void FakeBoard::set_in_application(bool app)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_inApp = app;
    m_streaming = app;
}

// Zero or less falls back to 20 ms in run(). A frame already scheduled keeps its time; the new
// period counts from there.
void FakeBoard::set_stream_period_ms(int ms)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_periodMs = ms;
}

void FakeBoard::set_readings(const BoardReadings& r)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_readings = r;
}

// Replaces every setting, counters included. To change one field, start from the copy that
// misbehaviour() returns, whose counters show what is left.
void FakeBoard::set_misbehaviour(const Misbehaviour& m)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_mis = m;
}

Misbehaviour FakeBoard::misbehaviour()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_mis;
}

// Bypasses the misbehaviour settings, so the bytes go out even from a silent board. The lock keeps
// them from landing inside a reply or a stream frame.
void FakeBoard::send_raw(const std::string& bytes)
{
    std::lock_guard<std::mutex> g(m_lock);
    write_bytes(bytes);
}

bool FakeBoard::hang_up()
{
    /* The hung-up holder stays open: it still counts as an opener of the terminal side,
     * so the master never sees the line closed. */
    return m_slaveFd >= 0 && ioctl(m_slaveFd, TIOCVHANGUP) == 0;
}

bool FakeBoard::in_application()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_inApp;
}

// The set from the last accepted "$T". A reset by "$Z" keeps it; an accepted "$x" puts it back to
// 0.
int FakeBoard::stream_set()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_streamSet;
}

// handle() calls the _locked variant instead, since m_lock is not recursive and is already held
// there.
uint8_t FakeBoard::app_version()
{
    std::lock_guard<std::mutex> g(m_lock);
    return app_version_locked();
}

/* The application counts as valid when the flash checksum over its length field
 * matches the stored one; the version is then the flash's version byte. */
uint8_t FakeBoard::app_version_locked()
{
    const uint32_t length = (m_flash[FW_LENGTH - FLASH_BASE] << 8) | m_flash[FW_LENGTH - FLASH_BASE + 1];
    // Erased flash reads as length 0xFFFF. A length above 0x7DFC would make the sum cover the
    // checksum field itself.
    if (length == 0xFFFF || length > FW_CHECKSUM - FLASH_BASE) return 0xFF;
    unsigned sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += m_flash[i];
    const uint32_t stored = (m_flash[FW_CHECKSUM - FLASH_BASE] << 8) | m_flash[FW_CHECKSUM - FLASH_BASE + 1];
    if ((sum & 0xFFFF) != stored) return 0xFF;
    return m_flash[FW_VERSION - FLASH_BASE];
}

std::vector<std::string> FakeBoard::received()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_received;
}

// Counts commands the board ignored too, because handle() records before it decides. An empty
// prefix counts everything.
int FakeBoard::count(const std::string& prefix)
{
    std::lock_guard<std::mutex> g(m_lock);
    int n = 0;
    for (const auto& s : m_received)
        if (s.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void FakeBoard::clear_received()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_received.clear();
}

// Group 0 is set by "$M", group 1 by "$Q"; the mask keeps any other number inside the array.
uint8_t FakeBoard::resistive(int group)
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_resistive[group & 1];
}

uint8_t FakeBoard::gain(int group)
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_gain[group & 1];
}

// Outputs 1 to 4 come from "$E" and 5 to 8 from "$D". Numbers outside 1 to 8 wrap, so 9 reads
// output 1.
uint8_t FakeBoard::duty(int output)
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_duty[(output - 1) & 7];
}

uint8_t FakeBoard::pwm_frequency()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_pwmFrequency;
}

std::vector<uint8_t> FakeBoard::flash()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_flash;
}

/* ---- Wire --------------------------------------------------------------------------------- */

void FakeBoard::write_bytes(const std::string& bytes)
{
    // Callers hold m_lock, so the wait is bounded: about 200 sleeps of 1 ms for the whole call,
    // not restarted by progress. What is left after that is dropped, which can cut a sentence
    // short.
    size_t done = 0;
    int spins = 0;
    while (done < bytes.size() && spins < 200)
    {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        /* Nobody reads (driver closed, buffer full): the board's bytes are lost as on a
         * real line. */
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        ++spins;
        usleep(1000);
    }
}

void FakeBoard::reply(const std::string& text)
{
    write_bytes(reply_bytes(text));
}

// Builds the whole output as one string, so a caller can add more to it before a single write. The
// noise goes in front of the finished sentence and does not enter its checksum.
std::string FakeBoard::reply_bytes(const std::string& text)
{
    if (m_mis.silent) return {};
    std::string out;
    // The NUL is appended as a character, because inside the literal it would end the string
    // there.
    if (m_mis.nulBefore) out += std::string("$W,b,01") + '\0';
    if (m_mis.strayDollar) out += "$junk";
    std::string s = sentence(text);
    // The sentence ends in "*CC" and CR, so size - 2 is the low checksum digit. It becomes '0', or
    // '1' if it was '0', and is therefore always wrong: C6 turns into C0.
    if (m_mis.badChecksum) s[s.size() - 2] = s[s.size() - 2] == '0' ? '1' : '0';
    if (m_mis.lowerCaseChecksum)
        for (size_t i = s.size() - 3; i < s.size(); ++i)
            s[i] = static_cast<char>(tolower(static_cast<unsigned char>(s[i])));
    out += s;
    return out;
}

// Gets a checked sentence without "*CC", on the board's thread, and takes m_lock itself. Commands
// meant for the other personality are recorded but get no answer.
void FakeBoard::handle(const std::string& text)
{
    std::unique_lock<std::mutex> g(m_lock);
    m_received.push_back(text);
    if (m_mis.silent) return;
    if (m_mis.replyDelayMs > 0)
    {
        const int ms = m_mis.replyDelayMs;
        // Sleeps without the lock so that script and observer calls go on meanwhile; changes they
        // make are seen by the command below. The board's own thread sleeps, so nothing streams
        // during the delay.
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        g.lock();
    }
    // "$*CC" with a right checksum arrives here as a bare "$" and ends in the default case.
    const char letter = text.size() > 1 ? text[1] : 0;
    uint32_t a = 0, b = 0;
    switch (letter)
    {
        case 'Z': /* probe: the board resets into its boot loader */
            m_inApp = false;
            m_streaming = false;
            break;
        case 'W':
        {
            if (!m_mis.versionReply.empty())
            {
                reply(m_mis.versionReply);
                break;
            }
            const uint8_t app = app_version_locked();
            std::string w = "$W,";
            // The running personality's version comes first. With application 5 and boot loader 3
            // the application answers "$W,m,05,B,03" and the boot loader "$W,b,03,A,05", each
            // followed by ",H,21" for the default hardware id.
            w += m_inApp ? "m," + hex(app, 2) + ",B," + hex(m_bootVersion, 2)
                         : "b," + hex(m_bootVersion, 2) + ",A," + hex(app, 2);
            if (m_hardwareId >= 0) w += ",H," + hex(static_cast<uint32_t>(m_hardwareId), 2);
            std::string out = reply_bytes(w);
            if (m_mis.streamBehindVersionReplies > 0)
            {
                --m_mis.streamBehindVersionReplies;
                for (char c : frame_letters())
                    out += reply_bytes(frame_text(c));
            }
            write_bytes(out);
            break;
        }
        case 'x':
            // Gives no reply. Without a valid application the boot loader stays, and after a start
            // the stream waits for "$T".
            if (!m_inApp && !m_mis.ignoreStart && app_version_locked() != 0xFF)
            {
                m_inApp = true;
                m_streaming = false;
                m_streamSet = 0;
            }
            break;
        case 'T':
            // Exactly one character after the comma: "$T,2" selects set 2. The lock is held
            // throughout, so the reply goes out before the first frame of the new set.
            if (m_inApp && text.size() == 4)
            {
                m_streamSet = text[3] - '0';
                m_streaming = true;
                reply("$T," + std::string(1, text[3]));
            }
            break;
        case 'M':
        case 'Q':
            // No reply; the host sees the values come back in the 'L' and 'O' sentences. Both
            // fields must parse before either is stored.
            if (m_inApp && !m_mis.ignoreSettings && parse_hex(text, 3, 2, &a) && parse_hex(text, 6, 2, &b))
            {
                const int grp = letter == 'M' ? 0 : 1;
                m_resistive[grp] = static_cast<uint8_t>(a);
                m_gain[grp] = static_cast<uint8_t>(b);
            }
            break;
        case 'E':
        case 'D':
            if (m_inApp && !m_mis.ignoreSettings)
            {
                const int first = letter == 'E' ? 0 : 4;
                uint32_t v[5] = {};
                const int nfields = letter == 'E' ? 5 : 4;
                bool ok = true;
                // Each field takes three characters, so the second of "$E,10,20,30,40,05" starts
                // at 6 and the last at 15. Nothing is stored unless all of them parse.
                for (int i = 0; i < nfields; ++i)
                    ok = ok && parse_hex(text, 3 + 3 * i, 2, &v[i]);
                if (ok)
                {
                    for (int i = 0; i < 4; ++i)
                        m_duty[first + i] = static_cast<uint8_t>(v[i]);
                    if (letter == 'E') m_pwmFrequency = static_cast<uint8_t>(v[4]);
                }
            }
            break;
        case 'e':
            if (!m_inApp && parse_hex(text, 3, 4, &a))
            {
                // Pages of 0x300 bytes counted from FLASH_BASE: 0x7C00 and 0x7F00 are accepted,
                // 0x7D00 is answered with "$e,1". The last page starts at 0xFD00.
                bool ok = a >= FLASH_BASE && (a - FLASH_BASE) % 0x300 == 0 && a + 0x300 <= 0x10000;
                if (m_mis.eraseFailures > 0)
                {
                    --m_mis.eraseFailures;
                    ok = false;
                }
                if (ok)
                    std::fill(m_flash.begin() + (a - FLASH_BASE), m_flash.begin() + (a - FLASH_BASE + 0x300),
                              0xFF);
                reply(ok ? "$e,0" : "$e,1");
            }
            break;
        case 'p':
            if (!m_inApp && parse_hex(text, 3, 4, &a) && parse_hex(text, 8, 2, &b))
            {
                bool ok = a >= FLASH_BASE && a < 0x10000;
                if (m_mis.programFailures > 0)
                {
                    --m_mis.programFailures;
                    ok = false;
                }
                // Programming 0xF0 over 0x0F leaves 0x00 and still answers "$p,0"; only the
                // checksum or flash() shows it. A byte must be erased before bits can be set
                // again.
                if (ok) m_flash[a - FLASH_BASE] &= static_cast<uint8_t>(b); /* flash only clears bits */
                reply(ok ? "$p,0" : "$p,1");
            }
            break;
        case 'c':
            // The field is a byte count from FLASH_BASE, not an address. On erased flash "$c,0002"
            // sums 0xFF twice and answers "$c,01FE".
            if (!m_inApp && parse_hex(text, 3, 4, &a))
            {
                unsigned sum = 0;
                for (uint32_t i = 0; i < a && i < FLASH_SIZE; ++i)
                    sum += m_flash[i];
                if (m_mis.wrongFlashChecksum) sum += 1;
                reply("$c," + hex(sum & 0xFFFF, 4));
            }
            break;
        default:
            break;
    }
}

// Gives the text without checksum, which reply() adds. Reads readings and settings directly, so
// the caller must hold m_lock.
std::string FakeBoard::frame_text(char letter)
{
    const BoardReadings& r = m_readings;
    /* Built by formatting, not by concatenating to a literal: GCC 12 warns falsely
     * (-Wrestrict) on the inlined string concatenation. */
    auto field = [](uint32_t v, int digits)
    {
        char b[16];
        snprintf(b, sizeof b, ",%0*X", digits, v);
        return std::string(b);
    };
    auto c4 = [&](uint32_t v) { return field(v, 4); };
    auto c2 = [&](uint32_t v) { return field(v, 2); };
    std::string s = "$";
    s += letter;
    switch (letter)
    {
        case 'L':
        case 'O':
        {
            const int g = letter == 'L' ? 0 : 1;
            s += c2(m_resistive[g]) + c2(m_gain[g]);
            break;
        }
        case 'I':
        case 'J':
        {
            const int g = letter == 'I' ? 0 : 1;
            s += c4(r.adcLead[g]);
            // Seven channels per group, so 'J' starts at adc[7].
            for (int i = 0; i < 7; ++i)
                s += c4(r.adc[g * 7 + i]);
            s += c4(r.adcTrail[g]);
            break;
        }
        case 'k':
        case 'n':
            for (int i = 0; i < 5; ++i)
                s += c4(r.ref[letter == 'k' ? 0 : 1][i]);
            break;
        // Returns what "$E" set. The boot loader's erase reply starts with "$e" too, but
        // stream_frame() sends nothing outside the application.
        case 'e':
            for (int i = 0; i < 4; ++i)
                s += c2(m_duty[i]);
            s += c2(m_pwmFrequency);
            break;
        case 'd':
            for (int i = 4; i < 8; ++i)
                s += c2(m_duty[i]);
            break;
        case 'S':
            for (int i = 0; i < 4; ++i)
                s += c4(r.output[i]);
            s += c4(r.supply) + c4(r.supplyReference);
            break;
        case 'R':
            for (int i = 4; i < 8; ++i)
                s += c4(r.output[i]);
            break;
        case 'G':
            // Each chain starts from a std::string, so the state characters are appended as text.
            // The third switch travels in 'H', which is part of set 2 only.
            s += c4(r.switchCount[0]) + "," + r.switchState[0] + c4(r.switchCount[1]) + "," +
                 r.switchState[1] + c4(r.extraSwitchCount) + "," + r.extraSwitchState;
            break;
        case 'H':
            s += c4(r.switchCount[2]) + "," + r.switchState[2];
            break;
        case 'P':
            s += c4(r.rpmCount);
            break;
        default:
            break;
    }
    return s;
}

/* References first, so a fresh link sees a divisor before the first channels. */
std::string FakeBoard::frame_letters() const
{
    return m_streamSet == 2 ? "kILeSGPnJOdRH" : "kILeSGP";
}

// Called with m_lock held. The oversized sentence skips reply(), so it carries no checksum.
void FakeBoard::stream_frame()
{
    if (!m_inApp || !m_streaming || m_mis.silent) return;
    if (m_mis.oversize) write_bytes("$" + std::string(1100, 'A') + "\r");
    for (char c : frame_letters())
        reply(frame_text(c));
}

void FakeBoard::run()
{
    using clock = std::chrono::steady_clock;
    auto nextFrame = clock::now();
    while (!m_stop)
    {
        int periodMs;
        bool babble;
        {
            // Copies the settings and lets go of the lock before poll() and before handle(), which
            // locks for itself.
            std::lock_guard<std::mutex> g(m_lock);
            periodMs = m_periodMs > 0 ? m_periodMs : 20;
            babble = m_mis.babble;
        }
        pollfd p{m_fd, POLLIN, 0};
        // The short timeout bounds how late an idle loop notices a due frame or stop().
        const int rc = poll(&p, 1, babble ? 1 : 5);
        if (rc > 0 && (p.revents & POLLIN))
        {
            char buf[512];
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n > 0)
                m_rx.append(buf, static_cast<size_t>(n));
            else if (n == 0)
                break; /* the socket closed */
        }
        else if (rc > 0 && (p.revents & (POLLHUP | POLLERR)))
        {
            // A hung-up line makes poll() return at once, so this pause keeps the loop from
            // spinning.
            usleep(5000);
        }
        /* Complete sentences of the host; bad checksums are ignored like a board would. */
        for (;;)
        {
            // Handles every complete line; an unfinished tail stays in m_rx for the next read. No
            // lock is needed, as this thread alone uses m_rx.
            const size_t cr = m_rx.find('\r');
            if (cr == std::string::npos) break;
            std::string line = m_rx.substr(0, cr);
            m_rx.erase(0, cr + 1);
            // Starts at the last "$", so a cut sentence before a good one is dropped: "$W$x*C6" is
            // taken as "$x*C6". A line without "$" becomes empty and is rejected.
            const size_t dollar = line.rfind('$');
            line.erase(0, dollar == std::string::npos ? line.size() : dollar);
            const bool framed = line.size() >= 4 && line[line.size() - 3] == '*';
            const std::string body = line.substr(0, framed ? line.size() - 2 : 0);
            // The framing test must come first: on a shorter line size() - 2 could wrap around.
            // The body keeps its "*", as in sentence().
            if (!framed || !upper_hex_byte(line, line.size() - 2, checksum(body)))
            {
                ++m_rejected;
                continue;
            }
            handle(line.substr(0, line.size() - 3));
        }
        // Bounds the buffer when a host sends bytes without ever sending a CR.
        if (m_rx.size() > 4096) m_rx.clear();
        if (babble)
        {
            std::lock_guard<std::mutex> g(m_lock);
            write_bytes("$babble,no,end,in,sight" + std::string(200, 'x'));
        }
        if (clock::now() >= nextFrame)
        {
            std::lock_guard<std::mutex> g(m_lock);
            stream_frame();
            // Counted from now, not from the missed time, so a long delay is not followed by a
            // burst of late frames.
            nextFrame = clock::now() + std::chrono::milliseconds(periodMs);
        }
    }
}

} // namespace fakeio
