#pragma once

// The page extraction state machine, its trace and the document driver.

#include "batch/document/extraction/Pipeline.h"

#include "batch/geometry/BasicBox.h"

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace Ocr {
class TextPage;
}

namespace Talvo {
namespace Document {
class Page;
}

namespace ExtractionEngine {

// The kinds of page a step acts on (the pages column of the step tables).
enum PageKinds : int {
    OnImagePages = 1,
    OnDocumentPages = 2,
    OnObjectPages = 4,
    OnDocumentAndImagePages = OnDocumentPages | OnImagePages,
    OnAllPages = OnDocumentPages | OnImagePages | OnObjectPages
};

// Told before and after each step of a page's state loop, whether or not the
// step acts on the page's kind.
class PageStepObserver {
public:
    virtual ~PageStepObserver() = default;
    // The page is in state and its step comes next.
    virtual void beforeStep(Document::Page* page, int state) = 0;
    // state: the page's state once the step ran, before it advances (the
    // target when component extraction failed); seconds: the step's time.
    virtual void afterStep(Document::Page* page, int state, double seconds) = 0;
};

class PageChemicalExtractor {
public:
    static void extractUntilState(Document::Page* page, StateType target);
    // The steps of extractUntilState alone: the state loop, telling the
    // observers around each step, then the finishing steps; no trace, and
    // the page is neither rasterised nor released.
    static void runSteps(Document::Page* page, StateType target, const std::vector<PageStepObserver*>& observers);
    // Whether a step of the pages column acts on the page.
    static bool actsOn(int pages, const Document::Page* page);

    static bool extractConnectedComponents(Document::Page* page);
    static void segmentPage(Document::Page* page);
    static void classifyConnectedComponents(Document::Page* page);
    static void buildDashedBonds(Document::Page* page);
    static void buildWavyBonds(Document::Page* page);
    static void extractVectors(Document::Page* page);
    static void doOCR(Document::Page* page);
    static void correctSuperatoms(Document::Page* page);
    static void recognizeBlocks(Document::Page*) {}
    static void noStep(Document::Page*) {}
    static void buildCTs(Document::Page* page);
    static void parseGenericText(Document::Page* page);
    static void connectMoleculesToGenericTextBlocks(Document::Page* page);
    static void buildExtractionData(Document::Page* page);
    static void markUnselectedMolecules(Document::Page* page);
    static void checkExtractionData(Document::Page* page);
    static void fixExtractionData(Document::Page* page);
    // Marks the structures no drawing shows faulty, with a warning naming
    // the page, the drawing and the structure.
    static void markUnsoundMolecules(Document::Page* page);
    static void extractEmbeddedObjects(Document::Page* page);

    // Labels of one structure table for the matching below.
    struct TableLabels {
        std::vector<std::string> generic;
        std::vector<std::string> unrecognised;
        BasicBox<int> imageBox;
    };
    typedef std::vector<std::vector<std::vector<int>>> MatchTable;

    // Cell (i, j): label matches are the generic labels of table i that
    // block j defines with a count above 0; string matches the
    // unrecognised labels of table i that contain a name block j defines.
    static void matchMoleculesToGenericTextBlocks(const std::vector<TableLabels>& tables, Ocr::TextPage& textPage,
                                                  MatchTable& labelMatches, MatchTable& stringMatches);
    // The block with the best positive score nearest to the table (earliest
    // on ties, never at 100000 or more); -1 when none.
    static int chooseTextBlock(const TableLabels& table, int tableIndex, Ocr::TextPage& textPage,
                               const MatchTable& labelMatches, const MatchTable& stringMatches);

    // "Unknown" outside 0 to 14.
    static const char* getStateName(int state);

private:
    // Runs the step of the page's state when it acts on the page's kind;
    // false when component extraction failed.
    static bool runStep(Document::Page* page);
    static void segmentVectorGraphics(Document::Page* page);
    static void segmentImage(Document::Page* page);
    static void classifyComponents(Document::Page* page);
    // The rules run once a picture's components are classified.
    struct ReadingDirectionRules;
};

} // namespace ExtractionEngine

namespace Tracers {

// Composes the log lines of one run of the page state machine.
class PageChemicalExtractorTracer : public ExtractionEngine::PageStepObserver {
public:
    // The pages an end-of-step trace applies to.
    enum TracedPages { AllPages, SubPages };

    explicit PageChemicalExtractorTracer(Document::Page* page)
        : mpPage(page), mStartTime(0), mEndTime(0), mStepStart(0)
    {
    }

    void beforeStep(Document::Page* page, int state) override;
    void afterStep(Document::Page* page, int state, double seconds) override;

    void start();
    void end();
    void traceStartState(int state);
    void traceEndStep(int state, time_t stepStart);

    void streamPageText(std::ostringstream& out, bool start);
    void traceStartStatePageLoaded();
    void traceNoninterpretableVectorGraphicsImagePage();
    void traceEndStatePageLoaded();
    void traceEndStateCcxExtracted();
    void traceEndStatePageSegmented();
    void traceEndStateCcxClassified();
    void traceEndStateDashedBondBuilt();
    void traceEndStateWavyBondBuilt();
    void traceEndStateOCRDone();
    void traceEndStateBlocksRecognized();
    void traceNothing() {}

    // Writes the stream's text (to standard output as well with toStdout)
    // and empties it.
    static void writeMessage(std::ostringstream& out, bool toStdout);
    // "1 hour 2 min 3 sec" without the zero parts but the seconds.
    static std::string formatTime(time_t start, time_t end);
    static void increaseIndent();
    static void decreaseIndent();

private:
    Document::Page* mpPage; // not owned
    time_t mStartTime;
    time_t mEndTime;
    time_t mStepStart;
};

} // namespace Tracers
} // namespace Talvo
