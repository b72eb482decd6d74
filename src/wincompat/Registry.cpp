/*
 * Keeps a registry in memory and offers it through the Win32 registry functions. Keys form trees
 * of shared pointers under predefined roots, and open handles are numbers in a table that holds a
 * key and its rights. Functions that work on a key go through onKey, which takes the one lock,
 * resolves the handle and checks deletion and rights before running their code. A deleted key
 * leaves its tree but lives on, marked as deleted, while handles still refer to it.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wincompat/Registry.h>
#include <winreg.h>

namespace {

struct Value {
    // Keeps the spelling it was first set with, though lookups ignore case. An empty name is the
    // key's default value.
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;                               // in the order they were first set
    std::map<std::u16string, std::shared_ptr<Key>> children; // by folded name
    // Set once the key has left the tree. Open handles still share the key, and this is how onKey
    // knows to answer ERROR_KEY_DELETED.
    bool deleted = false;
};

struct OpenKey {
    std::shared_ptr<Key> key;
    REGSAM access = 0;
};

// Only A to Z are folded, so names that differ in the case of other letters remain different
// names.
std::u16string fold(const std::u16string& text)
{
    std::u16string folded = text;
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

struct Registry {
    std::mutex lock;
    std::map<ULONG_PTR, std::shared_ptr<Key>> roots;
    std::map<ULONG_PTR, OpenKey> handles;
    // Grows with each opened key and is not set back by reset, so the number of a closed handle is
    // not given to a later key.
    ULONG_PTR nextHandle = 0x1000;

    Registry() { reset(); }
    // Replaces the roots but leaves the handle table alone: handles that were open stay listed
    // until they are closed.
    void reset()
    {
        roots.clear();
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_PERFORMANCE_DATA,
                          HKEY_CURRENT_CONFIG})
            roots[reinterpret_cast<ULONG_PTR>(root)] = std::make_shared<Key>();
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// The key and rights behind a handle; null for an unknown handle.
const OpenKey* lookUp(Registry& r, HKEY handle, OpenKey& rootSlot)
{
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    const auto root = r.roots.find(value);
    if (root != r.roots.end()) {
        // Predefined roots have no entry in the handle table, so one is built in the caller's
        // slot, which must live as long as the returned pointer is used.
        rootSlot = {root->second, KEY_ALL_ACCESS};
        return &rootSlot;
    }
    const auto open = r.handles.find(value);
    // The pointer leads into the map and stays good while the lock is held, even when a new handle
    // is added, because inserting into a map does not move its entries.
    return open == r.handles.end() ? nullptr : &open->second;
}

// Empty parts are dropped, so "\A\\B\" gives A and B. A null or empty path gives no parts, which
// walk takes to mean the starting key itself.
std::vector<std::u16string> splitPath(LPCWSTR path)
{
    std::vector<std::u16string> parts;
    if (!path)
        return parts;
    std::u16string part;
    for (const WCHAR* c = path; *c; ++c) {
        if (*c == u'\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::shared_ptr<Key> walk(std::shared_ptr<Key> key, const std::vector<std::u16string>& parts)
{
    for (const std::u16string& part : parts) {
        const auto child = key->children.find(fold(part));
        if (child == key->children.end())
            return nullptr;
        key = child->second;
    }
    return key;
}

// Must be called with the registry's lock held, as it is from inside onKey.
HKEY handOut(Registry& r, std::shared_ptr<Key> key, REGSAM access)
{
    const ULONG_PTR handle = r.nextHandle;
    r.nextHandle += 4;
    r.handles[handle] = {std::move(key), access};
    return reinterpret_cast<HKEY>(handle);
}

// A null name and an empty one both find the default value. The pointer is good only until the
// key's list of values changes.
Value* findValue(Key& key, LPCWSTR name)
{
    const std::u16string wanted = fold(name ? std::u16string(name) : std::u16string());
    for (Value& value : key.values)
        if (fold(value.name) == wanted)
            return &value;
    return nullptr;
}

// Goes through the whole subtree, because handles may be open on keys far below the one being
// deleted.
void markDeleted(Key& key)
{
    key.deleted = true;
    for (auto& child : key.children)
        markDeleted(*child.second);
}

// Copies bytes to a caller's buffer with the Win32 size rules.
LSTATUS giveBytes(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size)
{
    // For 10 bytes of data, a null buffer gets size 10 and success, a buffer of 4 gets size 10 and
    // ERROR_MORE_DATA with nothing copied, and a buffer of 16 gets the bytes and size 10.
    const auto needed = static_cast<DWORD>(bytes.size());
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name with its NUL; chars counts the buffer and comes back
// without the NUL.
LSTATUS giveName(const std::u16string& text, LPWSTR name, LPDWORD chars)
{
    if (!name || !chars)
        return ERROR_INVALID_PARAMETER;
    // The name "abc" needs room for 4 characters and reports 3. When it does not fit, the count is
    // left as the caller set it.
    if (*chars < text.size() + 1)
        return ERROR_MORE_DATA;
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = 0;
    *chars = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

} // namespace

namespace {

// Runs body on the key behind handle, under the registry's lock, once the
// handle, the key's existence and the rights in need are checked.
template <class Body> LSTATUS onKey(HKEY handle, REGSAM need, Body body)
{
    // The lock is held while body runs and cannot be taken twice by one thread, so body must not
    // call the registry functions of this file. A need of 0 skips the check of rights.
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    OpenKey rootSlot;
    const OpenKey* open = lookUp(r, handle, rootSlot);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (open->key->deleted)
        return ERROR_KEY_DELETED;
    if ((open->access & need) != need)
        return ERROR_ACCESS_DENIED;
    return body(r, *open);
}

LSTATUS deleteKey(HKEY parent, LPCWSTR subKey, bool tree)
{
    return onKey(parent, 0, [&](Registry&, const OpenKey& from) -> LSTATUS {
        std::vector<std::u16string> parts = splitPath(subKey);
        // With no path, the key to delete would be the one behind the handle. That is refused,
        // because a key can only be erased through its parent.
        if (parts.empty())
            return tree ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
        const std::u16string last = parts.back();
        parts.pop_back();
        std::shared_ptr<Key> holder = walk(from.key, parts);
        if (!holder)
            return ERROR_FILE_NOT_FOUND;
        const auto child = holder->children.find(fold(last));
        if (child == holder->children.end())
            return ERROR_FILE_NOT_FOUND;
        // A plain delete takes only a key without subkeys; values do not stand in its way.
        if (!tree && !child->second->children.empty())
            return ERROR_ACCESS_DENIED;
        // Marked before the erase, which makes child invalid and may free the key.
        markDeleted(*child->second);
        holder->children.erase(child);
        return ERROR_SUCCESS;
    });
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey(parent, 0, [&](Registry& r, const OpenKey& from) -> LSTATUS {
        // An empty path gives a second handle to the same key. The rights asked for are stored
        // with the new handle, and later calls are checked against them.
        std::shared_ptr<Key> key = walk(from.key, splitPath(subKey));
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        *result = handOut(r, std::move(key), access);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey(parent, 0, [&](Registry& r, const OpenKey& from) -> LSTATUS {
        const std::vector<std::u16string> parts = splitPath(subKey);
        std::shared_ptr<Key> key = walk(from.key, parts);
        if (key) {
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
        } else {
            // The right to create subkeys matters only when part of the path is missing; opening
            // an existing key does not need it.
            if (!(from.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            key = from.key;
            for (const std::u16string& part : parts) {
                // Indexing adds an empty pointer for a missing part, which is how the code sees
                // that a key must be made. For A\B\C with A present, only B and C are created.
                std::shared_ptr<Key>& child = key->children[fold(part)];
                if (!child) {
                    child = std::make_shared<Key>();
                    child->name = part;
                }
                key = child;
            }
            if (disposition)
                *disposition = REG_CREATED_NEW_KEY;
        }
        *result = handOut(r, std::move(key), access);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key)
{
    // Does not go through onKey, so that a handle to a deleted key can still be closed. Predefined
    // roots are accepted and stay open.
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (r.roots.count(value))
        return ERROR_SUCCESS;
    return r.handles.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return onKey(key, KEY_QUERY_VALUE, [&](Registry&, const OpenKey& open) -> LSTATUS {
        const Value* value = findValue(*open.key, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // The type is given even when the data does not fit, so a caller can ask for type and size
        // first and fetch the bytes in a second call.
        if (type)
            *type = value->type;
        return giveBytes(value->data, data, size);
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, KEY_SET_VALUE, [&](Registry&, const OpenKey& open) -> LSTATUS {
        Value* value = findValue(*open.key, name);
        if (!value) {
            // New values go to the end. Setting an existing one changes it where it stands, so its
            // index for RegEnumValueW stays the same.
            open.key->values.push_back({name ? std::u16string(name) : std::u16string(), REG_NONE, {}});
            value = &open.key->values.back();
        }
        value->type = type;
        value->data.assign(data, data + size);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name)
{
    return onKey(key, KEY_SET_VALUE, [&](Registry&, const OpenKey& open) -> LSTATUS {
        Value* value = findValue(*open.key, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // The distance from the start of the list is the value's index. Later values move down by
        // one, so a caller that deletes while counting upwards skips one.
        open.key->values.erase(open.key->values.begin() + (value - open.key->values.data()));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyW(HKEY parent, LPCWSTR subKey)
{
    return deleteKey(parent, subKey, false);
}

LSTATUS RegDeleteTreeW(HKEY parent, LPCWSTR subKey)
{
    return deleteKey(parent, subKey, true);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize)
{
    return onKey(key, KEY_QUERY_VALUE, [&](Registry&, const OpenKey& open) -> LSTATUS {
        if (index >= open.key->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& value = open.key->values[index];
        // The name comes first, and if it does not fit, type and data are left untouched.
        const LSTATUS named = giveName(value.name, name, nameChars);
        if (named != ERROR_SUCCESS)
            return named;
        if (type)
            *type = value.type;
        return giveBytes(value.data, data, dataSize);
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR, LPDWORD, FILETIME*)
{
    return onKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Registry&, const OpenKey& open) -> LSTATUS {
        if (index >= open.key->children.size())
            return ERROR_NO_MORE_ITEMS;
        auto child = open.key->children.begin();
        // Subkeys come in the order of their folded names, not of their creation, and adding or
        // deleting one can shift the indices of others. The name handed out is the original
        // spelling.
        std::advance(child, index);
        return giveName(child->second->name, name, nameChars);
    });
}

namespace WinCompat {

void clearRegistry()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Marked before the trees are dropped, so that handles still open report a deleted key instead
    // of working on a tree nobody else can reach.
    for (auto& root : r.roots)
        markDeleted(*root.second);
    r.reset();
}

std::size_t openRegistryKeys()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Counts handles not yet closed, including those whose key was deleted; the predefined roots
    // are not among them.
    return r.handles.size();
}

} // namespace WinCompat
