// The vector data of a component: it lives with the vectoriser that fills it.

#include <algorithm>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/settings/Parameters.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

void destroyVectorData(CcxVectorData* data)
{
    delete data;
}

// Expects data that exists; CCX::vectorCount is the variant that copes with a component without
// any.
int countVectors(const CcxVectorData* data)
{
    return static_cast<int>(data->vectors.size());
}

// Appends to the output and leaves what it already holds.
void vectorShapes(const CcxVectorData* data, std::vector<CcxVectorShape>& out)
{
    for (const Vectorizers::Vector& vector : data->vectors) {
        CcxVectorShape shape;
        shape.length = vector.centre.length;
        shape.first = vector.centre.first;
        shape.second = vector.centre.second;
        shape.width = vector.width;
        shape.kind = vector.kind;
        shape.horizontal = vector.centre.hasHorizontalDirection();
        shape.vertical = vector.centre.hasVerticalDirection();
        shape.freeStart = vector.freeStart;
        shape.freeEnd = vector.freeEnd;
        out.push_back(shape);
    }
}

// Declared ahead because makeVectorData takes its address; the definition sits in a later unnamed
// namespace, which is the same one within a translation unit.
bool sectionMeetsVectors(const CcxVectorData* data, int tests, const BasicPoint<int>& p1, const BasicPoint<int>& p2,
                         int distance);
void reverseVectors(CcxVectorData* data);

// The deleter carries the counting, shape, meeting and reversing functions besides the destroying
// one, so whoever holds the pointer can reach them without the definition of CcxVectorData.
CcxVectorDataPtr makeVectorData()
{
    return CcxVectorDataPtr(new CcxVectorData(), CcxVectorDataDeleter{&destroyVectorData, &countVectors, &vectorShapes,
                                                                      &sectionMeetsVectors, &reverseVectors});
}

} // namespace

int CCX::vectorCount() const
{
    return vectorData ? static_cast<int>(vectorData->vectors.size()) : 0;
}

// A component without data yields one list shared by all such components and emptied on each call,
// so vectors put into it are lost. Use addVector to add to a component that may have no data.
std::list<Vectorizers::Vector>& CCX::vectors()
{
    if (vectorData)
        return vectorData->vectors;
    static std::list<Vectorizers::Vector> none;
    none.clear();
    return none;
}

const std::list<Vectorizers::Vector>& CCX::vectors() const
{
    static const std::list<Vectorizers::Vector> none;
    return vectorData ? vectorData->vectors : none;
}

// Replaces the contents of the output, unlike the GetVectors methods of CcxImage, which append.
void CCX::getVectors(std::list<Vectorizers::Vector>& out) const
{
    out.clear();
    if (vectorData)
        out = vectorData->vectors;
}

// Creating the data here also makes the component count as vectorised: a later vectorize without
// again returns at once and keeps the added vectors.
void CCX::addVector(const Vectorizers::Vector& vector)
{
    if (!vectorData)
        vectorData = makeVectorData();
    vectorData->vectors.push_back(vector);
}

void CCX::vectorize(Image::CcxImage* image, bool again)
{
    vectorize(image, again, nullptr);
}

// The existence of vectorData, not the number of vectors, records that the work was done, so a
// component that yielded nothing is not tried again unless again is set.
void CCX::vectorize(Image::CcxImage* image, bool again, const Vectorizers::ContourTolerances* tolerances)
{
    if (vectorData && !again)
        return;
    if (vectorData)
        clearVectors();
    else
        vectorData = makeVectorData();
    Vectorizers::CcxVectorizerFactory::create()->vectorize(this, image, tolerances);
}

// Takes the vectoriser from the factory and gives it only the component. The image must have been
// set on that same instance beforehand, as CcxImage::vectorize does.
void CCX::fixVectors()
{
    if (!vectorData)
        return;
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    vectorizer->setCcx(this);
    vectorizer->fixVectors();
}

// Empties the data but keeps it allocated, so vectorize without again still sees the component as
// done. After destroyVectors it would start afresh.
void CCX::clearVectors()
{
    if (!vectorData)
        return;
    vectorData->breakPoints.clear();
    vectorData->sectionGraph.Clear();
    vectorData->vectors.clear();
}

void CCX::destroyVectors()
{
    vectorData.reset();
}

