/*
 * Maps CDXML names and attribute value texts to the numeric tags and enumerated values of the CDX
 * vocabulary. Each store is a table keyed without regard to case that a derived class fills
 * through init(); after that it is queried with has() and get(). One holder owns the stores by
 * value and hands out const references, so callers can look up but not add. The factory keeps a
 * single holder for the process: create() must come before lookups through it, and no pointer or
 * reference taken from it may be used after destroy().
 */
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/cdx/xml/CdxEnumerations.h"

namespace IO {
namespace Cdxml {

// Orders names letter by letter without regard to case.
struct NameCompare {
    // Must stay a strict weak ordering, since the map treats two names as one key when neither
    // orders before the other. That is how names differing only in case, such as "Order" and
    // "order", share an entry.
    bool operator()(const std::string& a, const std::string& b) const;
};

// A name-to-code table of the CDXML vocabulary; lookups match whole names
// without regard to case.
template <typename T>
class CdxmlBaseTagStore {
public:
    // Value-initialises the default, so get() yields zero, or the enumeration's zero value, for a
    // missing name until setDefaultValue() changes it.
    CdxmlBaseTagStore() : mDefaultValue() {}
    virtual ~CdxmlBaseTagStore() = default;

    // A store is empty until this runs. The base constructor can't call it usefully, because
    // virtual dispatch there would not reach the derived override.
    virtual void init() {}

    // Tells a missing name from one stored with a value equal to the default, which get() alone
    // can't do.
    bool has(const std::string& name) const { return mTable.count(name) != 0; }
    // The default value for a name not in the table.
    T get(const std::string& name) const
    {
        // find() leaves the table unchanged; operator[] would insert a missing name and can't be
        // used in a const method.
        auto found = mTable.find(name);
        return found == mTable.end() ? mDefaultValue : found->second;
    }
    T getDefaultValue() const { return mDefaultValue; }
    size_t size() const { return mTable.size(); }

protected:
    // The first of two names equal without regard to case stays.
    void add(const std::string& name, T value) { mTable.emplace(name, value); }
    // Changes the answer for missing names from the next get() on; entries already added keep
    // their values.
    void setDefaultValue(T value) { mDefaultValue = value; }

private:
    std::map<std::string, T, NameCompare> mTable;
    T mDefaultValue;
};

using CdxmlTagStore = CdxmlBaseTagStore<unsigned short>;

// Element names to object tags.
class CdxmlObjectTagStore : public CdxmlTagStore {
public:
    void init() override;
};

// Attribute names to property tags, one store per element kind.
class CdxmlArrowPropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

class CdxmlAtomPropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

class CdxmlBondPropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

class CdxmlFragmentPropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

// Attributes every element may carry.
class CdxmlObjectPropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

class CdxmlStylePropertyTagStore : public CdxmlTagStore {
public:
    void init() override;
};

// Attribute value texts to enumerated values.
class CdxmlArrowHeadTypeValueStore : public CdxmlBaseTagStore<CS::CDXArrowHeadType> {
public:
    void init() override;
};

class CdxmlArrowHeadValueStore : public CdxmlBaseTagStore<CS::CDXArrowHead> {
public:
    void init() override;
};

class CdxmlArrowNoGoValueStore : public CdxmlBaseTagStore<CS::CDXArrowNoGo> {
public:
    void init() override;
};

class CdxmlArrowTypeValueStore : public CdxmlBaseTagStore<CS::CDXArrowType> {
public:
    void init() override;
};

class CdxmlAtomRadicalValueStore : public CdxmlBaseTagStore<CS::CDXRadical> {
public:
    void init() override;
};

class CdxmlBondDisplayValueStore : public CdxmlBaseTagStore<CS::CDXBondDisplay> {
public:
    void init() override;
};

class CdxmlBondOrderValueStore : public CdxmlBaseTagStore<CS::CDXBondOrder> {
public:
    void init() override;
};

class CdxmlLineTypeValueStore : public CdxmlBaseTagStore<CS::CDXLineType> {
public:
    void init() override;
};

class CdxmlNodeTypeValueStore : public CdxmlBaseTagStore<CS::CDXNodeType> {
public:
    void init() override;
};

class CdxmlStyleFaceValueStore : public CdxmlBaseTagStore<IO::Cdx::CdxFontFaceType> {
public:
    void init() override;
};

// The seventeen stores, filled once and read-only afterwards.
class CdxmlTagStoreHolder {
public:
    CdxmlTagStoreHolder();
    // The getters hand out references into one particular holder; a copy would carry a second set
    // of tables.
    CdxmlTagStoreHolder(const CdxmlTagStoreHolder&) = delete;
    CdxmlTagStoreHolder& operator=(const CdxmlTagStoreHolder&) = delete;

