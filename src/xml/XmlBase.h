#pragma once

#include <iosfwd>
#include <string>

namespace Exceptions {
class BaseException;
}

namespace Xml {
namespace Base {

// Callbacks of one XML read, implemented by the caller. Setting the fail
// status stops further callbacks and makes the read fail.
class BaseXmlHandlerImp {
public:
    explicit BaseXmlHandlerImp(Exceptions::BaseException* exception = nullptr);
    virtual ~BaseXmlHandlerImp() = default;

    virtual void enterDocument() {}
    virtual void exitDocument() {}
    virtual void startElement(const char* /*name*/) {}
    virtual void attribute(const char* /*name*/, const char* /*value*/) {}
    virtual void characters(const char* /*text*/) {}
    virtual void endElement(const char* /*name*/) {}

    bool getFailStatus() const { return mFailStatus; }
    void setFailStatus(bool failStatus) { mFailStatus = failStatus; }

protected:
    Exceptions::BaseException* mpException; // not owned, may be null
    bool mFailStatus;
};

// Forwards parse events to one handler implementation, honouring its fail status.
class BaseXmlHandler {
public:
    explicit BaseXmlHandler(Exceptions::BaseException* exception = nullptr);
    virtual ~BaseXmlHandler() = default;

    virtual void enterDocument();
    virtual void exitDocument();
    virtual void startElement(const char* name);
    virtual void endElement(const char* name);
    virtual void attribute(const char* name, const char* value);
    virtual void characters(const char* text);

    bool getFailStatus() const { return mFailStatus; }
    void setFailStatus(bool failStatus) { mFailStatus = failStatus; }
    BaseXmlHandlerImp* getHandlerImp() const { return mpHandlerImp; }
    void setHandlerImp(BaseXmlHandlerImp* handlerImp) { mpHandlerImp = handlerImp; }

private:
    // Runs one event on the implementation unless it has already failed.
    template <typename Event>
    void forward(Event event);

    [[maybe_unused]] Exceptions::BaseException* mpException; // not owned, may be null
    bool mFailStatus;
    BaseXmlHandlerImp* mpHandlerImp; // not owned
};

class BaseXmlReader {
public:
    explicit BaseXmlReader(Exceptions::BaseException* exception = nullptr);
    virtual ~BaseXmlReader() = default;

    virtual void setHandlerImp(BaseXmlHandlerImp* /*handlerImp*/) {}
    // Reads a file; schema: null for no validation, "" to validate documents
    // that name a grammar, else a schema location list to validate against.
    virtual bool read(const char* /*fileName*/, const char* /*schema*/) { return false; }
    virtual bool read(std::istream& /*stream*/) { return false; }

    bool hasFailed() const { return mFailed; }

protected:
    Exceptions::BaseException* mpException; // not owned, may be null
    bool mFailed;
};

class BaseXmlWriter {
public:
    explicit BaseXmlWriter(Exceptions::BaseException* exception = nullptr);
    virtual ~BaseXmlWriter() = default;

    virtual void enterDocument(const char* /*name*/) {}
    virtual void exitDocument() {}
    virtual void startElement(const char* /*name*/) {}
    virtual void endElement(const char* /*name*/) {}
    virtual void attribute(const char* /*name*/, const char* /*value*/) {}
    virtual void characters(const char* /*text*/) {}
    virtual bool write(const char* /*fileName*/) { return false; }
    virtual bool write(std::ostream& /*stream*/) { return false; }

    const std::string& getDefaultNamespace() const { return mDefaultNamespace; }
    const std::string& getXsiNamespace() const { return mXsiNamespace; }
    const std::string& getSchemaLocation() const { return mSchemaLocation; }
    bool hasSchema() const;
    bool hasFailed() const { return mFailed; }

    // Set by the caller before enterDocument.
    std::string mDefaultNamespace;
    std::string mXsiNamespace;
    std::string mSchemaLocation;

protected:
    Exceptions::BaseException* mpException; // not owned, may be null
    bool mFailed;

private:
    // needOpenElement: the operation works on the innermost open element.
    virtual bool check(bool /*needOpenElement*/) { return true; }
};

} // namespace Base
} // namespace Xml
