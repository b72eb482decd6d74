/*
 * Provides streams over shared byte buffers, and global memory blocks whose handles can be turned
 * into such streams. A block and the streams made over it share one buffer, so writes through a
 * stream show up in GlobalSize and GlobalLock, and the bytes outlive GlobalFree while a stream
 * still holds them. One mutex guards the table of live blocks, and each handle is looked up there
 * before it is used. Storages get their streams from makeMemoryStream too, with no block behind
 * them.
 */
#include "LiveHandles.h"
#include "MemoryStream.h"

#include <algorithm>
#include <coml2api.h>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <objbase.h>
#include <winbase.h>
#include <wincompat/ComObject.h>

namespace {

using WinCompat::Bytes;

// The address of this object is the HGLOBAL that callers hold; the data itself is reached through
// GlobalLock.
struct GlobalBlock {
    std::shared_ptr<Bytes> bytes;
    int locks = 0;
};

// The lock guards the live blocks and their lock counts.
struct GlobalMemory {
    std::mutex lock;
    WinCompat::LiveHandles<GlobalBlock> blocks;
};

GlobalMemory& globalMemory()
{
    // Built on first use, so it is ready even for calls made while other static objects are being
    // constructed.
    static GlobalMemory state;
    return state;
}
std::mutex& blocksLock()
{
    return globalMemory().lock;
}
// The caller must hold blocksLock() for the call and for as long as it uses the result, because
// GlobalFree deletes the block under that lock.
GlobalBlock* blockOf(HGLOBAL memory)
{
    return globalMemory().blocks.find(memory);
}

// Frees a block with the last stream made over it with deleteOnRelease.
class BlockOwner {
public:
    explicit BlockOwner(HGLOBAL memory) : mMemory(memory) { }
    BlockOwner(const BlockOwner&) = delete;
    BlockOwner& operator=(const BlockOwner&) = delete;
    // GlobalFree takes the blocks lock, which isn't recursive, so the last reference to an owner
    // must not be dropped while that lock is held.
    ~BlockOwner() { GlobalFree(mMemory); }

private:
    HGLOBAL mMemory;
};

// Clones share the buffer and the keeper, but each has its own position. The position may lie past
// the end of the buffer, after a Seek or when SetSize shrinks it.
class MemoryStream final : public WinCompat::ComObject<IStream> {
public:
    MemoryStream(std::shared_ptr<Bytes> bytes, std::u16string name, DWORD mode, HGLOBAL global,
                 std::shared_ptr<void> keeper)
        : ComObject({IID_ISequentialStream, IID_IStream}), mBytes(std::move(bytes)), mName(std::move(name)),
          mMode(mode), mGlobal(global), mKeeper(std::move(keeper))
    {
    }

