// The ring of document holders.

#include "batch/document/Document.h"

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
    // A ring has no null end, so the walk stops on coming back to the first holder. If the links
    // never lead back, the size limit ends it at 11 holders, and the comparison in the test fails
    // instead of the loop hanging.
    do {
        holders.push_back(holder);
        EXPECT_EQ(holder, holder->GetNext()->GetPrevious());
        holder = holder->GetNext();
    } while (holder != first && holders.size() <= 10);
    return holders;
}

} // namespace

TEST(DocumentManagerTest, RingAppendsAtTheEndAndUnlinksAnyHolder)
{
    DocumentManager manager;
    EXPECT_EQ(nullptr, manager.GetLast());
    EXPECT_EQ(0, manager.GetCount());
    // Null counts as success even while the ring is empty, unlike an unknown pointer, which gives
    // false.
    EXPECT_TRUE(manager.Destroy(nullptr));

    DocumentHolder* a = manager.Create();
    EXPECT_FALSE(manager.Destroy(reinterpret_cast<DocumentHolder*>(&manager))); // not in the ring
    DocumentHolder* b = manager.Create();
    DocumentHolder* c = manager.Create();
    ASSERT_NE(nullptr, a->GetDocument());
    EXPECT_NE(a->GetDocument(), b->GetDocument());
    EXPECT_EQ(c, manager.GetLast());
    EXPECT_EQ(3, manager.GetCount());
    EXPECT_EQ((std::vector<DocumentHolder*>{a, b, c}), ring(manager));

    // Taking out the middle holder has to join a and c in both directions, which ring checks.
    EXPECT_TRUE(manager.Destroy(b));
    EXPECT_EQ((std::vector<DocumentHolder*>{a, c}), ring(manager));
    // Removing the first holder moves the start to c, which is then first and last at once.
    EXPECT_TRUE(manager.Destroy(a));
    EXPECT_EQ(c, manager.GetFirst());
    EXPECT_EQ(c, manager.GetLast());
    EXPECT_TRUE(manager.Destroy(c));
    EXPECT_EQ(0, manager.GetCount());
    EXPECT_EQ(nullptr, manager.GetLast());
    EXPECT_FALSE(manager.Destroy(reinterpret_cast<DocumentHolder*>(&manager))); // empty ring

    manager.Create();
    manager.Create(); // the destructor frees what is left
}