namespace {

bool sectionsParallel(const Vectorizers::Section& s, const Vectorizers::Section& v, int distance)
{
    using Vectorizers::SectionPairMetrics;
    const int shorter = std::min(s.length, v.length);
    // A negative distance makes the tolerance relative. For lengths 20 and 50, distance 10 allows
    // 8 between the lines and distance -1 allows 14.
    const float tolerance = distance < 0 ? 0.7f * shorter : 0.8f * distance;
    if (SectionPairMetrics::lineDistance(s, v) > tolerance)
        return false;
    // The allowed shift is half the shorter section but at least 5; the longer section is passed
    // first, or s when the lengths are equal.
    const int shift = std::max(5, static_cast<int>(0.5 * shorter));
    const bool shifted = v.length > s.length ? SectionPairMetrics::areShifted(v, s, shift)
                                             : SectionPairMetrics::areShifted(s, v, shift);
    if (shifted)
        return false;
    // Sections up to length 4 (squared 16) skip the direction test, since a few pixels give no
    // dependable direction.
    return s.squaredLength < 17 || v.squaredLength < 17 || s.hasSameDirection(v, 14);
}

// The sign of the cross product tells the side of the line through s, and 0 means on it. For s
// from (0, 0) to (10, 0), the point (5, 3) gives 30 and (5, -3) gives -30. Widening before
// multiplying keeps long sections from overflowing.
long long sideOf(const Vectorizers::Section& s, const BasicPoint<int>& p)
{
    return static_cast<long long>(s.second.x - s.first.x) * (p.y - s.first.y)
           - static_cast<long long>(s.second.y - s.first.y) * (p.x - s.first.x);
}

// Runs from cheap tests to dearer ones. The midpoints must be closer than half the longer section,
// rounded: for length 20 a distance of 9 passes and 10 fails. An end of v lying exactly on the
// line counts as crossing it.
bool sectionsCross(const Vectorizers::Section& s, const Vectorizers::Section& v, int distance)
{
    const BasicPoint<int> ms((s.first.x + s.second.x) / 2, (s.first.y + s.second.y) / 2);
    const BasicPoint<int> mv((v.first.x + v.second.x) / 2, (v.first.y + v.second.y) / 2);
    if (ms.distance(mv) >= static_cast<int>(0.5 * std::max(s.length, v.length) + 0.5))
        return false;
    const long long side1 = sideOf(s, v.first);
    const long long side2 = sideOf(s, v.second);
    if ((side1 > 0 && side2 > 0) || (side1 < 0 && side2 < 0))
        return false;
    // The distance serves twice, as the least angle and, scaled by 0.6, as the limit for v's
    // midpoint: at 10 the angle must be at least 10 and the midpoint less than 6 from s.
    if (Vectorizers::SectionPairMetrics::angle(s, v) < distance)
        return false;
    return Vectorizers::SectionMetrics::pointDistance(s, mv) < static_cast<int>(0.6 * distance);
}

// Bit 2 of tests asks for parallel vectors and bit 8 for crossing ones; other bits have no effect.
// The first match ends the search, and without vectors the answer is false.
bool sectionMeetsVectors(const CcxVectorData* data, int tests, const BasicPoint<int>& p1, const BasicPoint<int>& p2,
                         int distance)
{
    const Vectorizers::Section s(p1, p2);
    const BasicBox<int> sBox(p1, p2);
    for (const Vectorizers::Vector& vector : data->vectors) {
        const Vectorizers::Section& v = vector.centre;
        // The box check is a quick rejection for positive distances only; a relative, negative
        // distance has to compare s with each vector.
        if (distance >= 1 && sBox.Abs_Dist(BasicBox<int>(v.first, v.second)) > distance)
            continue;
        if ((tests & 2) && sectionsParallel(s, v, distance))
            return true;
        if ((tests & 8) && sectionsCross(s, v, distance))
            return true;
    }
    return false;
}

// Reverses the order of the list; the ends of each vector stay as they are.
void reverseVectors(CcxVectorData* data)
{
    data->vectors.reverse();
}

} // namespace

// ---------------------------------------------------------------- the image's vectors

namespace {

// The iterator advances from the current component after the visit, so a visitor should not move
// or remove components.
template <typename Visit> void forEachMember(Image::CcxImage& image, Image::CcxGroupMask mask, Visit visit)
{
    Image::CcxGroupMaskIter it(mask);
    for (image.first(it); image.getCcx(it); image.next(it))
        visit(*image.getCcx(it));
}

} // namespace

namespace Image {

void CcxImage::vectorize(CcxGroupMask mask, bool nonInterpretable)
{
    try {
        // This is a shared setting that stays in force after the call, so both cases write it
        // explicitly. If setting it fails, vectorising goes on with the value already there.
        Talvo::Utils::Parameters::set(Talvo::Utils::Param::MaxLineScoreMargin, nonInterpretable ? 10 : 0);
    } catch (...) {
        // The parameters were reported when they failed to load.
    }
    auto graphical = [](const CCX& component) { return component.regionKind == 1 || component.regionKind == 2; };
    // Vectorising moves no component, so the character size is worked out once.
    const CcxImageMetricsMeta::Hold hold;
    forEachMember(*this, mask, [&](CCX& component) {
        // A Characters component takes part only with regionKind 1 or 2, other groups always do.
        // Passing true discards vectors from an earlier run.
        if (component.group != Characters || graphical(component))
            component.vectorize(this, true);
    });
    // The fixers measure the components' ink on this image, and only in
    // this pass: the vectoriser outlives the image.
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    vectorizer->setImage(this);
    forEachMember(*this, mask, [&](CCX& component) {
        // Narrower than the first pass: both conditions must hold, so a graphical component still
        // in Characters is vectorised but not fixed.
        if (component.group != Characters && graphical(component))
            component.fixVectors();
    });
    vectorizer->setImage(nullptr);
}

void CcxImage::destroyVectors(CcxGroupMask mask)
{
    forEachMember(*this, mask, [](CCX& component) { component.destroyVectors(); });
}

void CcxImage::GetVectors(CcxGroupMask mask, std::list<Vectorizers::Vector>& out) const
{
    // The cast is there because the iteration helper takes a mutable image; the visitor only
    // reads.
    forEachMember(const_cast<CcxImage&>(*this), mask, [&](CCX& component) {
        for (const Vectorizers::Vector& vector : component.vectors())
            out.push_back(vector);
    });
}

void CcxImage::GetVectors(CcxGroupMask mask, std::list<std::list<Vectorizers::Vector>>& out) const
{
    forEachMember(const_cast<CcxImage&>(*this), mask, [&](CCX& component) {
        // Components without vectors add no empty list, so positions in the output do not match
        // positions among the components.
        if (component.vectorCount() > 0)
            out.push_back(component.vectors());
    });
}

// Covers all components whatever their group. The image is set once for the loop and withdrawn
// afterwards, because the vectoriser outlives it.
void CcxImage::RearrangeVectors(Talvo::Document::Page*)
{
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    vectorizer->setImage(this);
    for (CCX& component : mCcxs) {
        vectorizer->setCcx(&component);
        vectorizer->changeToReactionArrow(10, 5);
    }
    vectorizer->setImage(nullptr);
}

} // namespace Image
