/*
 * Keeps a compound file as an in-memory tree of nodes and writes the whole tree out through
 * libgsf. StgCreateDocfile checks the mode, makes the file on disk and returns a root storage;
 * sub-storages share its StorageFile, and each storage works on one node of the tree. Streams
 * share their element's bytes, so what is written to a stream is in the tree at once. The tree
 * reaches the disk at creation, on Commit and, in direct mode, when the last storage holding the
 * StorageFile goes. Streams don't hold the StorageFile, so releasing them writes nothing.
 */
#include "MemoryStream.h"
#include "Utf16.h"

#include <cerrno>
#include <coml2api.h>
#include <fcntl.h>
#include <fileapi.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <map>
#include <new>
#include <objbase.h>
#include <ole2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wincompat/ComObject.h>

namespace {

using WinCompat::Bytes;

struct Node;

// Exactly one of the two pointers is set, and the code tells the kinds apart by testing storage
// for null. Both are shared, so an opened stream or storage keeps its data alive after the element
// is erased or replaced.
struct Element {
    std::u16string name;
    std::shared_ptr<Bytes> stream; // set for a stream
    std::shared_ptr<Node> storage; // set for a storage
};

// A storage's class, state bits and elements, keyed by the name in upper
// case: compound-file names do not differ by case alone.
struct Node {
    CLSID clsid = GUID_NULL;
    DWORD stateBits = 0;
    std::map<std::u16string, Element> elements;
};

// Only a to z are folded: "Data1" and "DATA1" both give the key "DATA1", while an accented letter
// stays as it is. Lookups in a node's elements must go through this function, or names stored in
// mixed case won't be found.
std::u16string keyOf(const std::u16string& name)
{
    std::u16string key = name;
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return key;
}

// Element names: 1 to 31 characters, none of them a path separator.
bool validName(const OLECHAR* name)
{
    if (!name || !*name)
        return false;
    std::size_t length = 0;
    // The length is tested before it is raised, so the 31st character is seen with length 30 and
    // passes, while a 32nd is seen with length 31 and fails.
    for (const OLECHAR* c = name; *c; ++c, ++length)
        if (*c == u'/' || *c == u'\\' || *c == u':' || *c == u'!' || length >= 31)
            return false;
    return true;
}

// STGM_READ is zero and can't be tested as a bit, so read-only means that neither write bit is
// set.
bool writable(DWORD mode)
{
    return mode & (STGM_WRITE | STGM_READWRITE);
}

// Writes the elements below a node depth first, in key order, and stops at the first failure. The
// class of the node itself is set by the caller before the call, since it belongs to the output
// that the caller made.
HRESULT writeNode(GsfOutfile* out, const Node& node)
{
    for (const auto& entry : node.elements) {
        const Element& element = entry.second;
        const std::string name = WinCompat::toUtf8(element.name.c_str());
        GsfOutput* child = gsf_outfile_new_child(out, name.c_str(), element.storage != nullptr);
        if (!child)
            return STG_E_WRITEFAULT;
        bool written = true;
        if (element.storage) {
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child),
                                           reinterpret_cast<const guint8*>(&element.storage->clsid));
            written = writeNode(GSF_OUTFILE(child), *element.storage) == S_OK;
        } else if (!element.stream->empty()) {
            // An empty stream skips the write, but its child has been made and is closed below, so
            // the element still appears in the file with length zero.
            written = gsf_output_write(child, element.stream->size(), element.stream->data());
        }
        // The close stands first in the condition so that it also runs after a failed write. A
        // child has to be closed before its parent, and a failed close counts as a failed write.
        written = gsf_output_close(child) && written;
        g_object_unref(child);
        if (!written)
            return STG_E_WRITEFAULT;
    }
    return S_OK;
}

// The compound file behind a root storage and its sub-storages.
class StorageFile {
public:
    StorageFile(std::string path, bool direct, bool removeOnRelease)
        : mPath(std::move(path)), mDirect(direct), mRemoveOnRelease(removeOnRelease), mRoot(std::make_shared<Node>())
    {
    }
    // A copy would unlink or write the same path a second time when it is destroyed.
    StorageFile(const StorageFile&) = delete;
    StorageFile& operator=(const StorageFile&) = delete;
    // Runs when the last Storage sharing this object is gone. Removal wins over direct mode, so a
    // temporary file isn't written once more just before it is unlinked. A transacted file gets
    // nothing here: changes since the last Commit are dropped with the tree.
    ~StorageFile()
    {
        if (mRemoveOnRelease)
            ::unlink(mPath.c_str());
        else if (mDirect)
            write();
    }

    const std::shared_ptr<Node>& root() const { return mRoot; }

