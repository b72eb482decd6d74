/*
 * Keeps document holders in a circular, doubly linked ring, each holder deleting its own document.
 * Create links a new holder in just before the first, Destroy unlinks and deletes one, and the
 * manager's destructor repeats Destroy on the first until the ring is empty.
 */
#include "batch/document/Document.h"

namespace Talvo {
namespace Document {

DocumentHolder::DocumentHolder() : mpDocument(new Document()), mpNext(this), mpPrevious(this) {}

DocumentHolder::~DocumentHolder()
{
    delete mpDocument;
}

DocumentManager::DocumentManager() : mpFirst(nullptr), mCount(0) {}

DocumentManager::~DocumentManager()
{
    while (mpFirst)
        Destroy(mpFirst);
}

DocumentHolder* DocumentManager::Create()
{
    DocumentHolder* holder = new DocumentHolder();
    if (mpFirst) {
        DocumentHolder* last = mpFirst->mpPrevious;
        holder->mpPrevious = last;
        holder->mpNext = mpFirst;
        last->mpNext = holder;
        mpFirst->mpPrevious = holder;
    } else {
        mpFirst = holder;
    }
    ++mCount;
    return holder;
}

bool DocumentManager::Destroy(DocumentHolder* holder)
{
    if (!holder)
        return true;
    if (!mpFirst)
        return false;
    DocumentHolder* found = mpFirst;
    // The walk compares addresses without dereferencing holder, so a pointer from elsewhere ends
    // in false after one full turn.
    while (found != holder) {
        found = found->mpNext;
        if (found == mpFirst)
            return false;
    }
    // A holder linked to itself is the last one.
    if (holder->mpNext == holder) {
        mpFirst = nullptr;
    } else {
        holder->mpPrevious->mpNext = holder->mpNext;
        holder->mpNext->mpPrevious = holder->mpPrevious;
        if (mpFirst == holder)
            mpFirst = holder->mpNext;
    }
    --mCount;
    delete holder;
    return true;
}

} // namespace Document
} // namespace Talvo
