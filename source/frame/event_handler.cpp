/* The application frame's event handler: the outside event from the signal thread is
 * only stored and is acted on in the next main-loop pass; the USB-stick handshake with
 * the system's scripts runs over small files in "/media" and "/app/event". The stick
 * state is shared between the signal thread (the 10 ms task's queries) and the main
 * thread (the eject confirmation) and is kept under one kit mutex. */
#include <atomic>
#include <cstring>
#include "events.h"
#include "files.h"
#include "platform_os.h"

namespace
{
constexpr U32 USB_FOLDER_SIZE = 255;
constexpr U32 COMMAND_SIZE = 1024;
constexpr S32 NO_EVENT = -1;

std::atomic<S32> m_pendingEvent{NO_EVENT}; /* the last event received, or NO_EVENT */
MUTEXHANDLE_T m_mutex = nullptr;
USBSTICKSTATUS_T m_statusUSBStick = USBSTICKSTATUS_NOTPRESENT;
char m_pUSBStickFolder[USB_FOLDER_SIZE] = "";
char m_pathCopy[USB_FOLDER_SIZE] = ""; /* what EventHandlerGetUSBStickPath hands out */

class StateLock
{
public:
    StateLock() { m_locked = MutexLock(&m_mutex); }
    ~StateLock()
    {
        if (m_locked) MutexUnlock(&m_mutex);
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    BOOL m_locked;
};

void _EventHandlerCallback(EVENTID_T eventId)
{
    m_pendingEvent = static_cast<S32>(eventId);
}

/* Reads and deletes a command file of "/app/event"; false when there is none. */
bool read_command_file(const char* name, char* text, U32 size)
{
    text[0] = '\0';
    FILE_T* f = FileOpen(FOLDERLOC_EVENT, name, "r");
    if (f == nullptr) return false;
    const U32 n = FileRead(f, text, size - 1);
    text[n] = '\0';
    FileClose(f);
    FileRemove(FOLDERLOC_EVENT, name);
    return true;
}

void write_command_file(const char* name, const char* text)
{
    FILE_T* f = FileOpen(FOLDERLOC_EVENT, name, "w");
    if (f == nullptr) return;
    FileWrite(f, text, static_cast<U32>(strlen(text)));
    FileClose(f);
}

/* The folder name comes from outside and becomes part of a path below "/media": the
 * line end is cut off, and a name that could leave "/media" is refused. "" and "." name
 * "/media" itself, which never goes away, so the stick would stay for the whole run. A
 * name may be announced before its folder is there; a folder that is there must be a
 * real one below "/media", not a link out of it. */
bool take_folder_name(char* name)
{
    name[strcspn(name, "\r\n")] = '\0';
    if (name[0] == '\0' || strcmp(name, ".") == 0) return false;
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr) return false;
    if (strstr(name, "..") != nullptr) return false;
    return !FolderExists(FOLDERLOC_MEDIA, name) || FolderExistsInside(FOLDERLOC_MEDIA, name);
}

/* Called with the state lock held. */
void _EventHandlerUpdateState(void)
{
    if (m_statusUSBStick == USBSTICKSTATUS_NOTPRESENT)
    {
        if (!FileExists(FOLDERLOC_MEDIA, USBINFOFILENAME)) return;
        FILE_T* f = FileOpen(FOLDERLOC_MEDIA, USBINFOFILENAME, "r");
        if (f == nullptr) return;
        char name[USB_FOLDER_SIZE];
        if (FileGetString(f, name, sizeof(name)) == nullptr) name[0] = '\0';
        FileClose(f);
        FileRemove(FOLDERLOC_MEDIA, USBINFOFILENAME);
        if (!take_folder_name(name)) return; /* announcement consumed, no stick taken */
        memcpy(m_pUSBStickFolder, name, sizeof(m_pUSBStickFolder));
        m_statusUSBStick = USBSTICKSTATUS_INSERTED;
        return;
    }
    /* Gone, or turned into a link out of "/media": no stick any more. */
    if (!FolderExistsInside(FOLDERLOC_MEDIA, m_pUSBStickFolder))
    {
        m_pUSBStickFolder[0] = '\0';
        m_statusUSBStick = USBSTICKSTATUS_NOTPRESENT;
    }
}

BOOL query_state(USBSTICKSTATUS_T wanted)
{
    StateLock lock;
    _EventHandlerUpdateState();
    return m_statusUSBStick == wanted ? TRUE : FALSE;
}
} // namespace

void EventHandlerInit(void)
{
    if (m_mutex == nullptr) MutexCreate(&m_mutex);
    event_register(_EventHandlerCallback);
}

void EventHandlerProcess(void)
{
    const S32 eventId = m_pendingEvent.exchange(NO_EVENT);
    if (eventId != EVENTID_EVENT1) return; /* none waiting, or the second event: no action */

    char command[COMMAND_SIZE];
    if (!read_command_file(EVENT_APP_COMMAND_FILENAME, command, sizeof(command))) return;
    const char* ready = EVENT_COMMAND_USBSTICK_EJECTREADY;
    if (strncmp(command, ready, strlen(ready)) != 0) return;

    StateLock lock;
    /* A confirmation without a stick would leave the state stuck at "ejected". */
    if (m_statusUSBStick == USBSTICKSTATUS_INSERTED || m_statusUSBStick == USBSTICKSTATUS_EJECTING)
        m_statusUSBStick = USBSTICKSTATUS_EJECTED;
}

BOOL EventHandlerIsUSBStickInserted(void)
{
    return query_state(USBSTICKSTATUS_INSERTED);
}
BOOL EventHandlerIsUSBStickRemoved(void)
{
    return query_state(USBSTICKSTATUS_NOTPRESENT);
}
BOOL EventHandlerIsUSBStickEjected(void)
{
    return query_state(USBSTICKSTATUS_EJECTED);
}

void EventHandlerUSBStickEject(void)
{
    StateLock lock;
    if (m_statusUSBStick != USBSTICKSTATUS_INSERTED) return;
    write_command_file(EVENT_SCRIPT_COMMAND_FILENAME, EVENT_COMMAND_USBSTICK_EJECT);
    m_statusUSBStick = USBSTICKSTATUS_EJECTING;
}

const char* EventHandlerGetUSBStickPath(void)
{
    StateLock lock;
    memcpy(m_pathCopy, m_pUSBStickFolder, sizeof(m_pathCopy));
    return m_pathCopy;
}
