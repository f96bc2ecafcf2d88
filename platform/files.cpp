/* Files and folders below the fixed folder table. Every path is a folder location plus
 * a relative path with either slash; the joined path is normalised (forward slashes, no
 * trailing slash) and cut to the buffer. A location outside the table is refused by
 * every call. The functions keep no state. FileOpen opens regular files only, and
 * never waits in the open: its files come also from outside (the stick's announcement,
 * the command files of the system's scripts) and are read by the 10 ms task and the
 * main loop. */
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "files.h"
#include "regular_file.h"

namespace
{
constexpr size_t PATH_BUFFER_SIZE = 4096;
constexpr std::array<const char*, FOLDERLOC_MAX> m_paFolderLocations = {
    "/app", "/app/bin", "/app/data", "/app/data/config", "/app/data/log", "/app/event", "/media", "/tmp",
};

/* The location's folder, or null for a value outside the table (which would otherwise
 * make the relative path one from the root). */
const char* location_path(FOLDERLOC_T location)
{
    const auto index = static_cast<U32>(location);
    return index < m_paFolderLocations.size() ? m_paFolderLocations[index] : nullptr;
}

/* "%s/%s" of the location and the relative path, cut to size; false (and an empty
 * text) for an unknown location. */
bool join_path(FOLDERLOC_T location, const char* relPath, char* buffer, size_t size)
{
    if (size == 0) return false;
    const char* folder = location_path(location);
    if (folder == nullptr)
    {
        buffer[0] = '\0';
        return false;
    }
    snprintf(buffer, size, "%s/%s", folder, relPath != nullptr ? relPath : "");
    return true;
}

void normalise(char* path)
{
    for (char* p = path; *p != '\0'; ++p)
    {
        if (*p == '\\') *p = '/';
    }
    size_t len = strlen(path);
    while (len > 1 && path[len - 1] == '/')
        path[--len] = '\0';
}

/* The normalised full path in a buffer of its own; `known` is false (and the text
 * empty) for a location outside the table. */
struct FullPath
{
    char text[PATH_BUFFER_SIZE];
    bool known;
    FullPath(FOLDERLOC_T location, const char* relPath)
    {
        known = join_path(location, relPath, text, sizeof(text));
        normalise(text);
    }
};

bool is_folder(const char* path)
{
    struct stat st
    {
    };
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

BOOL FolderGetFullPath(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size)
{
    if (buffer == nullptr || size == 0) return location_path(location) != nullptr ? TRUE : FALSE;
    const bool known = join_path(location, relPath, buffer, size);
    normalise(buffer);
    return known ? TRUE : FALSE;
}

BOOL FolderExists(FOLDERLOC_T location, const char* relPath)
{
    const FullPath full(location, relPath);
    return full.known && is_folder(full.text) ? TRUE : FALSE;
}

BOOL FolderExistsInside(FOLDERLOC_T location, const char* relPath)
{
    const FullPath full(location, relPath);
    if (!full.known) return FALSE;
    char base[PATH_MAX];
    char real[PATH_MAX];
    if (realpath(location_path(location), base) == nullptr || realpath(full.text, real) == nullptr)
        return FALSE;
    size_t n = strlen(base);
    if (n == 1) n = 0; /* the location is the root itself: every path is inside */
    return strncmp(real, base, n) == 0 && real[n] == '/' && real[n + 1] != '\0' && is_folder(real) ? TRUE
                                                                                                   : FALSE;
}

BOOL FolderCreate(FOLDERLOC_T location, const char* relPath)
{
    const FullPath full(location, relPath);
    return full.known && mkdir(full.text, 0777) == 0 ? TRUE : FALSE;
}

BOOL FolderCreateRecursive(FOLDERLOC_T location, const char* relPath)
{
    FullPath full(location, relPath);
    if (!full.known) return FALSE;
    char* path = full.text;
    for (char* p = path + 1; *p != '\0'; ++p)
    {
        if (*p != '/') continue;
        *p = '\0';
        if (access(path, F_OK) != 0) mkdir(path, 0777);
        *p = '/';
    }
    if (access(path, F_OK) != 0) mkdir(path, 0777);
    /* The single mkdir results do not matter; what matters is whether the folder is there. */
    return is_folder(path) ? TRUE : FALSE;
}

BOOL FolderRemove(FOLDERLOC_T location, const char* relPath)
{
    const FullPath full(location, relPath);
    return full.known && rmdir(full.text) == 0 ? TRUE : FALSE;
}

U64 FolderGetFreeSpace(FOLDERLOC_T location, const char* relPath)
{
    char path[PATH_BUFFER_SIZE];
    if (!join_path(location, relPath, path, sizeof(path))) return 0;
    struct statvfs vfs
    {
    };
    if (statvfs(path, &vfs) != 0) return 0;
    return static_cast<U64>(vfs.f_bfree) * static_cast<U64>(vfs.f_bsize);
}

BOOL FileExists(FOLDERLOC_T location, const char* name)
{
    const FullPath full(location, name);
    struct stat st
    {
    };
    return full.known && stat(full.text, &st) == 0 && !S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

S32 FileSize(FOLDERLOC_T location, const char* name)
{
    const FullPath full(location, name);
    struct stat st
    {
    };
    if (!full.known || stat(full.text, &st) != 0) return -1;
    return static_cast<S32>(st.st_size);
}

BOOL FileRename(FOLDERLOC_T oldLocation, const char* oldName, FOLDERLOC_T newLocation, const char* newName)
{
    const FullPath from(oldLocation, oldName);
    const FullPath to(newLocation, newName);
    return from.known && to.known && rename(from.text, to.text) == 0 ? TRUE : FALSE;
}

BOOL FileRemove(FOLDERLOC_T location, const char* name)
{
    const FullPath full(location, name);
    return full.known && remove(full.text) == 0 ? TRUE : FALSE;
}

FILE_T* FileOpen(FOLDERLOC_T location, const char* name, const char* mode)
{
    if (mode == nullptr) return nullptr;
    const FullPath full(location, name);
    return full.known ? open_regular_file(full.text, mode) : nullptr;
}

void FileClose(FILE_T* pFile)
{
    if (pFile != nullptr) fclose(pFile);
}

U32 FileRead(FILE_T* pFile, void* pBuffer, U32 n)
{
    if (pFile == nullptr || pBuffer == nullptr) return 0;
    return static_cast<U32>(fread(pBuffer, 1, n, pFile));
}

U32 FileWrite(FILE_T* pFile, const void* pBuffer, U32 n)
{
    if (pFile == nullptr || pBuffer == nullptr) return 0;
    return static_cast<U32>(fwrite(pBuffer, 1, n, pFile));
}

char* FileGetString(FILE_T* pFile, char* pBuffer, U32 n)
{
    if (pFile == nullptr || pBuffer == nullptr || n == 0) return nullptr;
    return fgets(pBuffer, static_cast<int>(n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n), pFile);
}

void FilePutString(FILE_T* pFile, const char* text)
{
    if (pFile != nullptr && text != nullptr) fputs(text, pFile);
}

S32 FilePosition(FILE_T* pFile)
{
    if (pFile == nullptr) return -1;
    return static_cast<S32>(ftell(pFile));
}

BOOL FileSeek(FILE_T* pFile, S32 offset, U32 origin)
{
    if (pFile == nullptr) return FALSE;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseek(pFile, offset, whence) == 0 ? TRUE : FALSE;
}

BOOL FileIsEof(FILE_T* pFile)
{
    return pFile != nullptr && feof(pFile) != 0 ? TRUE : FALSE;
}

BOOL FileFlush(FILE_T* pFile)
{
    return pFile != nullptr && fflush(pFile) == 0 ? TRUE : FALSE;
}

BOOL FileSync(FILE_T* pFile)
{
    if (pFile == nullptr) return FALSE;
    const bool flushed = fflush(pFile) == 0;
    const bool synced = fdatasync(fileno(pFile)) == 0;
    return flushed && synced ? TRUE : FALSE;
}
