/* Solid-colour test images in the kit's image record layout (header, then the pixels). */
#ifndef MMI_TEST_IMAGE_H
#define MMI_TEST_IMAGE_H

#include <cstddef>
#include <cstring>
#include <memory>
#include "kit_types.h"

/* Holds one image in a single heap block, header first and pixels directly after; the block is
   freed with the object, so a pointer from get() must not outlive it. */
class TestImage
{
public:
    TestImage(U32 width, U32 height, U16 colour)
    {
        const size_t bytes = sizeof(BITMAPA) + static_cast<size_t>(width) * height * sizeof(U16);
        /* Allocating in max_align_t units aligns the block for the header; the extra unit covers
           the remainder the division drops. */
        m_storage.reset(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]);
        std::memset(m_storage.get(), 0, bytes);
        BITMAPA* image = reinterpret_cast<BITMAPA*>(m_storage.get());
        image->nb_layer = 0;
        image->x = width;
        image->y = height;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            image->data[i] = colour;
    }
    const BITMAPA* get() const { return reinterpret_cast<const BITMAPA*>(m_storage.get()); }

private:
    std::unique_ptr<std::max_align_t[]> m_storage;
};

#endif /* MMI_TEST_IMAGE_H */
