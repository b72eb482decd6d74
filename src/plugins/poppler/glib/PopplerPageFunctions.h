#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poppler.h>

#include <functional>
#include <vector>

// Page functions added to the engine's GLib binding. Every function serves
// only page objects that Plugins::Poppler::PopplerDocumentFactory::getPage
// handed out for the document it still holds; for any other page it returns
// null, 0 or sizes of 0. Byte buffers are freed with delete[], pixbufs with
// g_object_unref. Coordinates of the buffers are in 288-dpi units from the
// top-left corner of the page as displayed.

// Blocks, lines, words and characters with their boxes.
unsigned char* poppler_page_get_structured_text(PopplerPage* page);

// Every painted subpath that is not white.
unsigned char* poppler_page_get_vector_graphics(PopplerPage* page);

// Crop box size in whole points, turned with the page.
void poppler_page_get_page_size(PopplerPage* page, int* width, int* height);

int poppler_page_get_image_count(PopplerPage* page);

// Pixel size of image n; 0 and 0 out of range.
void poppler_page_get_image_size(PopplerPage* page, int n, int* width, int* height);

// The page, or the slice of it in pixels at 72 x scale dpi, on white, as
// RGBA of width x height; all four slice values -1 draw the whole page.
GdkPixbuf* poppler_page_get_pixbuf(PopplerPage* page, float scale, int width, int height, int sliceX,
                                   int sliceY, int sliceWidth, int sliceHeight);

// A slice of the page in pixels at 72 x scale dpi.
struct PopplerPageSlice
{
    int x, y, width, height;
};

// Hands take the slices in their order, each drawn as
// poppler_page_get_pixbuf(page, scale, width, height, x, y, width, height)
// draws it (null when it cannot be drawn), for the taker to own. The page is
// interpreted once for each batch of slices of up to 32 Mpixels.
void poppler_page_take_slice_pixbufs(PopplerPage* page, float scale, const std::vector<PopplerPageSlice>& slices,
                                     const std::function<void(size_t, GdkPixbuf*)>& take);

// The whole page at 72 x scale dpi.
GdkPixbuf* poppler_page_get_page_pixbuf(PopplerPage* page, float scale);

// Image n at one pixel per sample, turned with the page, as RGB whose rows
// lie packed at 3 x width bytes each, whatever the pixbuf's row stride says.
GdkPixbuf* poppler_page_get_image_pixbuf(PopplerPage* page, int n);
