// stage-dump: loads a document like talvo-batch, runs every page's steps up
// to a state and writes what each step found as JSON.
//
//   stage-dump [talvo-batch options] [--parameters <file>] --until <state> --json <file> <input>
//   stage-dump [talvo-batch options] [--parameters <file>] --until <state> --list <file>
//   stage-dump --rules
//
// A list holds one "<input>\t<json file>" a line. --disable-rule NAME (any
// number) switches a recognition rule off; the rules that fire are printed
// as they do and written to the dump.

#include "RuleSwitches.h"
#include "StageJson.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/document/extraction/ChemicalExtractor.h"
#include "batch/document/extraction/Pipeline.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/frame/Application.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorisation/Vectorizers.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Talvo::Document::Page;
using Talvo::ExtractionEngine::PageChemicalExtractor;
namespace Engine = Talvo::ExtractionEngine;

// The duration of one step, under the state that was announced before the step ran.
struct StateTime {
    int state;
    double seconds;
};

// What was noted while one page ran. The page belongs to its document, so a run can be written
// only while the document's holder exists. Entry i of ruleStates goes with entry i of the page's
// fired-rule log.
struct PageRun {
    Page* page;
    std::vector<StateTime> times;
    std::vector<int> ruleStates; // the state whose step fired each rule of the page's log
};

// The command line after splitting. An until of -1 means that the option was not given, and a
// non-empty error means that the other members may be incomplete. The pointers in rest are those
// of argv, not copies.
struct Arguments {
    int until = -1;
    std::string json;
    std::string parameters;
    std::string list;
    bool rules = false;
    std::vector<char*> rest; // for talvo-batch's parser
    std::string error;
};

// Takes out this tool's own options, written as "--json out.json" or "--json=out.json", and leaves
// the other words in their order for talvo-batch's parser. The first bad option ends the split
// with its error set. Rules are switched off during the split itself, so this has happened before
// the program is initialised.
Arguments splitArguments(int argc, char** argv)
{
    Arguments args;
    args.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--rules") {
            args.rules = true;
            continue;
        }
        std::string value;
        std::string name;
        // An option matches only as the whole word or up to its equals sign, so a longer word that
        // merely starts like one of these passes on to talvo-batch.
        for (const char* option : {"--until", "--json", "--parameters", "--list", "--disable-rule"}) {
            const std::string prefix = std::string(option) + "=";
            if (word == option) {
                if (i + 1 >= argc) {
                    args.error = std::string(option) + " needs a value";
                    return args;
                }
                name = option;
                // The comparison word is a copy made before i moves on, so the remaining passes of
                // this loop still look at the option and cannot mistake its value for another
                // option.
                value = argv[++i];
            } else if (word.compare(0, prefix.size(), prefix) == 0) {
                name = option;
                value = word.substr(prefix.size());
            }
        }
        // Not one of ours. A value that follows a talvo-batch option arrives here as the next word
        // and is passed on in the same way.
        if (name.empty()) {
            args.rest.push_back(argv[i]);
        } else if (name == "--json") {
            args.json = value;
        } else if (name == "--parameters") {
            args.parameters = value;
        } else if (name == "--list") {
            args.list = value;
        } else if (name == "--disable-rule") {
            // An unknown rule name fills args.error, which main reports before anything is loaded.
            if (!Bench::switchOffRule(value, args.error))
                return args;
        } else {
            char* end = nullptr;
            const long state = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number: for "7x" the conversion stops at the x, so *end is
            // not the terminator and the value is refused. The message spells out the upper bound
            // that the enumerator gives here, so the two have to change together.
            if (value.empty() || *end != '\0' || state < 1 || state > Engine::GenericMoleculesConnected) {
                args.error = "--until takes a state from 1 to 13";
                return args;
            }
            args.until = static_cast<int>(state);
        }
    }
    // Listing the rules needs neither a state nor an output, so the checks below are passed over.
    if (args.rules) {
        args.rest.push_back(nullptr);
        return args;
    }
    if (args.error.empty() && args.until < 0)
        args.error = "--until <state> is required";
    // The two sides are equal when both options are missing and also when both are given, so
    // exactly one of them gets through.
    if (args.error.empty() && args.json.empty() == args.list.empty())
        args.error = "either --json <file> or --list <file> is required";
    // Closes the vector like a real argv. The terminator is not an argument, which is why main
    // passes the size less one as the count.
    args.rest.push_back(nullptr);
    return args;
}

