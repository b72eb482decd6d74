#pragma once

// The process-wide component vectoriser and the vector data it fills in a
// component: break points, section graph and vectors.

#include <list>
#include <vector>
#include <memory>

#include "batch/geometry/BasicBox.h"
#include "batch/vectorisation/ContourBrPoints.h"
#include "batch/vectorisation/Section.h"
#include "batch/vectorisation/SectionGraph.h"
#include "batch/vectorisation/Vector.h"
#include "batch/vectorisation/VectorFixers.h"
#include "utility/BaseSingletonFactory.h"

class CCX;
namespace Image {
class CcxImage;
}

namespace Vectorizers {

// The polygon and fraction tolerances of one vectorisation.
struct ContourTolerances {
    int garbageScore;    // a line piece scoring at most this is garbage
    int polygonMaxError; // the last polygon level's error, as the parameter
    // The values of the parameters; throws as Parameters::get does.
    static ContourTolerances fromParameters();
};

class CcxVectorizer {
public:
    CcxVectorizer();
    ~CcxVectorizer();
    CcxVectorizer(const CcxVectorizer&) = delete;
    CcxVectorizer& operator=(const CcxVectorizer&) = delete;

    void setImage(Image::CcxImage* image) { mpImage = image; }
    void setCcx(CCX* ccx) { mpCcx = ccx; }
    Image::CcxImage* getImage() const { return mpImage; }
    CCX* getCcx() const { return mpCcx; }

    // Null tolerances: the parameters'.
    void vectorize(CCX* ccx, Image::CcxImage* image, const ContourTolerances* tolerances = nullptr);
    void fixVectors();
    void changeToReactionArrow(int angleTolerance, int distanceTolerance);

    CcxVectorizerFixers& getFixers() { return *mpFixers; }

private:
    void buildPolygon();
    void buildFractions();
    void createEdges();
    void buildVectors();
    // others: every vector that may touch v's ends or lie on it, in list
    // order; the rest neither cut v nor take its free ends.
    void splitVector(std::list<Vector>::iterator v, const std::vector<std::list<Vector>::iterator>& others);
    // How far from v's box a vector's end may lie and still touch v's end or
    // lie on v for splitVector.
    int splitReach(const Vector& v) const;
    void removeShortCrossingVectors();
    void calcVectorScore();
    int charSize(bool recompute) const;
    // Widest component without line fractions that becomes one dot vector.
    int dotLimit() const;

    CCX* mpCcx;                                // not owned
    Image::CcxImage* mpImage;                  // not owned
    const ContourTolerances* mpTolerances;     // during vectorize only; null: the parameters'
    std::unique_ptr<CcxVectorizerFixers> mpFixers;
};

// The process-wide vectoriser: create() makes it on first use, destroy()
// at shutdown.
class CcxVectorizerFactory : public Utility::BaseSingletonFactory<CcxVectorizer> {
};

} // namespace Vectorizers

struct CcxVectorData {
    std::list<Vectorizers::ContourBrPoints> breakPoints;
    Vectorizers::SectionGraph sectionGraph;
    std::list<Vectorizers::Vector> vectors;
};
