// The compressed text-page stream.

#include "FuzzSupport.h"

#include "batch/ocr/TextPage.h"

#include <sstream>

// The page is built anew for each input, so nothing read earlier lingers in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(fuzzsupport::asString(data, size));
    Ocr::TextPage page;
    page.ReadCompressed(in);
    return 0;
}
