#pragma once

#include <sstream>
#include <string>

namespace CT {
class MolCT;
class FormattedLabel;
}

namespace IO {

class BaseStreamer;

// The recognition properties every structure format shares, and the names
// under which a format stores them.
class BaseStreamProperties {
public:
    enum PropertyEnumType : int {
        DocumentLocationProperty = 0,
        PageNumberProperty = 1,
        ImageNumberProperty = 2,
        ObjectNumberProperty = 3,
        StructureNumberProperty = 4,
        GenericEnumerationNumberProperty = 5,
        DocumentStyleProperty = 6,
        PageWidthProperty = 7,
        PageHeightProperty = 8,
        ImageWidthProperty = 9,
        ImageHeightProperty = 10,
        FaultyProperty = 11,
        InsideTableProperty = 12,
        XProperty = 13,
        YProperty = 14,
        WidthProperty = 15,
        HeightProperty = 16,
        UnrecognizedAtomProperty = 17,
        ValenceViolatedAtomProperty = 18,
        ClashedAtomProperty = 19,
        BreakUpAtomProperty = 20,
        SmallBondAngleAtomProperty = 21,
        AtomConnectedCharsProperty = 22,
        AtomCharPositionsProperty = 23,
        SuperatomConnectedCharsProperty = 24,
        SuperatomCharPositionsProperty = 25,
        ThickSolidLineBondProperty = 26,
        NonWedgedStripedLineBondProperty = 27,
        CrossedLineBondProperty = 28,
        HydrogenBondProperty = 29,
        NoProperty = 30
    };

    virtual ~BaseStreamProperties() = default;

    // The display name; "" for kinds without one. Never null.
    virtual const char* getName(PropertyEnumType property) const;
    // Exact match against the atom, bond and style kinds; NoProperty otherwise.
    PropertyEnumType getProperty(const std::string& name) const;
};

class AtomPropertyHandler {
public:
    static bool isAtomProperty(const std::string& name, BaseStreamProperties* properties);
    // Ids the table does not hold are ignored.
    static void updateAtom(CT::MolCT& molCT, int atom, const std::string& value,
                           BaseStreamProperties::PropertyEnumType property);
    // By name; an empty name or a null properties object does nothing.
    static void updateAtom(CT::MolCT& molCT, int atom, const std::string& value,
                           const std::string& name, BaseStreamProperties* properties);
};

class BondPropertyHandler {
public:
    static bool isBondProperty(const std::string& name, BaseStreamProperties* properties);
    static void updateBond(CT::MolCT& molCT, int bond, BaseStreamProperties::PropertyEnumType property);
    static void updateBond(CT::MolCT& molCT, int bond, const std::string& name,
                           BaseStreamProperties* properties);
    // The bond kind a writer writes for the bond, NoProperty for none.
    static BaseStreamProperties::PropertyEnumType getBondProperty(const CT::MolCT& molCT, int bond);
};

class DocumentPropertyHandler {
public:
    static bool isDocumentProperty(const std::string& name, BaseStreamProperties* properties);
    static void updateDocument(BaseStreamer* streamer, const std::string& value,
                               BaseStreamProperties::PropertyEnumType property);
    static void updateDocument(BaseStreamer* streamer, const std::string& value,
                               const std::string& name, BaseStreamProperties* properties);
};

// The table and atom a value text belongs to.
class BasePropertyValueStringHandler {
public:
    explicit BasePropertyValueStringHandler(CT::MolCT* molCT = nullptr);
    virtual ~BasePropertyValueStringHandler() = default;

    void setAtomId(int atom) { mAtomId = atom; }
    int getAtomId() const { return mAtomId; }
    void setSecondId(int id) { mSecondId = id; }
    int getSecondId() const { return mSecondId; }

protected:
    CT::MolCT* mpMolCT; // not owned
    int mAtomId;
    int mSecondId;
};

class BasePropertyValueStringParser : public BasePropertyValueStringHandler {
public:
    explicit BasePropertyValueStringParser(CT::MolCT* molCT = nullptr)
        : BasePropertyValueStringHandler(molCT)
    {
    }
    virtual void parse(const std::string& /*value*/) {}

protected:
    std::istringstream mInput;
};

class BasePropertyValueStringWriter : public BasePropertyValueStringHandler {
public:
    explicit BasePropertyValueStringWriter(CT::MolCT* molCT = nullptr)
        : BasePropertyValueStringHandler(molCT)
    {
    }
    virtual void write(std::string& /*out*/) {}

protected:
    std::ostringstream mOutput;
};

// "first,second;" groups of an atom's small-bond-angle pairs.
class SmallBondAngleAtomPairsParser : public BasePropertyValueStringParser {
public:
    explicit SmallBondAngleAtomPairsParser(CT::MolCT* molCT);
    void parse(const std::string& value) override;
};

class SmallBondAngleAtomPairsWriter : public BasePropertyValueStringWriter {
public:
    explicit SmallBondAngleAtomPairsWriter(CT::MolCT& molCT);
    void write(std::string& out) override;
};

} // namespace IO

namespace CT {

// Reads the text forms of a label's connected characters ("1:2,3;") and
// character positions ("NNs").
class FormattedLabelStringParser {
public:
    explicit FormattedLabelStringParser(FormattedLabel& label);
    void parseCharacterConnections(const std::string& value);
    void parseCharacterPositions(const std::string& value);

private:
    FormattedLabel* mpLabel; // not owned
};

class FormattedLabelStringWriter {
public:
    explicit FormattedLabelStringWriter(FormattedLabel& label);
    std::string writeCharacterConnections();
    std::string writeCharacterPositions();

private:
    FormattedLabel* mpLabel; // not owned
    std::ostringstream mOutput;
};

} // namespace CT
