/*
 * Simulates the part of Word's automation interface that a document reader uses, built from a
 * description of pages and shapes. The constructor of Word makes a tree of scriptable dispatch
 * objects and registers a class, so that creating Word.Application leads to the root of that tree.
 * A client looks a member up by name through GetIDsOfNames() and calls it through Invoke(), which
 * records the call in the shared log and then returns a prepared failure or runs the member's
 * handler. Handlers refer to other objects, shape data and the Word instance by plain pointers, so
 * Word must outlive the calls.
 */
#include "FakeWord.h"

#include <cmath>
#include <ostream>
#include <wincompat/ClassTable.h>

namespace FakeWord {

namespace {

// Registering and unregistering both use this id, so the destructor takes back exactly what the
// constructor registered.
const CLSID wordClass = {0x000209FF, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Converts a terminated wide string to UTF-8. Null, an empty string and a failed conversion all
// give an empty result.
std::string narrow(const OLECHAR* text)
{
    std::string out;
    if (!text)
        return out;
    // The first call only measures. Because of the length -1 the size includes the terminator:
    // "abc" gives 4, an empty string 1 and a failure 0.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return out;
    out.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    // Removes the terminator that the conversion wrote, otherwise comparisons with ordinary
    // strings would fail.
    out.pop_back();
    return out;
}

// The way back from UTF-8, with the same measuring and the same cut at the end. The text is read
// up to its first zero character, so anything after one is lost.
std::u16string wide(const std::string& text)
{
    std::u16string out;
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return out;
    out.resize(static_cast<size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], size);
    out.pop_back();
    return out;
}

} // namespace

// Makes a copy that stays valid after the caller has cleared its variant, which a call log needs.
// Types without a case, such as objects or values passed by reference, keep only their vt.
Value Value::of(const VARIANT& value)
{
    Value out;
    out.vt = value.vt;
    switch (value.vt) {
    case VT_I2:
        out.integer = value.iVal;
        break;
    case VT_I4:
        out.integer = value.lVal;
        break;
    case VT_BOOL:
        // A true VARIANT_BOOL is -1, so it is recorded as -1 and not as 1.
        out.integer = value.boolVal;
        break;
    case VT_ERROR:
        // The cast to unsigned has to be the same as in missing(), or an omitted argument would
        // not compare equal to it.
        out.integer = static_cast<uint32_t>(value.scode);
        break;
    case VT_UI1:
        out.integer = value.bVal;
        break;
    case VT_UI2:
        out.integer = value.uiVal;
        break;
    case VT_UI4:
        out.integer = value.ulVal;
        break;
    case VT_I1:
        out.integer = value.cVal;
        break;
    case VT_R4:
        // A float is widened as it is, so 0.1f doesn't equal the double 0.1 in a later comparison.
        out.real = value.fltVal;
        break;
    case VT_R8:
        out.real = value.dblVal;
        break;
    case VT_BSTR:
        out.text = narrow(value.bstrVal);
        break;
    default:
        break;
    }
    return out;
}

Value Value::i4(int value)
{
    Value out;
    out.vt = VT_I4;
    out.integer = value;
    return out;
}

// Takes the raw number and doesn't normalise it: to equal a recorded true the value must be -1.
Value Value::boolean(int value)
{
    Value out;
    out.vt = VT_BOOL;
    out.integer = value;
    return out;
}

// Automation passes an omitted optional argument as an error variant with this code, so this is
// what a log entry holds for one.
Value Value::missing()
{
    Value out;
    out.vt = VT_ERROR;
    out.integer = static_cast<uint32_t>(DISP_E_PARAMNOTFOUND);
    return out;
}

Value Value::string(const std::string& value)
{
    Value out;
    out.vt = VT_BSTR;
    out.text = value;
    return out;
}

// The type counts too, so i4(1) and boolean(1) differ. Real numbers are compared exactly, without
// a tolerance.
bool Value::operator==(const Value& other) const
{
    return vt == other.vt && integer == other.integer && real == other.real && text == other.text;
}

std::ostream& operator<<(std::ostream& out, const Value& value)
{
    out << "vt " << value.vt;
    if (value.vt == VT_BSTR)
        return out << " \"" << value.text << "\"";
    if (value.vt == VT_R4 || value.vt == VT_R8)
        return out << " " << value.real;
    return out << " " << value.integer;
}

// The key is either a member name, which covers all objects, or a label and member such as
// "Document.Close". A second call with the same key replaces the code.
void CallLog::fail(const std::string& member, HRESULT code)
{
    std::lock_guard<std::mutex> guard(mLock);
    mFailures[member] = code;
}

HRESULT CallLog::failure(const std::string& label, const std::string& member) const
{
    std::lock_guard<std::mutex> guard(mLock);
    // The entry for one object goes before the general one. With E_FAIL for "Close" and S_OK for
    // "Document.Close", closing the document succeeds while other Close calls fail.
    auto one = mFailures.find(label + "." + member);
    if (one != mFailures.end())
        return one->second;
    auto every = mFailures.find(member);
    return every != mFailures.end() ? every->second : S_OK;
}

void CallLog::record(Call call)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back(std::move(call));
}