    const std::shared_ptr<Bytes>& bytes() const { return mBytes; }
    HGLOBAL global() const { return mGlobal; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        const uint64_t length = mBytes->size();
        // Reading at or past the end gives zero bytes and still S_OK, so callers have to look at
        // the count. With 10 bytes, position 8 and size 5, 2 bytes are read and the position
        // becomes 10.
        const ULONG count = mPosition >= length ? 0 : static_cast<ULONG>(std::min<uint64_t>(size, length - mPosition));
        if (count)
            std::memcpy(buffer, mBytes->data() + mPosition, count);
        mPosition += count;
        if (read)
            *read = count;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        if ((mMode & (STGM_WRITE | STGM_READWRITE)) == 0)
            return STG_E_ACCESSDENIED;
        if (size == 0)
            return S_OK;
        // A write past the end first grows the buffer over the gap: with 4 bytes, position 6 and
        // size 3, end is 9 and the buffer is resized to 9. The sum can't wrap, since positions
        // stay within the signed 64-bit range. On failure the position doesn't move.
        const uint64_t end = mPosition + size;
        if (end > std::numeric_limits<ULONG>::max())
            return STG_E_MEDIUMFULL;
        try {
            if (end > mBytes->size())
                mBytes->resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        std::memcpy(mBytes->data() + mPosition, buffer, size);
        mPosition = end;
        if (written)
            *written = size;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<int64_t>(mPosition);
            break;
        case STREAM_SEEK_END:
            base = static_cast<int64_t>(mBytes->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // The base isn't negative, so this subtraction can't overflow, and a negative move can't
        // underflow the sum below. From the end of 10 bytes, a move of -3 gives 7 and one of -11
        // is refused. A target past the end is allowed.
        if (move.QuadPart > std::numeric_limits<int64_t>::max() - base)
            return STG_E_INVALIDFUNCTION;
        const int64_t target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        mPosition = static_cast<uint64_t>(target);
        if (position)
            position->QuadPart = mPosition;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        if ((mMode & (STGM_WRITE | STGM_READWRITE)) == 0)
            return STG_E_ACCESSDENIED;
        if (size.QuadPart > std::numeric_limits<ULONG>::max())
            return STG_E_MEDIUMFULL;
        try {
            // The position is left alone, so after shrinking it can lie past the end; Read then
            // gives nothing and Write grows the buffer again.
            mBytes->resize(static_cast<std::size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override
    {
        if (read)
            read->QuadPart = 0;
        if (written)
            written->QuadPart = 0;
        if (!target)
            return STG_E_INVALIDPOINTER;
        const uint64_t length = mBytes->size();
        const uint64_t count = mPosition >= length ? 0 : std::min<uint64_t>(size.QuadPart, length - mPosition);
        // A copy, so that copying into a clone of this stream stays sound.
        const Bytes chunk = count == 0 ? Bytes()
                                       : Bytes(mBytes->begin() + static_cast<std::ptrdiff_t>(mPosition),
                                               mBytes->begin() + static_cast<std::ptrdiff_t>(mPosition + count));
        // The position moves before the write, so a stream copied into itself writes after the
        // range it has just read. It stays moved even if the target fails, and the two counts then
        // differ.
        mPosition += count;
        if (read)
            read->QuadPart = count;
        ULONG done = 0;
        const HRESULT result = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
        if (written)
            written->QuadPart = done;
        return result;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD flags) override
    {
        if (!status)
            return STG_E_INVALIDPOINTER;
        if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME)
            return STG_E_INVALIDFLAG;
        *status = STATSTG();
        // Streams over global memory have no name, and their name pointer stays null.
        if (flags == STATFLAG_DEFAULT && !mName.empty() && !WinCompat::giveStatName(mName, *status))
            return STG_E_INSUFFICIENTMEMORY;
        status->type = STGTY_STREAM;
        status->cbSize.QuadPart = mBytes->size();
        status->grfMode = mMode;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        auto* made = new (std::nothrow) MemoryStream(mBytes, mName, mMode, mGlobal, mKeeper);
        *copy = made;
        if (!made)
            return E_OUTOFMEMORY;
        // The clone starts where this stream stands, and the two move independently afterwards.
        made->mPosition = mPosition;
        return S_OK;
    }

private:
    ~MemoryStream() override = default;

    std::shared_ptr<Bytes> mBytes;
    std::u16string mName;
    DWORD mMode;
    HGLOBAL mGlobal;
    // Held only for its destructor. The last stream sharing it frees the global block; it is null
    // when there is nothing to free.
    std::shared_ptr<void> mKeeper;
    uint64_t mPosition = 0;
};

} // namespace

namespace WinCompat {

// Returns null when the object can't be allocated, which callers report as E_OUTOFMEMORY. A stream
// with no global block passes null for global.
IStream* makeMemoryStream(std::shared_ptr<Bytes> bytes, std::u16string name, DWORD mode, HGLOBAL global,
                          std::shared_ptr<void> keeper)
{
    return new (std::nothrow) MemoryStream(std::move(bytes), std::move(name), mode, global, std::move(keeper));
}

bool giveStatName(const std::u16string& name, STATSTG& status)
{
    // One extra character is for the terminator: "Data" takes 5 characters of 2 bytes, so 10
    // bytes. On failure the status isn't touched; on success its receiver owns the copy and frees
    // it with CoTaskMemFree.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return false;
    std::copy(name.begin(), name.end(), copy);
    copy[name.size()] = 0;
    status.pwcsName = copy;
    return true;
}

} // namespace WinCompat

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size)
{
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    try {
        block->bytes = std::make_shared<Bytes>(size);
    } catch (const std::bad_alloc&) {
        delete block;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)flags; // the bytes are always zeroed
    std::lock_guard<std::mutex> guard(blocksLock());
    // Added last, when the block is complete, because other threads can find it from here on.
    globalMemory().blocks.add(block);
    return block;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(blocksLock());
    GlobalBlock* block = blockOf(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty block has no address to give. Its lock count isn't raised, so this call needs no
    // matching GlobalUnlock.
    if (block->bytes->empty())
        return nullptr;
    ++block->locks;
    return block->bytes->data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(blocksLock());
    GlobalBlock* block = blockOf(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0)
        --block->locks;
    // FALSE has two meanings, and the last error tells them apart: ERROR_SUCCESS when the block is
    // now unlocked, ERROR_INVALID_HANDLE above. After two locks, the first unlock returns TRUE and
    // the second FALSE with ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(blocksLock());
    GlobalBlock* block = blockOf(memory);
    return block ? block->bytes->size() : 0;
}

// Returns null on success and the handle itself on failure. The block leaves the table before it
// is deleted, so a lookup can't return a deleted block.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::lock_guard<std::mutex> guard(blocksLock());
    GlobalBlock* block = blockOf(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    globalMemory().blocks.remove(block);
    delete block;
    return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!global) {
        // The new block is empty and grows as the stream is written; GetHGlobalFromStream gives
        // its handle back.
        global = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!global)
            return E_OUTOFMEMORY;
    }
    std::shared_ptr<Bytes> bytes;
    {
        // The lock covers only the lookup and the copy of the pointer. It has to be released
        // before the keeper exists, since dropping the keeper calls GlobalFree, which takes the
        // same lock.
        std::lock_guard<std::mutex> guard(blocksLock());
        GlobalBlock* block = blockOf(global);
        if (!block)
            return E_INVALIDARG;
        bytes = block->bytes;
    }
    std::shared_ptr<void> keeper;
    if (deleteOnRelease)
        keeper = std::make_shared<BlockOwner>(global);
    *stream = WinCompat::makeMemoryStream(std::move(bytes), {}, STGM_READWRITE, global, std::move(keeper));
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global)
{
    if (!global)
        return E_INVALIDARG;
    *global = nullptr;
    // The cast gives null for a null stream and for streams of other classes. Streams of a storage
    // pass it but have no handle, and so are refused as well.
    auto* memory = dynamic_cast<MemoryStream*>(stream);
    if (!memory || !memory->global())
        return E_INVALIDARG;
    *global = memory->global();
    return S_OK;
}
