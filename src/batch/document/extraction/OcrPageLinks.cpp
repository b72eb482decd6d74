// The character recogniser's page form: it reads the page's current
// extraction data, hands the characters of drawings to its page strings and
// the strokes of letters read inside lines to the installed taker.

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/ocr/CharacterRecogniser.h"

CharacterRecogniser::CharacterRecogniser(Talvo::Document::Page* page) : mpPage(page)
{
    Talvo::ExtractionData::ExtractionDataHolder* record = page ? page->getExtractionDataHolder() : nullptr;
    if (!record)
        return;
    mParts.image = record->mpCcxImage;
    mParts.layout = record->mpRegionDetection;
    mParts.textPage = record->mpOcrTextPage;
    SuperStrings* strings = &record->mPageStrings;
    mParts.pageStrings = [strings](const MI_CharBox* boxes, int count) { strings->createSuperAtomInfo(boxes, count); };
    if (page->isImagePage()) {
        auto parser = std::make_shared<ChemicalFormulas::ChemicalFormulaParser>();
        mParts.standAloneText = [parser](const std::string& text, const std::vector<BasicBox<int>>& boxes) {
            return ChemicalFormulas::readsAsWholeMolecule(*parser, text, boxes);
        };
    }
    mParts.letterStrokes = letterStrokes();
}
