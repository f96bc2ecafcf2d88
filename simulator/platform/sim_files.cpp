/* Files and folders of the simulator below "rootfs" in the working folder, under the
 * terminal's folder table names. Every file is opened as binary so that the files are
 * byte-for-byte those of the terminal. */
#include <windows.h>
#include <direct.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include "files.h"
#include "sim_paths.h"

namespace
{
struct stat_result
{
    bool exists;
    bool folder;
    long long size;
};

// A path that cannot be queried for whatever reason counts as missing, with folder false and size
// -1, so callers may test the folder flag alone.
stat_result stat_path(const char* path)
{
    struct _stat64 st;
    if (_stat64(path, &st) != 0)
    {
        return {false, false, -1};
    }
    return {true, (st.st_mode & _S_IFDIR) != 0, static_cast<long long>(st.st_size)};
}
} // namespace

namespace
{
/* The formed path in a buffer of the simulator's 260 characters; `known` is false (and
 * the text empty) for a location outside the folder table and for a path that does not
 * fit, which every call refuses. */
struct SimPath
{
    char text[SIM_PATH_SIZE];
    bool known;
    SimPath(FOLDERLOC_T location, const char* relPath)
    {
        known = sim_form_path(location, relPath, text, sizeof text) != 0;
    }
};
} // namespace

BOOL FolderGetFullPath(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size)
{
    const SimPath path(location, relPath);
    if (buffer == nullptr || size == 0)
    {
        return 0;
    }
    /* Refused rather than cut, as every path that does not fit. */
    const bool fits = path.known && std::strlen(path.text) < size;
    std::snprintf(buffer, size, "%s", fits ? path.text : "");
    return fits ? 1 : 0;
}

U64 FolderGetFreeSpace(FOLDERLOC_T location, const char* relPath)
{
    const SimPath path(location, relPath);
    ULARGE_INTEGER freeBytes{};
    if (!path.known || !GetDiskFreeSpaceExA(path.text, nullptr, nullptr, &freeBytes))
    {
        return 0;
    }
    return freeBytes.QuadPart;
}

BOOL FolderExists(FOLDERLOC_T location, const char* relPath)
{
    const SimPath path(location, relPath);
    const stat_result st = stat_path(path.text);
    return (path.known && st.exists && st.folder) ? 1 : 0;
}

