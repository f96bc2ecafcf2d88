/* The simulator's EEPROM store: a 32 KiB image in memory, written through to
 * "<app>-eeprom.dat" at once on every write, the previous file kept as ".old". A save
 * is made as on the terminal: the image goes to a temporary file, is forced to storage,
 * and only then rotated in (main file to ".old", temporary file to main), so that the
 * main file or the ".old" file is always a complete image. */
#include <windows.h>
#include <cstdio>
#include <cstring>
#include "eeprom.h"
#include "files.h"
#include "platform_info.h"
#include "sim_paths.h"

namespace
{
U8 m_image[EEPROM_SIZE];
char m_mainName[SIM_PATH_SIZE];
char m_oldName[SIM_PATH_SIZE];
char m_tmpName[SIM_PATH_SIZE];

bool load(const char* name)
{
    FILE_T* pFile = FileOpen(FOLDERLOC_CONFIG, name, "r");
    if (pFile == nullptr)
    {
        return false;
    }
    const U32 n = FileRead(pFile, m_image, EEPROM_SIZE);
    FileClose(pFile);
    return n == EEPROM_SIZE;
}

bool is_complete_image(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info)) return false;
    const U64 size = (static_cast<U64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && size >= EEPROM_SIZE;
}

/* Writes the image to the temporary file and forces it to storage; false (and no
 * temporary file of ours left) when any step fails. The file is made unshared, so a
 * temporary file someone else holds open stops the save before either file is touched:
 * a held file could be neither renamed into place nor removed afterwards. */
bool write_temporary(const char* path)
{
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, m_image, EEPROM_SIZE, &written, nullptr) != 0 &&
                       written == EEPROM_SIZE && FlushFileBuffers(file) != 0;
    const bool closed = CloseHandle(file) != 0;
    if (whole && closed) return true;
    DeleteFileA(path);
    return false;
}

/* A failure leaves both files as they were, or, when only the last rename fails, the
 * previous image back as the main file; the image stays in memory and the next write
 * tries again. Nothing is reported, as on the terminal, but a name too long for its
 * path, which the path forming says once. */
void save_image(void)
{
    char mainPath[SIM_PATH_SIZE];
    char oldPath[SIM_PATH_SIZE];
    char tmpPath[SIM_PATH_SIZE];
    /* A name too long for its path is refused (and said) rather than cut into another
     * file's name: then nothing is saved. */
    if (!sim_form_path(FOLDERLOC_CONFIG, m_mainName, mainPath, sizeof mainPath) ||
        !sim_form_path(FOLDERLOC_CONFIG, m_oldName, oldPath, sizeof oldPath) ||
        !sim_form_path(FOLDERLOC_CONFIG, m_tmpName, tmpPath, sizeof tmpPath))
    {
        return;
    }
    if (!write_temporary(tmpPath)) return;
    constexpr DWORD MOVE = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    /* Only a complete main file becomes the fallback: a damaged one must not replace a
     * good ".old" copy. */
    const bool rotated = is_complete_image(mainPath) && MoveFileExA(mainPath, oldPath, MOVE) != 0;
    if (MoveFileExA(tmpPath, mainPath, MOVE)) return;
    /* Without this a restart would find no main file. */
    if (rotated) MoveFileExA(oldPath, mainPath, MOVEFILE_WRITE_THROUGH);
    DeleteFileA(tmpPath);
}

bool in_image(U32 offset, U32 length)
{
    return offset <= EEPROM_SIZE && length <= EEPROM_SIZE - offset;
}
} // namespace

void eeprom_init(void)
{
    std::snprintf(m_mainName, sizeof m_mainName, "%s-eeprom.dat", GetPlatformAppName());
    std::snprintf(m_oldName, sizeof m_oldName, "%s-eeprom.dat.old", GetPlatformAppName());
    std::snprintf(m_tmpName, sizeof m_tmpName, "%s-eeprom.dat.tmp", GetPlatformAppName());
    if (!load(m_mainName) && !load(m_oldName))
    {
        std::memset(m_image, 0xFF, sizeof m_image);
    }
}

void eeprom_read(U32 offset, void* pDest, U32 length)
{
    /* A range outside the image is refused rather than read past it. */
    if (pDest != nullptr && in_image(offset, length))
    {
        std::memcpy(pDest, m_image + offset, length);
    }
}

void eeprom_write(U32 offset, const void* pSrc, U32 length)
{
    if (pSrc == nullptr || !in_image(offset, length))
    {
        return;
    }
    std::memcpy(m_image + offset, pSrc, length);
    save_image();
}

void eeprom_deinit(void) {}
