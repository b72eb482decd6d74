// The engine-stream loader on whole streams, read from a scratch file as the
// program reads them. A broken stream is refused with a BaseException.

#include "FuzzSupport.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/MappingStores.h"
#include "batch/settings/Options.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "utility/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("stream", data, size);
    Options::OptionStore* options = Options::OptionStoreFactory::create();
    options->mExecMode = Utility::Options::ExecModeEngine;
    {
        Talvo::Document::Document document;
        try {
            Talvo::Io::EngineDocumentLoader loader(&document);
            loader.load(path.c_str());
        } catch (const Exceptions::BaseException&) {
        }
    }
    Plugins::Poppler::PopplerDocumentFactory::destroy();
    Talvo::Io::DocumentDataExtractorFactory::destroy();
    Talvo::Document::DocumentMappingListenerFactory::destroy();
    Options::OptionStoreFactory::destroy();
    return 0;
}
