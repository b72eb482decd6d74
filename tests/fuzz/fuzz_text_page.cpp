// The structured-text buffer in both forms: with its page id leading, as
// engine streams store it, and without, as the PDF plug-in makes it.

#include "FuzzSupport.h"

#include "batch/ocr/TextPage.h"
#include "utility/ByteCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int pageId : {-1, 1}) {
        Ocr::TextPage page;
        Utility::ByteCursor cursor(data, size);
        page.readBuffer(cursor, pageId);
    }
    return 0;
}
