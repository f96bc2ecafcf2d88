/* Opening the files that come from the system around the program (version and identity
 * files, the EEPROM image, the I/O board's firmware, the stick's announcement, command
 * files). Anybody may have put a FIFO or a device there: a FIFO holds its open until
 * somebody writes it, a device is read. So only a regular file is opened, and the open
 * itself never waits (O_NONBLOCK; it has no effect on a regular file's reads, and is
 * taken off again). Header-only, so every user links it without a library of its own. */
#ifndef REGULAR_FILE_H
#define REGULAR_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>

/* errno after a refused open: the path is there, but no regular file. */
constexpr int NOT_A_REGULAR_FILE = EINVAL;

/* open(2) of a regular file only; -1 with errno set otherwise (NOT_A_REGULAR_FILE for a
 * FIFO, folder, device or socket). */
inline int open_regular_fd(const char* path, int flags, mode_t mode = 0666)
{
    struct stat st
    {
    };
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
    {
        errno = NOT_A_REGULAR_FILE;
        return -1;
    }
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return -1;
    /* Checked again on what was opened: the path may have changed since the stat. */
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        errno = NOT_A_REGULAR_FILE;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/* The open flags of an fopen mode text ("r", "w", "a", then any of "+", "b", "x", "e");
 * false for a text that is not a mode. */
inline bool fopen_mode_flags(const char* mode, int* flags)
{
    switch (mode[0])
    {
        case 'r':
            *flags = O_RDONLY;
            break;
        case 'w':
            *flags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case 'a':
            *flags = O_WRONLY | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    for (const char* m = mode + 1; *m != '\0'; ++m)
    {
        if (*m == '+') *flags = (*flags & ~O_ACCMODE) | O_RDWR;
        if (*m == 'x') *flags |= O_EXCL;
        if (*m == 'e') *flags |= O_CLOEXEC;
    }
    return true;
}

/* fopen of a regular file only, as open_regular_fd. */
inline FILE* open_regular_file(const char* path, const char* mode)
{
    int flags = 0;
    if (!fopen_mode_flags(mode, &flags))
    {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open_regular_fd(path, flags);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

/* Reads until size bytes, the end of the file or an error; the count read. */
inline size_t read_up_to(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

#endif /* REGULAR_FILE_H */
