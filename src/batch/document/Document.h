#pragma once

// Documents and the ring of document holders.

namespace Talvo {
namespace Document {

// One input document with its pages; filled by the loaders.
class Document {
};

class DocumentHolder {
public:
    DocumentHolder();
    ~DocumentHolder();
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;

    Document* GetDocument() const { return mpDocument; }
    DocumentHolder* GetNext() const { return mpNext; }
    DocumentHolder* GetPrevious() const { return mpPrevious; }

private:
    friend class DocumentManager;

    Document* mpDocument; // owned
    DocumentHolder* mpNext; // ring links, not owned
    DocumentHolder* mpPrevious;
};

// A circular, doubly linked ring of holders. The manager owns the holders.
class DocumentManager {
public:
    DocumentManager();
    ~DocumentManager();
    DocumentManager(const DocumentManager&) = delete;
    DocumentManager& operator=(const DocumentManager&) = delete;

    // Appends a holder with a new, empty document; it becomes the last.
    DocumentHolder* Create();
    // Unlinks and deletes the holder with its document. True for a null
    // holder; false when the holder is not in the ring.
    bool Destroy(DocumentHolder* holder);

    DocumentHolder* GetFirst() const { return mpFirst; }
    DocumentHolder* GetLast() const { return mpFirst ? mpFirst->mpPrevious : nullptr; }
    int GetCount() const { return mCount; }

private:
    DocumentHolder* mpFirst; // owned, with the whole ring
    int mCount;
};

} // namespace Document
} // namespace Talvo