namespace
{
/* The path with every link and junction resolved; false when it cannot be opened. */
bool final_path(const char* path, char* out, DWORD size)
{
    // Access 0 is enough to query the name, and the backup flag is required to open a folder at
    // all. Full sharing keeps the handle from getting in the way of other users of the folder.
    const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    // On success this is the length without the terminator; when the buffer is too small it is the
    // size needed, hence the test against size.
    const DWORD n = GetFinalPathNameByHandleA(h, out, size, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    return n > 0 && n < size;
}
} // namespace

BOOL FolderExistsInside(FOLDERLOC_T location, const char* relPath)
{
    const SimPath base(location, "");
    const SimPath path(location, relPath);
    char realBase[MAX_PATH];
    char realPath[MAX_PATH];
    if (!path.known || !stat_path(path.text).folder || !final_path(base.text, realBase, MAX_PATH) ||
        !final_path(path.text, realPath, MAX_PATH))
    {
        return 0;
    }
    const size_t n = std::strlen(realBase);
    return (_strnicmp(realPath, realBase, n) == 0 && realPath[n] == '\\' && realPath[n + 1] != '\0') ? 1 : 0;
}

BOOL FolderCreate(FOLDERLOC_T location, const char* relPath)
{
    const SimPath path(location, relPath);
    return (path.known && _mkdir(path.text) == 0) ? 1 : 0;
}

BOOL FolderCreateRecursive(FOLDERLOC_T location, const char* relPath)
{
    SimPath path(location, relPath);
    if (!path.known)
    {
        return 0;
    }
    /* Every prefix that ends before a slash, then the whole path; failures are ignored
     * (the prefix may exist already). */
    for (char* p = path.text + 1; *p != '\0'; ++p)
    {
        if (*p == '/')
        {
            *p = '\0';
            if (!stat_path(path.text).exists)
            {
                _mkdir(path.text);
            }
            *p = '/';
        }
    }
    if (!stat_path(path.text).exists)
    {
        _mkdir(path.text);
    }
    return 1;
}

BOOL FolderRemove(FOLDERLOC_T location, const char* relPath)
{
    const SimPath path(location, relPath);
    return (path.known && _rmdir(path.text) == 0) ? 1 : 0;
}

BOOL FileExists(FOLDERLOC_T location, const char* name)
{
    const SimPath path(location, name);
    const stat_result st = stat_path(path.text);
    return (path.known && st.exists && !st.folder) ? 1 : 0;
}

S32 FileSize(FOLDERLOC_T location, const char* name)
{
    const SimPath path(location, name);
    const stat_result st = stat_path(path.text);
    return (path.known && st.exists) ? static_cast<S32>(st.size) : -1;
}

BOOL FileRename(FOLDERLOC_T oldLocation, const char* oldName, FOLDERLOC_T newLocation, const char* newName)
{
    const SimPath from(oldLocation, oldName);
    const SimPath to(newLocation, newName);
    return (from.known && to.known && std::rename(from.text, to.text) == 0) ? 1 : 0;
}

BOOL FileRemove(FOLDERLOC_T location, const char* name)
{
    const SimPath path(location, name);
    return (path.known && std::remove(path.text) == 0) ? 1 : 0;
}

FILE_T* FileOpen(FOLDERLOC_T location, const char* name, const char* mode)
{
    const SimPath path(location, name);
    if (mode == nullptr || !path.known)
    {
        return nullptr;
    }
    /* At most 10 characters of the mode, then "b". */
    char binaryMode[12];
    std::snprintf(binaryMode, sizeof binaryMode, "%.10sb", mode);
    return std::fopen(path.text, binaryMode);
}

void FileClose(FILE_T* pFile)
{
    if (pFile != nullptr)
    {
        std::fclose(pFile);
    }
}

// With an element size of 1 the result is a byte count. It is less than n at the end of the file
// or on an error, and 0 for a null argument.
U32 FileRead(FILE_T* pFile, void* pBuffer, U32 n)
{
    return (pFile != nullptr && pBuffer != nullptr) ? static_cast<U32>(std::fread(pBuffer, 1, n, pFile)) : 0;
}

U32 FileWrite(FILE_T* pFile, const void* pBuffer, U32 n)
{
    return (pFile != nullptr && pBuffer != nullptr) ? static_cast<U32>(std::fwrite(pBuffer, 1, n, pFile)) : 0;
}

char* FileGetString(FILE_T* pFile, char* pBuffer, U32 n)
{
    if (pFile == nullptr || pBuffer == nullptr || n == 0)
    {
        return nullptr;
    }
    // Reads at most n - 1 characters and keeps the newline, so a line without one was cut, or was
    // the last in the file. Returns null when nothing is left to read.
    return std::fgets(pBuffer, static_cast<int>(n), pFile);
}

void FilePutString(FILE_T* pFile, const char* text)
{
    if (pFile != nullptr && text != nullptr)
    {
        std::fputs(text, pFile);
    }
}

S32 FilePosition(FILE_T* pFile)
{
    return pFile != nullptr ? static_cast<S32>(std::ftell(pFile)) : -1;
}

BOOL FileSeek(FILE_T* pFile, S32 offset, U32 origin)
{
    if (pFile == nullptr)
    {
        return 0;
    }
    // 1 seeks from the current position and 2 from the end; any other origin counts from the
    // start.
    const int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
    return std::fseek(pFile, offset, whence) == 0 ? 1 : 0;
}

// Becomes true only after a read has run into the end, so a loop must check the read's result as
// well. A null file gives 0, not end of file.
BOOL FileIsEof(FILE_T* pFile)
{
    return (pFile != nullptr && std::feof(pFile)) ? 1 : 0;
}

BOOL FileFlush(FILE_T* pFile)
{
    return (pFile != nullptr && std::fflush(pFile) == 0) ? 1 : 0;
}

// Goes as far as FileFlush does: the stream's buffered bytes are handed to the operating system.
BOOL FileSync(FILE_T* pFile)
{
    return FileFlush(pFile);
}
