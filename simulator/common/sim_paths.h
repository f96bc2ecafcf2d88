/* The simulator's path forming, shared by its files and EEPROM units; platform-free. */
#ifndef SIM_PATHS_H
#define SIM_PATHS_H
#include "kit_types.h"

constexpr U32 SIM_PATH_SIZE = 260;

/* "%s/%s" of the folder's path and the name, backslashes turned into slashes and
 * trailing slashes removed (never the first character); 0 and an empty text for a
 * location outside the folder table, and for a path that does not fit in size (the
 * first such path of the run is said on standard output). */
BOOL sim_form_path(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size);

#endif /* SIM_PATHS_H */
