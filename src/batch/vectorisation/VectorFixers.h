#pragma once

// Corrections of a component's finished vectors: narrow wedges back to
// lines, broken lines joined, and a line with its arrow head merged.

#include "batch/vectorisation/Vector.h"

struct CcxVectorData;

namespace Vectorizers {

class BaseCcxVectorizerDataFixer {
public:
    virtual ~BaseCcxVectorizerDataFixer() = default;
    void setData(CcxVectorData* data) { mpData = data; }
    CcxVectorData* getData() const { return mpData; }
    virtual void fix();

protected:
    virtual void init() {}
    virtual void fixVector(Vector&) {}

    CcxVectorData* mpData = nullptr; // not owned
};

class NarrowWedgeFixer : public BaseCcxVectorizerDataFixer {
public:
    // Limits until init() reads the page metrics.
    int widthLimit = 7;
    int shortWidthLimit = 9;
    int shortLengthLimit = 7;

    void fixVector(Vector& v) override;

protected:
    void init() override;
};

class BrokenLineFixer : public BaseCcxVectorizerDataFixer {
public:
    void fix() override;
};

struct VectorPairMerger {
    static bool mergeToArrow(Vector& line, const Vector& head, Vector::ItemType kind);
    static bool areMergeable(const Vector& a, const Vector& b, int tolerance);
    // 0 start-start, 1 start-end, 2 end-start, 3 end-end (a's end first).
    static int nearestEnds(const Vector& a, const Vector& b);
    // a runs from its far end to b's far end, with the far ends' flags.
    static void joinFarEnds(Vector& a, const Vector& b);
};

struct CcxVectorizerFixers {
    BrokenLineFixer brokenLine;
    NarrowWedgeFixer narrowWedge;
};

} // namespace Vectorizers
