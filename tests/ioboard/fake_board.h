/* A fake I/O board for tests: speaks the board's sentence protocol on a file
 * descriptor (the master side of a pseudo-terminal, or a unix socket to the rig's
 * serial port). It has a boot loader and an application personality over a flash
 * model, streams the data sentences of both stream sets at a set rate, follows the
 * settings commands, and misbehaves on request. Every call is thread-safe. */
#ifndef FAKE_BOARD_H
#define FAKE_BOARD_H

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakeio
{

constexpr uint32_t FLASH_BASE = 0x7C00;
constexpr uint32_t FLASH_SIZE = 0x10000 - FLASH_BASE;
constexpr uint32_t FW_VERSION = 0xF9FB;
constexpr uint32_t FW_CHECKSUM = 0xF9FC;
constexpr uint32_t FW_LENGTH = 0xF9FE;

/* The board's readings, as raw counts in the sentences. */
struct BoardReadings
{
    uint16_t ref[2][5] = {{0, 1000, 0, 0, 1000}, {0, 1000, 0, 0, 1000}};
    uint16_t adc[14] = {};
    uint16_t adcLead[2] = {};
    uint16_t adcTrail[2] = {};
    uint16_t output[8] = {};
    uint16_t supply = 0;
    uint16_t supplyReference = 4096;
    uint16_t switchCount[3] = {};
    char switchState[3] = {'c', 'c', 'c'};
    uint16_t extraSwitchCount = 0;
    char extraSwitchState = 'c';
    uint16_t rpmCount = 0;
};

/* What the board does wrong, all off by default. */
struct Misbehaviour
{
    bool silent = false;      /* answers nothing, streams nothing */
    bool babble = false;      /* a continuous stream of bytes that never form a sentence */
    bool badChecksum = false; /* every sentence it sends has a wrong checksum */
    bool lowerCaseChecksum = false;
    bool strayDollar = false; /* a "$" and junk before every sentence */
    bool nulBefore = false;   /* a started sentence cut by NUL before every sentence */
    bool oversize = false;    /* an oversized sentence before every stream frame */
    int replyDelayMs = 0;     /* late replies */
    int eraseFailures = 0;    /* the next n erase commands answer "1" */
    int programFailures = 0;  /* the next n program commands answer "1" */
    bool wrongFlashChecksum = false;
    bool ignoreSettings = false; /* "$M", "$Q", "$E", "$D" are not followed */
    bool ignoreStart = false;    /* "$x" leaves the boot loader running */
    std::string versionReply;    /* when set, "$W" is answered with this text */
    /* The next n version replies come with a stream frame right behind them, in the
     * same write, as from an application that streams on while it answers. */
    int streamBehindVersionReplies = 0;
};

class FakeBoard
{
public:
    /* Creates a pseudo-terminal (raw mode) and serves its master side; slave_path()
     * names the device for the driver. */
    static FakeBoard* create_pty();
    /* Serves an already connected descriptor (a socket); takes ownership. */
    explicit FakeBoard(int fd);
    ~FakeBoard();
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    const std::string& slave_path() const { return m_slavePath; }
    void start();
    void stop();

    /* ---- Script ---- */
    void set_bootloader_version(uint8_t v);
    void set_hardware_id(int id); /* -1: 15-character version reply without it */
    /* Writes a valid application of this version into flash (as if flashed earlier). */
    void install_application(uint8_t version);
    void erase_application(); /* flash all 0xFF: version 255 */
    /* Start in the application personality, already streaming (as after an earlier
     * session); a started application otherwise streams only once "$T" selects a set. */
    void set_in_application(bool app);
    void set_stream_period_ms(int ms);
    void set_readings(const BoardReadings& r);
    void set_misbehaviour(const Misbehaviour& m);
    Misbehaviour misbehaviour();
    /* Sends raw bytes now (scripted replies and noise). */
    void send_raw(const std::string& bytes);
    /* Pseudo-terminal only: hangs the line up as a lost carrier does (TIOCVHANGUP on
     * its terminal side): every descriptor open on it then reads 0 bytes and fails to
     * write for good, and the line's settings are back to the defaults; opening it
     * again gives a working line. The board goes on serving. False when the hang-up
     * was refused (it needs CAP_SYS_ADMIN). */
    bool hang_up();

    /* ---- Observe ---- */
    bool in_application();
    int stream_set();
    uint8_t app_version();                /* as the board would report it */
    std::vector<std::string> received();  /* every valid sentence received, without "*CC" */
    int count(const std::string& prefix); /* received sentences starting with prefix */
    /* Host lines that were not a valid sentence: no "$", no "*" before two checksum
     * digits, digits that are not upper case (the driver writes "0123456789ABCDEF"), or
     * a wrong sum. The board ignores them; a driver must never send one. */
    int rejected() const { return m_rejected.load(); }
    void clear_received();
    uint8_t resistive(int group);
    uint8_t gain(int group);
    uint8_t duty(int output); /* 1 to 8 */
    uint8_t pwm_frequency();
    std::vector<uint8_t> flash(); /* FLASH_SIZE bytes from FLASH_BASE */

    /* Builds a sentence: text + "*" + checksum (upper case) + CR. */
    static std::string sentence(const std::string& text);
    static uint8_t checksum(const std::string& text);

private:
    void run();
    void handle(const std::string& text);
    void reply(const std::string& text); /* with the misbehaviour applied; lock held */
    /* What reply() writes. */
    std::string reply_bytes(const std::string& text);
    /* The letters of one stream frame of the current set, in their order. */
    std::string frame_letters() const;
    void write_bytes(const std::string& bytes);
    void stream_frame();
    std::string frame_text(char letter);
    uint8_t app_version_locked();

    int m_fd = -1;
    int m_slaveFd = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_rejected{0};
    std::mutex m_lock;
    std::string m_rx;
    bool m_inApp = false;
    int m_streamSet = 0;
    bool m_streaming = false;
    int m_periodMs = 20;
    uint8_t m_bootVersion = 3;
    int m_hardwareId = 0x21;
    BoardReadings m_readings;
    Misbehaviour m_mis;
    uint8_t m_resistive[2] = {};
    uint8_t m_gain[2] = {};
    uint8_t m_duty[8] = {};
    uint8_t m_pwmFrequency = 0;
    std::vector<uint8_t> m_flash;
    std::vector<std::string> m_received;
};

} // namespace fakeio

#endif /* FAKE_BOARD_H */
