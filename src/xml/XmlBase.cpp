/*
 * Holds the library-independent part of XML reading and writing. Each event method of
 * BaseXmlHandler wraps its call in a lambda and gives it to forward, the one place that tests for
 * an implementation and copies its fail status into the handler.
 */
#include "xml/XmlBase.h"

namespace Xml {
namespace Base {

BaseXmlHandlerImp::BaseXmlHandlerImp(Exceptions::BaseException* exception)
    : mpException(exception), mFailStatus(false)
{
}

BaseXmlHandler::BaseXmlHandler(Exceptions::BaseException* exception)
    : mpException(exception), mFailStatus(false), mpHandlerImp(nullptr)
{
}

template <typename Event>
void BaseXmlHandler::forward(Event event)
{
    // Starts from false so that the status mirrors the implementation after this event; with no
    // implementation it stays false.
    mFailStatus = false;
    if (!mpHandlerImp)
        return;
    if (mpHandlerImp->getFailStatus()) {
        mFailStatus = true;
        return;
    }
    event(*mpHandlerImp);
    // Asked again because the event itself may have set the status.
    if (mpHandlerImp->getFailStatus())
        mFailStatus = true;
}

void BaseXmlHandler::enterDocument()
{
    forward([](BaseXmlHandlerImp& imp) { imp.enterDocument(); });
}

void BaseXmlHandler::exitDocument()
{
    forward([](BaseXmlHandlerImp& imp) { imp.exitDocument(); });
}

void BaseXmlHandler::startElement(const char* name)
{
    forward([name](BaseXmlHandlerImp& imp) { imp.startElement(name); });
}

void BaseXmlHandler::endElement(const char* name)
{
    forward([name](BaseXmlHandlerImp& imp) { imp.endElement(name); });
}

void BaseXmlHandler::attribute(const char* name, const char* value)
{
    forward([name, value](BaseXmlHandlerImp& imp) { imp.attribute(name, value); });
}

void BaseXmlHandler::characters(const char* text)
{
    forward([text](BaseXmlHandlerImp& imp) { imp.characters(text); });
}

BaseXmlReader::BaseXmlReader(Exceptions::BaseException* exception)
    : mpException(exception), mFailed(false)
{
}

BaseXmlWriter::BaseXmlWriter(Exceptions::BaseException* exception)
    : mpException(exception), mFailed(false)
{
}

bool BaseXmlWriter::hasSchema() const
{
    // A single empty string turns the schema attributes off altogether, so a partial set is never
    // written.
    return !mDefaultNamespace.empty() && !mXsiNamespace.empty() && !mSchemaLocation.empty();
}

} // namespace Base
} // namespace Xml
