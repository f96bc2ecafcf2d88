/* Saving a file whole, so that a power cut at any moment leaves the old file or the new
 * one, never a part: the data goes into a new file at a temporary name beside it, is
 * forced to storage, and only then renamed over the file; the folder is synced after
 * that, since the rename lasts only once the folder has reached the storage. Whatever
 * sits at the temporary name (a file left by a power cut, a FIFO or a link that somebody
 * put there) is removed, never opened: the new file is created exclusively, without
 * following a link and without waiting, so a save neither hangs in the open of a FIFO
 * nor writes through a link into another file. Every step is checked. Header-only, like
 * regular_file.h, so every user links it without a library of its own. */
#ifndef WHOLE_FILE_SAVE_H
#define WHOLE_FILE_SAVE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

/* Where a save stopped. */
enum class SaveStep
{
    Done,
    Create,     /* the temporary file could not be made: nothing changed */
    Write,      /* writing or syncing it failed: it is removed again, nothing changed */
    Rename,     /* it could not replace the file: it is removed again, nothing changed */
    FolderSync, /* the file is replaced, but the folder did not reach the storage */
};

struct SaveOutcome
{
    SaveStep failed = SaveStep::Done;
    int error = 0; /* errno of the failed step */
    explicit operator bool() const { return failed == SaveStep::Done; }
};

/* The folder that holds path ("." for a bare name). */
inline std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos) ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

/* Writes all of data; false with errno set on an error (EIO for a write of nothing). */
inline bool write_all(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

/* A new file at tmp holding data, on the storage. Nothing is left at tmp when it fails
 * after the create. */
inline SaveOutcome write_new_file(const char* tmp, const void* data, size_t size, mode_t mode)
{
    if (unlink(tmp) != 0 && errno != ENOENT) return {SaveStep::Create, errno};
    const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return {SaveStep::Create, errno};
    SaveOutcome outcome;
    if (!write_all(fd, data, size) || fsync(fd) != 0) outcome = {SaveStep::Write, errno};
    if (close(fd) != 0 && outcome) outcome = {SaveStep::Write, errno};
    if (!outcome) unlink(tmp);
    return outcome;
}

/* Syncs the folder that holds path, so that a rename there lasts. */
inline SaveOutcome sync_folder_of(const char* path)
{
    const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {SaveStep::FolderSync, errno};
    SaveOutcome outcome;
    if (fsync(fd) != 0) outcome = {SaveStep::FolderSync, errno};
    if (close(fd) != 0 && outcome) outcome = {SaveStep::FolderSync, errno};
    return outcome;
}

/* Renames the file written at tmp over path and syncs their folder. A failed rename
 * removes tmp. */
inline SaveOutcome rename_into_place(const char* tmp, const char* path)
{
    if (rename(tmp, path) != 0)
    {
        const int error = errno;
        unlink(tmp);
        return {SaveStep::Rename, error};
    }
    return sync_folder_of(path);
}

#endif /* WHOLE_FILE_SAVE_H */