// Returns a copy made under the lock, so callers can go through it while other threads keep
// recording.
std::vector<Call> CallLog::calls() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCalls;
}

std::vector<Call> CallLog::callsTo(const std::string& member) const
{
    std::vector<Call> found;
    // calls() takes the lock itself. Holding it here as well would block, since std::mutex can't
    // be locked twice by one thread.
    for (const Call& call : calls())
        if (call.member == member)
            found.push_back(call);
    return found;
}

// Gives entries such as "Application.Visible" in the order of the calls. Reading and writing a
// property look the same here; the flags of the full calls tell them apart.
std::vector<std::string> CallLog::trail() const
{
    std::vector<std::string> out;
    for (const Call& call : calls())
        out.push_back(call.object + "." + call.member);
    return out;
}

// Drops the recorded calls but keeps the prepared failures, so a test can go on with the same
// setup.
void CallLog::forget()
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.clear();
}

Object::Object(CallLog& log, std::string label) : ComObject({IID_IDispatch}), mLog(log), mLabel(std::move(label)) { }

// Frees the property values, which may own strings, and returns the references taken in answer().
// Children need nothing here because child() takes no reference.
Object::~Object()
{
    for (auto& value : mValues)
        VariantClear(&value.second);
    for (auto& other : mOthers)
        other.second->Release();
}

