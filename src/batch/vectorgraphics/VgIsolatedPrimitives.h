#pragma once

// Strokes of a structure candidate with both ends free: found, clustered,
// typed as charge signs, dashed or broken lines or parallel pairs, and
// replaced by primitives the structure builders read.

#include "batch/vectorgraphics/VgElements.h"

#include <list>

namespace VectorGraphics {
namespace Interpreters {

class VgIsolatedPrimitiveGroupTypeCalculator {
public:
    VgIsolatedPrimitiveGroupTypeCalculator() = default;
    explicit VgIsolatedPrimitiveGroupTypeCalculator(Groups::VgGroup* owner) : mpGroup(owner) { }

    bool isNegativeCharge();
    bool isPositiveCharge();
    bool isDashedLine();
    bool isBrokenLine();
    // References at the first member (true) or the last: the nearest close
    // character's box and the nearest end of the nearest other close primitive.
    void calcReferences(bool first, BasicPoint<float>& point, BasicBox<float>& box);
    void makeJointLine();
    void makeMidLine();

    Groups::VgGroup* mpGroup = nullptr;                             // not owned
    const std::list<Primitives::VgPrimitive*>* mpMembers = nullptr; // the group's members
    Primitives::VgType mType = Primitives::UntypedPrimitive;
    Primitives::VgPrimitive mJointLine;
    Primitives::VgPrimitive mMidLine;
};

class VgIsolatedPrimitiveGroup {
public:
    explicit VgIsolatedPrimitiveGroup(Groups::VgGroup* owner) : mpGroup(owner), mCalculator(owner) { }

    // An empty cluster takes any primitive; otherwise one near, parallel and
    // of like length to a member.
    bool add(Primitives::VgPrimitive* primitive);
    void calcType();

    Groups::VgGroup* mpGroup = nullptr;           // not owned
    std::list<Primitives::VgPrimitive*> mMembers; // not owned
    Primitives::VgPrimitive* mpResult = nullptr;  // the last primitive filed
    VgIsolatedPrimitiveGroupTypeCalculator mCalculator;
};

class VgAnalyzer {
public:
    // Every candidate group in slot order.
    void analyzeGroups();
    void analyzeGroup(Groups::VgGroup* group);
    void detectIsolatedPrimitives();
    void groupIsolatedPrimitives();
    // Inserts in the isolated-primitive order; true when inserted.
    bool insertIsolated(Primitives::VgPrimitive* primitive);
    // The isolated-primitive order: by x centre, within 4 by y centre.
    static bool comesBefore(const Primitives::VgPrimitive* a, const Primitives::VgPrimitive* b);
    void clear();

    Groups::VgGroup* mpGroup = nullptr;
    // Kept as a sequence: the order is not transitive, so no ordered set.
    std::list<Primitives::VgPrimitive*> mIsolated;
    std::list<VgIsolatedPrimitiveGroup> mIsolatedGroups;
};

} // namespace Interpreters
} // namespace VectorGraphics
