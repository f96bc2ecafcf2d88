// The simulator's EEPROM store as the program runs it, from the working folder: makes the
// configuration folder, loads the image and prints its first two bytes and the length of
// the program's name, then writes two bytes (two saves). The test runs it under various
// program names (copies of this program) and reads the files it leaves.
#include "eeprom.h"
#include "files.h"
#include "platform_info.h"

#include <cstdio>
#include <cstring>

int main()
{
    FolderCreateRecursive(FOLDERLOC_CONFIG, "");
    eeprom_init();
    U8 bytes[2] = {};
    eeprom_read(0, bytes, sizeof bytes);
    std::printf("probe: name of %u characters, loaded %02X %02X\n",
                static_cast<unsigned>(std::strlen(GetPlatformAppName())), bytes[0], bytes[1]);
    std::fflush(stdout);
    const U8 first = 0x42, second = 0x43;
    eeprom_write(0, &first, 1);
    eeprom_write(1, &second, 1);
    std::printf("probe: written\n");
    std::fflush(stdout);
    return 0;
}