HRESULT Object::QueryInterface(REFIID riid, void** object)
{
    const HRESULT own = ComObject::QueryInterface(riid, object);
    // Only a missing interface leads on to the added ones. Success and other errors, such as one
    // for a null pointer, are final.
    if (own != E_NOINTERFACE)
        return own;
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& other : mOthers) {
        if (other.first == riid) {
            // The caller gets a reference of its own, besides the one this object holds.
            other.second->AddRef();
            *object = other.second;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

// Adds an interface that is served by a separate object. It takes its own reference, so the caller
// may release its pointer afterwards. If an id is added twice, the first entry wins.
void Object::answer(const IID& iid, IUnknown* other)
{
    other->AddRef();
    std::lock_guard<std::mutex> guard(mLock);
    mOthers.emplace_back(iid, other);
}

void Object::bytes(const std::string& member, const std::string& value)
{
    // The bytes are captured by value and a new array is made for each call, because the caller
    // owns the result and will free it.
    on(member, [value](const Call&, VARIANT* result) {
        if (!result)
            return E_INVALIDARG;
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(value.size()));
        void* data = nullptr;
        if (!array || FAILED(SafeArrayAccessData(array, &data))) {
            // The array may exist although access to it failed, and then nobody else would free
            // it.
            if (array)
                SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
        std::copy(value.begin(), value.end(), static_cast<char*>(data));
        // Access must end before the array is handed over, since a locked array can't be destroyed
        // by the caller.
        SafeArrayUnaccessData(array);
        result->vt = VT_ARRAY | VT_UI1;
        result->parray = array;
        return S_OK;
    });
}

// Holds its own copy of the clipboard object, whose class id and streams are what it reports and
// saves.
PersistStorage::PersistStorage(CallLog& log, std::string label, WinCompat::ClipboardObject object)
    : ComObject({IID_IPersist, IID_IPersistStorage}), mLog(log), mLabel(std::move(label)), mObject(std::move(object))
{
}

HRESULT PersistStorage::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = mObject.clsid;
    return S_OK;
}

HRESULT PersistStorage::IsDirty()
{
    // In COM terms S_OK means that the object has changed, so callers are told that there is
    // something to save.
    return S_OK;
}

HRESULT PersistStorage::InitNew(IStorage*)
{
    return S_OK;
}

HRESULT PersistStorage::Load(IStorage*)
{
    return E_NOTIMPL;
}

// Writes the class id and then each named stream into the given storage. It stops at the first
// error, and streams written before that stay in the storage.
HRESULT PersistStorage::Save(IStorage* storage, BOOL)
{
    Call call;
    call.object = mLabel;
    call.member = "Save";
    // Recorded before the argument is checked, so a call with a null storage shows in the log as
    // well. Prepared failures aren't looked up here, unlike in Invoke().
    mLog.record(call);
    if (!storage)
        return E_POINTER;
    storage->SetClass(mObject.clsid);
    for (const auto& named : mObject.streams) {
        IStream* stream = nullptr;
        HRESULT made = storage->CreateStream(named.first.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                             0, 0, &stream);
        if (FAILED(made))
            return made;
        ULONG written = 0;
        made = stream->Write(named.second.data(), static_cast<ULONG>(named.second.size()), &written);
        // Released before the result of the write is tested, so that the early return doesn't
        // leave the stream open.
        stream->Release();
        if (FAILED(made))
            return made;
    }
    return S_OK;
}

HRESULT PersistStorage::SaveCompleted(IStorage*)
{
    return S_OK;
}

HRESULT PersistStorage::HandsOffStorage()
{
    return S_OK;
}

void Object::on(const std::string& member, Handler handler)
{
    std::lock_guard<std::mutex> guard(mLock);
    // The position of a name in this list is its dispatch id. A new handler for a known member
    // must not add the name again, and ids that a client has already looked up stay valid.
    if (mHandlers.find(member) == mHandlers.end())
        mNames.push_back(member);
    mHandlers[member] = std::move(handler);
}

void Object::property(const std::string& member, const VARIANT& value)
{
    {
        // The lock ends with this block because on() takes the same mutex right after it.
        std::lock_guard<std::mutex> guard(mLock);
        VARIANT& kept = mValues[member];
        VariantInit(&kept);
        VariantCopy(&kept, &value);
    }
    // One handler serves reading and writing. It takes the object's lock itself, so Invoke() has
    // to call it without holding that lock.
    on(member, [this, member](const Call& call, VARIANT* result) {
        std::lock_guard<std::mutex> guard(mLock);
        VARIANT& kept = mValues[member];
        if (call.flags & DISPATCH_PROPERTYPUT) {
            if (call.arguments.size() != 1)
                return DISP_E_BADPARAMCOUNT;
            const Value& put = call.arguments[0];
            // Frees an old string before its pointer is overwritten.
            VariantClear(&kept);
            kept.vt = put.vt;
            if (put.vt == VT_BSTR) {
                kept.bstrVal = SysAllocString(wide(put.text).c_str());
            } else if (put.vt == VT_R4 || put.vt == VT_R8) {
                // Stored numbers are reduced to two types. A float put into the property reads
                // back as VT_R8, and a boolean -1 reads back as a VT_I4 of -1.
                kept.vt = VT_R8;
                kept.dblVal = put.real;
            } else {
                kept.vt = VT_I4;
                kept.lVal = static_cast<LONG>(put.integer);
            }
            return S_OK;
        }
        // A caller that wants no result passes null, and that is no error. Otherwise it gets a
        // copy, so clearing it doesn't touch the kept value.
        return result ? VariantCopy(result, &kept) : S_OK;
    });
}

void Object::integer(const std::string& member, int value)
{
    VARIANT kept;
    VariantInit(&kept);
    kept.vt = VT_I4;
    kept.lVal = value;
    property(member, kept);
}

// The type decides what the first reads return. Once a client has put a real number, the property
// is VT_R8 whatever was chosen here.
void Object::real(const std::string& member, double value, VARTYPE type)
{
    VARIANT kept;
    VariantInit(&kept);
    kept.vt = type;
    if (type == VT_R4)
        kept.fltVal = static_cast<float>(value);
    else
        kept.dblVal = value;
    property(member, kept);
}

void Object::text(const std::string& member, const std::string& value)
{
    VARIANT kept;
    VariantInit(&kept);
    kept.vt = VT_BSTR;
    kept.bstrVal = SysAllocString(wide(value).c_str());
    property(member, kept);
    // property() has stored a copy, so this string must be freed here. The numeric versions own
    // nothing and need no such step.
    VariantClear(&kept);
}

// The member returns the same child each time, with a new reference for the caller. The handler
// itself holds none, so the child has to be kept alive elsewhere, which make() does through
// mObjects.
void Object::child(const std::string& member, Object* child)
{
    on(member, [child](const Call&, VARIANT* result) {
        if (result) {
            child->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = child;
        }
        return S_OK;
    });
}

void Object::method(const std::string& member)
{
    // Leaves the result untouched, so the caller sees whatever it put there before the call.
    on(member, [](const Call&, VARIANT*) { return S_OK; });
}

HRESULT Object::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

HRESULT Object::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT Object::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    // Takes one name at a time. Names of arguments, which would follow the member name in a longer
    // list, are refused.
    if (!names || !ids || count != 1)
        return E_INVALIDARG;
    const std::string name = narrow(names[0]);
    std::lock_guard<std::mutex> guard(mLock);
    for (size_t i = 0; i < mNames.size(); ++i) {
        if (mNames[i] == name) {
            // Ids start at 1 because 0 is reserved for the default member of an object. Invoke()
            // subtracts the 1 again.
            ids[0] = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT Object::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                       UINT*)
{
    Call call;
    call.object = mLabel;
    call.flags = flags;
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (member < 1 || static_cast<size_t>(member) > mNames.size())
            return DISP_E_MEMBERNOTFOUND;
        call.member = mNames[static_cast<size_t>(member) - 1];
        // The handler is copied under the lock and runs after it is released. Property handlers
        // lock the same mutex and would otherwise block forever.
        handler = mHandlers[call.member];
    }
    if (parameters) {
        // Invoke gets the last parameter first.
        for (UINT i = parameters->cArgs; i > 0; --i)
            call.arguments.push_back(Value::of(parameters->rgvarg[i - 1]));
        // The ids of named arguments are kept in the order received, while the values above have
        // been turned round. The first id therefore belongs to the last recorded value.
        for (UINT i = 0; i < parameters->cNamedArgs; ++i)
            call.named.push_back(parameters->rgdispidNamedArgs[i]);
    }
    // Recorded before a failure is applied, so failed calls appear in the log too. An id out of
    // range has already returned and leaves no entry.
    mLog.record(call);
    const HRESULT failed = mLog.failure(mLabel, call.member);
    // Only error codes stop the call. A prepared success code has no effect on its own, and the
    // handler's result is returned.
    if (FAILED(failed))
        return failed;
    return handler(call, result);
}

Word::Word(const DocumentInput& input)
{
    mApplication = make("Application");
    mDocuments = make("Documents");
    mDocument = make("Document");

    mApplication->integer("Visible", 1);
    mApplication->integer("AutomationSecurity", 1);
    mApplication->text("ActivePrinter", "Printer");
    mApplication->child("Documents", mDocuments);
    mApplication->method("Quit");
    // Any call of Open returns this one document, whatever file name it is given. The name can
    // still be checked in the log.
    mDocuments->child("Open", mDocument);

    mDocument->method("Close");
    mDocument->method("SaveAs");
    mDocument->method("ExportAsFixedFormat");
    mDocument->method("Repaginate");
    Object* properties = make("BuiltInDocumentProperties");
    Object* pages = make("NumberOfPages");
    pages->integer("Value", input.pages);
    properties->on("Item", [pages](const Call& call, VARIANT* result) {
        if (!result)
            return E_INVALIDARG;
        // Only this property is known. An argument that is not a string has an empty text and is
        // refused in the same way.
        if (call.arguments.size() != 1 || call.arguments[0].text != "Number of Pages")
            return DISP_E_BADINDEX;
        pages->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = pages;
        return S_OK;
    });
    mDocument->child("BuiltInDocumentProperties", properties);
    Object* pageSetup = make("PageSetup");
    pageSetup->real("PageWidth", input.pageWidth);
    pageSetup->real("PageHeight", input.pageHeight);
    mDocument->child("PageSetup", pageSetup);
    mDocument->child("InlineShapes", collection("InlineShapes", "Inline", input.inlineShapes, true));
    mDocument->child("Shapes", collection("Shapes", "Shape", input.shapes, false));
    sections();

    // Comes last, so that the whole tree exists before a client can reach it. Each creation is
    // counted but returns the same application object, so a property changed by one client is
    // still changed for the next.
    WinCompat::registerClass(OLESTR("Word.Application"), wordClass, CLSCTX_LOCAL_SERVER,
                             [this](REFIID riid, void** object) {
                                 ++applicationsMade;
                                 return mApplication->QueryInterface(riid, object);
                             });
}

Word::~Word()
{
    // The registered function uses this instance and must be gone before the objects are released.
    WinCompat::unregisterClass(wordClass);
    // Gives back the reference that make() kept. An object lives on only if a client still holds
    // one.
    for (Object* object : mObjects)
        object->Release();
}

void Word::copying(Object* range, const ShapeInput* input)
{
    // Without a shape of its own the range copies the selected one.
    range->on("Copy", [this, input](const Call&, VARIANT*) {
        // Chosen when the call arrives and not at setup, so the last Select before the copy
        // counts. If nothing was selected, both pointers below are null.
        const ShapeInput* shape = input ? input : mSelected;
        const WinCompat::ClipboardObject* object = shape && shape->copied ? &*shape->copied : nullptr;
        const WinCompat::ClipboardPicture* picture = shape && shape->picture ? &*shape->picture : nullptr;
        return WinCompat::copyToClipboard(object, picture) ? S_OK : E_FAIL;
    });
    // Offers the picture alone even if the shape has an object to copy, which is the difference
    // from Copy.
    range->on("CopyAsPicture", [this, input](const Call&, VARIANT*) {
        const ShapeInput* shape = input ? input : mSelected;
        const WinCompat::ClipboardPicture* picture = shape && shape->picture ? &*shape->picture : nullptr;
        return WinCompat::copyToClipboard(nullptr, picture) ? S_OK : E_FAIL;
    });
}

void Word::sections()
{
    Object* sections = make("Sections");
    Object* first = make("Section1");
    Object* range = make("Section1.Range");
    // Passing null ties this range to the selection: after Select on a shape, copying the first
    // section's range delivers that shape.
    copying(range, nullptr);
    first->child("Range", range);
    sections->child("First", first);
    mDocument->child("Sections", sections);
}

// Returns the first object with this label, or null. No reference is added, so the caller must not
// release the pointer.
Object* Word::find(const std::string& label)
{
    for (Object* object : mObjects)
        if (object->label() == label)
            return object;
    return nullptr;
}

// The list keeps the first reference until Word is destroyed. Objects handed to child() have to
// come from here, since child() does not hold on to them.
Object* Word::make(const std::string& label)
{
    auto* object = new Object(log, label);
    mObjects.push_back(object);
    return object;
}

// Builds all members at once and serves them by number. Labels join the prefix and the position
// from 1, so the second shape is "Shape2" and the first member inside it "Shape2.1".
Object* Word::collection(const std::string& label, const std::string& prefix, const std::vector<ShapeInput>& shapes,
                         bool inlineShapes)
{
    Object* items = make(label);
    std::vector<Object*> members;
    for (size_t i = 0; i < shapes.size(); ++i)
        members.push_back(shape(prefix + std::to_string(i + 1), shapes[i], inlineShapes));
    items->integer("Count", static_cast<int>(members.size()));
    items->on("Item", [members](const Call& call, VARIANT* result) {
        if (!result)
            return E_INVALIDARG;
        // The index has to be a VT_I4, and a smaller integer type is refused although the number
        // might fit.
        if (call.arguments.size() != 1 || call.arguments[0].vt != VT_I4)
            return DISP_E_TYPEMISMATCH;
        const long long index = call.arguments[0].integer;
        if (index < 1 || index > static_cast<long long>(members.size()))
            return DISP_E_BADINDEX;
        // The index counts from 1, so Item(1) is members[0]. 0 and numbers past the count were
        // refused above.
        Object* item = members[static_cast<size_t>(index - 1)];
        item->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = item;
        return S_OK;
    });
    return items;
}

Object* Word::shape(const std::string& label, const ShapeInput& input, bool inlineShape)
{
    // Each copy has its own allocation, so its address stays the same while the list grows, also
    // through the nested shapes added below. The handlers keep that address and don't depend on
    // the caller's input.
    mShapes.push_back(std::make_unique<ShapeInput>(input));
    const ShapeInput* kept = mShapes.back().get();
    Object* item = make(label);
    item->integer("Type", input.type);
    item->on("Select", [this, kept](const Call&, VARIANT*) {
        mSelected = kept;
        return S_OK;
    });
    item->real("Left", input.left);
    item->real("Top", input.top);
    item->real("Width", input.width);
    item->real("Height", input.height);
    // With an empty text the member doesn't exist at all, and looking it up gives
    // DISP_E_UNKNOWNNAME instead of an empty string.
    if (!input.alternativeText.empty())
        item->text("AlternativeText", input.alternativeText);

    Object* range = make(label + ".Range");
    const int page = input.page;
    const int x = input.x;
    const int y = input.y;
    range->on("Information", [page, x, y](const Call& call, VARIANT* result) {
        if (!result)
            return E_INVALIDARG;
        if (call.arguments.size() != 1 || call.arguments[0].vt != VT_I4)
            return DISP_E_TYPEMISMATCH;
        result->vt = VT_I4;
        // Three numbers are answered: 3 with the page, 5 with x and 6 with y.
        switch (call.arguments[0].integer) {
        case 3:
            result->lVal = page;
            return S_OK;
        case 5:
            result->lVal = x;
            return S_OK;
        case 6:
            result->lVal = y;
            return S_OK;
        default:
            // Takes back the type set before the switch, so a failed call doesn't look as if it
            // had returned a number.
            result->vt = VT_EMPTY;
            return DISP_E_BADINDEX;
        }
    });
    // The same range object is reached as Range from an inline shape and as Anchor from a floating
    // one.
    item->child(inlineShape ? "Range" : "Anchor", range);
    copying(range, kept);
    if (!input.metafile.empty())
        range->bytes("EnhMetaFileBits", input.metafile);
    // One of the two names is enough to make the shape an embedded object. The other is then
    // present as an empty string.
    if (!input.classType.empty() || !input.progId.empty()) {
        Object* format = make(label + ".OLEFormat");
        format->text("ClassType", input.classType);
        format->text("ProgID", input.progId);
        format->method("DoVerb");
        Object* server = make(label + ".Object");
        server->method("Close");
        if (input.copied) {
            // Uses the same label as the server object, so saving appears in the log as a call on
            // it, such as "Inline1.Object.Save".
            auto* persist = new PersistStorage(log, label + ".Object", *input.copied);
            server->answer(IID_IPersistStorage, persist);
            // The server object took its own reference in answer(). Giving up the first one leaves
            // the server as the only owner.
            persist->Release();
        }
        format->child("Object", server);
        item->child("OLEFormat", format);
    }

    // Nested shapes are built by the same two functions in turn, to any depth, and always as
    // floating ones. Type 6 reaches its members through GroupItems and then Shapes, while type 20
    // offers them directly as CanvasItems.
    if (input.type == 6) {
        Object* group = make(label + ".GroupItems");
        group->child("Shapes", collection(label + ".Shapes", label + ".", input.members, false));
        item->child("GroupItems", group);
    } else if (input.type == 20) {
        item->child("CanvasItems", collection(label + ".CanvasItems", label + ".", input.members, false));
    }
    return item;
}

} // namespace FakeWord
