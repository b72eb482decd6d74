/*
 * Joins the small line pieces of a page or vector group into dashed or wavy bonds. The public
 * builder sets the bond type, then pieces are made, grouped, chained into bonds along an axis,
 * checked when wavy, and given a line style. Bonds hold plain pointers into the piece store, so
 * that store must stay in place while they are used; a piece whose mComposedBondId is -1 is free.
 * Bond type and tolerances are static data that a build sets for itself, so two builds must not
 * overlap. A rejected bond stays in the store as an empty entry, which keeps the other ids valid.
 */
#include "batch/ctbuilders/ComposedBondBuilder.h"

#include "batch/geometry/IntConversions.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/vectorisation/Vector.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace ComposedBondBuilders {

namespace {

typedef ComposingLineMeta<float> LineMeta;

// Marks a vector taken as a wave piece.
const int kWavePieceItemType = 32;
// A group of more pieces than this gives no bond.
const int kMaxGroupSize = 50;
// The most strokes of a letter touching a wave that the wave leaves out.
const int kMaxLetterStrokes = 3;

// The sum is taken in 64 bits, as two large coordinates could overflow an int. Halving cuts
// towards zero: 3 and 6 give 4, while -3 and 0 give -1.
BasicPoint<int> midpoint(const Vectorizers::Section& section)
{
    return BasicPoint<int>(Geometry::clampToInt((static_cast<long long>(section.first.x) + section.second.x) / 2),
                           Geometry::clampToInt((static_cast<long long>(section.first.y) + section.second.y) / 2));
}

// A box of four zeros stands for a bond that has no piece yet; addComposingLine relies on this.
bool isZero(const BasicBox<int>& box)
{
    return box.xMin == 0 && box.yMax == 0 && box.xMax == 0 && box.yMin == 0;
}

// A letter-sized component read among the letters may hold a wave; when
// any of its ink, taken by the wave or left out, is vectorised as wide as
// half a letter (the stems and bar of an H), the component is a letter or
// letters touching (the N and H of a serif NH), not a wave. A thin stroke
// hanging from the wave may be a bond. A wave standing alone spans its
// component along the longer side; pieces that fall short of that by a
// quarter are strokes of touching letters (the H of an NH).
bool leavesLetterStrokes(const ComposedBond& bond, float characterSize)
{
    // Pieces are gathered by component, because one component may hold several of them and only
    // their joint extent is compared with its size. Pieces without a component, or from one
    // outside the character group, do not count here.
    std::map<const CCX*, BasicBox<int>> letters;
    for (const ComposingLine* line : bond.mComposingLines) {
        if (!line->mpCcx || line->mpCcx->group != Image::Characters)
            continue;
        const BasicBox<int> span(line->mSection.first, line->mSection.second);
        const auto found = letters.find(line->mpCcx);
        if (found == letters.end())
            letters.emplace(line->mpCcx, span);
        else
            found->second = found->second + span;
    }
    const float half = 0.5f * characterSize;
    for (const auto& entry : letters) {
        const CCX* letter = entry.first;
        // All vectors of the component are looked at, not just those in the bond. With a character
        // size of 20, one vector 10 wide is enough to reject.
        for (const Vectorizers::Vector& vector : letter->vectors())
            if (static_cast<float>(vector.width) >= half)
                return true;
        const bool wide = letter->width >= letter->height;
        const long long side = wide ? letter->width : letter->height;
        const BasicBox<int>& span = entry.second;
        const long long spanned = wide ? static_cast<long long>(span.xMax) - span.xMin + 1
                                       : static_cast<long long>(span.yMax) - span.yMin + 1;
        // Three quarters in whole numbers: in a component 40 wide, pieces spanning 30 pass (120
        // against 120) and pieces spanning 29 do not (116 against 120).
        if (4 * spanned < 3 * side)
            return true;
    }
    return false;
}

// A wave piece of the bond under validation.
struct ComposedBondVector {
    const Vectorizers::Vector* mpVector = nullptr; // not owned
    // True for a piece that is neither first nor last in the bond's list.
    bool mIsInner = false;
};

// A vector of the bond's components near the bond, with the nearest inner
// and end pieces.
struct ComposedBondCcxVector {
    const Vectorizers::Vector* mpVector = nullptr;             // not owned
    const Vectorizers::Vector* mpNearestInnerVector = nullptr; // not owned
    // Start value of a search for the smallest distance; it stays when no inner piece lies nearer.
    int mInnerDistance = 65536;
    const Vectorizers::Vector* mpNearestEndVector = nullptr; // not owned
    int mEndDistance = 65536;
};

// A wave piece's centre, unrounded.
BasicPoint<double> pieceCentre(const ComposingLine& line)
{
    // Converting to double before adding avoids overflow and keeps halves, so 3 and 6 give 4.5
    // where midpoint gives 4.
    return BasicPoint<double>((static_cast<double>(line.mSection.first.x) + line.mSection.second.x) / 2,
                              (static_cast<double>(line.mSection.first.y) + line.mSection.second.y) / 2);
}

// How far the ends of the pieces lie from the line fitted through their
// centres (the centres of a wave's pieces lie on its axis, their ends on
// either side of it by the wave's height).
double axisDeviation(std::vector<ComposingLine*>::const_iterator begin, std::vector<ComposingLine*>::const_iterator end)
{
    // The range must not be empty, since the means are divided by its size; isStraightWave turns
    // short ranges away before it calls this.
    const double count = static_cast<double>(end - begin);
    double mx = 0, my = 0;
    for (auto it = begin; it != end; ++it) {
        const BasicPoint<double> c = pieceCentre(**it);
        mx += c.x;
        my += c.y;
    }
    mx /= count;
    my /= count;
    double sxx = 0, syy = 0, sxy = 0;
    for (auto it = begin; it != end; ++it) {
        const BasicPoint<double> c = pieceCentre(**it);
        sxx += (c.x - mx) * (c.x - mx);
        syy += (c.y - my) * (c.y - my);
        sxy += (c.x - mx) * (c.y - my);
    }
    // Direction of greatest spread of the centres. Unlike a fit of y over x it also works for
    // upright waves: with sxx 0, syy 50 and sxy 0 the angle is half of pi, straight up.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double ux = std::cos(angle), uy = std::sin(angle);
    double deviation = 0;
    // As (ux, uy) has length one, the cross product is already the distance from the axis. Centres
    // on y = 0 with ends at y = 3 and y = -3 give a deviation of 3.
    for (auto it = begin; it != end; ++it)
        for (const BasicPoint<int>& p : {(*it)->mSection.first, (*it)->mSection.second})
            deviation = std::max(deviation, std::fabs((p.x - mx) * uy - (p.y - my) * ux));
    return deviation;
}

// The pieces run along one straight wave: four or more, none much longer
// than their median, their ends no farther from the fitted axis than a
// wave's height allows for pieces of their length.
bool isStraightWave(std::vector<ComposingLine*>::const_iterator begin, std::vector<ComposingLine*>::const_iterator end)
{
    if (end - begin < 4)
        return false;
    std::vector<int> lengths;
    for (auto it = begin; it != end; ++it)
        lengths.push_back((*it)->mSection.length);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    // Only the middle element is put in its place, which is all that is needed; for an even count
    // it is the upper of the two middle ones. Lengths 8, 9, 10 and 20 give a median of 10, and 20
    // is over the limit of 18, so they are no wave.
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    const double median = lengths[lengths.size() / 2];
    if (longest > 1.8 * median)
        return false;
    // The character size sets a floor for short pieces, whose ends would otherwise fail over a
    // pixel of noise. With size 20, a median of 10 allows 7.5, while a median of 4 allows 4 and
    // not 3.
    const double height = std::max(0.75 * median, 0.2 * LineMeta::characterSize());
    return axisDeviation(begin, end) <= height;
}

} // namespace