    // This and the getters below return a reference to a member without copying the table, so the
    // reference lives just as long as the holder.
    const CdxmlObjectTagStore& getObjectTagStore() const { return mObjectTagStore; }
    const CdxmlArrowPropertyTagStore& getArrowPropertyTagStore() const { return mArrowPropertyTagStore; }
    const CdxmlAtomPropertyTagStore& getAtomPropertyTagStore() const { return mAtomPropertyTagStore; }
    const CdxmlBondPropertyTagStore& getBondPropertyTagStore() const { return mBondPropertyTagStore; }
    const CdxmlFragmentPropertyTagStore& getFragmentPropertyTagStore() const
    {
        return mFragmentPropertyTagStore;
    }
    const CdxmlObjectPropertyTagStore& getObjectPropertyTagStore() const
    {
        return mObjectPropertyTagStore;
    }
    const CdxmlStylePropertyTagStore& getStylePropertyTagStore() const { return mStylePropertyTagStore; }
    const CdxmlArrowHeadTypeValueStore& getArrowHeadTypeValueStore() const
    {
        return mArrowHeadTypeValueStore;
    }
    const CdxmlArrowHeadValueStore& getArrowHeadValueStore() const { return mArrowHeadValueStore; }
    const CdxmlArrowNoGoValueStore& getArrowNoGoValueStore() const { return mArrowNoGoValueStore; }
    const CdxmlArrowTypeValueStore& getArrowTypeValueStore() const { return mArrowTypeValueStore; }
    const CdxmlAtomRadicalValueStore& getAtomRadicalValueStore() const { return mAtomRadicalValueStore; }
    const CdxmlBondDisplayValueStore& getBondDisplayValueStore() const { return mBondDisplayValueStore; }
    const CdxmlBondOrderValueStore& getBondOrderValueStore() const { return mBondOrderValueStore; }
    const CdxmlLineTypeValueStore& getLineTypeValueStore() const { return mLineTypeValueStore; }
    const CdxmlNodeTypeValueStore& getNodeTypeValueStore() const { return mNodeTypeValueStore; }
    const CdxmlStyleFaceValueStore& getStyleFaceValueStore() const { return mStyleFaceValueStore; }

private:
    // Held by value, so each store is constructed empty before the holder's constructor body runs
    // and is freed with the holder. A further store needs a member here, a getter above and its
    // init() run before the first lookup.
    CdxmlObjectTagStore mObjectTagStore;
    CdxmlArrowPropertyTagStore mArrowPropertyTagStore;
    CdxmlAtomPropertyTagStore mAtomPropertyTagStore;
    CdxmlBondPropertyTagStore mBondPropertyTagStore;
    CdxmlFragmentPropertyTagStore mFragmentPropertyTagStore;
    CdxmlObjectPropertyTagStore mObjectPropertyTagStore;
    CdxmlStylePropertyTagStore mStylePropertyTagStore;
    CdxmlArrowHeadTypeValueStore mArrowHeadTypeValueStore;
    CdxmlArrowHeadValueStore mArrowHeadValueStore;
    CdxmlArrowNoGoValueStore mArrowNoGoValueStore;
    CdxmlArrowTypeValueStore mArrowTypeValueStore;
    CdxmlAtomRadicalValueStore mAtomRadicalValueStore;
    CdxmlBondDisplayValueStore mBondDisplayValueStore;
    CdxmlBondOrderValueStore mBondOrderValueStore;
    CdxmlLineTypeValueStore mLineTypeValueStore;
    CdxmlNodeTypeValueStore mNodeTypeValueStore;
    CdxmlStyleFaceValueStore mStyleFaceValueStore;
};

// The one process-wide holder. create() and destroy() are serialised, so
// concurrent first users get the same holder.
class CdxmlTagStoreHolderFactory {
public:
    // The result stays owned by the factory, so callers must not delete it, and it is valid only
    // until destroy().
    static const CdxmlTagStoreHolder* create();
    // Harmless when there is none; a later create() makes a new one.
    static void destroy();

private:
    // Shared by all threads, so read or change it only with mMutex held. That lock does not extend
    // to lookups through a pointer already handed out.
    static CdxmlTagStoreHolder* mpCdxmlTagStoreHolder; // owned; freed by destroy()
    static std::mutex mMutex;
};

} // namespace Cdxml
} // namespace IO
