/*
 * Tests join a fixture name to the source tree's data folder, then decode that file into a Bitmap
 * they can binarise or compare.
 */
#pragma once

// Decodes test images with GDK-Pixbuf into a Bitmap, as the image loaders do:
// RGB rows, transparent pixels over white.

#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "batch/imageanalysis/Bitmap.h"

inline std::string fixturePath(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/batch/imageanalysis/" + name;
}

// Returns false with the bitmap untouched when decoding fails.
inline bool loadImage(const std::string& path, Bitmap& bitmap)
{
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        if (error)
            g_error_free(error);
        return false;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
    bitmap.init(width, height);
    unsigned char* out = bitmap.getBuffer();
    for (int y = 0; y < height; ++y) {
        // Source rows may be padded, so each starts at a multiple of the stride, while out runs on
        // without gaps.
        const guchar* pixel = rows + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += channels, out += 3) {
            int a = alpha ? pixel[3] : 255;
            // Integer blend over white, rounded down: value 100 at alpha 128 gives (12800 + 32385)
            // / 255 = 177.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>((pixel[c] * a + 255 * (255 - a)) / 255);
        }
    }
    // Released only now because rows points into the pixbuf's own memory.
    g_object_unref(pixbuf);
    return true;
}
