#pragma once

// A scripted Word for the plug-in's tests: dispatch objects made from a
// test's description of a document, answering the members the plug-in uses
// and recording every call with its arguments in parameter order.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <wincompat/Clipboard.h>
#include <wincompat/ComObject.h>
#include <windows.h>

namespace FakeWord {

// One argument or result value, in a form tests compare.
struct Value {
    VARTYPE vt = VT_EMPTY;
    long long integer = 0; // VT_I2, VT_I4, VT_BOOL, VT_ERROR (the code), unsigned kinds
    double real = 0;       // VT_R4, VT_R8
    std::string text;      // VT_BSTR, as UTF-8

    static Value of(const VARIANT& value);
    static Value i4(int value);
    static Value boolean(int value);
    static Value missing();
    static Value string(const std::string& value);
    bool operator==(const Value& other) const;
};
std::ostream& operator<<(std::ostream& out, const Value& value);

struct Call {
    std::string object; // the label of the object called
    std::string member;
    WORD flags = 0;
    std::vector<Value> arguments; // in the member's parameter order
    std::vector<DISPID> named;
};

class Object;

// Every call made on the objects of one Word, and the members made to fail.
class CallLog {
public:
    // "member" fails on every object, "label.member" on one.
    void fail(const std::string& member, HRESULT code = DISP_E_EXCEPTION);
    HRESULT failure(const std::string& label, const std::string& member) const;

    void record(Call call);
    std::vector<Call> calls() const;
    std::vector<Call> callsTo(const std::string& member) const;
    // "label.member" of each call, in order.
    std::vector<std::string> trail() const;
    void forget();

private:
    mutable std::mutex mLock;
    std::vector<Call> mCalls;
    std::map<std::string, HRESULT> mFailures;
};

// A dispatch object whose members are handlers. A handler gets the call
// with its arguments in parameter order and fills the result.
class Object final : public WinCompat::ComObject<IDispatch> {
public:
    using Handler = std::function<HRESULT(const Call& call, VARIANT* result)>;

    Object(CallLog& log, std::string label);

    const std::string& label() const { return mLabel; }

    void on(const std::string& member, Handler handler);
    // A property that answers a copy of value and takes what is put.
    void property(const std::string& member, const VARIANT& value);
    void integer(const std::string& member, int value);
    void real(const std::string& member, double value, VARTYPE type = VT_R4);
    void text(const std::string& member, const std::string& value);
    // A property or method answering child with a new reference.
    void child(const std::string& member, Object* child);
    // A method that does nothing.
    void method(const std::string& member);
    // A property answering a new VT_ARRAY | VT_UI1 of the bytes.
    void bytes(const std::string& member, const std::string& value);
    // QueryInterface answers other for iid, with a new reference.
    void answer(const IID& iid, IUnknown* other);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

private:
    ~Object() override;

    CallLog& mLog;
    std::string mLabel;
    mutable std::mutex mLock;
    std::vector<std::string> mNames; // DISPID - 1
    std::map<std::string, Handler> mHandlers;
    std::map<std::string, VARIANT> mValues;
    std::vector<std::pair<IID, IUnknown*>> mOthers; // one reference each
};

// An OLE server's object that saves the streams of an embedded object.
class PersistStorage final : public WinCompat::ComObject<IPersistStorage> {
public:
    PersistStorage(CallLog& log, std::string label, WinCompat::ClipboardObject object);

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override;

private:
    ~PersistStorage() override = default;

    CallLog& mLog;
    std::string mLabel;
    WinCompat::ClipboardObject mObject;
};

// A shape of the document. page is the 1-based page of its range's end
// (Information(3)); x and y its range's Information(5) and (6).
struct ShapeInput {
    int type = 1;
    int page = 1;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int x = 0;
    int y = 0;
    std::string alternativeText;     // none when empty
    std::vector<ShapeInput> members; // of a group (type 6) or canvas (type 20)

    // "OLEFormat" with these names; none when both are empty. Its "Object"
    // saves the copied object through IPersistStorage.
    std::string classType;
    std::string progId;
    // What "Copy" of the shape's range (or of the first section while the
    // shape is selected) puts on the clipboard; "CopyAsPicture" puts the
    // picture alone. Either empties the clipboard first.
    std::optional<WinCompat::ClipboardObject> copied;
    std::optional<WinCompat::ClipboardPicture> picture;
    // The "EnhMetaFileBits" of its range; none when empty.
    std::string metafile;
};

struct DocumentInput {
    int pages = 1;
    double pageWidth = 595.3;
    double pageHeight = 841.9;
    std::vector<ShapeInput> inlineShapes;
    std::vector<ShapeInput> shapes;
};

// Word installed as "Word.Application" for the test's lifetime. Shapes are
// labelled "Inline<i>" and "Shape<i>" (1-based), a group's or canvas's
// members "<label>.<i>", and their ranges "<label>.Range"; a shape's OLE
// format is "<label>.OLEFormat" with its server object "<label>.Object", and
// the first section's range "Section1.Range".
class Word {
public:
    explicit Word(const DocumentInput& input = DocumentInput());
    ~Word();
    Word(const Word&) = delete;
    Word& operator=(const Word&) = delete;

    CallLog log;
    int applicationsMade = 0;

    Object& application() { return *mApplication; }
    Object& documents() { return *mDocuments; }
    Object& document() { return *mDocument; }
    // The object of a label, or null.
    Object* find(const std::string& label);
    // The "EnhMetaFileBits" of the first section's range.
    void setSectionMetafile(const std::string& bytes) { find("Section1.Range")->bytes("EnhMetaFileBits", bytes); }

private:
    Object* make(const std::string& label);
    Object* collection(const std::string& label, const std::string& prefix, const std::vector<ShapeInput>& shapes,
                       bool inlineShapes);
    Object* shape(const std::string& label, const ShapeInput& input, bool inlineShape);
    void copying(Object* range, const ShapeInput* input);
    void sections();

    const ShapeInput* mSelected = nullptr; // the shape "Select" was last called on
    std::vector<std::unique_ptr<ShapeInput>> mShapes;

    std::vector<Object*> mObjects; // one reference each
    Object* mApplication = nullptr;
    Object* mDocuments = nullptr;
    Object* mDocument = nullptr;
};

} // namespace FakeWord
