/* Fuzzer of the I/O board's sentence reader and parsers. Arbitrary bytes go through the
 * reader in chunks as the port would deliver them, and every accepted sentence is
 * applied as the streaming pass does (settings pushes go to a closed port). The answers
 * are checked, not only survived:
 * - a sentence is accepted only when it is one: "$" first, no "$", CR or NUL inside, at
 *   most 1022 characters, "*" and two hexadecimal digits last that equal the 8-bit sum
 *   of everything before them;
 * - what the sentences leave is in range: known flag bits, switch states 0 or 1, finite
 *   voltages and RPM figures of at least 0;
 * - after whatever came before, a validly built sentence (any body, and a data sentence
 *   of any kind with any field values) is accepted as sent, and a data sentence is
 *   applied with its values. */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "ioboard_private.h"
#include "platform_info.h"

namespace
{
void check(bool condition)
{
    if (!condition) __builtin_trap();
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/* The sentence rules, checked here on their own terms. */
void check_is_a_sentence(const char* s)
{
    const size_t n = std::strlen(s);
    check(n >= 5 && n <= IOBOARD_SENTENCE_MAX_CHARS);
    check(s[0] == '$');
    for (size_t i = 1; i < n; ++i)
        check(s[i] != '$' && s[i] != '\r');
    check(s[n - 3] == '*');
    const int hi = hex_digit(s[n - 2]), lo = hex_digit(s[n - 1]);
    check(hi >= 0 && lo >= 0);
    unsigned sum = 0;
    for (size_t i = 0; i < n - 2; ++i)
        sum += static_cast<unsigned char>(s[i]);
    check(static_cast<unsigned>(hi * 16 + lo) == (sum & 0xFFu));
}

bool finite_at_least_zero(float v)
{
    return std::isfinite(v) && v >= 0.0f;
}

void check_results_in_range(void)
{
    const IOBOARDSTREAM_T& s = m_data.stream;
    check((m_data.dataFlags & ~IOBOARD_FLAGS_SET2) == 0);
    for (BOOL state : s.switchState)
        check(state == 0 || state == 1);
    check(s.extraSwitchState == 0 || s.extraSwitchState == 1);
    check(finite_at_least_zero(s.supplyVoltage));
    for (float v : s.outputVoltage)
        check(finite_at_least_zero(v));
    check(finite_at_least_zero(s.rpmFrequency) && finite_at_least_zero(s.rpmPeriod));
}

/* Feeds the bytes in chunks; every accepted sentence is checked, applied, and collected. */
std::string feed(const uint8_t* data, size_t size, size_t firstChunk, int* accepted)
{
    IOBOARDREADER_T* r = &m_data.reader;
    std::string last;
    size_t pos = 0;
    while (pos < size)
    {
        /* Chunk sizes vary with the data so sentences straddle reads. */
        size_t chunk = pos == 0 && firstChunk > 0 ? firstChunk : 1 + (data[pos] % 97);
        if (chunk > size - pos) chunk = size - pos;
        std::memcpy(r->rxBuffer, data + pos, chunk);
        r->rxCount = static_cast<U32>(chunk);
        r->rxIndex = 0;
        pos += chunk;
        while (ioboard_scan_sentence(r))
        {
            check(std::strlen(r->sentence) < IOBOARD_SENTENCE_SIZE);
            check_is_a_sentence(r->sentence);
            last = r->sentence;
            ++*accepted;
            IoBoardLock lock;
            ioboard_handle_sentence(r->sentence);
            check_results_in_range();
        }
    }
    return last;
}

std::string frame(const std::string& text, bool lowerCase)
{
    unsigned sum = 0;
    for (unsigned char c : text + "*")
        sum += c;
    char digits[3];
    snprintf(digits, sizeof digits, lowerCase ? "%02x" : "%02X", sum & 0xFFu);
    return text + "*" + digits;
}

/* The data sentences' layouts: letter, flag, fields. 'h' four hexadecimal digits, 'b' two,
 * 's' a switch state character; fields are separated by commas. */
struct Layout
{
    char letter;
    U32 flag;
    const char* fields;
};
constexpr Layout LAYOUTS[] = {
    {'L', 0x0001, "bb"},        {'I', 0x0002, "hhhhhhhhh"}, {'k', 0x0004, "hhhhh"}, {'e', 0x0008, "bbbbb"},
    {'S', 0x0010, "hhhhhh"},    {'G', 0x0020, "hshshs"},    {'P', 0x0040, "h"},     {'O', 0x0100, "bb"},
    {'J', 0x0200, "hhhhhhhhh"}, {'n', 0x0400, "hhhhh"},     {'d', 0x0800, "bbbb"},  {'R', 0x1000, "hhhh"},
    {'H', 0x2000, "hs"},
};

struct Built
{
    std::string text;
    U16 values[9] = {};
    char states[3] = {};
};

Built build_data_sentence(const Layout& layout, FuzzInput& in, bool lowerCaseDigits)
{
    Built b;
    b.text = std::string("$") + layout.letter;
    int value = 0, state = 0;
    for (const char* f = layout.fields; *f; ++f)
    {
        char field[8];
        if (*f == 's')
        {
            const uint8_t pick = in.byte();
            b.states[state] = (pick & 3) == 0   ? 'C'
                              : (pick & 3) == 1 ? 'c'
                                                : static_cast<char>('A' + pick % 26);
            snprintf(field, sizeof field, ",%c", b.states[state++]);
        }
        else
        {
            const U16 v = *f == 'h' ? in.u16() : in.byte();
            b.values[value++] = v;
            snprintf(field, sizeof field,
                     lowerCaseDigits ? (*f == 'h' ? ",%04x" : ",%02x") : (*f == 'h' ? ",%04X" : ",%02X"), v);
        }
        b.text += field;
    }
    return b;
}

bool near(float got, float want)
{
    return std::fabs(got - want) <= 1e-5f * std::fmax(1.0f, std::fabs(want));
}

/* The values a data sentence of these kinds must leave, computed from its fields. */
void check_applied(char letter, const Built& b)
{
    const IOBOARDSTREAM_T& s = m_data.stream;
    const float scale = 4.096f * 11.0f;
    switch (letter)
    {
        case 'S':
        {
            const U16 n = b.values[5];
            float supply = n == 0 ? 0.0f : static_cast<float>(b.values[4]) / n * scale;
            if (m_data.productId == PLATFORM_PELMARA) supply += 0.85f;
            check(near(s.supplyVoltage, supply));
            for (int i = 0; i < 4; ++i)
                check(near(s.outputVoltage[i], n == 0 ? 0.0f : static_cast<float>(b.values[i]) / n * scale));
            break;
        }
        case 'G':
            check(s.switchCount[0] == b.values[0] && s.switchCount[1] == b.values[1] &&
                  s.extraSwitchCount == b.values[2]);
            check(s.switchState[0] == (b.states[0] == 'C') && s.switchState[1] == (b.states[1] == 'C') &&
                  s.extraSwitchState == (b.states[2] == 'C'));
            break;
        case 'H':
            check(s.switchCount[2] == b.values[0] && s.switchState[2] == (b.states[0] == 'C'));
            break;
        case 'P':
        {
            const U16 c = b.values[0];
            const bool counted = c >= 1 && c <= 65534;
            check(near(s.rpmPeriod, counted ? c * 3.1847f : 0.0f));
            check(near(s.rpmFrequency, counted ? 312500.0f / c : 0.0f));
            break;
        }
        case 'k':
        case 'n':
            for (int i = 0; i < 5; ++i)
                check(s.working.groupRef[letter == 'k' ? 0 : 1][i].raw == b.values[i]);
            break;
        default:
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        g_ioboardLogSink = nullptr;
        return freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)once;
    ioboard_reset_for_test();
    ioboard_set_data_defaults();
    m_data.linkState = 1;
    m_data.linkSubState = 1;
    const uint8_t flags = size > 0 ? data[0] : 0;
    m_data.streamSet = (flags & 1) ? 2 : 1;
    if (flags & 2) m_data.stream.resistiveMask = 0x3FFF;
    if (flags & 4) m_data.stream.working.calFunction = 1;
    if (flags & 8) m_data.stream.working.isCustCalTableSet = 1;
    m_data.productId = (flags & 16) ? PLATFORM_PELMARB : PLATFORM_PELMARA;

    /* Whatever the bytes are, the reader answers only with sentences. */
    int accepted = 0;
    feed(data, size, 0, &accepted);

    /* Then, from the state they left, a body of the input's own bytes, framed validly. */
    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    std::string body = "$";
    for (char c : in.take(IOBOARD_SENTENCE_MAX_CHARS - 4))
        if (c != '$' && c != '\r' && c != '\0') body += c;
    if (body.size() < 2) body += 'W'; /* a sentence has at least one character after its "$" */
    const std::string sent = frame(body, choice & 1);
    const std::string line = sent + "\r";
    accepted = 0;
    const std::string got =
        feed(reinterpret_cast<const uint8_t*>(line.data()), line.size(), 1 + choice % line.size(), &accepted);
    check(accepted == 1 && got == sent);

    /* And a data sentence of a kind the input picks, with the input's field values. */
    FuzzInput fields(data, size);
    const uint8_t pick = fields.byte();
    const Layout& layout = LAYOUTS[pick % (sizeof LAYOUTS / sizeof LAYOUTS[0])];
    const Built built = build_data_sentence(layout, fields, pick & 0x80);
    const std::string dataSentence = frame(built.text, pick & 0x40);
    const std::string dataLine = dataSentence + "\r";
    m_data.dataFlags = 0;
    accepted = 0;
    const std::string gotData = feed(reinterpret_cast<const uint8_t*>(dataLine.data()), dataLine.size(),
                                     1 + pick % dataLine.size(), &accepted);
    check(accepted == 1 && gotData == dataSentence);
    check(m_data.dataFlags == layout.flag);
    check_applied(layout.letter, built);

    IOBOARDWORKINGDATA_T w;
    ioboard_get_working_data(&w);
    float v;
    for (int ch = 0; ch <= 15; ++ch)
        ioboard_get_adc_mux_data(static_cast<ANALOG_CHANNEL_T>(ch), &v);
    return 0;
}