    // A file that could not be made whole goes with its storage.
    void abandon()
    {
        mDirect = false;
        mRemoveOnRelease = true;
    }

    // Rewrites the complete file from the root, whichever storage asked for it. The tree is left
    // unchanged, so the call can be repeated.
    HRESULT write() const
    {
        GError* error = nullptr;
        GsfOutput* sink = gsf_output_stdio_new(mPath.c_str(), &error);
        if (!sink) {
            g_clear_error(&error);
            return STG_E_WRITEFAULT;
        }
        GsfOutfile* file = gsf_outfile_msole_new(sink);
        // The compound file holds its own reference to the sink, so ours is given back here on
        // both the success and the failure path.
        g_object_unref(sink);
        if (!file)
            return STG_E_WRITEFAULT;
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file), reinterpret_cast<const guint8*>(&mRoot->clsid));
        HRESULT result = writeNode(file, *mRoot);
        // The close runs even when writeNode failed, and an error from writeNode is kept rather
        // than replaced. A close that fails after good writes still means that the file is
        // incomplete.
        if (!gsf_output_close(GSF_OUTPUT(file)) && result == S_OK)
            result = STG_E_WRITEFAULT;
        g_object_unref(file);
        return result;
    }

private:
    std::string mPath;
    bool mDirect;
    bool mRemoveOnRelease;
    std::shared_ptr<Node> mRoot;
};

