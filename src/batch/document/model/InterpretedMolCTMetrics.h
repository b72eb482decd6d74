#pragma once

// Drawing measures of interpreted connection tables: per molecule label
// character sizes and drawn bond lines, cached for the current page, with
// page aggregates. -1 means not computed yet.

#include "batch/document/model/InterpretedMolCT.h"
#include "utility/BaseSingletonFactory.h"

#include <map>

namespace CT {
namespace Metrics {

class InterpretedMolCTMetrics {
public:
    explicit InterpretedMolCTMetrics(const InterpretedMolCT* molecule = nullptr) : mpMolecule(molecule) {}
    virtual ~InterpretedMolCTMetrics() = default;

    void calcLetters();
    void calcBondLineLength();
    void calcBondLineWidth();

    const InterpretedMolCT* mpMolecule; // not owned
    int mLetterCount = -1;
    float mLetterSize = -1;
    float mAverageBondLength = -1;
    int mLineCount = -1;
    int mTwoFreeCount = -1;
    int mOneFreeCount = -1;
    int mNoFreeCount = -1;
    float mLineLength = -1;
    float mTwoFreeLength = -1;
    float mOneFreeLength = -1;
    float mNoFreeLength = -1;
    float mLineWidth = -1;
};

class InterpretedMolCTMetricsListener {
public:
    typedef std::map<const InterpretedMolCT*, InterpretedMolCTMetrics> MapType;

    InterpretedMolCTMetricsListener() = default;
    virtual ~InterpretedMolCTMetricsListener() = default;

    void calcBondLine();
    // Empties the map and marks the page aggregates not computed.
    void reset();
    // Null when the molecule has no record.
    InterpretedMolCTMetrics* find(const InterpretedMolCT* molecule);

    MapType& getMetrics() { return mMetrics; }
    const MapType& getMetrics() const { return mMetrics; }

    int mLineCount = -1;
    int mTwoFreeCount = -1;
    int mOneFreeCount = -1;
    int mNoFreeCount = -1;
    float mLineLength = -1;
    float mTwoFreeLength = -1;
    float mOneFreeLength = -1;
    float mNoFreeLength = -1;

private:
    MapType mMetrics;
};

class InterpretedMolCTMetricsListenerFactory : public Utility::BaseSingletonFactory<InterpretedMolCTMetricsListener> {
};

// Angle at atom a between b and c in degrees; -1 when an atom is missing or
// b or c lies within 5 of a.
template <typename T>
T degAngle(const MolCT& molecule, int a, int b, int c);

// Average bond length after fitting the molecule into the rectangle; -1
// when the molecule's atoms share one point.
template <typename T>
T measureAverageBondLengthInBounds(const MolCT& molecule,
                                   const typename Graphics::GraphicsTraits<T>::RectangleType& rect);

} // namespace Metrics
} // namespace CT