// The tuning parameters of the given file in place of the data folder's:
// every name the file does not set reads 0, as in the program.
void useParameterFile(const std::string& path)
{
    Talvo::Utils::Parameters* parameters = Talvo::Utils::ParametersFactory::create();
    // Emptied before the load, so that no earlier value survives for a name the file leaves out.
    parameters->mParameters.clear();
    parameters->load(path.c_str());
}

// Notes the time of every step the page runs.
class StepTimer : public Engine::PageStepObserver {
public:
    // Keeps a reference to the run, which must outlive the observer. The time is filed under the
    // state given to beforeStep; the one given to afterStep is ignored.
    explicit StepTimer(PageRun& run) : mRun(run), mState(0) {}
    void beforeStep(Page*, int state) override { mState = state; }
    void afterStep(Page*, int, double seconds) override { mRun.times.push_back({mState, seconds}); }

private:
    PageRun& mRun;
    int mState;
};

// Prints the rules each step fired on the page as they come, and notes the
// step of each.
class FiredRulePrinter : public Engine::PageStepObserver {
public:
    explicit FiredRulePrinter(PageRun& run) : mRun(run), mState(0) { }
    void beforeStep(Page*, int state) override { mState = state; }
    void afterStep(Page* page, int, double) override
    {
        const Talvo::Rules::FiredRuleLog& log = page->getFiredRules();
        // The length of ruleStates doubles as the count of log entries already handled. With 3
        // states noted and 5 entries in the log after a step, entries 3 and 4 are printed and
        // given this step's state. This relies on the log growing only at its end while the steps
        // run.
        for (size_t i = mRun.ruleStates.size(); i < log.size(); ++i) {
            mRun.ruleStates.push_back(mState);
            std::cout << "rule fired: page " << page->getId() << ", " << PageChemicalExtractor::getStateName(mState)
                      << ": " << log[i].rule << " " << log[i].object << ": " << log[i].change << "\n";
        }
    }

private:
    PageRun& mRun;
    int mState;
};

// The page's steps up to the target, keeping its intermediate data.
PageRun runPage(Page* page, int target)
{
    PageRun run{page, {}, {}};
    // A page already at the target is neither drawn nor stepped. Its run stays empty, so the dump
    // shows no times for it and gives state 0 to any rules in its log.
    if (page->getState() >= target)
        return run;
    {
        // The sink lives only for this block, around the drawing, and points at the page's own
        // log, where rules from the loading may already stand.
        const Talvo::Rules::FiredRuleSink sink(&page->getFiredRules());
        page->rasterize(false);
    }
    // The rules that fired while the input loaded or the page was drawn
    // (the scan clean-up): state 0.
    const Talvo::Rules::FiredRuleLog& loaded = page->getFiredRules();
    for (const Talvo::Rules::FiredRule& fired : loaded)
        std::cout << "rule fired: page " << page->getId() << ", loading: " << fired.rule << " " << fired.object << ": "
                  << fired.change << "\n";
    // One 0 for each entry present so far. This has to come before the steps: it lines the states
    // up with the log and makes the printer start after these entries instead of printing them
    // again under the first step.
    run.ruleStates.assign(loaded.size(), 0);
    StepTimer timer(run);
    FiredRulePrinter printer(run);
    // Both observers write into the local run, which is complete when the call returns. Each keeps
    // its own copy of the current state, so neither depends on the order in which they are called.
    PageChemicalExtractor::runSteps(page, static_cast<Engine::StateType>(target), {&timer, &printer});
    return run;
}

// The rules that fired on the page: the step, the rule, what it acted on and
// the change.
void writeFiredRules(Bench::JsonWriter& json, const PageRun& run)
{
    const Talvo::Rules::FiredRuleLog& log = run.page->getFiredRules();
    json.key("rules_fired");
    json.beginArray();
    for (size_t i = 0; i < log.size(); ++i) {
        json.beginObject();
        // The log can be longer than the noted states when the page was already at the target and
        // no step was observed; such entries count as loading, state 0.
        json.field("state", i < run.ruleStates.size() ? run.ruleStates[i] : 0);
        json.field("rule", log[i].rule);
        json.field("object", log[i].object);
        json.field("change", log[i].change);
        json.endObject();
    }
    json.endArray();
}

void writeBox(Bench::JsonWriter& json, const BasicBox<int>& box)
{
    json.box(box.xMin, box.yMin, box.xMax, box.yMax);
}

void writeBoxes(Bench::JsonWriter& json, const char* name, const std::vector<BasicBox<int>>& boxes)
{
    json.key(name);
    json.beginArray();
    for (const BasicBox<int>& box : boxes)
        writeBox(json, box);
    json.endArray();
}

