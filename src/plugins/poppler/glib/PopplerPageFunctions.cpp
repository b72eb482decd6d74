// C-style functions that take a PopplerPage and return its text, vector graphics, images, size or
// rendered pixels. Text, vector and image data come from the core page, which drawablePage looks
// up and drawPage sends through an output device. Rendering goes through the GLib binding onto
// cairo surfaces, which are laid on white and converted to pixbufs. Pages that are null or belong
// to an earlier document give null, zero or an empty result. The log domain has to be defined
// before the GLib headers, which otherwise supply their own default.
#define G_LOG_DOMAIN "Poppler"

#include "plugins/poppler/glib/PopplerPageFunctions.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

#include <Page.h>
#include <TextOutputDev.h>
#include <cairo.h>
#include <cairo-tee.h>
#include <gdk/gdk.h>

#include "plugins/poppler/CorePages.h"
#include "plugins/poppler/HiresImageOutputDev.h"
#include "plugins/poppler/ImageDimensionsOutputDev.h"
#include "plugins/poppler/StructuredText.h"
#include "plugins/poppler/VectorGraphicsOutputDev.h"

using namespace Plugins::Poppler;

namespace {

// Four times 72, so one PDF point spans four units in the text and vector buffers.
constexpr double kTextDpi = 288.0;
constexpr double kImageDpi = 72.0;

// The core page when the page may be drawn, else null.
Page* drawablePage(PopplerPage* page)
{
    // corePageOf turns down a null page, an object that is not a page, and a page handed out
    // before the latest successful open.
    return engineReady() ? corePageOf(page) : nullptr;
}

// GDK brings the window-system libraries with it, some thirty whose loading
// would cost every run; only rendered pages need its one conversion, so the
// library is opened on the first page drawn.
using PixbufFromSurface = decltype(&::gdk_pixbuf_get_from_surface);

// Null when the library or the function is missing.
PixbufFromSurface openPixbufFromSurface()
{
    static std::once_flag once;
    static PixbufFromSurface function = nullptr;
    // Runs once even when several threads draw their first page together. A failed load is not
    // tried again: the function stays null and each later conversion gives a null pixbuf.
    std::call_once(once, [] {
        // The handle stays open for the run.
        if (void* handle = dlopen(TALVO_GDK_LIBRARY, RTLD_NOW | RTLD_LOCAL))
            function = reinterpret_cast<PixbufFromSurface>(dlsym(handle, "gdk_pixbuf_get_from_surface"));
    });
    return function;
}

// Takes over the caller's reference to the surface and releases it on every path. A null surface
// logs a GLib critical and gives null, which callers use on purpose to report a surface that could
// not be made.
GdkPixbuf* pixbufFromSurface(cairo_surface_t* surface)
{
    if (!surface)
    {
        g_return_if_fail_warning(G_LOG_DOMAIN,
                                 "GdkPixbuf* poppler_page_get_pixbuf_from_surface(cairo_surface_t*)",
                                 "surface");
        return nullptr;
    }
    // Cairo may hold back drawing; the flush makes the pixels complete before they are read.
    cairo_surface_flush(surface);
    PixbufFromSurface fromSurface = openPixbufFromSurface();
    GdkPixbuf* pixbuf = fromSurface ? fromSurface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                  cairo_image_surface_get_height(surface))
                                    : nullptr;
    cairo_surface_destroy(surface);
    return pixbuf;
}

// A transparent surface of width x height; null when there can be none.
cairo_surface_t* imageSurface(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo does not return null on failure but a surface in an error state, so the status has to
    // be asked for.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// What cr drew into surface, on white; cr is destroyed.
GdkPixbuf* pixbufOnWhite(cairo_t* cr, cairo_surface_t* surface)
{
    // Paints the white beneath what is already there, so half-transparent black comes out
    // mid-grey. The context must have no clip left, or the parts outside it would stay
    // transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return pixbufFromSurface(surface);
}

} // namespace

unsigned char* poppler_page_get_structured_text(PopplerPage* page)
{
    Page* corePage = drawablePage(page);
    if (!corePage)
        return nullptr;
    // A null file name keeps the text in memory, from where takeText fetches it after drawing.
    TextOutputDev device(nullptr, true, 0, false, false);
    if (!device.isOk())
        return nullptr;
    drawPage(corePage, &device, kTextDpi);
    // takeText hands the page over to the caller, hence the decRefCnt once the buffer has been
    // built; the buffer holds no pointers into it.
    TextPage* text = device.takeText();
    unsigned char* buffer = getStructuredText(*text);
    text->decRefCnt();
    return buffer;
}

