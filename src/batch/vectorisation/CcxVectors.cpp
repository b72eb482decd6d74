// The vector data of a component: it lives with the vectoriser that fills it.

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/settings/Parameters.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

void destroyVectorData(CcxVectorData* data)
{
    delete data;
}

int countVectors(const CcxVectorData* data)
{
    return static_cast<int>(data->vectors.size());
}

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
        out.push_back(shape);
    }
}

CcxVectorDataPtr makeVectorData()
{
    return CcxVectorDataPtr(new CcxVectorData(), CcxVectorDataDeleter{&destroyVectorData, &countVectors, &vectorShapes});
}

} // namespace

int CCX::vectorCount() const
{
    return vectorData ? static_cast<int>(vectorData->vectors.size()) : 0;
}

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

void CCX::getVectors(std::list<Vectorizers::Vector>& out) const
{
    out.clear();
    if (vectorData)
        out = vectorData->vectors;
}

void CCX::addVector(const Vectorizers::Vector& vector)
{
    if (!vectorData)
        vectorData = makeVectorData();
    vectorData->vectors.push_back(vector);
}

void CCX::vectorize(Image::CcxImage* image, bool again)
{
    if (vectorData && !again)
        return;
    if (vectorData)
        clearVectors();
    else
        vectorData = makeVectorData();
    Vectorizers::CcxVectorizerFactory::create()->vectorize(this, image);
}

void CCX::fixVectors()
{
    if (!vectorData)
        return;
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    vectorizer->setCcx(this);
    vectorizer->fixVectors();
}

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

// ---------------------------------------------------------------- the image's vectors

namespace {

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
        Talvo::Utils::ParametersFactory::create()->setParameter("MaxLineScoreMargin", nonInterpretable ? 10 : 0);
    } catch (...) {
        // The parameters were reported when they failed to load.
    }
    auto graphical = [](const CCX& component) { return component.regionKind == 1 || component.regionKind == 2; };
    forEachMember(*this, mask, [&](CCX& component) {
        if (component.group != Characters || graphical(component))
            component.vectorize(this, true);
    });
    forEachMember(*this, mask, [&](CCX& component) {
        if (component.group != Characters && graphical(component))
            component.fixVectors();
    });
}

void CcxImage::destroyVectors(CcxGroupMask mask)
{
    forEachMember(*this, mask, [](CCX& component) { component.destroyVectors(); });
}

void CcxImage::GetVectors(CcxGroupMask mask, std::list<Vectorizers::Vector>& out) const
{
    forEachMember(const_cast<CcxImage&>(*this), mask, [&](CCX& component) {
        for (const Vectorizers::Vector& vector : component.vectors())
            out.push_back(vector);
    });
}

void CcxImage::GetVectors(CcxGroupMask mask, std::list<std::list<Vectorizers::Vector>>& out) const
{
    forEachMember(const_cast<CcxImage&>(*this), mask, [&](CCX& component) {
        if (component.vectorCount() > 0)
            out.push_back(component.vectors());
    });
}

void CcxImage::RearrangeVectors(Talvo::Document::Page*)
{
    Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
    vectorizer->setImage(this);
    for (CCX& component : mCcxs) {
        vectorizer->setCcx(&component);
        vectorizer->changeToReactionArrow(10, 5);
    }
}

} // namespace Image
