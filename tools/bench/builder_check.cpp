// builder-check: runs the structure builder alone on item layouts (labels
// and lines as a drawing gives them) and writes what the page's molecules
// become as an SDfile, one record per table, named by the layout's source.
//
//   builder-check <layout file> > out.sdf
//
// Layout records (tests/data/ctbuilders/items.txt):
//   molecule <index> <source> <heavy atoms>
//   label <id> <code> <text> <xMin> <yMax> <xMax> <yMin> then one box per character
//   line <id> <x1> <y1> <x2> <y2> <startFree> <endFree> ...
//   dash <x1> <y1> <x2> <y2>   one stroke of a hashed or dashed bond
//   end
// The strokes are composed into bonds as the vector route composes its
// merged dashes, before the build.

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/ctbuilders/ComposedBondBuilder.h"
#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/frame/Application.h"
#include "molgraph/mdl/MdlFormat.h"

#include <fstream>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The primitive type of one stroke of a dashed bond; the item store takes
// no line from it.
const int kMergedDashType = 15;

struct Layout {
    std::string source;
    std::list<std::string> texts;
    std::list<BasicBox<int>> boxes;
    std::list<std::vector<BasicBox<int>>> characterBoxes;
    std::vector<CtBuilders::PrimitiveLine> lines;
};

BasicBox<int> readBox(std::istringstream& in)
{
    BasicBox<int> box;
    in >> box.xMin >> box.yMax >> box.xMax >> box.yMin;
    return box;
}

bool readLayouts(const char* path, std::vector<Layout>& layouts)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string kind;
        line >> kind;
        if (kind == "molecule") {
            layouts.emplace_back();
            int index = 0;
            line >> index >> layouts.back().source;
        } else if (kind == "label" && !layouts.empty()) {
            int id = 0, code = 0;
            std::string label;
            line >> id >> code >> label;
            Layout& layout = layouts.back();
            layout.texts.push_back(label);
            layout.boxes.push_back(readBox(line));
            std::vector<BasicBox<int>> characters;
            for (size_t i = 0; i < label.size(); ++i)
                characters.push_back(readBox(line));
            layout.characterBoxes.push_back(characters);
        } else if (kind == "line" && !layouts.empty()) {
            int id = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, startFree = 1, endFree = 1;
            line >> id >> x1 >> y1 >> x2 >> y2 >> startFree >> endFree;
            CtBuilders::PrimitiveLine primitive;
            primitive.mVgType = 0;
            primitive.mPoints = {BasicPoint<float>(static_cast<float>(x1), static_cast<float>(y1)),
                                 BasicPoint<float>(static_cast<float>(x2), static_cast<float>(y2))};
            primitive.mFirstEndOpen = startFree != 0;
            primitive.mLastEndOpen = endFree != 0;
            layouts.back().lines.push_back(primitive);
        } else if (kind == "dash" && !layouts.empty()) {
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            line >> x1 >> y1 >> x2 >> y2;
            CtBuilders::PrimitiveLine primitive;
            primitive.mVgType = kMergedDashType;
            primitive.mPoints = {BasicPoint<float>(x1, y1), BasicPoint<float>(x2, y2)};
            layouts.back().lines.push_back(primitive);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: builder-check <layout file>\n";
        return 64;
    }
    std::vector<Layout> layouts;
    if (!readLayouts(argv[1], layouts)) {
        std::cerr << "builder-check: cannot read " << argv[1] << "\n";
        return 66;
    }
    char* initArgs[] = {argv[0], nullptr};
    Talvo::Application::AppInitializer::init(1, initArgs);
    CtBuilders::CtBuilder* builder = CtBuilders::CtBuilderFactory::create();
    CtBuilders::CtItemStore items;
    CtBuilders::CtItemGroupStore groups;
    builder->setCtItemStore(items);
    builder->setCtItemGroupStore(groups);
    const ComposedBondBuilders::ComposedBondStore none;
    ComposedBondBuilders::ComposedBondBuilder composer;
    for (const Layout& layout : layouts) {
        SuperStrings strings;
        strings.createSuperAtomInfo(layout.texts, layout.boxes, layout.characterBoxes);
        // The bonds refer to the strokes: both stores live through the build.
        ComposedBondBuilders::ComposingLineStore strokes;
        ComposedBondBuilders::ComposedBondStore dashed;
        composer.setComposingLineStore(strokes);
        composer.setComposedBondStore(dashed);
        composer.buildDashedBonds(layout.lines, 16);
        builder->build(strings, layout.lines, 16, dashed, none);
        Talvo::Document::Document document;
        Talvo::Document::Page* page = document.addPage();
        for (const ChemStrucTable& table : builder->getChemStrucTableStore())
            page->getChemStrucTables().push_back(table);
        Talvo::ExtractionData::PageExtractionDataBuilder::build(page);
        const std::list<CT::InterpretedMolCT>& molecules = page->getPageExtractionDataHolder()->getMolecules();
        for (const CT::InterpretedMolCT& molecule : molecules) {
            std::ostringstream out;
            IO::Mdl::MdlMolfileWriter writer;
            writer.setStream(out);
            writer.setMolCT(const_cast<CT::InterpretedMolCT&>(molecule), true);
            if (!writer.writeMolecule())
                continue;
            std::string molfile = out.str();
            // The first line is the record's name.
            molfile = layout.source + molfile.substr(molfile.find('\n'));
            std::cout << molfile << "> <tables>\n" << molecules.size() << "\n\n$$$$\n";
        }
        if (molecules.empty())
            std::cout << layout.source << "\n  empty\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n"
                      << "> <tables>\n0\n\n$$$$\n";
    }
    builder->setCtItemStore(nullptr);
    builder->setCtItemGroupStore(nullptr);
    return 0;
}
