#include "batch/document/extraction/RecognitionLinks.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/SuperStringParser.h"
#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/ItemStoreBuilder.h"
#include "batch/document/extraction/VgPageLinks.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/fixers/FixerBuilderLinks.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/CharacterRecogniser.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/Parameters.h"
#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/SuperAtomCards.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"

#include <memory>

namespace Talvo {
namespace ExtractionEngine {

namespace {

// A text block's outline: the four corners of its box.
bool textBlockOutline(const Ocr::TextBlock* block, BasicFourPointsBox<int>& outline)
{
    if (!block)
        return false;
    const BasicBox<int> box = block->GetBBox();
    outline.corner1 = BasicPoint<int>(box.xMin, box.yMin);
    outline.corner2 = BasicPoint<int>(box.xMax, box.yMin);
    outline.corner3 = BasicPoint<int>(box.xMax, box.yMax);
    outline.corner4 = BasicPoint<int>(box.xMin, box.yMax);
    return true;
}

} // namespace

void installRecognitionLinks()
{
    // settings <- ocr: the recogniser's tables load with the parameters.
    Utils::Parameters::setRecognitionDataMaker(&Utils::RecognitionTables::make);

    // imageanalysis <- vectorisation, ocr: the classification vectorises
    // and reads glyphs, the layout vectorises big components.
    Image::CcxImageLinks imageLinks;
    imageLinks.vectoriser = [](Image::CcxImage* image, Image::CcxGroupMask mask, bool nonInterpretable) {
        image->vectorize(mask, nonInterpretable);
    };
    imageLinks.glyphReader = [](CCX* component) { component->CalcChar(); };
    imageLinks.componentVectoriser = [](CCX* component, Image::CcxImage* image) { component->vectorize(image, false); };
    Image::setCcxImageLinks(imageLinks);

    // ocr <- ctbuilders: a letter read inside a line leaves the line's vectors.
    CharacterRecogniser::setLetterStrokes(&CtBuilders::BondLineItemStoreBuilder::takeOutLetterStrokes);
    // ocr <- document: text blocks tell the structure tables they label.
    Ocr::setStructureTableLinks(&ExtractionData::documentStructureTableLinks());

    // structuretable <- chemtext: the superatom database and the label readers.
    AtomNaming::setSuperAtomLookup(&SuperAtomInfo::databaseLookup());
    AtomNaming::setLabelChemistry(&SuperAtomInfo::labelChemistry());
    AtomNaming::setSuperAtomCards(&SuperAtomInfo::databaseCards());
    AtomNaming::setCondensedFormulaParser(&parseCondensedFormula);
    // structuretable <- ocr: a text block's outline, for the lines drawn
    // from a table to the blocks that define its labels.
    AtomNaming::setTextBlockOutline(&textBlockOutline);

    // ctbuilders <- fixers, vectorgraphics: perceivers, fixers, group reading.
    CtBuilders::setCtBuilderLinks(std::unique_ptr<CtBuilders::CtBuilderLinks>(new CtBuilders::FixerBuilderLinks()));

    // vectorgraphics <- document: the page's records, text, layout and tables.
    VectorGraphics::Engine::setVgPageLinks(&documentVgPageLinks());
}

} // namespace ExtractionEngine
} // namespace Talvo
