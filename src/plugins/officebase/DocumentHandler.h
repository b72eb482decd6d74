/*
 * Supplies the parts an office plug-in's handlers are built from: a holder for the open document,
 * an interface with do-nothing defaults, two mixin templates that override part of that interface,
 * and an implementation base that keeps the holder. The mixins need a Base that declares the
 * interface's virtual methods. DocumentHandlerImp stands apart from the interface, and its kind
 * queries pass through the holder to the document's flags. Streams stay with whoever made them:
 * the stream mixin keeps just a pointer and a count, which have to be dropped before the vector
 * goes away.
 */
#pragma once

#include "plugins/officebase/EngineTypes.h"
#include "plugins/officebase/ServiceManager.h"

#include <string>
#include <vector>

namespace Plugins {
namespace Base {

namespace Document {

// The office program's reference to an open document, with its kind.
// T compares equal for the same document object (a UNO reference compares
// object identities, a pointer itself).
template <typename T>
class DocumentHolder {
public:
    DocumentHolder() = default;
    virtual ~DocumentHolder()
    {
        setKind(false, false, false);
        mDocument = T();
    }
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;

    // Changes the reference alone. The kind flags stay as they were, so a caller that switches to
    // a document of another kind has to set the kind as well.
    virtual void setDocument(T document)
    {
        if (!(document == mDocument))
            mDocument = document;
    }
    virtual T getDocument() { return mDocument; }
    virtual bool isValidDocument() { return true; }
    // Forgets the kind but keeps mDocument, so getDocument() still answers with the same reference
    // afterwards.
    virtual void clear() { setKind(false, false, false); }

    // The kind queries ask the virtual isValidDocument() first, so a derived holder that reports
    // its document invalid makes all three answer false whatever the flags say.
    bool isTextDocument() { return isValidDocument() && mIsText; }
    bool isSpreadsheetDocument() { return isValidDocument() && mIsSpreadsheet; }
    bool isPresentationDocument() { return isValidDocument() && mIsPresentation; }
    void setIsTextDocument() { setKind(true, false, false); }
    PluginManagers::ServiceManager* getServiceManager() { return mpServiceManager; }
    void setServiceManager(PluginManagers::ServiceManager* manager) { mpServiceManager = manager; }

protected:
    // Writes all three flags together, so setting one kind cannot leave an earlier one standing.
    void setKind(bool text, bool spreadsheet, bool presentation)
    {
        mIsText = text;
        mIsSpreadsheet = spreadsheet;
        mIsPresentation = presentation;
    }

