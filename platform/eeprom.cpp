/* The 32 KiB EEPROM image kept in a file. Readers and writers copy under a short lock;
 * a writer thread saves a snapshot after every change. A save writes a new temporary
 * file, forces it to storage and only then rotates it in (main file to ".old", temporary
 * file to main) and syncs the folder, so that whenever the program is cut off, the main
 * file or the ".old" file is a complete image. Only regular files are loaded, without
 * waiting in the open (the load runs after the watchdog is armed). A save that fails in
 * any step, the folder's sync included, is said, once until a save succeeds again:
 * otherwise the settings would be lost at the next start unnoticed. */
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "eeprom.h"
#include "platform_info.h"
#include "regular_file.h"
#include "whole_file_save.h"

namespace
{
constexpr const char* CONFIG_FOLDER = "/app/data/config";
constexpr size_t FILENAME_SIZE = 4096;
constexpr U8 ERASED_BYTE = 0xFF;

U8 m_EEPROMData[EEPROM_SIZE];
U8 m_EEPROMDataCopy[EEPROM_SIZE];
char m_EEPROMFilename[FILENAME_SIZE];
char m_EEPROMFilenameOld[FILENAME_SIZE];
char m_EEPROMFilenameTmp[FILENAME_SIZE];

pthread_mutex_t m_mutex;
pthread_cond_t m_condition = PTHREAD_COND_INITIALIZER;
pthread_once_t m_lockOnce = PTHREAD_ONCE_INIT;
BOOL m_bEEPROMDataChanged = FALSE;
BOOL m_bRunning = FALSE;       /* the writer keeps running while set; set only while it exists */
BOOL m_bThreadStarted = FALSE; /* main thread only: a writer exists and must be joined */
pthread_t m_threadHandle;
bool m_saveFailing = false; /* writer thread only: the last save failed and was said */

/* Priority-inheriting: a timer callback on the real-time signal thread may write. */
void init_lock(void)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

class Lock
{
public:
    Lock() { pthread_mutex_lock(&m_mutex); }
    ~Lock() { pthread_mutex_unlock(&m_mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

/* Reads the whole file into the image; true only for at least EEPROM_SIZE bytes. */
bool load_file(const char* name)
{
    const int fd = open_regular_fd(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == NOT_A_REGULAR_FILE) printf("EEPROM: %s is not a regular file; it is not loaded\n", name);
        return false;
    }
    const size_t n = read_up_to(fd, m_EEPROMData, EEPROM_SIZE);
    close(fd);
    return n == EEPROM_SIZE;
}

bool is_complete_image(const char* name)
{
    struct stat st
    {
    };
    return stat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(EEPROM_SIZE);
}

/* Saves the snapshot; 0 or the error. A failure before the renames leaves both files as
 * they were; the image stays in memory and the next change tries again. */
int save_copy(void)
{
    const SaveOutcome written = write_new_file(m_EEPROMFilenameTmp, m_EEPROMDataCopy, EEPROM_SIZE, 0755);
    if (!written) return written.error;
    /* Only a complete main file becomes the fallback: a damaged one must not replace a
     * good ".old" copy. */
    if (is_complete_image(m_EEPROMFilename)) rename(m_EEPROMFilename, m_EEPROMFilenameOld);
    /* The folder's sync is part of the save: without it the renames may not last. */
    return rename_into_place(m_EEPROMFilenameTmp, m_EEPROMFilename).error;
}

void save_and_report(void)
{
    const int error = save_copy();
    if (error != 0 && !m_saveFailing)
        printf("EEPROM: Failed to save %s (%s): the settings are kept in memory only\n", m_EEPROMFilename,
               strerror(error));
    m_saveFailing = error != 0;
}

void* eeprom_thread(void*)
{
    pthread_mutex_lock(&m_mutex);
    for (;;)
    {
        while (!m_bEEPROMDataChanged && m_bRunning)
            pthread_cond_wait(&m_condition, &m_mutex);
        if (!m_bEEPROMDataChanged) break; /* stopped with nothing pending */
        m_bEEPROMDataChanged = FALSE;
        memcpy(m_EEPROMDataCopy, m_EEPROMData, EEPROM_SIZE);
        pthread_mutex_unlock(&m_mutex);
        save_and_report();
        pthread_mutex_lock(&m_mutex);
    }
    pthread_mutex_unlock(&m_mutex);
    return nullptr;
}

bool in_bounds(U32 offset, U32 length)
{
    return offset <= EEPROM_SIZE && length <= EEPROM_SIZE - offset;
}
} // namespace

void eeprom_init(void)
{
    pthread_once(&m_lockOnce, init_lock);
    if (m_bThreadStarted) return; /* already running */

    const char* app = GetPlatformAppName();
    snprintf(m_EEPROMFilename, sizeof(m_EEPROMFilename), "%s/%s-eeprom.dat", CONFIG_FOLDER, app);
    snprintf(m_EEPROMFilenameOld, sizeof(m_EEPROMFilenameOld), "%s/%s-eeprom.dat.old", CONFIG_FOLDER, app);
    snprintf(m_EEPROMFilenameTmp, sizeof(m_EEPROMFilenameTmp), "%s/%s-eeprom.dat.tmp", CONFIG_FOLDER, app);

    {
        Lock lock;
        if (!load_file(m_EEPROMFilename) && !load_file(m_EEPROMFilenameOld))
            memset(m_EEPROMData, ERASED_BYTE, EEPROM_SIZE);
        m_bEEPROMDataChanged = FALSE;
        m_bRunning = TRUE;
    }
    m_saveFailing = false; /* the writer does not exist yet */
    if (pthread_create(&m_threadHandle, nullptr, eeprom_thread, nullptr) != 0)
    {
        Lock lock;
        m_bRunning = FALSE;
        printf("EEPROM: cannot start the writer thread, changes will not be saved\n");
        return;
    }
    m_bThreadStarted = TRUE;
}

void eeprom_read(U32 offset, void* pDest, U32 length)
{
    if (pDest == nullptr || !in_bounds(offset, length)) return;
    pthread_once(&m_lockOnce, init_lock);
    Lock lock;
    memcpy(pDest, m_EEPROMData + offset, length);
}

void eeprom_write(U32 offset, const void* pSrc, U32 length)
{
    if (pSrc == nullptr || !in_bounds(offset, length)) return;
    pthread_once(&m_lockOnce, init_lock);
    Lock lock;
    memcpy(m_EEPROMData + offset, pSrc, length);
    m_bEEPROMDataChanged = TRUE;
    pthread_cond_signal(&m_condition);
}

void eeprom_deinit(void)
{
    if (!m_bThreadStarted) return;
    {
        Lock lock;
        m_bRunning = FALSE;
        pthread_cond_signal(&m_condition);
    }
    pthread_join(m_threadHandle, nullptr);
    m_bThreadStarted = FALSE;
}
