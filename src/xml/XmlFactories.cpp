/*
 * Creates the Xerces readers and writers, keeps each in a static list and deletes it on request.
 * The returned pointer stays owned by its list, so callers give it back through destroy and never
 * delete it themselves.
 */
#include "xml/XmlFactories.h"

#include <algorithm>

#include "xml/XercesXmlReader.h"
#include "xml/XercesXmlWriter.h"

namespace Xml {
namespace Factories {

std::list<Base::BaseXmlReader*> XmlReaderFactory::mReaders;
std::list<Base::BaseXmlWriter*> XmlWriterFactory::mWriters;

namespace {

template <typename T>
void destroyListed(std::list<T*>& objects, T* object)
{
    if (!object)
        return;
    // Comparing addresses first means that a pointer already destroyed, and so no longer listed,
    // is not deleted twice.
    auto found = std::find(objects.begin(), objects.end(), object);
    if (found == objects.end())
        return;
    objects.erase(found);
    delete object;
}

template <typename T>
void destroyAll(std::list<T*>& objects)
{
    while (!objects.empty()) {
        T* object = objects.front();
        // Taken off the list before the delete, so the list never holds a dead pointer.
        objects.pop_front();
        delete object;
    }
}

} // namespace

Base::BaseXmlReader* XmlReaderFactory::create(Base::BaseXmlHandlerImp* handlerImp)
{
    // Without an exception object, a failure shows only in the results of read and in hasFailed.
    auto* reader = new Drivers::Xerces::XercesXmlReader(nullptr);
    reader->setHandlerImp(handlerImp);
    mReaders.push_back(reader);
    return reader;
}

void XmlReaderFactory::destroy(Base::BaseXmlReader* reader)
{
    destroyListed(mReaders, reader);
}

void XmlReaderFactory::destroy()
{
    destroyAll(mReaders);
}

Base::BaseXmlWriter* XmlWriterFactory::create()
{
    auto* writer = new Drivers::Xerces::XercesXmlWriter(nullptr);
    mWriters.push_back(writer);
    return writer;
}

void XmlWriterFactory::destroy(Base::BaseXmlWriter* writer)
{
    destroyListed(mWriters, writer);
}

void XmlWriterFactory::destroy()
{
    destroyAll(mWriters);
}

} // namespace Factories
} // namespace Xml