    PluginManagers::ServiceManager* mpServiceManager = nullptr; // not owned
    T mDocument = T();
    bool mIsText = false;
    bool mIsSpreadsheet = false;
    bool mIsPresentation = false;
};

} // namespace Document

namespace Engine {

// The document interface every office plug-in implements; each default
// does nothing and answers false, 0, null or an empty string.
class DocumentHandler {
public:
    DocumentHandler() = default;
    virtual ~DocumentHandler() = default;
    DocumentHandler(const DocumentHandler&) = delete;
    DocumentHandler& operator=(const DocumentHandler&) = delete;

private:
    virtual void destroy() {}

public:
    virtual void openDocumentFromFilePath(const char*, bool) {}
    virtual void openDocumentFromUrl(const char*, bool) {}
    virtual void newDocument() {}
    virtual void closeDocument() {}
    virtual bool open() { return false; }
    virtual bool isTextDocument() { return false; }
    virtual bool isSpreadsheetDocument() { return false; }
    virtual bool isPresentationDocument() { return false; }
    virtual void setServiceManager(PluginManagers::ServiceManager*) {}
    virtual PluginManagers::ServiceManager* getServiceManager() { return nullptr; }
    virtual void exportData() {}
    virtual void exportData(int, int) {}
    virtual void setExportMode(ExportModeType) {}
    virtual void clear() {}
    virtual void reset() {}
    virtual void setOutputFilePath(const char*, bool) {}
    virtual void setOutputFilePath(const std::string&, bool) {}
    virtual void setOutputUrl(const char*, bool) {}
    virtual void setOutputUrl(const std::string&, bool) {}
    virtual void resetStreams() {}
    virtual std::vector<StreamType*>* getStreams() { return nullptr; }
    virtual bool getStream(int, StreamType&) { return false; }
    virtual StreamDataFormatType getStreamDataFormat(int) { return STREAM_DATA_FORMAT_UNKNOWN; }
    virtual const char* getStreamDataFormatName(int) { return ""; }
    virtual int streamCount() const { return 0; }
    virtual int streamLength(int) { return 0; }
    virtual bool getMapping(int, MappingType&) { return false; }
    virtual int mappingCount() { return 0; }
    virtual int pageCount() { return 0; }
    virtual int imageCount(int) { return 0; }
    virtual int embeddedObjectCount(int) { return 0; }
    virtual int getPageWidth() { return 0; }
    virtual int getPageHeight() { return 0; }
};

// An exporter that stores into one file, named by a path or a URL: the last
// one set is kept and the other cleared.
template <class Base> class FileOutputHandler : public Base {
public:
    // mAbsolute keeps its last value; it has meaning only together with a path or URL, and both
    // setters write it again.
    void reset() override
    {
        mOutputUrl.clear();
        mOutputFilePath.clear();
    }
    void setOutputFilePath(const char* path, bool absolute) override
    {
        // A null path counts as empty, because assigning a null pointer to a std::string is
        // undefined.
        mOutputFilePath = path ? path : "";
        mAbsolute = absolute;
        mOutputUrl.clear();
    }
    // Forwards to the virtual const char* form, so a derived class that overrides that form
    // handles both kinds of call.
    void setOutputFilePath(const std::string& path, bool absolute) override
    {
        setOutputFilePath(path.c_str(), absolute);
    }
    void setOutputUrl(const char* url, bool absolute) override
    {
        mOutputUrl = url ? url : "";
        mAbsolute = absolute;
        mOutputFilePath.clear();
    }
    void setOutputUrl(const std::string& url, bool absolute) override { setOutputUrl(url.c_str(), absolute); }

protected:
    std::string mOutputUrl;
    std::string mOutputFilePath;
    bool mAbsolute = true;
};

// An exporter whose streams are its implementation's, handed over after
// each export; an index out of range answers false, UNKNOWN and 0.
template <class Base> class StreamOutputHandler : public Base {
public:
    void reset() override { resetStreams(); }
    // Drops the pointer and count without freeing anything, as the streams belong to the
    // implementation.
    void resetStreams() override
    {
        mpStreams = nullptr;
        mStreamCount = 0;
    }
    std::vector<StreamType*>* getStreams() override { return mpStreams; }
    int streamCount() const override { return mStreamCount; }
    // Overwrites the format but writes both texts at the current write position of out's streams
    // without emptying them, so pass a fresh StreamType to get just this stream. Reading through
    // str() leaves the source's own read position where it was.
    bool getStream(int index, StreamType& out) override
    {
        const StreamType* stream = refStream(index);
        if (!stream)
            return false;
        out.format = stream->format;
        out.data << stream->data.str();
        out.alternativeText << stream->alternativeText.str();
        return true;
    }
    StreamDataFormatType getStreamDataFormat(int index) override
    {
        const StreamType* stream = refStream(index);
        return stream ? stream->format : STREAM_DATA_FORMAT_UNKNOWN;
    }
    // An index without a stream gives "UNKNOWN" here, while the interface's default gives an empty
    // string. A PNG stream has the value 5 and gives "PNG".
    const char* getStreamDataFormatName(int index) override
    {
        return streamDataFormatName(getStreamDataFormat(index));
    }
    // Counts the bytes of the data alone, not the alternative text. str() copies the whole buffer
    // on each call, so keep the result rather than asking in a loop.
    int streamLength(int index) override
    {
        const StreamType* stream = refStream(index);
        return stream ? static_cast<int>(stream->data.str().size()) : 0;
    }

protected:
    // The stream at an index, or null.
    const StreamType* refStream(int index) const
    {
        // The vector can hold more slots than the export filled, because a stream manager keeps
        // old ones for reuse. With a count of 2 and 5 slots, index 3 gives null although a stream
        // may exist there. The size check covers the opposite case, a count larger than the
        // vector.
        if (!mpStreams || index < 0 || index >= mStreamCount || static_cast<size_t>(index) >= mpStreams->size())
            return nullptr;
        // The slot itself may be null, so callers test the result even for an index in range.
        return (*mpStreams)[static_cast<size_t>(index)];
    }

    std::vector<StreamType*>* mpStreams = nullptr; // the implementation's
    int mStreamCount = 0;
};

// A handler's document holder, owned after an open or newDocument(),
// borrowed after setDocumentHolder().
template <typename T>
class DocumentHandlerImp {
public:
    DocumentHandlerImp() = default;
    // Uses the private, non-virtual step, since an override of closeDocument() in a derived class
    // is out of reach by now.
    virtual ~DocumentHandlerImp() { forgetHolder(); }
    DocumentHandlerImp(const DocumentHandlerImp&) = delete;
    DocumentHandlerImp& operator=(const DocumentHandlerImp&) = delete;

