// The saved-page table reader, run in a scratch working directory where its
// table database goes; the database is removed after every input.

#include "FuzzSupport.h"

#include "plugins/htmltables/HtmlReader.h"
#include "plugins/htmltables/TableDbStreamer.h"

#include <soci/soci-backend.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (chdir(fuzzsupport::scratchDir().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("page.html", data, size);
    {
        TalvoCore::Document::TableStore store;
        Plugins::Html::HtmlReader reader;
        reader.setTableStore(&store);
        reader.setDatabaseDirectory(fuzzsupport::scratchDir());
        reader.setEcho({});
        try {
            reader.read(path.c_str());
        } catch (const soci::soci_error&) {
        }
    }
    TalvoCore::Document::TableDbStreamer::destroy();
    std::remove((fuzzsupport::scratchDir() + "/" + TalvoCore::Document::TableDbStreamer::DatabaseName).c_str());
    return 0;
}