// A view of one node with its own access mode. Two storages opened on the same element share the
// node, so a change through one shows in the other. Holding mFile keeps the file object, and with
// it the final write or removal, waiting until the last storage is released.
class Storage final : public WinCompat::ComObject<IStorage> {
public:
    Storage(std::shared_ptr<StorageFile> file, std::shared_ptr<Node> node, std::u16string name, DWORD mode)
        : ComObject({IID_IStorage}), mFile(std::move(file)), mNode(std::move(node)), mName(std::move(name)), mMode(mode)
    {
    }

    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                           IStream** stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        Element* element = nullptr;
        // The reserved arguments are folded into one flag, since any value but zero in either is
        // refused alike.
        const HRESULT result = create(name, mode, reserved1 || reserved2, false, element);
        if (FAILED(result))
            return result;
        *stream = WinCompat::makeMemoryStream(element->stream, element->name, mode, nullptr, nullptr);
        return *stream ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                         IStream** stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        Element* element = nullptr;
        // The new stream shares the element's bytes with streams opened earlier, but starts at its
        // own position zero.
        const HRESULT result = open(name, mode, reserved1 || reserved2, false, element);
        if (FAILED(result))
            return result;
        *stream = WinCompat::makeMemoryStream(element->stream, element->name, mode, nullptr, nullptr);
        return *stream ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                            IStorage** storage) override
    {
        if (!storage)
            return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        Element* element = nullptr;
        const HRESULT result = create(name, mode, reserved1 || reserved2, true, element);
        if (FAILED(result))
            return result;
        *storage = new (std::nothrow) Storage(mFile, element->storage, element->name, mode);
        return *storage ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                          DWORD reserved, IStorage** storage) override
    {
        if (!storage)
            return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        Element* element = nullptr;
        // Opening over a priority storage or with excluded names isn't supported, so a value in
        // any of these arguments gives STG_E_INVALIDPARAMETER.
        const HRESULT result = open(name, mode, priority || exclude || reserved, true, element);
        if (FAILED(result))
            return result;
        *storage = new (std::nothrow) Storage(mFile, element->storage, element->name, mode);
        return *storage ? S_OK : E_OUTOFMEMORY;
    }

    // The list of interfaces to leave out has no effect; only excludedNames is honoured. Elements
    // are merged into the target: one with the same name is replaced if the target honours
    // STGM_CREATE, and others there stay.
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB excludedNames, IStorage* target) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        return copyNode(*mNode, excludedNames, target);
    }

    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override
    {
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        // Calling this on a sub-storage also writes the whole tree, including changes made through
        // other storages of the same file.
        return mFile->write();
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override
    {
        if (elements)
            *elements = nullptr;
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override
    {
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        if (!validName(name))
            return STG_E_INVALIDNAME;
        // Erasing drops the tree's reference only. Streams and storages already open on the
        // element go on working, but what they hold is no longer part of what gets written.
        return mNode->elements.erase(keyOf(name)) ? S_OK : STG_E_FILENOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override
    {
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        if (!validName(oldName) || !validName(newName))
            return STG_E_INVALIDNAME;
        auto found = mNode->elements.find(keyOf(oldName));
        if (found == mNode->elements.end())
            return STG_E_FILENOTFOUND;
        // Keys are compared, so renaming "data" to "DATA" meets the element's own key and is
        // refused as already existing.
        if (mNode->elements.count(keyOf(newName)))
            return STG_E_FILEALREADYEXISTS;
        // The element is copied out before the erase destroys it, and goes back under a new key
        // because map keys can't be changed in place. The copy shares the same data, so open
        // streams and storages stay attached; they go on reporting the old name, which they hold
        // by value.
        Element element = found->second;
        element.name = newName;
        mNode->elements.erase(found);
        mNode->elements.emplace(keyOf(newName), std::move(element));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override
    {
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override
    {
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        mNode->clsid = clsid;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override
    {
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        // Only bits set in mask change. With state 0x0F, bits 0x30 and mask 0x3C, 0x03 is kept and
        // 0x30 is added, giving 0x33.
        mNode->stateBits = (mNode->stateBits & ~mask) | (bits & mask);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD flags) override
    {
        if (!status)
            return STG_E_INVALIDPOINTER;
        if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME)
            return STG_E_INVALIDFLAG;
        *status = STATSTG();
        // The name is allocated for the caller, who frees it with CoTaskMemFree. With
        // STATFLAG_NONAME the pointer stays null from the reset above.
        if (flags == STATFLAG_DEFAULT && !WinCompat::giveStatName(mName, *status))
            return STG_E_INSUFFICIENTMEMORY;
        status->type = STGTY_STORAGE;
        status->grfMode = mMode;
        status->clsid = mNode->clsid;
        status->grfStateBits = mNode->stateBits;
        return S_OK;
    }

private:
    // Private, so that holders can't delete the object directly and have to go through its
    // reference count.
    ~Storage() override = default;

    // Checks shared by the opening and the making of an element.
    HRESULT checkElement(const OLECHAR* name, DWORD mode, bool reserved, bool storage) const
    {
        if (reserved)
            return STG_E_INVALIDPARAMETER;
        // The mode must carry the STGM_SHARE_EXCLUSIVE bit and may not ask for delete on release.
        // STGM_TRANSACTED is accepted for storages but refused for streams.
        if (!(mode & STGM_SHARE_EXCLUSIVE) || (mode & STGM_DELETEONRELEASE) || (!storage && (mode & STGM_TRANSACTED)))
            return STG_E_INVALIDFLAG;
        if (!validName(name))
            return STG_E_INVALIDNAME;
        return S_OK;
    }

    HRESULT open(const OLECHAR* name, DWORD mode, bool reserved, bool storage, Element*& element)
    {
        const HRESULT result = checkElement(name, mode, reserved, storage);
        if (FAILED(result))
            return result;
        // An element can't be opened with more access than this storage has; a read-only storage
        // hands out read-only elements.
        if (writable(mode) && !writable(mMode))
            return STG_E_ACCESSDENIED;
        auto found = mNode->elements.find(keyOf(name));
        // A stream asked for as a storage, or the reverse, is reported as not found.
        if (found == mNode->elements.end() || (found->second.storage != nullptr) != storage)
            return STG_E_FILENOTFOUND;
        // Points into the map. Map entries don't move when others are added, so it stays valid
        // until this element is erased; callers use it at once and don't keep it.
        element = &found->second;
        return S_OK;
    }

    HRESULT create(const OLECHAR* name, DWORD mode, bool reserved, bool storage, Element*& element)
    {
        const HRESULT result = checkElement(name, mode, reserved, storage);
        if (FAILED(result))
            return result;
        if (!writable(mMode))
            return STG_E_ACCESSDENIED;
        const std::u16string key = keyOf(name);
        // With STGM_CREATE an existing element of either kind is replaced by an empty one.
        if (mNode->elements.count(key) && !(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        try {
            // The new element is built completely before it enters the map, so running out of
            // memory here leaves an existing element as it was.
            Element made;
            made.name = name;
            if (storage)
                made.storage = std::make_shared<Node>();
            else
                made.stream = std::make_shared<Bytes>();
            mNode->elements[key] = std::move(made);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        element = &mNode->elements[key];
        return S_OK;
    }

    static bool excluded(const std::u16string& name, SNB names)
    {
        // The list ends with a null entry, and a null list excludes nothing. Keys are compared, so
        // case doesn't matter.
        for (SNB entry = names; entry && *entry; ++entry)
            if (keyOf(*entry) == keyOf(name))
                return true;
        return false;
    }

    // Copies through the target's own interface, so any storage can receive.
    static HRESULT copyNode(const Node& node, SNB excludedNames, IStorage* target)
    {
        // Setting the class first makes a target that refuses changes fail before an element has
        // been copied.
        HRESULT result = target->SetClass(node.clsid);
        if (FAILED(result))
            return result;
        constexpr DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        for (const auto& entry : node.elements) {
            const Element& element = entry.second;
            if (excluded(element.name, excludedNames))
                continue;
            if (element.storage) {
                IStorage* child = nullptr;
                result = target->CreateStorage(element.name.c_str(), mode, 0, 0, &child);
                if (FAILED(result))
                    return result;
                // The excluded names apply to the top level only, so nested storages are copied
                // with an empty list.
                result = copyNode(*element.storage, nullptr, child);
                child->Release();
            } else {
                IStream* child = nullptr;
                result = target->CreateStream(element.name.c_str(), mode, 0, 0, &child);
                if (FAILED(result))
                    return result;
                ULONG written = 0;
                const Bytes& bytes = *element.stream;
                result = child->Write(bytes.data(), ULONG(bytes.size()), &written);
                // A short write that reports success is turned into an error, so that a truncated
                // stream isn't taken for a full copy. The child is released before the result is
                // looked at, which covers the failing paths too.
                if (SUCCEEDED(result) && written != bytes.size())
                    result = STG_E_WRITEFAULT;
                child->Release();
            }
            if (FAILED(result))
                return result;
        }
        return S_OK;
    }

    std::shared_ptr<StorageFile> mFile;
    std::shared_ptr<Node> mNode;
    std::u16string mName;
    DWORD mMode;
};

// Separates a missing folder and a lack of permission from other failures. EEXIST is handled by
// the caller before it gets here.
HRESULT errorOfCreate(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return STG_E_ACCESSDENIED;
    default:
        return STG_E_WRITEFAULT;
    }
}

} // namespace

HRESULT StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD reserved, IStorage** storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (reserved)
        return STG_E_INVALIDPARAMETER;
    // The low two bits hold the access: 1 is write and 2 is read and write. Read-only makes no
    // sense for a new file, and 3 isn't a valid access. A mode of STGM_READWRITE alone passes here
    // but fails the next check, as direct mode also needs STGM_SHARE_EXCLUSIVE.
    const DWORD access = mode & 3;
    if (access == 0 || access == 3 || ((mode & STGM_CREATE) && (mode & STGM_CONVERT)))
        return STG_E_INVALIDFLAG;
    // Direct mode needs the file to itself.
    if (!(mode & STGM_TRANSACTED) && (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;

    std::u16string shownName;
    bool removeOnRelease = mode & STGM_DELETEONRELEASE;
    // Without a name the file is temporary and is removed on release, whether or not the mode asks
    // for it.
    if (!name) {
        WCHAR folder[MAX_PATH];
        WCHAR made[MAX_PATH];
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        if (length == 0 || length >= MAX_PATH || !GetTempFileNameW(folder, u"STG", 0, made))
            return STG_E_ACCESSDENIED;
        shownName = made;
        removeOnRelease = true;
    } else {
        shownName = name;
        if (shownName.empty())
            return STG_E_INVALIDNAME;
        const std::string path = WinCompat::toPosixPath(name);
        // O_EXCL makes the check for an existing file and its creation a single step. The
        // descriptor is closed again at once: this open serves to claim the path and to get a
        // precise error, where write() would report only STG_E_WRITEFAULT.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((mode & STGM_CREATE) ? 0 : O_EXCL);
        const int descriptor = ::open(path.c_str(), flags, 0666);
        if (descriptor < 0)
            return errno == EEXIST ? STG_E_FILEALREADYEXISTS : errorOfCreate(errno);
        ::close(descriptor);
    }
    std::shared_ptr<StorageFile> file;
    try {
        file = std::make_shared<StorageFile>(WinCompat::toPosixPath(shownName.c_str()), !(mode & STGM_TRANSACTED),
                                             removeOnRelease);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // The file is a compound file from the start, as on Windows.
    const HRESULT written = file->write();
    if (FAILED(written)) {
        // The local pointer is the last owner, so the file is unlinked as this function returns.
        file->abandon();
        return written;
    }
    *storage = new (std::nothrow) Storage(file, file->root(), shownName, mode);
    return *storage ? S_OK : E_OUTOFMEMORY;
}

HRESULT WriteClassStg(LPSTORAGE storage, REFCLSID clsid)
{
    return storage ? storage->SetClass(clsid) : E_INVALIDARG;
}

HRESULT ReadClassStg(LPSTORAGE storage, CLSID* clsid)
{
    if (!storage || !clsid)
        return E_INVALIDARG;
    STATSTG status;
    // Asking for no name means that there is no allocated string to free. When Stat fails, status
    // isn't read and the caller gets GUID_NULL.
    const HRESULT result = storage->Stat(&status, STATFLAG_NONAME);
    *clsid = SUCCEEDED(result) ? status.clsid : GUID_NULL;
    return result;
}
