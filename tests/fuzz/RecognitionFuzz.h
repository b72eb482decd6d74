#pragma once

// What the recognition targets share: the program's start-up, once per
// process, as if the program lay in the build tree (whose data folder the
// build makes), and a document run through every page state as the batch
// run runs it.

#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/frame/Application.h"
#include "batch/settings/Options.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"

#include <string>

namespace fuzzsupport {

// The program's start-up with its data, options and recognition links; mode
// is the exec mode the inputs are read in.
inline void startProgram(Utility::Options::ExecModeType mode)
{
    static std::string program = std::string(TALVO_FUZZ_PROGRAM_ROOT) + "/bin/talvo-batch";
    char* argv[] = {&program[0], nullptr};
    Talvo::Application::AppInitializer::init(1, argv);
    Options::OptionStoreFactory::create()->mExecMode = mode;
}

// Runs load(document) on a new document, then every page up to the last
// state. A failure the program reports as one of its error codes ends the
// input; an internal error is a fault and goes on to the fuzzer.
template <typename Load> void recognise(Load load)
{
    using Talvo::Document::DocumentManager;
    DocumentManager* manager = Utility::BaseSingletonFactory<DocumentManager>::create();
    Talvo::Document::DocumentHolder* holder = manager->Create();
    try {
        Talvo::Document::Document* document = holder->GetDocument();
        if (load(document))
            Talvo::ExtractionEngine::DocumentChemicalExtractor::extractUntilState(
                document, Talvo::ExtractionEngine::GenericMoleculesConnected);
    } catch (const Exceptions::BaseException& error) {
        if (error.mErrorCode == Exceptions::InternalError) {
            manager->Destroy(holder);
            throw;
        }
    }
    manager->Destroy(holder);
}

} // namespace fuzzsupport
