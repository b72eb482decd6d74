// Sorted keys over the superatom records.

#include "batch/chemtext/SuperAtomKey.h"

#include "utility/BaseSingletonFactory.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

// Finds records by item, code or equivalent with a binary search over an order held in memory. An
// order is a list of record numbers, and a record number indexes both shared caches:
// record_address for the place in the data file, item_value for the texts and code to compare.
// Init must run first: it fills the caches and either loads the order from the index file or has
// Put sort a new one. PlaceInSortedArray and SuperAddressMatches then call RecreateIndex before
// they search, so an order whose operation number differs from index 0's is sorted again first.
int SuperAtomKey::main_ope_num = 0;
std::vector<int> SuperAtomKey::record_address;
std::vector<MI_ItemValue> SuperAtomKey::item_value;

namespace {

SuperAtomAdFile& mainIndex()
{
    return *Utility::BaseSingletonFactory<SuperAtomAdFile>::create();
}

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// Field 0 marks a key that is not open yet: HasChanged answers false, PlaceInSortedArray -1 and
// SuperAddressMatches 0 until Init sets a field.
SuperAtomKey::SuperAtomKey() : mField(0), mSeenOperation(0), mSortedArray(SuperAtomAdFile::ArraySize, 0) {}

void SuperAtomKey::resetCaches()
{
    main_ope_num = 0;
    record_address.assign(SuperAtomAdFile::ArraySize, 0);
    item_value.assign(SuperAtomAdFile::ArraySize, MI_ItemValue());
}

void SuperAtomKey::sizeCaches()
{
    // A newly sized cache has count 0 and loaded flag 0, which makes Init load it. A cache that
    // already has its size is left alone, so opening a second key keeps what the first one read.
    if (record_address.size() != static_cast<size_t>(SuperAtomAdFile::ArraySize))
        record_address.assign(SuperAtomAdFile::ArraySize, 0);
    if (item_value.size() != static_cast<size_t>(SuperAtomAdFile::ArraySize))
        item_value.assign(SuperAtomAdFile::ArraySize, MI_ItemValue());
}

void SuperAtomKey::Init(int field)
{
    sizeCaches();
    mField = field;
    mIndexFile.Init(field);
    mSeenOperation = mIndexFile.operation();
    if (main_ope_num == 0)
        main_ope_num = mainIndex().OperationsNumber();
    bool rebuilt = false;
    if (HasChanged()) {
        Put();
        rebuilt = true;
    } else {
        LoadSortedAddresses();
    }
    // Both branches above leave the operation numbers equal, so in practice this reads the
    // addresses only while the shared cache is still empty.
    if (HasChanged() || record_address[0] == 0)
        LoadAddresses();
    LoadSuperAtoms();
    // An index that does not list every record once is damaged: rebuilt.
    if (!rebuilt && !orderIsComplete())
        Put();
}

bool SuperAtomKey::orderIsComplete() const
{
    const int n = record_address[0];
    if (mSortedArray[0] != n)
        return false;
    // With n entries, all within 1..n and none seen twice, every record number must be present, so
    // no separate search for gaps is needed.
    std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
    for (int p = 1; p <= n; ++p) {
        const int r = mSortedArray[static_cast<size_t>(p)];
        if (r < 1 || r > n || seen[static_cast<size_t>(r)])
            return false;
        seen[static_cast<size_t>(r)] = true;
    }
    return true;
}

bool SuperAtomKey::HasChanged()
{
    // Equal numbers answer from memory. Only a mismatch reads the number from the index file
    // again, and the new value is kept in mSeenOperation.
    if (mField == 0 || main_ope_num == mSeenOperation)
        return false;
    mSeenOperation = mIndexFile.OperationsNumber();
    return mSeenOperation != main_ope_num;
}

void SuperAtomKey::LoadAddresses()
{
    sizeCaches();
    // The count is cleared first, so a read that fills nothing leaves an empty list and not the
    // previous one.
    record_address[0] = 0;
    mainIndex().PutInArray(record_address);
}

void SuperAtomKey::LoadSortedAddresses()
{
    mSortedArray[0] = 0;
    mIndexFile.PutInArray(mSortedArray);
}

void SuperAtomKey::LoadSuperAtoms()
{
    sizeCaches();
    // The code of element 0 is free to serve as the flag because record numbers start at 1.
    if (item_value[0].code == 1)
        return;
    item_value[0].code = 1;
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    const SuperAtomDBase::ReadBatch batch(*database);
    const int n = std::min(record_address[0], static_cast<int>(item_value.size()) - 1);
    SuperAtomSummary record;
    for (int j = 1; j <= n; ++j) {
        MI_ItemValue& value = item_value[static_cast<size_t>(j)];
        // Clearing the entry before the read leaves an unreadable record with code 0 and empty
        // texts. It keeps its number, so the caches and the order stay aligned.
        value = MI_ItemValue();
        if (database->ReadSummary(record, record_address[static_cast<size_t>(j)]) == 0)
            continue;
        value.code = record.code;
        SuperAtom::CopyTrimmed(value.item, record.item);
        SuperAtom::CopyTrimmed(value.equivalent, record.equivalent);
    }
}

int SuperAtomKey::compareWith(const SuperAtom& record, const MI_ItemValue& value) const
{
    switch (mField) {
    case 1:
        return sign(std::strcmp(record.item, value.item));
    case 6:
        return sign(std::strcmp(record.equivalent, value.equivalent));
    case 4:
        // Compared and not subtracted, since the difference of two large codes of opposite sign
        // could overflow.
        return record.code < value.code ? -1 : (record.code > value.code ? 1 : 0);
    default:
        return 0;
    }
}

void SuperAtomKey::Put()
{
    LoadAddresses();
    // Dropping the loaded flag forces LoadSuperAtoms to read all values again. Without it the sort
    // would use values cached for the earlier address list.
    item_value[0].code = 0;
    LoadSuperAtoms();
    const int n = std::min(record_address[0], static_cast<int>(mSortedArray.size()) - 1);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    const int field = mField;
    // Equal keys keep record order, so a rebuilt index is reproducible.
    std::stable_sort(order.begin(), order.end(), [field](int a, int b) {
        const MI_ItemValue& x = item_value[static_cast<size_t>(a)];
        const MI_ItemValue& y = item_value[static_cast<size_t>(b)];
        if (field == 4)
            return x.code < y.code;
        if (field == 6)
            return std::strcmp(x.equivalent, y.equivalent) < 0;
        return std::strcmp(x.item, y.item) < 0;
    });
    mSortedArray[0] = n;
    std::copy(order.begin(), order.end(), mSortedArray.begin() + 1);
    // A read-only index keeps the new order in memory only.
    mIndexFile.tryStoreArray(mSortedArray, main_ope_num);
    // Set whether or not the file could be written, so a read-only index is not sorted again at
    // each query.
    mSeenOperation = main_ope_num;
}

void SuperAtomKey::RecreateIndex()
{
    if (HasChanged())
        Put();
}

const MI_ItemValue* SuperAtomKey::valueAt(int position) const
{
    // Both the position and the record number found there are checked, as the order and the
    // address cache are loaded separately and may differ in length. Null tells the searches to
    // stop.
    if (position < 1 || position > mSortedArray[0] || position >= static_cast<int>(mSortedArray.size()))
        return nullptr;
    const int r = mSortedArray[static_cast<size_t>(position)];
    if (r < 1 || r > record_address[0] || r >= static_cast<int>(item_value.size()))
        return nullptr;
    return &item_value[static_cast<size_t>(r)];
}

int SuperAtomKey::addressAt(int position) const
{
    if (!valueAt(position))
        return 0;
    return record_address[static_cast<size_t>(mSortedArray[static_cast<size_t>(position)])];
}

int SuperAtomKey::PlaceInSortedArray(SuperAtom& record)
{
    if (mField == 0)
        return -1;
    RecreateIndex();
    const int n = mSortedArray[0];
    if (n <= 0)
        return -1;
    int lo = 0;
    int hi = n;
    int previous = 0;
    for (;;) {
        // Rounding up keeps mid at 1 or more and lets it reach n. With n = 5 and a key above all
        // others, mid runs 3, 4, 5 and then 5 again.
        const int mid = (lo + hi + 1) / 2;
        const MI_ItemValue* value = valueAt(mid);
        if (!value)
            return -1;
        const int order = compareWith(record, *value);
        if (order == 0)
            return mid;
        // The same position twice in a row means the interval can shrink no further, so the key is
        // absent.
        if (mid == previous)
            return -1;
        if (order > 0)
            lo = mid;
        else
            hi = mid;
        previous = mid;
    }
}

int SuperAtomKey::Compare(SuperAtom& record, int position)
{
    const MI_ItemValue* value = valueAt(position);
    // 0 stands for equal values and also for a position outside the order, so the caller must pass
    // a valid position to tell them apart.
    return value ? compareWith(record, *value) : 0;
}

int SuperAtomKey::SuperAddress(SuperAtom& record)
{
    const int position = PlaceInSortedArray(record);
    return position > 0 ? addressAt(position) : 0;
}

void SuperAtomKey::AddElement(std::vector<int>& list, int value)
{
    if (list.empty())
        list.push_back(0);
    list.push_back(value);
    ++list[0];
}

std::vector<int> SuperAtomKey::GetSetAddresses(SuperAtom& record)
{
    std::vector<int> found(1, 0);
    const int position = PlaceInSortedArray(record);
    if (position <= 0)
        return found;
    AddElement(found, addressAt(position));
    // The search may land anywhere within a run of equal keys, so both directions are walked. With
    // equal keys at positions 4 to 6 and a hit at 5, the result is the count 3, then the addresses
    // at 5, 4 and 6.
    for (int p = position - 1; p >= 1; --p) {
        const MI_ItemValue* value = valueAt(p);
        if (!value || compareWith(record, *value) != 0)
            break;
        AddElement(found, addressAt(p));
    }
    const int n = mSortedArray[0];
    for (int p = position + 1; p <= n; ++p) {
        const MI_ItemValue* value = valueAt(p);
        if (!value || compareWith(record, *value) != 0)
            break;
        AddElement(found, addressAt(p));
    }
    return found;
}

int SuperAtomKey::SuperAddressMatches(const char* text)
{
    if (mField != 1 || !text || !*text)
        return 0;
    RecreateIndex();
    const int n = mSortedArray[0];
    if (n <= 0)
        return 0;
    // The order is case-sensitive, so a search ignoring case cannot bisect on the whole text. At
    // most three leading characters are tried in each case pattern, giving up to eight prefixes;
    // shorter texts repeat some of them.
    const size_t p = std::min<size_t>(std::strlen(text), 3);
    auto itemAt = [this](int position) -> const char* {
        const MI_ItemValue* value = valueAt(position);
        return value ? value->item : "";
    };
    // Returns true to go on scanning. It stops at a full match, with address set, or at the first
    // item whose prefix differs even when case is ignored.
    auto tryPosition = [&](int position, const char* variant, int& address) {
        const char* candidate = itemAt(position);
        if (strcasecmp(candidate, text) == 0 && addressAt(position) != 0) {
            address = addressAt(position);
            return false;
        }
        return strncasecmp(candidate, variant, p) == 0;
    };
    // The first character's case varies fastest, lower before upper.
    for (int mask = 0; mask < 8; ++mask) {
        // Bit k of mask puts character k in upper case. For "abc", masks 0 to 3 give "abc", "Abc",
        // "aBc" and "ABc".
        char variant[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < p; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            variant[k] = static_cast<char>((mask >> k) & 1 ? std::toupper(c) : std::tolower(c));
        }
        int lo = 1;
        int hi = n;
        // Finds the first position whose prefix is not below the variant. If all are below, lo
        // ends at n, which the scan still tests.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (std::strncmp(variant, itemAt(mid), p) > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        int address = 0;
        for (int position = lo; position <= n; ++position)
            if (!tryPosition(position, variant, address))
                break;
        if (address != 0)
            return address;
        // Items just before lo may share the prefix in another case, so they are tried before the
        // next variant.
        for (int position = lo - 1; position >= 1; --position)
            if (!tryPosition(position, variant, address))
                break;
        if (address != 0)
            return address;
    }
    return 0;
}
