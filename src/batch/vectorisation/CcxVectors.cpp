// The vector data of a component: it lives with the vectoriser that fills it.

#include "batch/imageanalysis/Ccx.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

void destroyVectorData(CcxVectorData* data)
{
    delete data;
}

CcxVectorDataPtr makeVectorData()
{
    return CcxVectorDataPtr(new CcxVectorData(), CcxVectorDataDeleter{&destroyVectorData});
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
