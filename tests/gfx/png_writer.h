/* A tiny PNG writer for the scene images of the tests: RGB565 frames as 8-bit RGB,
 * stored (uncompressed) deflate blocks. */
#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include "kit_types.h"

bool write_png_rgb565(const char* path, const U16* pixels, S32 width, S32 height);

#endif /* PNG_WRITER_H */
