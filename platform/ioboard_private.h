/* Inside the I/O board driver: the state block, the mutex and the functions the link,
 * data, update and thread units share. Not for use outside platform/ioboard_*.cpp and
 * their tests.
 *
 * Locking: open and close are serialised by a lock of their own, taken first; under
 * m_mutex nothing else is taken but the serial port's own lock, for the one sentence a
 * settings push writes under it; it is never held across a serial wait or a pause. The
 * probe has a lock of its own, so accessors never wait for the probe's serial exchange.
 * Fields the thread writes without m_mutex are atomics. */
#ifndef IOBOARD_PRIVATE_H
#define IOBOARD_PRIVATE_H

#include <pthread.h>
#include <atomic>
#include "ioboard.h"

#define IOBOARD_UART_PORT 2u
#define IOBOARD_UART_SPEED_115200 9u
#define IOBOARD_RX_BUFFER_SIZE 10240u
#define IOBOARD_SENTENCE_SIZE 1024u
#define IOBOARD_SENTENCE_MAX_CHARS 1022u /* before the CR */
#define IOBOARD_READ_WAIT_MS 1000u
#define IOBOARD_READ_PAUSE_MS 10u
#define IOBOARD_COMMAND_PAUSE_MS 250u
#define IOBOARD_PROBE_GUARD 0x5AA5u
/* Overall limit of one wait for a sentence. The read time-out alone counts only silence:
 * a port that babbles without ever forming a valid sentence would hold the wait for
 * ever, above all the probe on the main thread within the watchdog's 3 s start-up
 * budget, and a streaming link that delivers only garbage would never be noticed. A
 * silent port still times out after the 1 s read wait. */
#define IOBOARD_REPLY_DEADLINE_MS 1300u
#define IOBOARD_THREAD_PRIORITY 50
/* A silent board's probe pass: command pause, read pause and read wait. Failed passes
 * of link state 0 are no shorter. */
#define IOBOARD_PROBE_PASS_MS (IOBOARD_COMMAND_PAUSE_MS + IOBOARD_READ_PAUSE_MS + IOBOARD_READ_WAIT_MS)

#define IOBOARD_FIRMWARE_SIZE 33792u
#define IOBOARD_FLASH_BASE 0x7C00u
#define IOBOARD_FW_VERSION_OFFSET 0x7DFBu
#define IOBOARD_FW_CHECKSUM_OFFSET 0x7DFCu
#define IOBOARD_FW_LENGTH_OFFSET 0x7DFEu
#define IOBOARD_FLASH_SECTOR_SIZE 0x300u
#define IOBOARD_FLASH_SECTORS 42u
#define IOBOARD_FLASH_APP_END 0xF9FFu /* last programmed address */

/* Data-present flags of the streamed sentences. */
#define IOBOARD_FLAGS_SET1 0x007Fu
#define IOBOARD_FLAGS_SET2 0x3F7Fu

/* The sentence collector: bytes read from the port and the sentence being built. The
 * driver thread owns it after open (the probe before). */
struct IOBOARDREADER_T
{
    U8 rxBuffer[IOBOARD_RX_BUFFER_SIZE];
    U32 rxCount;
    U32 rxIndex;
    char sentence[IOBOARD_SENTENCE_SIZE];
    U32 sentenceLength;
    U64 deadlineMs; /* end of the current wait (monotonic ms) */
};

/* Streaming settings and results; set by ioboard_open, guarded by m_mutex (except the
 * reference filter coefficients, which only the thread touches). */
struct IOBOARDSTREAM_T
{
    U32 streamStartSec;
    BOOL isRefFilterSlow;
    float refFilterRate[IOBOARD_NUMBER_REF_READINGS];
    U32 wantedStreamSet;
    float filterRate[IOBOARD_NUMBER_ADC_MUX_CHANNELS];
    U32 resistiveMask;
    U32 gainMask;
    U8 pwmFrequency;
    U8 dutyCycle[IOBOARD_NUMBER_RELAY_OUTPUTS];
    IOBOARDWORKINGDATA_T working;
    float supplyVoltage;
    float adcValue[IOBOARD_NUMBER_ADC_MUX_CHANNELS];
    float outputVoltage[IOBOARD_NUMBER_RELAY_OUTPUTS];
    U16 switchCount[IOBOARD_NUMBER_SWITCH_INPUTS];
    BOOL switchState[IOBOARD_NUMBER_SWITCH_INPUTS];
    U16 extraSwitchCount;
    BOOL extraSwitchState;
    float rpmFrequency;
    float rpmPeriod;
};

