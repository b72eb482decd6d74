#pragma once

// Grouping of a page's lines, curves and placed characters into touching
// groups, the detectors that move groups which are no structure drawing out
// of the candidate class, and the merging of non-interpretable graphics.

#include "batch/vectorgraphics/VgElements.h"

#include <list>

namespace Ocr {
class TextBlock;
class TextChar;
class TextPage;
} // namespace Ocr

namespace VectorGraphics {
namespace Interpreters {

class VgGroupBuilder {
public:
    // Lines, then curves, each into the first candidate group it touches.
    void addPrimitives();
    void addPrimitive(Primitives::VgPrimitive* primitive);
    // Lowers the end-open flags of line ends joined within each candidate.
    void detectTouchingPrimitives();
    // True when some candidate group took a character of the block.
    bool addCharacters(Ocr::TextBlock* block);
    // Moves the characters that touch the group out of the collection.
    bool addCharacters(Groups::VgGroup& group, std::list<Ocr::TextChar*>& characters);
    void mergeTouchingGroups();

    std::list<Ocr::TextBlock*> mPostponedBlocks; // not owned
};

class VgGroupOrganizer {
public:
    VgGroupOrganizer() = default;
    explicit VgGroupOrganizer(int targetClass) : mTargetClass(targetClass) { }
    VgGroupOrganizer(const VgGroupOrganizer&) = delete;
    VgGroupOrganizer& operator=(const VgGroupOrganizer&) = delete;
    virtual ~VgGroupOrganizer() = default;

    // Moves every group of the source class that qualifies to the target class.
    void organize();
    virtual bool doOrganize(Groups::VgGroup*) { return false; }

    int32_t mSourceClass = 0;
    int32_t mTargetClass = 0;
};

class VgTableDetector : public VgGroupOrganizer {
public:
    VgTableDetector() : VgGroupOrganizer(Groups::TableGroupClass) { }
    bool doOrganize(Groups::VgGroup* group) override;
};

class VgBoxDetector : public VgGroupOrganizer {
public:
    VgBoxDetector() : VgGroupOrganizer(Groups::BoxGroupClass) { }
    bool doOrganize(Groups::VgGroup* group) override;
};

class VgSeparatorDetector : public VgGroupOrganizer {
public:
    VgSeparatorDetector() : VgGroupOrganizer(Groups::SeparatorGroupClass) { }
    bool doOrganize(Groups::VgGroup* group) override;
};

class VgNoninterpretableDetector : public VgGroupOrganizer {
public:
    VgNoninterpretableDetector() : VgGroupOrganizer(Groups::NoninterpretableGroupClass) { }
    bool doOrganize(Groups::VgGroup* group) override;
};

class VgNarrowShapeDetector : public VgGroupOrganizer {
public:
    VgNarrowShapeDetector() : VgGroupOrganizer(Groups::NarrowShapeGroupClass) { }
    bool doOrganize(Groups::VgGroup* group) override;
};

// The five detectors in their order: box, table, separator, narrow shape,
// non-interpretable.
void classifyGroups();

// The group class manager, made on first use.
Groups::VgGroupClassManager& groupClasses();

} // namespace Interpreters

namespace GroupHandlers {

class VgNoninterpretableHandler {
public:
    void mergeCloseGroups();
    void mergeCloseUnclassifiedGroups();
    void mergeCloseNoninterpretableGroups();
    void reviewBoundingBoxes();

    Ocr::TextPage* mpTextPage = nullptr; // not owned; the page's text
};

} // namespace GroupHandlers
} // namespace VectorGraphics
