#pragma once

#include "plugins/officebase/EngineTypes.h"

#include <utility>
#include <vector>

// Result containers the office plug-ins reuse from page to page.

namespace Plugins {
namespace Base {

namespace Utility {

// A vector with a logical size; elements past the size are kept for reuse.
template <typename T>
class BaseElementManager {
public:
    BaseElementManager() = default;
    virtual ~BaseElementManager() { mSize = 0; }
    BaseElementManager(const BaseElementManager&) = delete;
    BaseElementManager& operator=(const BaseElementManager&) = delete;

    virtual void clear() { destroyElements(); }
    virtual void reset() { mSize = 0; }
    virtual void resize(int size)
    {
        if (size < 0)
            size = 0;
        if (mElements.size() < static_cast<size_t>(size))
            mElements.resize(static_cast<size_t>(size));
        mSize = size;
        clearElements();
    }

    int size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // Unchecked: callers keep the index below the size.
    T& getElement(int index) { return mElements[static_cast<size_t>(index)]; }
    // The number of elements made so far, in use or not.
    size_t capacity() const { return mElements.size(); }

private:
    virtual void destroyElements() { mSize = 0; }

protected:
    virtual void clearElements() {}

    std::vector<T> mElements;
    int mSize = 0;
};

} // namespace Utility

namespace Engine {

// Owns the streams its slots point to; resize() empties the slots in use.
class StreamManager : public Utility::BaseElementManager<StreamType*> {
public:
    StreamManager() = default;
    ~StreamManager() override;

    // The slots, for an exporter that hands the streams out.
    std::vector<StreamType*>* getElements() { return &mElements; }

private:
    void destroyElements() override;

protected:
    void clearElements() override;
};

class MappingManager : public Utility::BaseElementManager<MappingType> {
};

// An exporter's export mode and its progress lines on standard output.
class ExportModeHandler {
public:
    ExportModeHandler() = default;
    virtual ~ExportModeHandler() = default;

    ExportModeType getExportMode() const { return mExportMode; }
    void setExportMode(ExportModeType mode) { mExportMode = mode; }

protected:
    // page and object are 0-based, printed 1-based; object -1 is the page.
    void writeTrace(int page, int object, bool starting);

private:
    ExportModeType mExportMode = EXPORT_OBJECTS;
};

} // namespace Engine

namespace Document {

// The content objects of one page with the start of the group each belongs
// to. A store is moved, never copied, so one items array has one owner.
template <typename T>
class ContentObjectStore {
public:
    struct ObjectItemType {
        T object = T();
        int groupStart = -1;
    };

    ContentObjectStore() = default;
    virtual ~ContentObjectStore() { destroy(); }
    ContentObjectStore(const ContentObjectStore&) = delete;
    ContentObjectStore& operator=(const ContentObjectStore&) = delete;
    ContentObjectStore(ContentObjectStore&& other) noexcept { take(other); }
    ContentObjectStore& operator=(ContentObjectStore&& other) noexcept
    {
        if (this != &other) {
            destroy();
            take(other);
        }
        return *this;
    }

    void add(T object, bool newGroup)
    {
        if (mCount >= mCapacity)
            extend();
        ObjectItemType& item = mpItems[mCount];
        item.object = object;
        item.groupStart = (!newGroup && mCount > 0) ? mpItems[mCount - 1].groupStart : mCount;
        ++mCount;
    }
    T& getObject(int index)
    {
        if (index < 0 || index >= mCount)
            return mEmptyObject;
        return mpItems[index].object;
    }
    int getPosInGroup(int index) const
    {
        if (index < 0 || index >= mCount)
            return 0;
        return index - mpItems[index].groupStart;
    }
    int objectCount() const { return mCount; }
    int capacity() const { return mCapacity; }
    void clear() { mCount = 0; }

private:
    // Called for each item in use when the store is destroyed.
    virtual void destroy(int) {}

    void extend()
    {
        ObjectItemType* items = new ObjectItemType[static_cast<size_t>(mCapacity) + 10];
        for (int i = 0; i < mCount; ++i)
            items[i] = mpItems[i];
        delete[] mpItems;
        mpItems = items;
        mCapacity += 10;
    }
    void take(ContentObjectStore& other)
    {
        mpItems = std::exchange(other.mpItems, nullptr);
        mCount = std::exchange(other.mCount, 0);
        mCapacity = std::exchange(other.mCapacity, 0);
        mEmptyObject = other.mEmptyObject;
    }

protected:
    void destroy()
    {
        if (mpItems) {
            for (int i = 0; i < mCount; ++i)
                destroy(i);
            delete[] mpItems;
            mpItems = nullptr;
        }
        mCapacity = 0;
        mCount = 0;
    }

private:
    ObjectItemType* mpItems = nullptr; // owned
    int mCount = 0;
    int mCapacity = 0;
    T mEmptyObject = T();
};

} // namespace Document
} // namespace Base
} // namespace Plugins
