#pragma once

#include <cstdint>
#include <vector>

// The holders of the compiled-in arrays. They sit in a namespace of their
// own: the batch program has an unrelated PeriodicTable class.
namespace CT {
namespace Tables {
namespace detail {

struct IsotopeRecord {
    std::int32_t mAtomicNumber;
    std::int32_t mMassNumber;
    double mExactMass;
};

class ElementTable {
public:
    static const char* const mElementSymbols[119];
};

class NuclearTable {
public:
    static const double mNaturalWeights[104];
    static const std::int32_t mMostCommonIsotope[104];
    static const IsotopeRecord mIsotopeWeights[];
    static const int mIsotopeCount;
};

class PeriodicTable {
public:
    static const std::uint8_t mBondingElectrons[111];
    static const std::uint8_t mBondingOrbitalsMin[111];
    static const std::uint8_t mBondingOrbitalsMax[111];

    static int size() { return 111; }
    static void initValences();
    static const std::vector<std::vector<int>>& valences() { return mValences; }

private:
    static std::vector<std::vector<int>> mValences;
};

} // namespace detail
} // namespace Tables
} // namespace CT
