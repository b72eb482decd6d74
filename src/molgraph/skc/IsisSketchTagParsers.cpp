/*
 * Decodes the records of a sketch stream, one parser per tag, once the read loop has consumed the
 * tag byte. Each parser reads the record length and then its fields in stream order, and either
 * opens and closes levels and objects on the reader or passes values to the pending builder.
 * Parser objects are reused from record to record, so a field the stream cannot deliver keeps an
 * older value; after a cut property record the loop stops and the pending object is dropped
 * unbuilt. Only the unhandled-tag parser moves by the length, so the reads of the others must add
 * up to the whole payload.
 */
#include "molgraph/skc/IsisSketchTagParsers.h"

#include "molgraph/skc/IsisSketchBuilders.h"
#include "molgraph/skc/IsisSketchObjs.h"
#include "molgraph/skc/IsisSketchReaderImp.h"

namespace IO {
namespace Isis {

using namespace SketchBytes;

namespace {

// The pending builder when it is of the wanted kind, else null: a record for
// another kind of object is read and dropped.
template <typename BuilderType>
BuilderType* pendingBuilder(IsisSketchReaderImp* imp, IsisSketchObjsEnum kind)
{
    // The kind is checked before the cast, and the cast still gives null if a builder of another
    // class was registered for that kind. Callers test for null after reading their fields, so the
    // stream position does not depend on the pending object.
    if (imp->getBuilderType() != kind)
        return nullptr;
    return dynamic_cast<BuilderType*>(imp->getBuilder());
}

// Reads count s16 values into the list; values the stream cannot deliver
// keep what the list held before.
void readShortList(std::istream& stream, unsigned char count, std::vector<short>& values)
{
    // The -1 fills only places the list did not have yet. With two values left from an earlier
    // record and a count of 3, just the third starts at -1.
    values.resize(count, -1);
    for (unsigned int i = 0; i < count; ++i)
        readS16(stream, values[i]);
}

} // namespace

bool IsisSketchTagParser::readLength(std::istream& stream)
{
    bool complete = readU16(stream, mLength);
    // The length counts its own two bytes: 10 means 8 bytes follow, and 2 means an empty payload.
    // When the read fails, both members are worked out from the previous length.
    mPayloadLength = static_cast<int>(mLength) - 2;
    return complete;
}

void IsisSketchTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* /*imp*/)
{
    // The default takes the length and leaves any payload in the stream, so a parser for a record
    // with fields has to override this.
    readLength(stream);
}

void IsisSketchUnhandledTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                               IsisSketchReaderImp* imp)
{
    if (!readLength(stream))
        return;
    // A length below 2 would move backwards: the stream is malformed here.
    if (mLength < 2) {
        // The read loop leaves its record position unchanged on this request, so the stop offset
        // names this record.
        imp->endRead();
        return;
    }
    // The payload is passed over unread, which lets a stream contain tags that have no parser of
    // their own.
    skip(stream, mPayloadLength);
}

void IsisSketchVersionTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mVersion);
    // A version record opens a level just as a begin-sketch record does, so it needs its own
    // end-sketch record. As the first record of a stream it takes the depth from -1 to 1.
    imp->pushSubSketch();
}

void IsisSketchBegsketchTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                               IsisSketchReaderImp* imp)
{
    readLength(stream);
    imp->pushSubSketch();
}

void IsisSketchEndsketchTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                               IsisSketchReaderImp* imp)
{
    readLength(stream);
    // Before any level is open there is nothing to close: the read ends.
    if (imp->getDepth() <= 0) {
        imp->endRead();
        return;
    }
    // The last object of a sketch has no object record after it, so it is built here. This must
    // come before popSubSketch(), which drops whatever is still pending.
    imp->build();
    imp->popSubSketch();
}

void IsisSketchObjTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mKind);
    // A new object record is what ends the previous object. It is built before the builder
    // changes, and before createMolCT() below, so that it is finished ahead of the next table.
    imp->build();
    // The enum has int as its fixed type, so any byte is a valid value here. For a kind with no
    // builder of its own, setBuilder() falls back to the default one.
    IsisSketchObjsEnum kind = static_cast<IsisSketchObjsEnum>(mKind);
    imp->setBuilder(kind);
    if (kind == IsisSketchMolObj)
        imp->createMolCT();
}

void IsisSketchAtomAliasTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                               IsisSketchReaderImp* imp)
{
    readLength(stream);
    readText(stream, mAlias);
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setAlias(mAlias);
}

void IsisSketchAtomSymbolTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                IsisSketchReaderImp* /*imp*/)
{
    readLength(stream);
    // Read to move past the field; the symbol is not passed to a builder.
    readText(stream, mSymbol);
}

void IsisSketchAtomCoordsTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                IsisSketchReaderImp* imp)
{
    readLength(stream);
    readF32(stream, mX);
    readF32(stream, mY);
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setCoords(mX, mY);
}

