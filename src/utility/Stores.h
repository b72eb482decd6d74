/*
 * Offers containers that copy records in and hand out references, numbering them or finding them
 * by index, id or name. Indexed, map and set stores each hold one default-built null element,
 * which a failed lookup returns by reference, so T needs a default constructor there. Stores that
 * number their records call setId on the stored copy, leaving the caller's object alone. How long
 * a reference lasts depends on the container underneath: list and map stores keep it valid while
 * others are added, vector stores only until they grow.
 */
#pragma once

// Record containers whose lookups never fail: a bad index or an unknown name
// yields the store's null element. Indexed stores grow by a fixed step.

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Utility {
namespace Stores {

// Base of records that carry an integer id (-1 for a new element).
class IdElement {
public:
    IdElement() : mId(-1) {}
    IdElement(const IdElement& other) = default;
    IdElement& operator=(const IdElement& other) = default;
    virtual ~IdElement() = default;

    // Virtual, so a derived record can react when a store numbers it.
    virtual void setId(int id) { mId = id; }
    int getId() const { return mId; }

protected:
    int mId;
};

// Linked list of T held by value.
template <typename T>
class ElementStore {
public:
    typedef std::list<T> ContainerType;
    typedef typename ContainerType::const_iterator ConstIterator;

    ElementStore() = default;
    ElementStore(const ElementStore&) = default;
    ElementStore(ElementStore&&) = default;
    ElementStore& operator=(const ElementStore&) = default;
    ElementStore& operator=(ElementStore&&) = default;
    virtual ~ElementStore() = default;

    virtual void add(const T& element) { mElements.push_back(element); }

    void clear() { mElements.clear(); }
    bool empty() const { return mElements.empty(); }
    int size() const { return static_cast<int>(mElements.size()); }
    // Only for a non-empty store.
    T& last() { return mElements.back(); }
    const T& last() const { return mElements.back(); }
    // Gives begin and end as a pair; for an empty store both are equal.
    std::pair<ConstIterator, ConstIterator> elements() const
    {
        return std::make_pair(mElements.begin(), mElements.end());
    }

protected:
    ContainerType mElements;
};

// Ids run 1, 2, 3, ... in insertion order, whatever the copies carried.
template <typename T>
class IdElementStore : public ElementStore<T> {
public:
    void add(const T& element) override
    {
        this->mElements.push_back(element);
        // The size already counts the new copy, so the third element gets 3. After clear the
        // numbering starts at 1 again.
        this->mElements.back().setId(static_cast<int>(this->mElements.size()));
    }
};

// Vector of T held by value that grows by a fixed step.
template <typename T>
class IndexedElementStore {
public:
    typedef std::vector<T> ContainerType;
    typedef typename ContainerType::const_iterator ConstIterator;
    // Must be a strict weak ordering, as std::sort requires: compare(a, a) has to be false.
    typedef bool (*CompareFunction)(const T&, const T&);

    // A growth step of 0 leaves growing to the vector's own policy.
    explicit IndexedElementStore(unsigned int growthStep = 5) : mGrowthStep(growthStep), mNull() {}
    IndexedElementStore(const IndexedElementStore&) = default;
    IndexedElementStore(IndexedElementStore&&) = default;
    IndexedElementStore& operator=(const IndexedElementStore&) = default;
    IndexedElementStore& operator=(IndexedElementStore&&) = default;
    // Not virtual: stores are never deleted through a base pointer.
    ~IndexedElementStore() = default;

    virtual T& add(const T& element)
    {
        // Growing can move the elements before the copy is made, so element must not refer into
        // this same store.
        grow();
        mElements.push_back(element);
        return mElements.back();
    }

    // Unstable; an empty store is left alone.
    virtual void sort(CompareFunction compare)
    {
        if (mElements.empty())
            return;
        std::sort(mElements.begin(), mElements.end(), compare);
    }

    bool has(int index) const { return index >= 0 && index < size(); }
    // Check has before writing through the result: a bad index gives the null element, which all
    // failed lookups share.
    T& get(int index) { return has(index) ? mElements[index] : mNull; }
    const T& get(int index) const { return has(index) ? mElements[index] : mNull; }
    T& getLast() { return mElements.empty() ? mNull : mElements.back(); }
    const T& getLast() const { return mElements.empty() ? mNull : mElements.back(); }
    int size() const { return static_cast<int>(mElements.size()); }
    bool empty() const { return mElements.empty(); }
    std::pair<ConstIterator, ConstIterator> elements() const
    {
        return std::make_pair(mElements.begin(), mElements.end());
    }
    void clear() { mElements.clear(); }
    void reserve(int count)
    {
        // A negative count cast to size_t would become huge and make reserve throw, so it is
        // ignored like 0.
        if (count > 0)
            mElements.reserve(static_cast<size_t>(count));
    }
    int capacity() const { return static_cast<int>(mElements.capacity()); }
    unsigned int getGrowthStep() const { return mGrowthStep; }

protected:
    T& getNull() { return mNull; }
    const T& getNull() const { return mNull; }

    // References into the store stay valid only until an add that grows it.
    void grow()
    {
        // With step 5, a full store of 10 elements asks for room for 15. Spare capacity is used up
        // first.
        if (mGrowthStep > 0 && mElements.size() == mElements.capacity())
            mElements.reserve(mElements.size() + mGrowthStep);
    }

    ContainerType mElements;
    unsigned int mGrowthStep;
    T mNull;
};

// Element i (from 0) has id i + 1.
template <typename T>
class IndexedIdElementStore : public IndexedElementStore<T> {
public:
    explicit IndexedIdElementStore(unsigned int growthStep = 5) : IndexedElementStore<T>(growthStep) {}

    T& add(const T& element) override
    {
        T& stored = IndexedElementStore<T>::add(element);
        // The element is already in, so size() is its index plus 1: the first one gets id 1.
        stored.setId(this->size());
        return stored;
    }
};

// Indexed store with a name of its own and a name-to-index map.
template <typename T>
class IndexedNamedElementStore : public IndexedElementStore<T> {
public:
    explicit IndexedNamedElementStore(const std::string& name = std::string(), unsigned int growthStep = 5)
        : IndexedElementStore<T>(growthStep), mName(name)
    {
    }
    // Leaves the store's own name empty until setName is called.
    explicit IndexedNamedElementStore(unsigned int growthStep) : IndexedElementStore<T>(growthStep) {}

    // The latest element of a name is the one found by that name.
    T& add(const T& element) override
    {
        // Taken before the append, size() is the index the new element will get. If "a" is added
        // at 0 and again at 2, the name leads to 2, and the first stays reachable by index.
        mNameIndex[element.getName()] = this->size();
        return IndexedElementStore<T>::add(element);
    }

    using IndexedElementStore<T>::get;
    // The using line above keeps the lookups by index visible, which the overloads by name would
    // otherwise hide.
    T& get(const std::string& name)
    {
        // find is used because operator[] would insert an unknown name with index 0 and so lead to
        // another element.
        auto found = mNameIndex.find(name);
        if (found == mNameIndex.end())
            return this->getNull();
        return IndexedElementStore<T>::get(found->second);
    }
    const T& get(const std::string& name) const
    {
        auto found = mNameIndex.find(name);
        if (found == mNameIndex.end())
            return this->getNull();
        return IndexedElementStore<T>::get(found->second);
    }
    bool hasName(const std::string& name) const
    {
        auto found = mNameIndex.find(name);
        // A name whose index lies outside the store counts as unknown.
        return found != mNameIndex.end() && this->has(found->second);
    }

    void clear()
    {
        IndexedElementStore<T>::clear();
        // The map must be emptied with the elements, or an old name could lead to a later element
        // that takes its index. The store's own name stays.
        mNameIndex.clear();
    }

    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }

protected:
    std::string mName;
    std::map<std::string, int> mNameIndex;
};

// Map from id to T; create() hands out ids 0, 1, 2, ...
template <typename T>
class IdElementMapStore {
public:
    typedef std::map<int, T> ContainerType;
    typedef typename ContainerType::const_iterator ConstIterator;

    // A next id of -1 marks that create has not run yet.
    IdElementMapStore() : mNull(), mNextId(-1) {}

    T& create()
    {
        int id = mNextId;
        // The first call uses 0 and sets the next id to 1; the second uses 1 and sets it to 2.
        if (id < 0) {
            id = 0;
            mNextId = 1;
        } else {
            ++mNextId;
        }
        T element;
        // The id is set before the copy goes into the map, so key and stored id agree.
        element.setId(id);
        auto inserted = mElements.insert(std::make_pair(id, element));
        return inserted.first->second;
    }

    bool has(int id) const { return mElements.find(id) != mElements.end(); }
    T& get(int id)
    {
        auto found = mElements.find(id);
        return found == mElements.end() ? mNull : found->second;
    }
    const T& get(int id) const
    {
        auto found = mElements.find(id);
        return found == mElements.end() ? mNull : found->second;
    }
    int size() const { return static_cast<int>(mElements.size()); }
    bool empty() const { return mElements.empty(); }
    // The id counter is kept: after ids 0 and 1 and a clear, create continues with 2.
    void clear() { mElements.clear(); }
    std::pair<ConstIterator, ConstIterator> elements() const
    {
        return std::make_pair(mElements.begin(), mElements.end());
    }

protected:
    T& getNull() { return mNull; }

    ContainerType mElements;
    T mNull;
    int mNextId;
};

// Ordered set of unique elements.
template <typename T, typename Compare = std::less<T>>
class UniqueElementStore {
public:
    typedef std::set<T, Compare> ContainerType;
    typedef typename ContainerType::const_iterator ConstIterator;

    UniqueElementStore() : mNull() {}

    // True when the element was not there yet.
    bool add(const T& element) { return mElements.insert(element).second; }
    // Equality follows Compare: two elements are the same when neither orders before the other.
    // add keeps the stored one in that case.
    bool has(const T& element) const { return mElements.find(element) != mElements.end(); }
    int size() const { return static_cast<int>(mElements.size()); }
    bool empty() const { return mElements.empty(); }
    void clear() { mElements.clear(); }
    // The smallest element by Compare, or the null element when the set is empty. It is const
    // because changing an element in place could break the set's order.
    const T& first() const { return mElements.empty() ? mNull : *mElements.begin(); }
    std::pair<ConstIterator, ConstIterator> elements() const
    {
        return std::make_pair(mElements.begin(), mElements.end());
    }

protected:
    ContainerType mElements;
    T mNull;
};

} // namespace Stores
} // namespace Utility