// ---------------------------------------------------------------- ComposedBondCreator

void ComposedBondCreator::createFromComposingLine(ComposingLine& line, bool longForm)
{
    // The seed piece goes in first. The short form then takes each free neighbour, while the long
    // form takes just the one pair on opposite sides whose lengths fit the seed best. Without a
    // piece store the bond keeps the seed alone.
    if (!mpComposedBondStore)
        return;
    // The store may move its bonds on add: the new bond is kept by index.
    const int bondId = mpComposedBondStore->size();
    // The bond is added empty and filled in place, because each piece records the bond's id as it
    // joins. The reference stays good here, as nothing more is added to the store in this method.
    ComposedBond made;
    made.setId(bondId);
    mpComposedBondStore->add(made);
    ComposedBond& bond = mpComposedBondStore->get(bondId);
    addComposingLine(bond, line);
    if (!mpComposingLineStore)
        return;
    // A neighbour id may be missing from the store, so that is asked before the piece is read.
    // Pieces already in a bond are passed over, which keeps a piece from joining two.
    auto isFree = [this](int id) {
        return mpComposingLineStore->has(id) && mpComposingLineStore->get(id).mComposedBondId == -1;
    };
    const int count = line.adjacentComposingLineCount();
    if (!longForm) {
        for (int slot = 0; slot < count; ++slot) {
            const int id = line.adjacentComposingLineId(slot);
            if (isFree(id))
                addComposingLine(bond, mpComposingLineStore->get(id));
        }
        return;
    }
    int bestFirst = -1;
    int bestSecond = -1;
    long long bestSum = 0;
    const int length = line.mSection.length;
    for (int g = 0; g < count; ++g) {
        for (int i = g + 1; i < count; ++i) {
            const int idG = line.adjacentComposingLineId(g);
            const int idI = line.adjacentComposingLineId(i);
            if (!line.isOppositeAdjacentComposingLines(g, i) || !isFree(idG) || !isFree(idI))
                continue;
            // For a seed of length 10, neighbours of 9 and 12 score 1 + 2 = 3 and beat neighbours
            // of 10 and 15, which score 5. On a tie the pair found first stays.
            const long long sum =
                std::llabs(static_cast<long long>(mpComposingLineStore->get(idG).mSection.length) - length)
                + std::llabs(static_cast<long long>(mpComposingLineStore->get(idI).mSection.length) - length);
            if (bestFirst < 0 || sum < bestSum) {
                bestFirst = idG;
                bestSecond = idI;
                bestSum = sum;
            }
        }
    }
    if (bestFirst < 0)
        return;
    addComposingLine(bond, mpComposingLineStore->get(bestFirst));
    addComposingLine(bond, mpComposingLineStore->get(bestSecond));
}

void ComposedBondCreator::insertComposingLine(ComposedBond& bond, ComposingLine& line) const
{
    // Front and back must be the two end pieces, since the axis is drawn between them. The pieces
    // in between are in no special order; straightenWave sorts them itself when it needs one.
    std::list<ComposingLine*>& lines = bond.mComposingLines;
    if (lines.size() < 2) {
        lines.push_back(&line);
        return;
    }
    const ComposingLine* front = lines.front();
    const ComposingLine* back = lines.back();
    const int toFront = line.mCentre.distance(front->mCentre);
    const int toBack = line.mCentre.distance(back->mCentre);
    const bool nearBack = toBack < toFront;
    const ComposingLine* nearest = nearBack ? back : front;
    // The bond's section still describes the pieces added before this one. If it runs from 0 to
    // 20, its middle is 10: a piece at 15 is nearer to it than the end piece at 20 and goes
    // inside, while a piece at 30 becomes the new end.
    const BasicPoint<int> middle = midpoint(bond.mSection);
    const int newToMiddle = middle.distance(midpoint(line.mSection));
    const int endToMiddle = middle.distance(midpoint(nearest->mSection));
    if (newToMiddle < endToMiddle)
        lines.insert(std::next(lines.begin()), &line);
    else if (nearBack)
        lines.push_back(&line);
    else
        lines.push_front(&line);
}

