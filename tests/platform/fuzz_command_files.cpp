// Fuzzer of the two files the system's scripts write for the program: the first line of
// "/media/usbinfo.txt" (a folder name that becomes part of a path) and "app_command".
// Runs in the sandbox, so "/media" and "/app/event" are private tmpfs folders.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "events.h"

namespace
{
void put(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return;
    fwrite(data, 1, size, f);
    fclose(f);
}

/* The name handed out must never lead out of "/media", nor name "/media" itself, nor
 * keep a line end (a folder of that name never exists). Checked on the answer of the
 * query itself: a later query would already have dropped a stick whose folder is not
 * there. */
void check_path(BOOL inserted)
{
    const char* name = EventHandlerGetUSBStickPath();
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr || strstr(name, "..") != nullptr ||
        strchr(name, '\n') != nullptr || strchr(name, '\r') != nullptr || strcmp(name, ".") == 0)
        abort();
    if (inserted && name[0] == '\0') abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = false;
    if (!initialised)
    {
        EventHandlerInit();
        mkdir("/app/event", 0777);
        initialised = true;
    }
    // Input: usbinfo.txt content, a zero byte, app_command content; the first byte of the
    // whole input also chooses whether the announced folder exists.
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t first = split != nullptr ? static_cast<size_t>(split - data) : size;
    put("/media/usbinfo.txt", data, first);
    /* A plain folder name announced whose folder is there is a stick of exactly that
     * name (the first line, without its line end, at most 254 characters). */
    std::string made;
    if (size > 0 && (data[0] & 1) != 0)
    {
        std::string folder(reinterpret_cast<const char*>(data), first);
        folder = folder.substr(0, folder.find_first_of("\r\n"));
        if (!folder.empty() && folder.find('/') == std::string::npos &&
            folder.find("..") == std::string::npos && mkdir(("/media/" + folder).c_str(), 0777) == 0)
            made = folder;
    }
    const BOOL inserted = EventHandlerIsUSBStickInserted();
    check_path(inserted);
    if (!made.empty() && made.size() <= 254 && made.find('\\') == std::string::npos &&
        (!inserted || made != EventHandlerGetUSBStickPath()))
        abort();
    EventHandlerUSBStickEject();
    if (split != nullptr) put("/app/event/app_command", split + 1, size - first - 1);
    event_trigger(EVENTID_EVENT1);
    EventHandlerProcess();
    check_path(EventHandlerIsUSBStickEjected() || EventHandlerIsUSBStickInserted());
    // Back to no stick for the next input.
    const std::string name = EventHandlerGetUSBStickPath();
    if (!name.empty()) rmdir(("/media/" + name).c_str());
    if (!made.empty()) rmdir(("/media/" + made).c_str());
    EventHandlerIsUSBStickRemoved();
    unlink("/app/event/script_command");
    unlink("/media/usbinfo.txt");
    return 0;
}
