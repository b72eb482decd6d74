#pragma once

// The vectoriser's values held in a component's vector data, and the
// process-wide component vectoriser. Vectors, the section graph and the
// vectoriser's steps are still to come.

#include <list>

#include "batch/geometry/BasicBox.h"
#include "batch/vectorisation/ContourBrPoints.h"
#include "batch/vectorisation/Section.h"
#include "utility/BaseSingletonFactory.h"

class CCX;
namespace Image {
class CcxImage;
}

namespace Vectorizers {

// One stroke of a component.
class Vector {
public:
    enum Kind { Line = 1, WedgeFirst = 2, WedgeSecond = 4, Arrow1 = 8, Arrow2 = 16, Arrow3 = 32 };

    Vector() : firstEnd(0), secondEnd(0), width(-1), kind(Line) {}
    explicit Vector(const Section& centre) : centre(centre), firstEnd(0), secondEnd(0), width(-1), kind(Line) {}

    Section centre;
    unsigned char firstEnd;  // flag of the centre section's first end
    unsigned char secondEnd; // flag of its second end
    int width;               // -1 unknown
    int kind;                // Kind bits
};

class SectionGraph {
public:
    void Clear() {}
};

class CcxVectorizer {
public:
    CcxVectorizer() : mpImage(nullptr), mpCcx(nullptr) {}

    void setImage(Image::CcxImage* image) { mpImage = image; }
    void setCcx(CCX* ccx) { mpCcx = ccx; }
    Image::CcxImage* getImage() const { return mpImage; }
    CCX* getCcx() const { return mpCcx; }

    void vectorize(CCX* ccx, Image::CcxImage* image);
    void fixVectors();
    void changeToReactionArrow(int length, int width);

private:
    Image::CcxImage* mpImage; // not owned
    CCX* mpCcx;               // not owned
};

// The process-wide vectoriser: create() makes it on first use.
class CcxVectorizerFactory : public Utility::BaseSingletonFactory<CcxVectorizer> {
};

} // namespace Vectorizers

struct CcxVectorData {
    std::list<Vectorizers::ContourBrPoints> breakPoints;
    Vectorizers::SectionGraph sectionGraph;
    std::list<Vectorizers::Vector> vectors;
};