struct IOBOARDDATA_T
{
    std::atomic<BOOL> isOpen;
    U32 productId;
    IOBOARDREADER_T reader;
    pthread_t thread;
    std::atomic<BOOL> stopRequest;
    std::atomic<U32> linkState;
    std::atomic<U32> linkSubState;
    U32 dataFlags;
    std::atomic<BOOL> isUpgrading;
    std::atomic<U32> bootloaderVersion;
    std::atomic<U32> applicationVersion;
    std::atomic<U32> hardwareId;
    U32 streamSet;
    BOOL streamSetPending; /* thread only: the last "$T" could not be sent */
    IOBOARDSTREAM_T stream;
};

extern IOBOARDDATA_T m_data;
extern pthread_mutex_t m_mutex;
extern U8* m_pIOBoardFirmware;

/* Holds m_mutex for a scope. */
class IoBoardLock
{
public:
    IoBoardLock() { pthread_mutex_lock(&m_mutex); }
    ~IoBoardLock() { pthread_mutex_unlock(&m_mutex); }
    IoBoardLock(const IoBoardLock&) = delete;
    IoBoardLock& operator=(const IoBoardLock&) = delete;
};

/* ---- Link (ioboard_link.cpp) ----------------------------------------------------------- */
BOOL ioboard_send_command(const char* format, ...) __attribute__((format(printf, 1, 2)));
BOOL ioboard_wait_for_reply(char** sentence);
BOOL ioboard_convert_asciihex_to_u32(const char* text, U32 digits, U32* value);
BOOL ioboard_convert_asciihex_to_u16(const char* text, U16* value);
BOOL ioboard_cmd_get_version_info(U32* isBootloader, U32* bootloaderVersion, U32* applicationVersion,
                                  U32* hardwareId);
U8 ioboard_checksum(const char* text, U32 length);
/* Scans the reader's unscanned bytes; 1 with reader.sentence holding an accepted sentence
 * (NUL in place of its CR), 0 when the bytes ran out first. */
BOOL ioboard_scan_sentence(IOBOARDREADER_T* reader);
/* Pauses, returning early when the thread is asked to stop. */
void ioboard_pause_ms(U32 ms);
U64 ioboard_now_ms(void);
void ioboard_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* ---- Thread (ioboard_thread.cpp) ------------------------------------------------------- */
void* ioboard_thread(void* arg);
void ioboard_start_application(void);

/* ---- Data (ioboard_data.cpp) ----------------------------------------------------------- */
void ioboard_set_data_defaults(void);
void ioboard_streaming_pass(void);
/* Applies one accepted sentence; the caller holds m_mutex. */
void ioboard_handle_sentence(const char* sentence);
float ioboard_calc_sensor_resistance(U32 group, float reading);
BOOL ioboard_data_complete(void);

/* ---- Update (ioboard_update.cpp) ------------------------------------------------------- */
BOOL ioboard_read_firmware(void);
/* After a good version query in link state 0: starts the application (possibly after
 * flashing it) or leaves the thread in link state 0. */
void ioboard_update_check(void);

/* ---- Test seams (defaults are the terminal's) ------------------------------------------ */
/* The firmware file's path up to the product id: "/app/bin/ioboard". */
extern const char* g_ioboardFirmwarePrefix;
/* Every driver line also goes here when set (tests record them). */
extern void (*g_ioboardLogSink)(const char* line);
/* The thread creation call. */
extern int (*g_ioboardThreadCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

/* Closes the driver, forgets the probe's result and the firmware image, so that one test
 * process can probe again. */
void ioboard_reset_for_test(void);

#endif /* IOBOARD_PRIVATE_H */