    virtual void openDocumentFromFilePath(const char*, bool) {}
    virtual void openDocumentFromUrl(const char*, bool) {}

protected:
    // Lets a derived class make its own kind of holder. It has to store the holder in a way
    // getDocumentHolder() can see, and newDocument() then marks it as owned.
    virtual void allocDocumentHolder() { mpHolder = new T(); }

public:
    virtual void newDocument()
    {
        // Must run while mOwned still describes the old holder. If the flag were set to true
        // first, a borrowed holder would be deleted here under its owner.
        closeDocument();
        allocDocumentHolder();
        mOwned = true;
    }
    virtual void closeDocument() { forgetHolder(); }
    virtual void setDocumentHolder(T* holder)
    {
        if (holder == mpHolder)
            return;
        mpHolder = holder;
        mOwned = false;
        if (mpHolder)
            mpHolder->setServiceManager(mpServiceManager);
    }
    // Does not pass the manager on to a holder already in place; setDocumentHolder() hands it over
    // at the moment it takes a new holder. Set the manager before the holder.
    virtual void setServiceManager(PluginManagers::ServiceManager* manager) { mpServiceManager = manager; }
    virtual PluginManagers::ServiceManager* getServiceManager() { return mpServiceManager; }

    // Tells only that a holder exists. Whether its document is valid is asked through the kind
    // queries.
    bool open() const { return mpHolder != nullptr; }
    bool isTextDocument() { return mpHolder && mpHolder->isTextDocument(); }
    bool isSpreadsheetDocument() { return mpHolder && mpHolder->isSpreadsheetDocument(); }
    bool isPresentationDocument() { return mpHolder && mpHolder->isPresentationDocument(); }
    T* getDocumentHolder() { return mpHolder; }
    bool ownsDocumentHolder() const { return mOwned; }

private:
    // Frees an owned holder; a borrowed one is only forgotten.
    void forgetHolder()
    {
        if (mpHolder && mOwned)
            delete mpHolder;
        // Nulling the pointer makes a second close, or the destructor after a close, do nothing.
        mpHolder = nullptr;
    }

    T* mpHolder = nullptr; // owned when mOwned
    bool mOwned = true;
    PluginManagers::ServiceManager* mpServiceManager = nullptr; // not owned
};

} // namespace Engine
} // namespace Base
} // namespace Plugins
