/* The simulator's EEPROM store: a 32 KiB image in memory, written through to
 * "<app>-eeprom.dat" at once on every write, the previous file kept as ".old". */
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

bool in_image(U32 offset, U32 length)
{
    return offset <= EEPROM_SIZE && length <= EEPROM_SIZE - offset;
}
} // namespace

void eeprom_init(void)
{
    std::snprintf(m_mainName, sizeof m_mainName, "%s-eeprom.dat", GetPlatformAppName());
    std::snprintf(m_oldName, sizeof m_oldName, "%s-eeprom.dat.old", GetPlatformAppName());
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
    FileRemove(FOLDERLOC_CONFIG, m_oldName);
    FileRename(FOLDERLOC_CONFIG, m_mainName, FOLDERLOC_CONFIG, m_oldName);
    FILE_T* pFile = FileOpen(FOLDERLOC_CONFIG, m_mainName, "w");
    if (pFile == nullptr)
    {
        return;
    }
    FileWrite(pFile, m_image, EEPROM_SIZE);
    FileClose(pFile);
}

void eeprom_deinit(void) {}
