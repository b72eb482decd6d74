// The ring of document holders.

#include "batch/document/model/Document.h"

#include <gtest/gtest.h>

#include <vector>

using Talvo::Document::DocumentHolder;
using Talvo::Document::DocumentManager;

namespace {

// The holders from the first, checking both directions of the ring.
std::vector<DocumentHolder*> ring(const DocumentManager& manager)
{
    std::vector<DocumentHolder*> holders;
    DocumentHolder* first = manager.GetFirst();
    if (!first)
        return holders;
    DocumentHolder* holder = first;
    do {
        holders.push_back(holder);
        EXPECT_EQ(holder, holder->GetNext()->GetPrev());
        holder = holder->GetNext();
    } while (holder != first && holders.size() <= 10);
    return holders;
}

} // namespace

TEST(DocumentManagerTest, RingAppendsAtTheEndAndUnlinksAnyHolder)
{
    DocumentManager manager;
    EXPECT_EQ(nullptr, manager.GetLast());
    EXPECT_EQ(0, manager.GetNrDocumentHolders());
    EXPECT_TRUE(manager.Destroy(nullptr));

    DocumentHolder* a = manager.Create();
    EXPECT_FALSE(manager.Destroy(reinterpret_cast<DocumentHolder*>(&manager))); // not in the ring
    DocumentHolder* b = manager.Create();
    DocumentHolder* c = manager.Create();
    ASSERT_NE(nullptr, a->GetDocument());
    EXPECT_NE(a->GetDocument(), b->GetDocument());
    EXPECT_EQ(c, manager.GetLast());
    EXPECT_EQ(3, manager.GetNrDocumentHolders());
    EXPECT_EQ((std::vector<DocumentHolder*>{a, b, c}), ring(manager));

    EXPECT_TRUE(manager.Destroy(b));
    EXPECT_EQ((std::vector<DocumentHolder*>{a, c}), ring(manager));
    EXPECT_TRUE(manager.Destroy(a));
    EXPECT_EQ(c, manager.GetFirst());
    EXPECT_EQ(c, manager.GetLast());
    EXPECT_TRUE(manager.Destroy(c));
    EXPECT_EQ(0, manager.GetNrDocumentHolders());
    EXPECT_EQ(nullptr, manager.GetLast());
    EXPECT_FALSE(manager.Destroy(reinterpret_cast<DocumentHolder*>(&manager))); // empty ring

    manager.Create();
    manager.Create(); // the destructor frees what is left
}

TEST(DocumentManagerTest, RingLinksFollowTheHolderCount)
{
    DocumentManager manager;
    DocumentHolder* a = manager.Create();
    EXPECT_EQ(nullptr, a->GetNext()); // a lone first holder is not linked
    EXPECT_EQ(nullptr, a->GetPrev());
    EXPECT_EQ(a, manager.GetFirst());
    EXPECT_EQ(a, manager.GetLast());

    // A holder that is not in a one-holder ring is refused and the ring kept.
    DocumentManager other;
    DocumentHolder* stranger = other.Create();
    EXPECT_FALSE(manager.Destroy(stranger));
    EXPECT_EQ(1, manager.GetNrDocumentHolders());
    EXPECT_EQ(a, manager.GetFirst());

    DocumentHolder* b = manager.Create();
    EXPECT_EQ(b, a->GetNext());
    EXPECT_EQ(b, a->GetPrev());
    EXPECT_EQ(a, b->GetNext());
    EXPECT_EQ(a, b->GetPrev());
    EXPECT_FALSE(manager.Destroy(stranger)); // nor in a longer ring
    EXPECT_EQ(2, manager.GetNrDocumentHolders());

    EXPECT_TRUE(manager.Destroy(a));
    EXPECT_EQ(b, b->GetNext()); // the one left points at itself
    EXPECT_EQ(b, b->GetPrev());
    EXPECT_EQ(b, manager.GetFirst());
    EXPECT_EQ(b, manager.GetLast());

    manager.Create();
    manager.Create();
    manager.Destroy();
    EXPECT_EQ(0, manager.GetNrDocumentHolders());
    EXPECT_EQ(nullptr, manager.GetFirst());
    EXPECT_EQ(nullptr, manager.GetLast());
    manager.Destroy(); // nothing left to do
}
