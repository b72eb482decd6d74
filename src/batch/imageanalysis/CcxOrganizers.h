#pragma once

// Organizers walk some input groups, ask one question per component and move
// every component that answers yes into their target group. The listener
// creates them by kind; the questions are in CcxDetectors.cpp.

#include <list>
#include <memory>

#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxMetrics.h"

namespace Image {

class CcxNeighbourListener;

enum CcxOrganizerEnumType : int {
    AromaticRingCircleDetectorType = 0,
    CharacterClassifiedAsGraphicsDetectorType = 1,
    CharacterClassifiedAsLineDetectorType = 2,
    DashClassifiedAsCharacterDetectorType = 3,
    GraphicsClassifiedAsCharacterDetectorType = 4,
    LineClassifiedAsCharacterDetectorType = 5,
    NoiseDetectorType = 6,
    PageSeparatorDetectorType = 7,
    ParenthesisDetectorType = 8,
    ReactionArrowDetectorType = 9,
    SquareBracketDetectorType = 10,
    TableDetectorType = 11,
    UnderlinedTextDetectorType = 12,
    NoOrganizerType = 13
};

template <typename T> class BaseCcxOrganizer {
public:
    BaseCcxOrganizer(std::list<int> inputGroups, int targetGroup);
    virtual ~BaseCcxOrganizer() = default;

    virtual void clear() { inputs.clear(); }
    // Walks the input groups in order; true when a component moved.
    virtual bool organize();
    virtual bool doOrganize() { return false; }
    virtual void preOrganize() {}
    virtual void postOrganize() {}

    CcxGroupManager* groups = nullptr;                          // not owned
    CcxImageMetricsListener<T>* imageMetricsListener = nullptr; // not owned
    CcxFeaturesListener<T>* featuresListener = nullptr;         // not owned
    CcxNeighbourListener* neighbourListener = nullptr;          // not owned
    CCX* current = nullptr;
    std::list<CcxGroupIdIter> inputs;
    int target;
};

#define TALVO_CCX_ORGANIZER(Name)                                                                                  \
    template <typename T> class Name : public BaseCcxOrganizer<T> {                                                  \
    public:                                                                                                        \
        Name(std::list<int> inputGroups, int targetGroup) : BaseCcxOrganizer<T>(inputGroups, targetGroup) {}     \
        bool doOrganize() override;                                                                                \
    };
TALVO_CCX_ORGANIZER(AromaticRingCircleDetector)
TALVO_CCX_ORGANIZER(CharacterClassifiedAsGraphicsDetector)
TALVO_CCX_ORGANIZER(CharacterClassifiedAsLineDetector)
TALVO_CCX_ORGANIZER(DashClassifiedAsCharacterDetector)
TALVO_CCX_ORGANIZER(LineClassifiedAsCharacterDetector)
TALVO_CCX_ORGANIZER(NoiseDetector)
TALVO_CCX_ORGANIZER(PageSeparatorDetector)
TALVO_CCX_ORGANIZER(ReactionArrowDetector)
TALVO_CCX_ORGANIZER(SquareBracketDetector)
TALVO_CCX_ORGANIZER(TableDetector)
TALVO_CCX_ORGANIZER(UnderlinedTextDetector)
#undef TALVO_CCX_ORGANIZER

template <typename T> class GraphicsClassifiedAsCharacterDetector : public BaseCcxOrganizer<T> {
public:
    GraphicsClassifiedAsCharacterDetector(std::list<int> inputGroups, int targetGroup)
        : BaseCcxOrganizer<T>(inputGroups, targetGroup)
    {
    }
    void preOrganize() override;
    bool doOrganize() override;

    // Set by preOrganize before any component is judged.
    int sizeThreshold = 0;
    int longVectorLength = 0;
    int minVectorLength = 0;
};

// Pairs opening and closing parentheses with its own walk and moves each
// pair itself.
template <typename T> class ParenthesisDetector : public BaseCcxOrganizer<T> {
public:
    struct Entry {
        CCX* ccx = nullptr;
        CCX* partner = nullptr;
    };

    ParenthesisDetector() : BaseCcxOrganizer<T>({}, -1) {}

    void clear() override
    {
        BaseCcxOrganizer<T>::clear();
        openings.clear();
        closings.clear();
        threshold = 0;
    }
    bool organize() override;
    // Files the pairs as small as letters with the letters again when a
    // later detector took them for lines or graphics; true when one moved.
    bool keepLetterPairs();
    // Keeps the list in ascending order of box centres; equal centres keep
    // their arrival order.
    static void insert(std::list<Entry>& entries, CCX* component);

    std::list<Entry> openings;
    std::list<Entry> closings;
    int threshold = 0;
};

template <typename T> class CcxOrganizerListener {
public:
    CcxOrganizerListener() = default;
    ~CcxOrganizerListener();
    CcxOrganizerListener(const CcxOrganizerListener&) = delete;
    CcxOrganizerListener& operator=(const CcxOrganizerListener&) = delete;

    // Makes the organizer of that kind current: the same kind is reused; any
    // other kind deletes the current one; a kind outside 0..12 leaves none.
    void createCcxOrganizer(CcxOrganizerEnumType kind);
    bool organize(CcxOrganizerEnumType kind);
    // The page's parenthesis detector, created when missing.
    BaseCcxOrganizer<T>* getParenthesisDetector();

    BaseCcxOrganizer<T>* organizer = nullptr; // owned
    CcxOrganizerEnumType kind = NoOrganizerType;
    CcxGroupManager* groups = nullptr;                          // not owned
    CcxImageMetricsListener<T>* imageMetricsListener = nullptr; // not owned
    CcxFeaturesListener<T>* featuresListener = nullptr;         // not owned
    CcxNeighbourListener* neighbourListener = nullptr;          // not owned
    BaseCcxOrganizer<T>* parenthesisDetector = nullptr;         // owned

private:
    void equip(BaseCcxOrganizer<T>* made);
};

extern template class BaseCcxOrganizer<int>;
extern template class CcxOrganizerListener<int>;
extern template class AromaticRingCircleDetector<int>;
extern template class CharacterClassifiedAsGraphicsDetector<int>;
extern template class CharacterClassifiedAsLineDetector<int>;
extern template class DashClassifiedAsCharacterDetector<int>;
extern template class GraphicsClassifiedAsCharacterDetector<int>;
extern template class LineClassifiedAsCharacterDetector<int>;
extern template class NoiseDetector<int>;
extern template class PageSeparatorDetector<int>;
extern template class ParenthesisDetector<int>;
extern template class ReactionArrowDetector<int>;
extern template class SquareBracketDetector<int>;
extern template class TableDetector<int>;
extern template class UnderlinedTextDetector<int>;

} // namespace Image
