#pragma once

#include <list>

#include "xml/XmlBase.h"

namespace Xml {
namespace Factories {

// Makes the readers of the system and owns them until destroy.
class XmlReaderFactory {
public:
    static Base::BaseXmlReader* create(Base::BaseXmlHandlerImp* handlerImp);
    // Null or a reader not made here is left alone.
    static void destroy(Base::BaseXmlReader* reader);
    static void destroy();

private:
    static std::list<Base::BaseXmlReader*> mReaders; // owned
};

// Makes the writers of the system and owns them until destroy.
class XmlWriterFactory {
public:
    static Base::BaseXmlWriter* create();
    // Null or a writer not made here is left alone.
    static void destroy(Base::BaseXmlWriter* writer);
    static void destroy();

private:
    static std::list<Base::BaseXmlWriter*> mWriters; // owned
};

} // namespace Factories
} // namespace Xml