// The column and block nodes of the layout tree: level, kind and box, in
// tree order.
void writeLayoutNodes(Bench::JsonWriter& json, const KESTO_box_node* root)
{
    json.key("layout_nodes");
    json.beginArray();
    // An explicit stack in place of recursion; a missing root leaves it empty and the array is
    // written as [].
    std::vector<const KESTO_box_node*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        const KESTO_box_node* node = stack.back();
        stack.pop_back();
        // Nodes of other levels are not written, but those above 3 are still passed through to
        // reach the nodes below them. The walk does not go below a level 3 node.
        if (node->level == 3 || node->level == 4) {
            json.beginObject();
            json.field("level", static_cast<int>(node->level));
            json.field("kind", static_cast<int>(node->kind));
            json.key("box");
            writeBox(json, node->box);
            json.endObject();
        }
        if (node->level > 3) {
            std::vector<const KESTO_box_node*> children;
            for (const KESTO_box_node* c = node->firstChild; c; c = c->next)
                children.push_back(c);
            // Pushed last child first, because the stack hands back the latest entry. Children A,
            // B, C go on as C, B, A, so A and everything under it is written before B.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    json.endArray();
}

// Writes a text page as nested blocks, lines, words and characters, each with its box and text. A
// page that has no such text gives an empty object, so the key is there in either case.
void writeTextPage(Bench::JsonWriter& json, const char* name, Ocr::TextPage* textPage)
{
    json.key(name);
    if (!textPage) {
        json.beginObject();
        json.endObject();
        return;
    }
    json.beginObject();
    json.field("graphical_blocks", textPage->graphicalBlockCount());
    json.key("blocks");
    json.beginArray();
    for (int i = 0; i < textPage->blockCount(); ++i) {
        const Ocr::TextBlock* block = textPage->getBlock(i);
        json.beginObject();
        json.field("index", i);
        json.key("box");
        writeBox(json, block->GetBBox());
        json.field("molecules", static_cast<int>(block->getMolecules().size()));
        json.key("rgroup_definitions");
        json.beginObject();
        // The definitions become an object of their own, with the first part of each pair as key
        // and the second as value.
        for (const auto& definition : block->getRgroupDefinitions())
            json.field(definition.first, definition.second);
        json.endObject();
        json.key("lines");
        json.beginArray();
        for (const Ocr::TextLine& line : block->lines) {
            json.beginObject();
            json.key("box");
            writeBox(json, line.GetBBox());
            json.key("words");
            json.beginArray();
            for (const Ocr::TextWord& word : line.words) {
                json.beginObject();
                json.key("box");
                writeBox(json, word.GetBBox());
                json.field("text", word.getText());
                json.key("chars");
                json.beginArray();
                for (const Ocr::TextChar& character : word.chars) {
                    json.beginObject();
                    json.key("box");
                    writeBox(json, character.GetBBox());
                    json.field("text", character.getText());
                    json.endObject();
                }
                json.endArray();
                json.endObject();
            }
            json.endArray();
            json.field("text", line.getText());
            json.endObject();
        }
        json.endArray();
        json.field("text", block->getText());
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// Writes each string of the store under its index, with the superatom text and the recognised text
// side by side, the enclosing box and the list of character boxes.
void writeStrings(Bench::JsonWriter& json, const char* name, const SuperStrings& strings)
{
    json.key(name);
    json.beginArray();
    for (int i = 0; i < strings.size(); ++i) {
        json.beginObject();
        json.field("index", i);
        json.field("text", strings.getSuperatomString(i));
        json.field("recognised", strings.getRecognisedString(i));
        json.key("box");
        writeBox(json, strings.getEnclosingBox(i));
        json.key("char_boxes");
        json.beginArray();
        for (const BasicBox<int>& box : strings.CharBoxArray(i))
            writeBox(json, box);
        json.endArray();
        json.field("flags", static_cast<int>(strings.getFlags(i)));
        json.field("code", strings.getCode(i));
        json.endObject();
    }
    json.endArray();
}

// The composed bonds of one build: style, width, box and axis, and each
// piece with its ends, box and width.
void writeComposedBonds(Bench::JsonWriter& json, const char* name, const ComposedBondBuilders::ComposedBondStore* bonds)
{
    json.key(name);
    json.beginArray();
    // A null store is tested in the loop condition, so it yields an empty array just as a store
    // without bonds does.
    for (int i = 0; bonds && i < bonds->size(); ++i) {
        const ComposedBondBuilders::ComposedBond& bond = bonds->get(i);
        json.beginObject();
        json.field("id", bond.getId());
        json.field("style", bond.mStyle);
        json.field("width", bond.mWidth);
        json.key("box");
        writeBox(json, bond.mBox);
        json.key("axis");
        // box() serves here only to write four numbers in a row. They are the two end points, x
        // and y of the first and then of the second, so the first x can be the larger one. The
        // ends of the pieces are written in the same way.
        json.box(bond.mSection.first.x, bond.mSection.first.y, bond.mSection.second.x, bond.mSection.second.y);
        json.key("pieces");
        json.beginArray();
        for (const ComposedBondBuilders::ComposingLine* piece : bond.mComposingLines) {
            json.beginObject();
            json.field("id", piece->getId());
            json.key("ends");
            json.box(piece->mSection.first.x, piece->mSection.first.y, piece->mSection.second.x,
                     piece->mSection.second.y);
            json.key("box");
            writeBox(json, piece->mBox);
            json.field("width", piece->mWidth);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

// A page that is neither a document page nor an image page counts as an object page.
const char* kindOf(const Page* page)
{
    return page->isDocumentPage() ? "document" : page->isImagePage() ? "image" : "object";
}

// Writes everything known of one page. The keys of the page object do not depend on how far the
// steps got: data that does not exist is written as 0, an empty array or an empty object, so that
// dumps taken at different states can be compared key by key.
void writePage(Bench::JsonWriter& json, const PageRun& run)
{
    Page* page = run.page;
    json.beginObject();
    json.field("kind", kindOf(page));
    json.field("id", page->getId());
    // A document page has no parent to ask, and -1 stands for that.
    json.field("parent", page->isDocumentPage() ? -1 : page->getParentPage()->getId());
    json.field("state", page->getState());
    const Bitmap& bitmap = page->getBitmap();
    json.field("width", bitmap.getWidth());
    json.field("height", bitmap.getHeight());
    json.field("resolution", bitmap.getResolution());

    json.key("seconds");
    json.beginArray();
    for (const StateTime& time : run.times) {
        json.beginObject();
        json.field("state", time.state);
        json.field("name", PageChemicalExtractor::getStateName(time.state));
        json.field("seconds", time.seconds);
        json.endObject();
    }
    json.endArray();

    // Object pages are not asked for extraction data. A null here runs through the rest of the
    // function: the image, the layout, both text pages, the strings and the bonds then take their
    // empty forms.
    Talvo::ExtractionData::ExtractionDataHolder* data =
        page->isObjectPage() ? nullptr : page->getExtractionDataHolder();
    Image::CcxImage* image = data ? data->mpCcxImage : nullptr;
    json.key("group_sizes");
    json.beginObject();
    // The keys are the group numbers as text, "0", "1" and so on up to GroupCount, with size 0 for
    // each group when there is no image.
    for (int group = 0; group < Image::GroupCount; ++group)
        json.field(std::to_string(group), image ? image->size(static_cast<Image::CcxGroupId>(group)) : 0);
    json.endObject();
    json.field("component_count", image ? image->componentCount() : 0);
    // One record per component: box inclusive, code the recognised character
    // (254: not recognised).
    json.key("components");
    json.beginArray();
    if (image)
        for (const CCX& component : image->components()) {
            json.beginObject();
            json.field("index", component.index);
            json.key("box");
            // Less one because the last column and row belong to the component: an xmin of 10 and
            // a width of 5 give an x max of 14.
            json.box(component.xmin, component.ymin, component.xmin + component.width - 1,
                     component.ymin + component.height - 1);
            json.field("surface", component.surface);
            json.field("contours", static_cast<int>(component.nc));
            json.field("group", component.group);
            json.field("region_kind", component.regionKind);
            json.field("region_index", component.regionIndex);
            // Goes through unsigned char first, since where char is signed a code of 254 would
            // otherwise be written as -2.
            json.field("code", static_cast<int>(static_cast<unsigned char>(component.character)));
            // Vectors of a vectorised component: kind, ends, width, score, free flags.
            if (component.isVectorized()) {
                // Present only for vectorised components, so a reader of the dump has to allow for
                // the key being absent.
                json.key("vectors");
                json.beginArray();
                for (const Vectorizers::Vector& v : component.vectors()) {
                    json.beginObject();
                    json.field("kind", static_cast<int>(v.kind));
                    json.key("ends");
                    // The start and the end of the centre line, not a sorted box. The free flags
                    // below follow the same order, start and then end.
                    json.box(v.centre.first.x, v.centre.first.y, v.centre.second.x, v.centre.second.y);
                    json.field("width", v.width);
                    json.field("score", v.score);
                    json.field("free_start", v.freeStart ? 1 : 0);
                    json.field("free_end", v.freeEnd ? 1 : 0);
                    json.endObject();
                }
                json.endArray();
            }
            json.endObject();
        }
    json.endArray();

    const RegionDetection* layout = data ? data->mpRegionDetection : nullptr;
    json.key("regions");
    json.beginObject();
    // Stands in for the lists of a missing layout, so that the five keys are still written, each
    // with an empty array.
    const std::vector<BasicBox<int>> none;
    writeBoxes(json, "text_blocks", layout ? layout->textBlocks : none);
    writeBoxes(json, "graphical", layout ? layout->graphicalRegions : none);
    writeBoxes(json, "noninterpretable", layout ? layout->noninterpretableRegions : none);
    writeBoxes(json, "text_words", layout ? layout->textWords : none);
    writeBoxes(json, "text_lines", layout ? layout->textLines : none);
    json.endObject();
    json.key("region_counts");
    json.beginObject();
    json.field("graphical", layout ? layout->getGraphicalBlockCount() : 0);
    json.field("noninterpretable", layout ? layout->getNoninterpretableVectorGraphicalBlockCount() : 0);
    json.field("text", layout ? layout->getTextBlockCount() : 0);
    json.endObject();
    writeLayoutNodes(json, layout ? layout->getRoot() : nullptr);

    writeTextPage(json, "ocr_text_page", data ? data->mpOcrTextPage : nullptr);
    writeTextPage(json, "document_text_page", data ? data->mpDocumentTextPage : nullptr);
    // With a temporary as the other choice the conditional yields a value, so the page's strings
    // are copied for the call. The copy lasts until the call returns, which is as long as the
    // reference parameter needs it.
    writeStrings(json, "page_strings", data ? data->mPageStrings : SuperStrings());
    writeStrings(json, "special_graphics_strings", data ? data->mSpecialGraphicsStrings : SuperStrings());
    writeComposedBonds(json, "dashed_bonds", data ? &data->mDashedBondStore : nullptr);
    writeComposedBonds(json, "wavy_bonds", data ? &data->mWavyBondStore : nullptr);
    // Taken from the page and not from the extraction data, so object pages report their tables
    // too.
    json.field("structure_tables", static_cast<int>(page->getChemStrucTables().size()));
    writeFiredRules(json, run);
    json.endObject();
}

bool writeDump(const std::string& path, const std::string& input, int until, const std::vector<PageRun>& runs)
{
    // Binary mode keeps the line end a single byte on Windows as well.
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    Bench::JsonWriter json(out);
    json.beginObject();
    json.field("input", input);
    json.field("until", until);
    json.field("until_name", PageChemicalExtractor::getStateName(until));
    json.key("pages");
    json.beginArray();
    for (const PageRun& run : runs)
        writePage(json, run);
    json.endArray();
    json.endObject();
    out << '\n';
    // Closed before the stream is tested, because closing flushes the last buffered bytes and a
    // failure there, such as a full disk, shows only afterwards.
    out.close();
    return static_cast<bool>(out);
}

// The rules that fired while the input loaded go first in the log of the
// page they ran for: the first image page, else the first page.
void giveLoadRules(Talvo::Document::Document* document, const Talvo::Rules::FiredRuleLog& atLoad)
{
    // Without a page there is no log to receive the rules, and getDocumentPage(0) below needs one.
    if (atLoad.empty() || document->getPageCount() == 0)
        return;
    Page* first = document->getDocumentPage(0);
    Page* page = first->getImagePageCount() > 0 ? first->getImagePage(0) : first;
    Talvo::Rules::FiredRuleLog& log = page->getFiredRules();
    // Inserted at the front, and before any page runs: runPage gives state 0 to whatever the log
    // holds when its steps begin, so entries added in front later would shift the log against the
    // noted states.
    log.insert(log.begin(), atLoad.begin(), atLoad.end());
}

// Loads one input, runs its selected pages and writes the dump; throws
// Exceptions::BaseException.
void dumpInput(const boost::filesystem::path& input, const std::string& jsonPath, int until)
{
    Talvo::Document::DocumentManager* manager =
        Utility::BaseSingletonFactory<Talvo::Document::DocumentManager>::create();
    // Each input gets a holder of its own, which is destroyed on both ways out: in the catch block
    // before the error goes on, and at the end after success.
    Talvo::Document::DocumentHolder* holder = manager->Create();
    try {
        Talvo::Document::Document* document = holder->GetDocument();
        Talvo::Rules::FiredRuleLog atLoad;
        {
            // Collects into a local log, since the page that is to receive the rules is known only
            // after the load. The block ends the sink before the log is handed over.
            const Talvo::Rules::FiredRuleSink sink(&atLoad);
            Talvo::Io::DocumentLoaderFactory::create()->load(input, document);
        }
        giveLoadRules(document, atLoad);

        std::vector<PageRun> runs;
        // Each document page is followed by its image pages and then its object pages, and the
        // dump keeps this order. Selection is tested page by page, so a selected image page runs
        // even if the page that holds it is not selected.
        for (int i = 0; i < document->getPageCount(); ++i) {
            Page* page = document->getDocumentPage(i);
            if (page->isSelected())
                runs.push_back(runPage(page, until));
            for (int k = 0; k < page->getImagePageCount(); ++k)
                if (page->getImagePage(k)->isSelected())
                    runs.push_back(runPage(page->getImagePage(k), until));
            for (int k = 0; k < page->getObjectPageCount(); ++k)
                if (page->getObjectPage(k)->isSelected())
                    runs.push_back(runPage(page->getObjectPage(k), until));
        }
        // Written once all pages have run, while the holder still keeps them. If a step throws, no
        // dump is written for this input.
        if (!writeDump(jsonPath, input.string(), until, runs))
            throw Exceptions::BaseException(Exceptions::CannotWriteOutputFile, jsonPath);
    } catch (...) {
        manager->Destroy(holder);
        throw;
    }
    manager->Destroy(holder);
}

// Every "<input>\t<json file>" line of the list in one process, so that a
// bench of many images loads the program's data once.
void dumpList(const std::string& listPath, int until)
{
    // The inputs are handled one after another, and an exception from one ends the whole list;
    // dumps finished before it stay on disk.
    std::ifstream list(listPath);
    if (!list)
        throw Exceptions::BaseException(Exceptions::CannotReadInputFile, listPath);
    std::string line;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        if (line.empty())
            continue;
        // Both sides of the tab must have text. In "a.png<tab>a.json" the tab is at 5, so the
        // input is the first 5 characters and the output starts at 6; a line that ends with its
        // tab is refused.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
            throw Exceptions::BaseException(Exceptions::CannotReadInputFile, listPath);
        dumpInput(line.substr(0, tab), line.substr(tab + 1), until);
    }
}

} // namespace

// Bad arguments and the rule listing are dealt with before the program is initialised. After that,
// each path ends through ExitHandler, whether the dumps succeeded or failed.
int main(int argc, char** argv)
{
    using Utility::Handlers::ExitHandler;
    Arguments args = splitArguments(argc, argv);
    if (!args.error.empty()) {
        std::cerr << "stage-dump: " << args.error << "\n"
                  << "usage: stage-dump [talvo-batch options] [--parameters <file>] [--disable-rule <rule>]... "
                     "--until <state> (--json <file> <input> | --list <file>)\n"
                     "       stage-dump --rules\n";
        return 64;
    }
    if (args.rules) {
        Bench::printRules(std::cout);
        return 0;
    }
    try {
        Talvo::Application::AppInitializer::init(static_cast<int>(args.rest.size()) - 1, args.rest.data());
        // Comes after the initialisation and before the first input is loaded, so that every page
        // runs with the same parameters.
        if (!args.parameters.empty())
            useParameterFile(args.parameters);
        Options::OptionStore* store = Options::OptionStoreFactory::create();
        if (!args.list.empty()) {
            dumpList(args.list, args.until);
        } else {
            if (store->mInputFiles.empty())
                throw Exceptions::BaseException(Exceptions::NoInputFile, Exceptions::Warning);
            // With --json only the first input file is dumped; --list is the way to several.
            dumpInput(store->mInputFiles.front(), args.json, args.until);
        }
    } catch (const Exceptions::BaseException& error) {
        // The program's own errors keep their code, while other standard exceptions are reported
        // as internal errors.
        ExitHandler::exit(error.mErrorCode, error.what());
    } catch (const std::exception& error) {
        ExitHandler::exit(Exceptions::InternalError, error.what());
    }
    ExitHandler::exit(Exceptions::Succeeded, true, "");
}
