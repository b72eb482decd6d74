// The one wiring function: with every hook of the recognition chain
// removed, installRecognitionLinks puts each back. The superatom look-ups
// open the database, so the program starts on the build tree first.

#include <gtest/gtest.h>

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/document/extraction/RecognitionLinks.h"
#include "batch/fixers/FixerBuilderLinks.h"
#include "batch/frame/Application.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/Parameters.h"
#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/SuperAtomCards.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <memory>
#include <string>

// Starts the application in a scratch home, overwrites the process-wide hooks with null or empty
// values, calls the installer once and reads each hook back through its getter. The hooks are
// shared static state, so the clearing has to sit between start-up and installation: a hook set
// earlier in the process would otherwise pass its check without the installer having done
// anything. The answers are first gathered in a table that pairs each one with a printable name.
TEST(RecognitionLinks, TheWiringFunctionInstallsEveryHook)
{
    // unique_path swaps each % for a random hex digit, so runs side by side do not share a home.
    const boost::filesystem::path home =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("links-home-%%%%-%%%%");
    boost::filesystem::create_directories(home);
    // Must come before init, so that whatever start-up looks up through HOME lands in the scratch
    // folder; the 1 replaces a value already set.
    setenv("HOME", home.c_str(), 1);
    const std::string program = std::string(TALVO_BINARY_DIR) + "/bin/talvo-batch";
    Talvo::Application::AppInitializer::init(program.c_str());

    Talvo::Utils::Parameters::setRecognitionDataMaker(nullptr);
    // These links are a struct of several callables, so a default-made one clears them together.
    Image::setCcxImageLinks(Image::CcxImageLinks());
    CharacterRecogniser::setLetterStrokes(nullptr);
    Ocr::setStructureTableLinks(nullptr);
    AtomNaming::setSuperAtomLookup(nullptr);
    AtomNaming::setLabelChemistry(nullptr);
    AtomNaming::setSuperAtomCards(nullptr);
    AtomNaming::setCondensedFormulaParser(nullptr);
    AtomNaming::setTextBlockOutline(nullptr);
    CtBuilders::setCtBuilderLinks(nullptr);
    VectorGraphics::Engine::setVgPageLinks(nullptr);

    Talvo::ExtractionEngine::installRecognitionLinks();

    const Image::CcxImageLinks& image = Image::getCcxImageLinks();
    struct Hook {
        const char* name;
        bool installed;
    };
    // The builder links come back as a reference, which cannot be null; the pointer form of
    // dynamic_cast gives null when another implementation is in place, so it serves as the test
    // there.
    const Hook hooks[] = {
        {"Parameters::setRecognitionDataMaker", Talvo::Utils::Parameters::getRecognitionDataMaker() != nullptr},
        {"setCcxImageLinks vectoriser", static_cast<bool>(image.vectoriser)},
        {"setCcxImageLinks glyphReader", static_cast<bool>(image.glyphReader)},
        {"setCcxImageLinks componentVectoriser", static_cast<bool>(image.componentVectoriser)},
        {"CharacterRecogniser::setLetterStrokes", static_cast<bool>(CharacterRecogniser::letterStrokes())},
        {"Ocr::setStructureTableLinks", Ocr::getStructureTableLinks() != nullptr},
        {"AtomNaming::setSuperAtomLookup", AtomNaming::getSuperAtomLookup() != nullptr},
        {"AtomNaming::setLabelChemistry", AtomNaming::labelChemistry() != nullptr},
        {"AtomNaming::setSuperAtomCards", AtomNaming::superAtomCards() != nullptr},
        {"AtomNaming::setCondensedFormulaParser", AtomNaming::condensedFormulaParser() != nullptr},
        {"AtomNaming::setTextBlockOutline", AtomNaming::textBlockOutline() != nullptr},
        {"CtBuilders::setCtBuilderLinks",
         dynamic_cast<const CtBuilders::FixerBuilderLinks*>(&CtBuilders::getCtBuilderLinks()) != nullptr},
        {"VectorGraphics::Engine::setVgPageLinks", VectorGraphics::Engine::getVgPageLinks() != nullptr},
    };
    // EXPECT keeps the loop going, so one missing hook does not hide the next.
    for (const Hook& hook : hooks)
        EXPECT_TRUE(hook.installed) << hook.name << " is not installed";
    // With an error code remove_all does not throw on a file system error, so a failed clean-up
    // cannot fail the test.
    boost::system::error_code ignored;
    boost::filesystem::remove_all(home, ignored);
}