void ComposedBondCreator::addComposingLine(ComposedBond& bond, ComposingLine& line) const
{
    // The piece is placed before anything else, because the axis below is read from the front and
    // back of the updated list.
    insertComposingLine(bond, line);
    // The first piece replaces the empty box; joining with it would stretch the bond's box to the
    // origin.
    if (isZero(bond.mBox)) {
        bond.mBox = line.mBox;
    } else {
        bond.mBox.xMin = std::min(bond.mBox.xMin, line.mBox.xMin);
        bond.mBox.yMin = std::min(bond.mBox.yMin, line.mBox.yMin);
        bond.mBox.xMax = std::max(bond.mBox.xMax, line.mBox.xMax);
        bond.mBox.yMax = std::max(bond.mBox.yMax, line.mBox.yMax);
    }
    // The pieces lie across a wedge or wave, so the longest of them gives the bond's width, not
    // its length.
    if (line.mSection.length > bond.mWidth)
        bond.mWidth = line.mSection.length;

    const ComposingLine* first = bond.mComposingLines.front();
    const ComposingLine* last = bond.mComposingLines.back();
    Vectorizers::Section axis(first->mCentre, last->mCentre);
    if (ComposedBondTypeMeta<float>::isWavy() && bond.mComposingLines.size() >= 3) {
        // A wave's axis runs to the outer ends of its end pieces.
        const BasicPoint<int> middle = midpoint(axis);
        auto outerEnd = [&middle](const Vectorizers::Section& piece) {
            return piece.first.squaredDistance(middle) > piece.second.squaredDistance(middle) ? piece.first
                                                                                              : piece.second;
        };
        const BasicPoint<int> outerFirst = outerEnd(first->mSection);
        const BasicPoint<int> outerLast = outerEnd(last->mSection);
        // An upright axis has no usable slope, so x is kept and only y is taken from the outer
        // ends.
        if (axis.first.x == axis.second.x) {
            axis.init(BasicPoint<int>(axis.first.x, outerFirst.y), BasicPoint<int>(axis.first.x, outerLast.y));
        } else {
            // Drops each outer end at a right angle onto the axis line. With slope 1 and intercept
            // 0, the point (4, 2) gives x = (2 * 1 + 4) / 2 = 3 and y = 3. The projection keeps
            // the axis direction, which a slanted end piece would otherwise turn.
            const double k = axis.slope;
            const double c = axis.intercept;
            auto project = [k, c](const BasicPoint<int>& p) {
                const double x = ((p.y - c) * k + p.x) / (k * k + 1);
                const double y = x * k + c;
                return BasicPoint<int>(Geometry::truncateToInt(x), Geometry::truncateToInt(y));
            };
            axis.init(project(outerFirst), project(outerLast));
        }
    }
    bond.mSection = axis;
    // From here on the piece counts as taken, which the free checks in this file rely on.
    line.mComposedBondId = bond.getId();
}

// ---------------------------------------------------------------- ComposedBondMetrics

BasicPoint<int> ComposedBondMetrics::getComposingLineFarEndPoint(const ComposedBond& bond, bool first)
{
    if (bond.mComposingLines.empty())
        return BasicPoint<int>();
    const ComposingLine* line = first ? bond.mComposingLines.front() : bond.mComposingLines.back();
    // The end farther from the centre of the bond's box is the outer one. When both are equally
    // far the second end is returned.
    const BasicPoint<int> centre = boxCentre(bond.mBox);
    const Vectorizers::Section& section = line->mSection;
    return section.first.squaredDistance(centre) > section.second.squaredDistance(centre) ? section.first
                                                                                          : section.second;
}

// ---------------------------------------------------------------- ComposedBondLineStylePerceiver

namespace {

// A piece reaching farther than the tolerance whose section spans less than
// half of it (a small stroke vectorised into a point) does not show which
// way it runs, so it cannot show that it runs along the axis.
bool showsItsDirection(const ComposingLine& line, int tolerance)
{
    // With a tolerance of 3, a piece of size 8 needs a section of at least 4; at length 3 it gives
    // 6 against 8 and cannot prove its direction. Pieces within the tolerance pass.
    const int size = pieceSize(line);
    return size <= tolerance || 2LL * line.mSection.length >= size;
}

} // namespace

bool ComposedBondLineStylePerceiver::isBackwardDashedWedgedLine() const
{
    // Sizes are compared between the two end pieces alone; those between them have no say. Sizes
    // 10 and 13 count as a wedge (130 against 130), 10 and 12 do not.
    if (!mpBond || mpBond->mComposingLines.empty())
        return false;
    // sL >= 1.3 sF, in whole numbers so that a ratio of exactly 1.3 counts.
    return 10LL * pieceSize(*mpBond->mComposingLines.back()) >= 13LL * pieceSize(*mpBond->mComposingLines.front());
}

bool ComposedBondLineStylePerceiver::isForwardDashedWedgedLine() const
{
    if (!mpBond || mpBond->mComposingLines.empty())
        return false;
    // The mirrored test, for a bond whose wide end comes first in the list.
    return 10LL * pieceSize(*mpBond->mComposingLines.front()) >= 13LL * pieceSize(*mpBond->mComposingLines.back());
}

void ComposedBondLineStylePerceiver::perceive()
{
    if (!mpBond || mpBond->mComposingLines.empty())
        return;
    // A wave gets style 4 whatever its pieces look like, so this comes before the tests made for
    // dashes. Emptied bonds have already returned and keep the style set when they were emptied.
    if (ComposedBondTypeMeta<float>::isWavy()) {
        mpBond->mStyle = 4;
        return;
    }
    if (mpBond->mComposingLines.size() == 1) {
        mpBond->mStyle = 2;
        return;
    }
    // Pieces that run along the axis are the dashes of a plain dashed line; pieces across it are
    // the hashes of a wedge. This is settled before the wedge tests, because dashes of uneven
    // length, say 10 and 14, would otherwise pass for a wedge.
    bool alongAxis = true;
    for (const ComposingLine* line : mpBond->mComposingLines) {
        // Half the stroke width, but at least 3: a width of 5 gives 2 and so 3, a width of 8 gives
        // 4.
        const int half = Geometry::truncateToInt(0.5 * line->mWidth);
        const int tolerance = half <= 2 ? 3 : half;
        const float distanceLimit = static_cast<float>(tolerance);
        if (!showsItsDirection(*line, tolerance)
            || Vectorizers::SectionMetrics::lineDistance(mpBond->mSection, line->mSection.first) > distanceLimit
            || Vectorizers::SectionMetrics::lineDistance(mpBond->mSection, line->mSection.second) > distanceLimit) {
            alongAxis = false;
            break;
        }
    }
    if (alongAxis) {
        mpBond->mStyle = 1;
        // Until now the section joined the centres of the end pieces. A dashed line reaches to
        // their outer ends, so it is drawn out by half a dash on each side.
        mpBond->mSection.init(ComposedBondMetrics::getComposingLineFarEndPoint(*mpBond, true),
                              ComposedBondMetrics::getComposingLineFarEndPoint(*mpBond, false));
    } else if (isBackwardDashedWedgedLine()) {
        mpBond->mStyle = 7;
    } else if (isForwardDashedWedgedLine()) {
        mpBond->mStyle = 8;
    } else {
        mpBond->mStyle = 2;
    }
}