unsigned char* poppler_page_get_vector_graphics(PopplerPage* page)
{
    Page* corePage = drawablePage(page);
    if (!corePage)
        return nullptr;
    VectorGraphicsOutputDev device;
    drawPage(corePage, &device, kTextDpi);
    // The buffer is separate from the device, which ends here; the caller frees it with delete[].
    return device.GetPrimitivesBuffer();
}

// v + 0.5 truncated, held within int: a page box may claim any size.
int wholePoints(double value)
{
    // 595.5 gives 596 and 612.4 gives 612. Truncation goes towards zero, so -2.7 gives -2.
    const double rounded = value + 0.5;
    // NaN would pass both comparisons below as false and reach the cast, which is undefined for
    // it.
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

// Either pointer may be null. A page that is not of the open document gives 0 by 0.
void poppler_page_get_page_size(PopplerPage* page, int* width, int* height)
{
    double widthPt = 0, heightPt = 0;
    if (corePageOf(page))
        poppler_page_get_size(page, &widthPt, &heightPt);
    if (width)
        *width = wholePoints(widthPt);
    if (height)
        *height = wholePoints(heightPt);
}

int poppler_page_get_image_count(PopplerPage* page)
{
    if (!drawablePage(page))
        return 0;
    // The binding's image mapping collects images with the same device and
    // the same tiling rule as its image count would.
    GList* mapping = poppler_page_get_image_mapping(page);
    // An empty mapping is a null list, whose length is 0.
    const int count = static_cast<int>(g_list_length(mapping));
    poppler_page_free_image_mapping(mapping);
    return count;
}

void poppler_page_get_image_size(PopplerPage* page, int n, int* width, int* height)
{
    // A page that cannot be drawn leaves the device empty, and the answer for n still comes from
    // GetImageDimension.
    ImageDimensionsOutputDev device;
    if (Page* corePage = drawablePage(page))
        drawPage(corePage, &device, kImageDpi);
    device.GetImageDimension(n, width, height);
}

// Width and height are those of the surface; the slice selects which part of the scaled page is
// drawn, at the surface's top left corner. A negative slice width or height means the whole page,
// without a clip.
GdkPixbuf* poppler_page_get_pixbuf(PopplerPage* page, float scale, int width, int height, int sliceX,
                                   int sliceY, int sliceWidth, int sliceHeight)
{
    if (!drawablePage(page) || !std::isfinite(scale) || scale <= 0)
        return nullptr;

    cairo_surface_t* surface = imageSurface(width, height);
    if (!surface)
        return pixbufFromSurface(nullptr);

    cairo_t* cr = cairo_create(surface);
    cairo_save(cr);
    if (sliceWidth >= 0 && sliceHeight >= 0)
    {
        cairo_rectangle(cr, 0, 0, sliceWidth, sliceHeight);
        cairo_clip(cr);
        // Set before the scale, so the offset is in pixels, not points: at scale 2 with sliceX
        // 100, page point 60 lands on pixel 120 - 100 = 20.
        cairo_translate(cr, -static_cast<double>(sliceX), -static_cast<double>(sliceY));
    }
    cairo_scale(cr, scale, scale);
    poppler_page_render(page, cr);
    // Drops the clip and the scale, so that the white reaches the whole surface and not just the
    // slice.
    cairo_restore(cr);
    return pixbufOnWhite(cr, surface);
}

// Calls take once for each slice, in index order, with null where no pixbuf could be made. The
// pixbuf is not released here, so take becomes its owner.
void poppler_page_take_slice_pixbufs(PopplerPage* page, float scale, const std::vector<PopplerPageSlice>& slices,
                                     const std::function<void(size_t, GdkPixbuf*)>& take)
{
    if (!drawablePage(page) || !std::isfinite(scale) || scale <= 0)
    {
        for (size_t i = 0; i < slices.size(); ++i)
            take(i, nullptr);
        return;
    }
    // Slices of up to this many pixels together are drawn in one pass over
    // the page: each drawing operation goes to every slice of the pass.
    const long long passPixels = 32LL << 20;
    for (size_t begin = 0; begin < slices.size();)
    {
        size_t end = begin;
        long long pixels = 0;
        while (end < slices.size())
        {
            // A negative side counts as 0, and the cast comes before the product, which could
            // overflow an int.
            const long long area = static_cast<long long>(std::max(slices[end].width, 0))
                                   * std::max(slices[end].height, 0);
            // The first slice of a pass is accepted whatever its size, so every pass moves
            // forward. Of slices of 4096 x 4096, or 16777216 pixels, two fill a pass exactly and
            // the third starts the next.
            if (end > begin && pixels + area > passPixels)
                break;
            pixels += area;
            ++end;
        }
        // Indexed from the start of the pass; an entry stays null when its surface could not be
        // made.
        std::vector<cairo_surface_t*> surfaces(end - begin, nullptr);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (size_t i = begin; i < end; ++i)
        {
            const PopplerPageSlice& slice = slices[i];
            cairo_surface_t* surface = imageSurface(slice.width, slice.height);
            if (!surface)
                continue;
            // The slice's pixels where the page's lie at the slice's offset.
            cairo_surface_set_device_offset(surface, -static_cast<double>(slice.x), -static_cast<double>(slice.y));
            surfaces[i - begin] = surface;
            const double right = static_cast<double>(slice.x) + slice.width;
            const double bottom = static_cast<double>(slice.y) + slice.height;
            // Grows the box around all slices of the pass, with the first usable one as its start:
            // slices over x 0 to 100 and 100 to 250 give x0 = 0 and x1 = 250.
            x0 = any ? std::min(x0, static_cast<double>(slice.x)) : slice.x;
            y0 = any ? std::min(y0, static_cast<double>(slice.y)) : slice.y;
            x1 = any ? std::max(x1, right) : right;
            y1 = any ? std::max(y1, bottom) : bottom;
            any = true;
        }
        if (any)
        {
            // A recording over the slices leads the tee, so that the page
            // sees one surface covering them all; nothing is drawn from it.
            const cairo_rectangle_t extents = {x0, y0, x1 - x0, y1 - y0};
            cairo_surface_t* lead = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cairo_surface_t* tee = cairo_tee_surface_create(lead);
            for (cairo_surface_t* surface : surfaces)
                if (surface)
                    cairo_tee_surface_add(tee, surface);
            cairo_t* cr = cairo_create(tee);
            // One scale serves every slice, as the device offsets set above already place each one
            // on the page.
            cairo_scale(cr, scale, scale);
            poppler_page_render(page, cr);
            cairo_destroy(cr);
            // The tee holds its own references to the lead and the slices, so it can go first; the
            // slice surfaces live on in the list.
            cairo_surface_destroy(tee);
            cairo_surface_destroy(lead);
        }
        for (size_t i = begin; i < end; ++i)
        {
            cairo_surface_t* surface = surfaces[i - begin];
            if (!surface)
            {
                take(i, pixbufFromSurface(nullptr));
                continue;
            }
            // With the offset gone, 0, 0 is again the surface's own corner, from which
            // pixbufFromSurface reads.
            cairo_surface_set_device_offset(surface, 0, 0);
            take(i, pixbufOnWhite(cairo_create(surface), surface));
        }
        begin = end;
    }
}

GdkPixbuf* poppler_page_get_page_pixbuf(PopplerPage* page, float scale)
{
    if (!corePageOf(page) || !std::isfinite(scale) || scale <= 0)
        return nullptr;
    double widthPt = 0, heightPt = 0;
    poppler_page_get_size(page, &widthPt, &heightPt);
    const double width = scale * widthPt + 0.5;
    const double height = scale * heightPt + 0.5;
    // Written as a negated test so that NaN fails it too; the casts below need values that fit an
    // int.
    if (!(width < INT_MAX && height < INT_MAX))
        return pixbufFromSurface(nullptr);
    // The -1 slice sizes ask for the whole page. A width of 595.28 at scale 2 gives 1191.06, so
    // 1191 pixels.
    return poppler_page_get_pixbuf(page, scale, static_cast<int>(width), static_cast<int>(height), -1, -1,
                                   -1, -1);
}

GdkPixbuf* poppler_page_get_image_pixbuf(PopplerPage* page, int n)
{
    Page* corePage = drawablePage(page);
    if (!corePage)
        return nullptr;
    HiresImageOutputDev device;
    // A negative n is not passed on as an image to pick out, yet the page is still drawn and
    // GetImage is asked for it.
    if (n >= 0)
        device.SetImageId(n);
    drawPage(corePage, &device, kImageDpi);

    HiresImage* image = device.GetImage(n);
    if (!image || !image->GetPixels() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    // Three bytes per pixel, without alpha. GdkPixbuf may pad its rows: at width 5 a row holds 15
    // bytes while the rowstride is 16. The copy below ignores the padding, so row 1 starts at byte
    // 15.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image->GetWidth(), image->GetHeight());
    if (!pixbuf)
        return nullptr;
    // Packed rows, as the batch program's reader of image pixbufs expects.
    std::memcpy(gdk_pixbuf_get_pixels(pixbuf), image->GetPixels(),
                static_cast<size_t>(image->GetWidth()) * image->GetHeight() * 3);
    return pixbuf;
}
