#pragma once

// Making composed bonds from composing lines, adding a line to a bond, and
// the line style of a bond. The dashed-bond fixers use these on bonds they
// repair: an unbound creator's addComposingLine and the style tests need
// no store.

#include "batch/ctbuilders/ComposedBonds.h"

namespace ComposedBondBuilders {

class ComposedBondCreator {
public:
    ComposedBondCreator(ComposingLineStore* lines = nullptr, ComposedBondStore* bonds = nullptr)
        : mpComposingLineStore(lines), mpComposedBondStore(bonds)
    {
    }

    void setComposingLineStore(ComposingLineStore* store) { mpComposingLineStore = store; }
    void setComposedBondStore(ComposedBondStore* store) { mpComposedBondStore = store; }

    // A new bond in the bound bond store from line and its free neighbours:
    // the long form takes the opposite pair whose lengths are nearest the
    // line's, the short form every free neighbour. Without a bond store
    // nothing is made.
    void createFromComposingLine(ComposingLine& line, bool longForm);
    // Adds line to bond and brings the bond's box, width and axis up to
    // date; the line must live as long as the bond refers to it.
    void addComposingLine(ComposedBond& bond, ComposingLine& line) const;
    // Places line among the bond's lines so that the end pieces stay first
    // and last.
    void insertComposingLine(ComposedBond& bond, ComposingLine& line) const;

private:
    ComposingLineStore* mpComposingLineStore; // not owned
    ComposedBondStore* mpComposedBondStore;   // not owned
};

struct ComposedBondMetrics {
    // The end of the first (or last) line farther from the bond's box
    // centre; the bond must have a line.
    static BasicPoint<int> getComposingLineFarEndPoint(const ComposedBond& bond, bool first);
};

// The line style of one composed bond of the current kind.
class ComposedBondLineStylePerceiver {
public:
    explicit ComposedBondLineStylePerceiver(ComposedBond* bond = nullptr) : mpBond(bond) { }

    // Sets the style of mpBond (and, for a dashed line, its axis); a bond
    // without lines keeps its style.
    void perceive();
    // The last piece is at least 1.3 times as large as the first; mpBond
    // must have a line.
    bool isBackwardDashedWedgedLine() const;
    // The first piece is at least 1.3 times as large as the last.
    bool isForwardDashedWedgedLine() const;

    ComposedBond* mpBond; // not owned
};

} // namespace ComposedBondBuilders