// ---------------------------------------------------------------- ComposedBondStoreBuilder

ComposedBondStoreBuilder::ComposedBondStoreBuilder()
    : mpComposedBondCreator(new ComposedBondCreator()), mpLineStylePerceiver(new ComposedBondLineStylePerceiver())
{
}

ComposedBondStoreBuilder::~ComposedBondStoreBuilder() = default;

void ComposedBondStoreBuilder::setComposingLineStore(ComposingLineStore* lines)
{
    mpComposingLineStore = lines;
    // The creator keeps its own pointer to the same store; changing one without the other would
    // mix the ids of two stores.
    mpComposedBondCreator->setComposingLineStore(lines);
}

void ComposedBondStoreBuilder::setComposedBondStore(ComposedBondStore* bonds)
{
    mpComposedBondStore = bonds;
    mpComposedBondCreator->setComposedBondStore(bonds);
}

void ComposedBondStoreBuilder::build(ComposingLineStore* lines, ComposedBondStore* bonds)
{
    setComposingLineStore(lines);
    setComposedBondStore(bonds);
    build();
}

void ComposedBondStoreBuilder::build()
{
    if (!mpComposingLineStore || !mpComposedBondStore)
        return;
    // Cleared before the check for pieces, so that a page without any does not keep the bonds of
    // an earlier build.
    mpComposedBondStore->clear();
    if (mpComposingLineStore->empty())
        return;
    const int groupCount = mpComposingLineGroupStore ? mpComposingLineGroupStore->size() : 0;
    // One bond per group is only a first estimate: a group can give several bonds, and the store
    // may still grow and move.
    mpComposedBondStore->reserve(groupCount);
    // The bonds point into the line store: it must not move while they are made.
    const int lineCount = mpComposingLineStore->size();
    const int lineCapacity = mpComposingLineStore->capacity();
    // Validation comes before the styles, since it may split a wave, change its axis or empty a
    // bond, and the style must describe what is left.
    buildComposedBonds();
    validateComposedBonds();
    perceiveBondLineStyles();
    assert(mpComposingLineStore->size() == lineCount && mpComposingLineStore->capacity() == lineCapacity);
    (void)lineCount;
    (void)lineCapacity;
}

bool ComposedBondStoreBuilder::isFree(int id) const
{
    // The id is not checked here and must be one the store holds.
    return mpComposingLineStore->get(id).mComposedBondId == -1;
}

void ComposedBondStoreBuilder::buildComposedBonds()
{
    if (!mpComposingLineGroupStore || !mpComposingLineStore)
        return;
    // Long bonds are made first in each group, so that straight runs can claim their pieces before
    // the short pass sweeps up the rest. A group of 50 pieces is still handled, one of 51 is
    // skipped and its pieces stay free. The current group is set only during this loop, and the
    // steps called here read it from the member.
    for (int g = 0; g < mpComposingLineGroupStore->size(); ++g) {
        mpCurrentGroup = &mpComposingLineGroupStore->get(g);
        if (mpCurrentGroup->empty() || mpCurrentGroup->size() > kMaxGroupSize)
            continue;
        buildLongComposedBonds();
        buildShortComposedBonds();
    }
    mpCurrentGroup = nullptr;
}

void ComposedBondStoreBuilder::buildLongComposedBonds()
{
    if (!mpCurrentGroup || !mpComposingLineStore)
        return;
    auto range = mpCurrentGroup->elements();
    for (auto it = range.first; it != range.second; ++it) {
        if (!mpComposingLineStore->has(*it))
            continue;
        ComposingLine& line = mpComposingLineStore->get(*it);
        // A bond started earlier in this loop may already have taken the piece, and a long bond
        // needs a neighbour on each side.
        if (line.mComposedBondId != -1 || line.adjacentComposingLineCount() < 2)
            continue;
        bool started = false;
        const int count = line.adjacentComposingLineCount();
        for (int i = 0; i < count && !started; ++i) {
            for (int j = i + 1; j < count && !started; ++j) {
                if (!line.isOppositeAdjacentComposingLines(i, j) || !isFree(line.adjacentComposingLineId(i))
                    || !isFree(line.adjacentComposingLineId(j)))
                    continue;
                // The pair found here only shows that a start is possible; createFromComposingLine
                // picks the best pair on its own. The flag ends both loops, because the piece is
                // now taken and must not start a second bond.
                started = true;
                mpComposedBondCreator->createFromComposingLine(line, true);
                if (mpComposedBondStore && mpComposedBondStore->has(line.mComposedBondId))
                    extendComposedBond(mpComposedBondStore->get(line.mComposedBondId));
            }
        }
    }
}

void ComposedBondStoreBuilder::buildShortComposedBonds()
{
    if (!mpCurrentGroup || !mpComposingLineStore)
        return;
    auto range = mpCurrentGroup->elements();
    // Whether a piece is free is asked at its turn and not beforehand, as a short bond made a
    // moment ago may have taken it as a neighbour.
    for (auto it = range.first; it != range.second; ++it)
        if (mpComposingLineStore->has(*it) && isFree(*it))
            mpComposedBondCreator->createFromComposingLine(mpComposingLineStore->get(*it), false);
}