// Reads the type code and, for the list code, a counted list of which the first value alone
// reaches the builder. For other codes the list value passed on is 0.
void IsisSketchAtomTypeTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* imp)
{
    static const unsigned short kListCode = 275;
    readLength(stream);
    readU16(stream, mCode);
    unsigned short listValue = 0;
    if (mCode == kListCode) {
        readU16(stream, mListCount);
        // A list without values has no first value: the stream is malformed.
        if (stream && mListCount == 0) {
            // Going on would take the bytes of the next record as the first value.
            imp->endRead();
            return;
        }
        readU16(stream, mListValue);
        // One value has been read already, so a count of 3 leaves 2 * (3 - 1) = 4 bytes to pass
        // over. A count of 1 leaves none.
        skip(stream, 2 * (static_cast<std::streamsize>(mListCount) - 1));
        listValue = mListValue;
    }
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setAtomType(mCode, listValue);
}

// Shared reading for atom properties held in one byte. The byte is consumed whatever is pending,
// while apply() runs only for a pending atom and hands mCode unchanged to the matching setter.
void IsisSketchAtomByteTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCode);
    if (imp->getBuilderType() == IsisSketchAtomObj)
        apply(imp);
}

void IsisSketchAtomChgTagParser::apply(IsisSketchReaderImp* imp)
{
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setCharge(mCode);
}

void IsisSketchAtomRadTagParser::apply(IsisSketchReaderImp* imp)
{
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setRadical(mCode);
}

void IsisSketchAtomMsDifTagParser::apply(IsisSketchReaderImp* imp)
{
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setMass(mCode);
}

void IsisSketchAtomHshowTagParser::apply(IsisSketchReaderImp* imp)
{
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setHshow(mCode);
}

void IsisSketchAbbrevAtchTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCount);
    // The count byte decides how many 16-bit values follow, so a count of 3 takes 6 bytes. The
    // record length is not compared with it.
    readShortList(stream, mCount, mBonds);
    if (IsisSketchAtomBuilder* builder = pendingBuilder<IsisSketchAtomBuilder>(imp, IsisSketchAtomObj))
        builder->setAbbrevAtch(mCount, mBonds);
}

void IsisSketchBondAtomsTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                               IsisSketchReaderImp* imp)
{
    readLength(stream);
    readS16(stream, mFirst);
    // The two ends are passed on in stream order.
    readS16(stream, mSecond);
    if (IsisSketchBondBuilder* builder = pendingBuilder<IsisSketchBondBuilder>(imp, IsisSketchBondObj))
        builder->setAtoms(mFirst, mSecond);
}

void IsisSketchBondTypeTagParser::parseStream(unsigned char /*tag*/, std::istream& stream, IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCode);
    if (IsisSketchBondBuilder* builder = pendingBuilder<IsisSketchBondBuilder>(imp, IsisSketchBondObj))
        builder->setBondType(mCode);
}

void IsisSketchBondStereoTypeTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                    IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCode);
    if (IsisSketchBondBuilder* builder = pendingBuilder<IsisSketchBondBuilder>(imp, IsisSketchBondObj))
        builder->setStereoType(mCode);
}

// Reads a count, one byte that is ignored, and 7 bytes per attachment: bond, atom and 3 skipped
// bytes. Two attachments therefore take 2 + 14 = 16 payload bytes.
void IsisSketchSGroupNewAtchTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                   IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCount);
    unsigned char unused = 0;
    readU8(stream, unused);
    mBonds.resize(mCount, -1);
    mAtoms.resize(mCount, -1);
    // Bond and atom alternate in the stream but go into separate lists, where the same index
    // belongs to the same attachment. Code that uses them relies on that pairing.
    for (unsigned int i = 0; i < mCount; ++i) {
        readS16(stream, mBonds[i]);
        readS16(stream, mAtoms[i]);
        skip(stream, 3);
    }
    if (IsisSketchSGroupBuilder* builder = pendingBuilder<IsisSketchSGroupBuilder>(imp, IsisSketchSGroupObj))
        builder->setAttach(mCount, mBonds, mAtoms);
}

void IsisSketchSGroupNameTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                IsisSketchReaderImp* imp)
{
    readLength(stream);
    readText(stream, mName);
    if (IsisSketchSGroupBuilder* builder = pendingBuilder<IsisSketchSGroupBuilder>(imp, IsisSketchSGroupObj))
        builder->setName(mName);
}

void IsisSketchSGroupTypeTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                IsisSketchReaderImp* imp)
{
    readLength(stream);
    readU8(stream, mCode);
    if (IsisSketchSGroupBuilder* builder = pendingBuilder<IsisSketchSGroupBuilder>(imp, IsisSketchSGroupObj))
        builder->setSGroupType(mCode);
}

void IsisSketchSGroupAtchPtTagParser::parseStream(unsigned char /*tag*/, std::istream& stream,
                                                  IsisSketchReaderImp* imp)
{
    // No field follows the length here; the presence of the record is itself the information.
    readLength(stream);
    if (IsisSketchSGroupBuilder* builder = pendingBuilder<IsisSketchSGroupBuilder>(imp, IsisSketchSGroupObj))
        builder->setIsAttachmentPoint();
}

} // namespace Isis
} // namespace IO
