#ifndef TALVO_GEOMETRY_INTAVLSET_H
#define TALVO_GEOMETRY_INTAVLSET_H

// Ordered sets of ints: the abstract interface and a threaded AVL tree.

// A position in a set; null means no item.
typedef void* intSetPosition;

class intSet {
public:
    int count;

    intSet() : count(0) {}
    virtual ~intSet() {}

    virtual intSetPosition add(int item) = 0;
    virtual void del(int item) = 0;
    virtual int contains(int item) const;
    virtual void clear();
    virtual intSetPosition first() const = 0;
    virtual void next(intSetPosition& position) const = 0;
    virtual int& operator()(intSetPosition position) = 0;
    virtual intSetPosition seek(int item) const;
    virtual int OK() const = 0;

    // Generic algebra through the virtual operations, for any set type.
    int operator==(intSet& other);
    int operator!=(intSet& other);
    int operator<=(intSet& other);
    void operator|=(intSet& other);
    void operator-=(intSet& other);
    void operator&=(intSet& other);

protected:
    intSet(const intSet& other) = default;
    intSet& operator=(const intSet& other) = default;
};

struct intAVLNode {
    enum Flags : unsigned char {
        Balanced = 0,
        LeftHeavy = 1,
        RightHeavy = 2,
        BalanceMask = 3,
        LeftThread = 4,
        RightThread = 8
    };

    // With LeftThread set, left is the in-order predecessor (null for the
    // smallest item); likewise right and the successor.
    intAVLNode* left;
    intAVLNode* right;
    int value;
    unsigned char flags;

    explicit intAVLNode(int item) : left(nullptr), right(nullptr), value(item), flags(0) {}
};

class intAVLSet : public intSet {
public:
    intAVLNode* root;
    // Item answered for a null position.
    int spare;

    intAVLSet() : root(nullptr), spare(0) {}
    intAVLSet(const intAVLSet& other);
    intAVLSet& operator=(const intAVLSet& other);
    ~intAVLSet() override;

    intSetPosition add(int item) override;
    void del(int item) override;
    int contains(int item) const override;
    void clear() override;
    intSetPosition first() const override;
    void next(intSetPosition& position) const override;
    int& operator()(intSetPosition position) override;
    intSetPosition seek(int item) const override;
    int OK() const override;

    int operator==(const intAVLSet& other) const;
    int operator<=(const intAVLSet& other) const;
    void operator|=(const intAVLSet& other);
    void operator&=(const intAVLSet& other);
    void operator-=(const intAVLSet& other);

    intAVLNode* leftmost() const;
    intAVLNode* rightmost() const;
    static intAVLNode* succ(intAVLNode* node);
    static intAVLNode* pred(intAVLNode* node);
    // Frees a subtree; thread links are never followed.
    static void _kill(intAVLNode* node);

private:
    bool insertBelow(intAVLNode*& link, int item, intAVLNode*& found);
    bool removeBelow(intAVLNode*& link, intAVLNode* parent, bool leftLink, int item, bool& removed);
    static bool shrankLeft(intAVLNode*& link);
    static bool shrankRight(intAVLNode*& link);
    void rebuild(intAVLNode** nodes, int n);
    static intAVLNode* buildBalanced(intAVLNode** nodes, int n, int lo, int hi, int& height);
};

#endif