void ComposedBondStoreBuilder::extendComposedBond(ComposedBond& bond)
{
    if (!mpCurrentGroup || !mpComposingLineStore)
        return;
    // Candidates are gathered once; from here on only this bond can take them.
    std::list<ComposingLine*> candidates;
    auto range = mpCurrentGroup->elements();
    for (auto it = range.first; it != range.second; ++it)
        if (mpComposingLineStore->has(*it) && isFree(*it))
            candidates.push_back(&mpComposingLineStore->get(*it));
    const bool wavy = ComposedBondTypeMeta<float>::isWavy();
    const float tolerance = static_cast<float>(ComposedBondMeta<float>::mLineDistanceTol);
    bool changed = true;
    // Each added piece moves the axis and brings neighbours of its own, so a candidate refused
    // earlier may fit now. The loop ends because a repeated pass needs at least one candidate to
    // have left the list.
    while (changed) {
        changed = false;
        for (auto it = candidates.begin(); it != candidates.end();) {
            ComposingLine& candidate = **it;
            const Vectorizers::Section& axis = bond.mSection;
            float distance = Vectorizers::SectionMetrics::lineDistance(axis, candidate.mCentre);
            // Wave pieces slant across the axis, so one may touch it with an end while its centre
            // lies off it. The nearest of the three points counts; a dash is judged by its centre
            // alone.
            if (wavy)
                distance =
                    std::min({distance, Vectorizers::SectionMetrics::lineDistance(axis, candidate.mSection.first),
                              Vectorizers::SectionMetrics::lineDistance(axis, candidate.mSection.second)});
            bool added = false;
            if (distance <= tolerance) {
                for (const ComposingLine* member : bond.mComposingLines) {
                    // Being close to the axis is not enough: the piece must also neighbour a
                    // member, or a far-off piece on the same line would join. A link noted on
                    // either side will do.
                    if (member->hasAdjacentComposingLine(candidate.getId())
                        || candidate.hasAdjacentComposingLine(member->getId())) {
                        mpComposedBondCreator->addComposingLine(bond, candidate);
                        added = true;
                        break;
                    }
                }
            }
            if (added) {
                it = candidates.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
}

void ComposedBondStoreBuilder::validateComposedBonds()
{
    if (!mpComposedBondStore || !ComposedBondTypeMeta<float>::isWavy())
        return;
    // The size is read anew on each turn, so that a wave split off by straightenWave is checked as
    // well. The bond is fetched only after that call, which may have moved the store's contents.
    for (int b = 0; b < mpComposedBondStore->size(); ++b) {
        straightenWave(b);
        ComposedBond& bond = mpComposedBondStore->get(b);
        if (validateWavyBond(bond))
            continue;
        // The vectors get back the kind they had before the wave stage marked them, so that they
        // no longer count as wave pieces. This must come before the list is cleared, as it is the
        // way to the pieces.
        for (ComposingLine* line : bond.mComposingLines)
            if (line->mpVector)
                line->mpVector->kind = static_cast<Vectorizers::Vector::ItemType>(line->mVectorItemType);
        bond.mComposingLines.clear();
        bond.mSection.clear();
        bond.mBox = BasicBox<int>();
        bond.mWidth = -1;
        bond.mStyle = 2;
    }
}

void ComposedBondStoreBuilder::straightenWave(int bondId)
{
    // The pointers are copied out, because remake clears the bond's own list. They point to
    // pieces, not bonds, so they hold when the bond store moves.
    std::vector<ComposingLine*> pieces(mpComposedBondStore->get(bondId).mComposingLines.begin(),
                                       mpComposedBondStore->get(bondId).mComposingLines.end());
    const int count = static_cast<int>(pieces.size());
    // A cut must leave a straight wave of at least four and take off at least one piece, so fewer
    // than five cannot be cut.
    if (count < 5 || isStraightWave(pieces.begin(), pieces.end()))
        return;
    // Pieces in order along the axis; the cut that leaves the most pieces
    // in straight waves of four or more wins.
    const Vectorizers::Section axis = mpComposedBondStore->get(bondId).mSection;
    const double dx = axis.second.x - axis.first.x, dy = axis.second.y - axis.first.y;
    // Position along the axis, scaled by the axis length; the scale does not matter, as the values
    // are only compared with each other.
    auto along = [&](const ComposingLine* line) {
        const BasicPoint<double> c = pieceCentre(*line);
        return (c.x - axis.first.x) * dx + (c.y - axis.first.y) * dy;
    };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const ComposingLine* a, const ComposingLine* b) { return along(a) < along(b); });
    int bestCut = -1, bestKept = 0;
    bool bestFront = false, bestBack = false;
    // Each cut scores the pieces that end up in straight parts. For nine pieces that bend after
    // the fifth, cut 5 keeps 5 + 4 = 9; if only the first six of eight are straight, cut 6 keeps
    // 6. The first of equal cuts wins.
    for (int cut = 1; cut < count; ++cut) {
        const bool front = isStraightWave(pieces.begin(), pieces.begin() + cut);
        const bool back = isStraightWave(pieces.begin() + cut, pieces.end());
        const int kept = (front ? cut : 0) + (back ? count - cut : 0);
        if (kept > bestKept) {
            bestCut = cut;
            bestKept = kept;
            bestFront = front;
            bestBack = back;
        }
    }
    // No straight part of four was found, so the bond stays as it is and validateWavyBond decides.
    if (bestCut < 0)
        return;
    // Box and width only grow as pieces are added, so a part is emptied and built up again from
    // its own pieces. Adding also writes the part's bond id into each piece.
    auto remake = [&](int id, int from, int to) {
        ComposedBond& bond = mpComposedBondStore->get(id);
        bond.mComposingLines.clear();
        bond.mSection.clear();
        bond.mBox = BasicBox<int>();
        bond.mWidth = -1;
        for (int i = from; i < to; ++i)
            mpComposedBondCreator->addComposingLine(bond, *pieces[i]);
    };
    if (bestFront && bestBack) {
        remake(bondId, 0, bestCut);
        // The store may move its bonds on add.
        const int newId = mpComposedBondStore->size();
        ComposedBond made;
        made.setId(newId);
        mpComposedBondStore->add(made);
        remake(newId, bestCut, count);
        return;
    }
    // The pieces left out are strokes of a letter touching the wave, the
    // label it ends at: they stay taken but out of the bond, whose axis
    // reaches over them to the label. More than a letter's strokes are
    // left to the validation.
    const int from = bestFront ? 0 : bestCut;
    const int to = bestFront ? bestCut : count;
    if (count - (to - from) > kMaxLetterStrokes)
        return;
    remake(bondId, from, to);
    ComposedBond& bond = mpComposedBondStore->get(bondId);
    const double ax = bond.mSection.first.x, ay = bond.mSection.first.y;
    const double ux = bond.mSection.second.x - ax, uy = bond.mSection.second.y - ay;
    const double length2 = ux * ux + uy * uy;
    // A bond without length has no direction to reach along, and the division below needs one.
    if (length2 <= 0)
        return;
    // Places along the axis, 0 at its first end and 1 at its second. Starting from these values
    // means the axis can only grow: if it runs from x = 0 to 40 and a left-out stroke ends at x =
    // 50, t is 1.25 and the axis now ends at 50.
    double low = 0, high = 1;
    for (int i = 0; i < count; ++i) {
        if (i >= from && i < to)
            continue;
        for (const BasicPoint<int>& p : {pieces[i]->mSection.first, pieces[i]->mSection.second}) {
            const double t = ((p.x - ax) * ux + (p.y - ay) * uy) / length2;
            low = std::min(low, t);
            high = std::max(high, t);
        }
    }
    bond.mSection.init(BasicPoint<int>(Geometry::roundToInt(ax + low * ux), Geometry::roundToInt(ay + low * uy)),
                       BasicPoint<int>(Geometry::roundToInt(ax + high * ux), Geometry::roundToInt(ay + high * uy)));
}

bool ComposedBondStoreBuilder::validateWavyBond(const ComposedBond& bond) const
{
    const std::list<ComposingLine*>& lines = bond.mComposingLines;
    const size_t count = lines.size();
    if (count <= 3 || leavesLetterStrokes(bond, LineMeta::characterSize()))
        return false;

    // With just four or five pieces the strokes of a letter can pass for a wave, so other strokes
    // close by are examined too. A longer wave goes straight to the shape tests.
    if (count <= 5) {
        std::map<const Vectorizers::Vector*, ComposedBondVector> own;
        size_t position = 0;
        for (const ComposingLine* line : lines) {
            if (line->mpVector) {
                ComposedBondVector piece;
                piece.mpVector = line->mpVector;
                piece.mIsInner = position != 0 && position + 1 != count;
                own[line->mpVector] = piece;
            }
            ++position;
        }
        const float characterSize = LineMeta::characterSize();
        std::map<const Vectorizers::Vector*, ComposedBondCcxVector> foreign;
        for (const ComposingLine* line : lines) {
            if (!line->mpCcx)
                continue;
            for (const Vectorizers::Vector& vector : line->mpCcx->vectors()) {
                // Vectors marked as wave pieces are passed over whichever bond holds them. Several
                // pieces may share a component, so a vector already recorded is skipped as well.
                if (vector.kind == kWavePieceItemType || own.count(&vector) || foreign.count(&vector))
                    continue;
                // The end nearer to the bond's box decides; strokes more than a character away
                // have no bearing on it.
                const int near =
                    std::min(bond.mBox.Abs_Dist(vector.centre.first), bond.mBox.Abs_Dist(vector.centre.second));
                if (static_cast<float>(near) > characterSize)
                    continue;
                ComposedBondCcxVector record;
                record.mpVector = &vector;
                foreign[&vector] = record;
            }
        }
        const float tolerance = LineMeta::touchedWaveTol();
        for (auto& entry : foreign) {
            ComposedBondCcxVector& record = entry.second;
            for (const auto& piece : own) {
                const int distance =
                    Vectorizers::SectionPairMetrics::pointDistance(record.mpVector->centre, piece.first->centre);
                if (piece.second.mIsInner) {
                    if (distance < record.mInnerDistance) {
                        record.mInnerDistance = distance;
                        record.mpNearestInnerVector = piece.first;
                    }
                } else if (distance < record.mEndDistance) {
                    record.mEndDistance = distance;
                    record.mpNearestEndVector = piece.first;
                }
            }
            // A stroke that stays clear of the inner pieces does no harm, even when it touches an
            // end, where a bond meets its neighbours.
            if (static_cast<float>(record.mInnerDistance) > tolerance)
                continue;
            // A stroke touching the middle of the wave must be clearly
            // nearer an end piece.
            if (static_cast<float>(record.mEndDistance) > tolerance)
                return false;
            // The margin grows with the stroke's width but is at least 4: width 2 gives 2.7 and so
            // 4, width 10 gives 13. With an end distance of 3 and a margin of 4, an inner distance
            // of 7 rejects the wave and 8 does not.
            const double widened = 1.35 * record.mpVector->width;
            const int margin = widened < 4 ? 4 : Geometry::truncateToInt(widened);
            if (static_cast<long long>(record.mInnerDistance) <= static_cast<long long>(record.mEndDistance) + margin)
                return false;
        }
    }

    const Vectorizers::Section& firstPiece = lines.front()->mSection;
    const Vectorizers::Section& lastPiece = lines.back()->mSection;
    // The reference joins the nearest ends of the two end pieces; no inner
    // piece may reach farther than it.
    const int endPair = Vectorizers::SectionPairMetrics::getDistanceRelation(firstPiece, lastPiece, true);
    // The relation packs two choices into one number: below 2 it takes the first end of the first
    // piece, and an even number takes the first end of the last piece. So 1 means first with
    // second, and 2 means second with first.
    const Vectorizers::Section reference(endPair < 2 ? firstPiece.first : firstPiece.second,
                                         endPair % 2 == 0 ? lastPiece.first : lastPiece.second);
    const long long limit = static_cast<long long>(reference.length) + 4;
    // Starts at the second piece and stops before the last, as only inner pieces are measured.
    auto it = std::next(lines.begin());
    for (size_t i = 1; i + 1 < count; ++i, ++it)
        if (Vectorizers::SectionPairMetrics::distanceOfFarEnds(reference, (*it)->mSection) > limit)
            return false;
    // Only pieces of the drawing's own line ink are held to a wave's shape:
    // a label-sized component the wave stage takes (an NH drawn into its
    // bond) is left to the label stages.
    for (const ComposingLine* line : lines)
        if (!line->mpCcx || line->mpCcx->group != Image::Graphics)
            return true;
    return swingsAlongItsAxis(lines, reference);
}

bool ComposedBondStoreBuilder::swingsAlongItsAxis(const std::list<ComposingLine*>& lines,
                                                  const Vectorizers::Section& axis)
{
    const double ax = axis.second.x - axis.first.x, ay = axis.second.y - axis.first.y;
    const double span = std::sqrt(ax * ax + ay * ay);
    // Without a length there is no axis to measure against, so the bond is not rejected here.
    if (span <= 0 || lines.empty())
        return true;
    double swing = 0;
    std::vector<int> widths;
    std::vector<std::pair<double, double>> spans; // each piece's extent along the axis
    std::vector<bool> running;                    // the piece runs more along the axis than across it
    for (const ComposingLine* line : lines) {
        widths.push_back(std::max(1, line->mWidth));
        double low = 1e18, high = -1e18, near = 1e18, far = -1e18;
        for (const BasicPoint<int>* p : {&line->mSection.first, &line->mSection.second}) {
            const double px = p->x - axis.first.x, py = p->y - axis.first.y;
            // The cross product gives the signed distance from the axis and the dot product the
            // place along it. For an axis from (0, 0) to (10, 0), the point (4, 3) lies 3 off and
            // 4 along.
            const double off = (ax * py - ay * px) / span;
            swing = std::max(swing, std::fabs(off));
            const double along = (ax * px + ay * py) / span;
            low = std::min(low, along);
            high = std::max(high, along);
            near = std::min(near, off);
            far = std::max(far, off);
        }
        spans.emplace_back(low, high);
        running.push_back(high - low > far - near);
    }
    // This reorders the widths, so they no longer match the pieces by index; after it only the
    // median may be read. At least 1 was stored for each piece, so the limits below never fall to
    // zero.
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
    const int width = widths[widths.size() / 2];
    // A wave must leave its axis by more than half a stroke: at width 4 a swing of 2 is still a
    // straight line, a swing of 3 is not.
    if (2 * swing <= width)
        return false;
    // Only pieces running along the axis, over one and a half stroke widths,
    // count: the stems of a letter stand across it.
    for (size_t i = 0; i < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size(); ++j) {
            if (!running[i] || !running[j])
                continue;
            // Pieces of a wave follow one another, so two long ones side by side speak against it.
            // Extents 0 to 10 and 3 to 13 share 7 of 10, more than half, and at width 6 both are
            // long enough to count. Extents 0 to 10 and 6 to 16 share 4 and pass; the value is
            // negative when they lie apart.
            const double shared = std::min(spans[i].second, spans[j].second) - std::max(spans[i].first, spans[j].first);
            const double shorter = std::min(spans[i].second - spans[i].first, spans[j].second - spans[j].first);
            if (2 * shorter >= 3 * width && 2 * shared > shorter)
                return false;
        }
    return true;
}

bool ComposedBondStoreBuilder::isMarginStripe(const BasicBox<int>& box, int width, int height, float characterSize)
{
    if (width <= 0 || height <= 0 || box.xMax < box.xMin || box.yMax < box.yMin)
        return false;
    // With a character size of 20 the band is 5: a box 4 wide and 30 tall at x = 0 is a stripe, as
    // 30 is over 4 * 5. One only 20 tall is not. Within a pixel of the border counts as touching
    // it.
    const int band = std::max(3, Geometry::truncateToInt(0.25f * characterSize));
    const long long across = static_cast<long long>(box.xMax) - box.xMin + 1;
    const long long along = static_cast<long long>(box.yMax) - box.yMin + 1;
    const bool atSide = across <= band && (box.xMin <= 1 || box.xMax >= width - 2);
    const bool atTopOrBottom = along <= band && (box.yMin <= 1 || box.yMax >= height - 2);
    return (atSide && along > 4 * band) || (atTopOrBottom && across > 4 * band);
}

void ComposedBondStoreBuilder::dropMarginStripes(int width, int height)
{
    if (!mpComposedBondStore)
        return;
    const float characterSize = LineMeta::characterSize();
    for (int b = 0; b < mpComposedBondStore->size(); ++b) {
        ComposedBond& bond = mpComposedBondStore->get(b);
        if (bond.mComposingLines.empty() || !isMarginStripe(bond.mBox, width, height, characterSize))
            continue;
        // Emptied in the same way as a rejected wave, so that the bonds behind it keep their ids.
        bond.mComposingLines.clear();
        bond.mSection.clear();
        bond.mBox = BasicBox<int>();
        bond.mWidth = -1;
        bond.mStyle = 2;
    }
}

void ComposedBondStoreBuilder::perceiveBondLineStyles()
{
    if (!mpComposedBondStore)
        return;
    for (int b = 0; b < mpComposedBondStore->size(); ++b) {
        mpLineStylePerceiver->mpBond = &mpComposedBondStore->get(b);
        mpLineStylePerceiver->perceive();
    }
    // The perceiver outlives this loop, but the bond it points at may move or go with the next
    // build.
    mpLineStylePerceiver->mpBond = nullptr;
}

// ---------------------------------------------------------------- ComposedBondBuilderImp

ComposedBondBuilderImp::ComposedBondBuilderImp() : mpComposedBondStoreBuilder(new ComposedBondStoreBuilder())
{
    // The group store belongs to this object and is refilled by each build, so it is handed over
    // just once.
    mpComposedBondStoreBuilder->setComposingLineGroupStore(mComposingLineGroupStore);
}

void ComposedBondBuilderImp::build(Image::CcxImage& image)
{
    // The tolerances are static and may still hold values of an earlier page or bond type, so they
    // are reset before the sizes of this image go in.
    LineMeta::resetTolerances();
    LineMeta::mDocumentPageAvgCharacterSize =
        static_cast<float>(Image::CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(&image, false));
    LineMeta::mAvgGraphicsVectorLength =
        static_cast<float>(Image::CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(&image, false));
    LineMeta::mpCcxSeparationListener = image.getCcxSeparationListener();
    // The trials below use the bond store by reference, so a build without stores takes this
    // single pass too, as dashed bonds do.
    if (!ComposedBondTypeMeta<float>::isWavy() || !mpComposingLineStore || !mpComposedBondStore) {
        mComposingLineStoreBuilder.build(mpComposingLineStore, image);
        build();
        if (!ComposedBondTypeMeta<float>::isWavy())
            mpComposedBondStoreBuilder->dropMarginStripes(image.getWidth(), image.getHeight());
        return;
    }
    // Waves are built with the components' vectors of several kinds; each
    // component keeps the kind that gives it the most wavy bonds, and the
    // bonds are built once more with the vectors kept. Pages without a
    // component that could hold a wave are built once with the own vectors.
    typedef ComposingLineStoreBuilder Lines;
    try {
        if (!mComposingLineStoreBuilder.beginWaveTrials(image)) {
            mComposingLineStoreBuilder.setWaveVectors(Lines::OwnVectors);
            mComposingLineStoreBuilder.build(mpComposingLineStore, image);
            build();
            mComposingLineStoreBuilder.moveWaveCharacters(*mpComposedBondStore, image);
            return;
        }
        // The own vectors come last: their bonds stand when no component
        // does better with other vectors.
        for (Lines::WaveVectors vectors : {Lines::LowGarbageScore, Lines::FinePolygon, Lines::OwnVectors}) {
            mComposingLineStoreBuilder.setWaveVectors(vectors);
            mComposingLineStoreBuilder.build(mpComposingLineStore, image);
            build();
            mComposingLineStoreBuilder.recordWaveTrial(*mpComposedBondStore);
        }
        // When this is true, the chosen vectors differ from those of the last pass, and the bonds
        // must be made again from them. Otherwise the bonds of the last pass are used as they
        // stand.
        if (mComposingLineStoreBuilder.takeBestWaveVectors()) {
            mComposingLineStoreBuilder.build(mpComposingLineStore, image);
            build();
            mComposingLineStoreBuilder.endWaveTrials(*mpComposedBondStore);
        }
        mComposingLineStoreBuilder.moveWaveCharacters(*mpComposedBondStore, image);
    } catch (...) {
        // The trials change the vectors held by the image's components. They are put back before
        // the exception goes on, so the caller does not get an image left halfway through a trial.
        mComposingLineStoreBuilder.restoreOwnVectors();
        throw;
    }
}

void ComposedBondBuilderImp::build(const std::vector<CtBuilders::PrimitiveLine>* group, float avgCharacterSize)
{
    LineMeta::resetTolerances();
    LineMeta::mDocumentPageAvgCharacterSize = avgCharacterSize;
    // The pieces come from the primitives alone, and the caller supplies the character size, as
    // there is no image to measure.
    mComposingLineStoreBuilder.build(mpComposingLineStore, group);
    build();
}

void ComposedBondBuilderImp::build()
{
    const int size = Geometry::truncateToInt(LineMeta::characterSize());
    // A quarter of the character size, but at least 4: size 22 gives 5, size 10 gives 2 and so 4.
    // It must be set before the bonds are made, since extendComposedBond reads it.
    ComposedBondMeta<float>::mLineDistanceTol = std::max(4, Geometry::truncateToInt(size * 0.25));
    mComposingLineGroupStoreBuilder.build(mpComposingLineStore, &mComposingLineGroupStore);
    mpComposedBondStoreBuilder->build(mpComposingLineStore, mpComposedBondStore);
    // Runs only after the bonds are final, since it asks which pieces still belong to a bond that
    // was kept.
    if (ComposedBondTypeMeta<float>::isWavy())
        releaseUnusedWavePieces();
}

void ComposedBondBuilderImp::releaseUnusedWavePieces()
{
    if (!mpComposingLineStore)
        return;
    for (int i = 0; i < mpComposingLineStore->size(); ++i) {
        ComposingLine& line = mpComposingLineStore->get(i);
        if (!line.mpVector || line.mpVector->kind != kWavePieceItemType)
            continue;
        // A bond emptied by the validation does not count. Strokes that straightenWave left out
        // still carry the id of a kept bond, so they pass here and stay marked as taken.
        const bool accepted = mpComposedBondStore && mpComposedBondStore->has(line.mComposedBondId)
                              && !mpComposedBondStore->get(line.mComposedBondId).mComposingLines.empty();
        if (!accepted)
            line.mpVector->kind = static_cast<Vectorizers::Vector::ItemType>(line.mVectorItemType);
    }
}

// ---------------------------------------------------------------- ComposedBondBuilder

ComposedBondBuilder::ComposedBondBuilder() : mpImp(new ComposedBondBuilderImp()) { }

ComposedBondBuilder::~ComposedBondBuilder() = default;

void ComposedBondBuilder::buildDashedBonds(Image::CcxImage& image)
{
    // The type is static and read throughout the build, so it has to be set before the build
    // starts; 0 stands for dashed and 1 for wavy.
    ComposedBondTypeMeta<float>::mComposedBondType = 0;
    mpImp->build(image);
}

void ComposedBondBuilder::buildWavyBonds(Image::CcxImage& image)
{
    ComposedBondTypeMeta<float>::mComposedBondType = 1;
    mpImp->build(image);
}

void ComposedBondBuilder::buildVectorGroup(VectorGraphics::Groups::VgGroup* group)
{
    std::vector<CtBuilders::PrimitiveLine> primitives;
    float avgCharacterSize = -1;
    // A group that cannot be read gives no pieces.
    if (!CtBuilders::getCtBuilderLinks().readVectorGroup(group, primitives, avgCharacterSize))
        primitives.clear();
    // A null group is passed on as null, not as an empty list, so the piece builder can tell the
    // two apart.
    mpImp->build(group ? &primitives : nullptr, avgCharacterSize);
}

void ComposedBondBuilder::buildDashedBonds(VectorGraphics::Groups::VgGroup* group)
{
    ComposedBondTypeMeta<float>::mComposedBondType = 0;
    buildVectorGroup(group);
}

void ComposedBondBuilder::buildWavyBonds(VectorGraphics::Groups::VgGroup* group)
{
    ComposedBondTypeMeta<float>::mComposedBondType = 1;
    buildVectorGroup(group);
}

void ComposedBondBuilder::buildDashedBonds(const std::vector<CtBuilders::PrimitiveLine>& group, float avgCharacterSize)
{
    // These overloads take primitives that were read beforehand, so the installed links are not
    // asked for a group.
    ComposedBondTypeMeta<float>::mComposedBondType = 0;
    mpImp->build(&group, avgCharacterSize);
}

void ComposedBondBuilder::buildWavyBonds(const std::vector<CtBuilders::PrimitiveLine>& group, float avgCharacterSize)
{
    ComposedBondTypeMeta<float>::mComposedBondType = 1;
    mpImp->build(&group, avgCharacterSize);
}

} // namespace ComposedBondBuilders
