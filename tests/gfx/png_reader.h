/* A small PNG reader for the committed scene images of the tests: 8-bit RGB or RGBA,
 * not interlaced, any deflate compression (stored, fixed or dynamic blocks) and any
 * row filter. Enough for the images the tests and write_scenes.sh produce. */
#ifndef PNG_READER_H
#define PNG_READER_H

#include <string>
#include <vector>
#include "kit_types.h"

struct PngImage
{
    S32 width = 0;
    S32 height = 0;
    std::vector<U8> rgb; /* width x height x 3, rows top down */
};

/* FALSE with a reason in *pError when the file is missing or not such a PNG. */
bool read_png_rgb(const char* path, PngImage* pImage, std::string* pError);

#endif /* PNG_READER_H */
