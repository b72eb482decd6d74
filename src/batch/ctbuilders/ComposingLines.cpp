/*
 * Turns components of a page image, or the primitives of a vector drawing, into composing lines
 * and gathers neighbouring ones into groups. The static bond kind, set before a build, decides
 * whether dashes or wave pieces are made and which neighbour rules apply. A store builder fills
 * the line store, giving each piece its index as id. The group builder then links close pieces in
 * both directions, and spreads and merges group ids along those links. For waves, components can
 * be vectorised again with finer tolerances: trials are begun, built and recorded per kind of
 * vectors, the best vectors are taken, and the trials are ended after the final bonds.
 */
#include "batch/ctbuilders/ComposingLines.h"

#include "batch/geometry/BoxGrid.h"
#include "batch/geometry/IntConversions.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxNeighbours.h"
#include "batch/vectorisation/Vector.h"
#include "batch/vectorisation/Vectorizers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace ComposedBondBuilders {

namespace {

// Each T of the template has its own set of statics, so whoever prepares a build must set the
// float ones for the code here to see them.
typedef ComposingLineMeta<float> LineMeta;

// The vectorgraphics type of a primitive absorbed into a merged dash.
const int kMergedDashType = 15;
// Marks a vector taken as a wave piece.
const int kWavePieceItemType = 32;
// A component vectorised again for waves holds at most this many vectors.
// The largest seen on the real drawing sets holds 115; a page-wide mesh of
// strokes holds tens of thousands and would be vectorised twice more.
const size_t kMaxWaveTrialVectors = 2048;
// Serves both to size the store and to walk the image, so the reserve matches the components that
// are visited.
const int kDashGroupMask = Image::groupMaskOf(Image::SmallDashes) | Image::groupMaskOf(Image::LargeDashes);
const int kWaveGroupMask =
    Image::groupMaskOf(Image::Lines) | Image::groupMaskOf(Image::Graphics) | Image::groupMaskOf(Image::SmallGraphics);

// Visits the components that may hold wave pieces: lines and graphics, and
// the characters of graphical regions whose longer side is 1.3 times the
// letter size or more (a wave standing alone is about as big as a letter
// and may be taken for one).
template <typename Visit> void forEachWaveComponent(Image::CcxImage& image, Visit visit)
{
    // Lines and graphics are visited before letters, so their pieces get the lower ids and come
    // first in the later scans for neighbours.
    Image::CcxGroupMaskIter it(kWaveGroupMask);
    for (image.first(it); image.getCcxHolder(it); image.next(it))
        if (CCX* component = image.getCcx(it))
            visit(*component);
    // With a character size of 20 a letter needs a longer side of about 26 pixels; region kinds
    // other than 1 and 2 are left out whatever the size.
    const float longest = 1.3f * LineMeta::characterSize();
    Image::CcxGroupMaskIter letters(Image::groupMaskOf(Image::Characters));
    for (image.first(letters); image.getCcxHolder(letters); image.next(letters)) {
        CCX* component = image.getCcx(letters);
        if (component && (component->regionKind == 1 || component->regionKind == 2)
            && static_cast<float>(std::max(component->width, component->height)) >= longest)
            visit(*component);
    }
}

// How far a piece looks for neighbours.
int pieceReach(int size)
{
    if (size <= 5)
        return 11;
    if (size <= 10)
        return 2 * size;
    if (size <= 20)
        return Geometry::truncateToInt(1.5 * size);
    return Geometry::truncateToInt(1.2 * size);
}

// The section lengthened from its start to four times its length.
Vectorizers::Section lengthened(const Vectorizers::Section& section)
{
    // Starts at the far end and adds the section's step three times, so with dx 10 a section from
    // x 0 to 10 ends at 40. The near end stays where it is.
    double x = section.second.x;
    double y = section.second.y;
    for (int i = 0; i < 3; ++i) {
        x = Geometry::truncateToInt(x + section.dx + 0.5);
        y = Geometry::truncateToInt(y + section.dy + 0.5);
    }
    return Vectorizers::Section(section.first, BasicPoint<int>(Geometry::truncateToInt(x), Geometry::truncateToInt(y)));
}

// The section turned by a quarter turn about its centre.
Vectorizers::Section turned(const Vectorizers::Section& section)
{
    // Works on a copy, so the piece keeps its own direction; init then runs on the rotated ends
    // before lengthened() reads dx and dy.
    Vectorizers::Section turn = section;
    Vectorizers::SectionTransformer::centerRotateRadian(turn, M_PI / 2);
    turn.init(turn.first, turn.second);
    return turn;
}

// The angle at vertex between the rays to u and w, in degrees.
float angleAt(const BasicPoint<int>& vertex, const BasicPoint<int>& u, const BasicPoint<int>& w)
{
    // Measures the three sides for the law of cosines. The two rays are cut to whole lengths while
    // the side facing the vertex stays an exact square, so short rays carry a large rounding
    // error.
    auto measure = [](const BasicPoint<long long>& v, const BasicPoint<long long>& a, const BasicPoint<long long>& b,
                      long long& p, long long& q, long long& r2) {
        const double pdx = static_cast<double>(a.x - v.x), pdy = static_cast<double>(a.y - v.y);
        const double qdx = static_cast<double>(b.x - v.x), qdy = static_cast<double>(b.y - v.y);
        p = static_cast<long long>(std::sqrt(pdx * pdx + pdy * pdy));
        q = static_cast<long long>(std::sqrt(qdx * qdx + qdy * qdy));
        r2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    BasicPoint<long long> v(vertex.x, vertex.y), a(u.x, u.y), b(w.x, w.y);
    long long p = 0, q = 0, r2 = 0;
    measure(v, a, b, p, q, r2);
    // For a vertex at (0,0) and points (1,1) and (1,0) the cut lengths are 1 and 1, which would
    // give 60 degrees. Ten times larger they are 14 and 10, giving a cosine of 0.7 and about 46
    // degrees, close to the true 45.
    if (p < 20 || q < 20 || r2 < 400) {
        // Near points: measured on a ten times finer grid.
        for (BasicPoint<long long>* point : {&v, &a, &b}) {
            point->x *= 10;
            point->y *= 10;
        }
        measure(v, a, b, p, q, r2);
    }
    // A piece on the vertex makes no angle.
    if (p == 0 || q == 0)
        return 0;
    // Cut lengths can push the cosine past its range: rays of 14 and 14 with a squared far side of
    // 800 give -1.04. The two tests below catch this, as acos would return NaN.
    const double cosine = (static_cast<double>(p) * p + static_cast<double>(q) * q - static_cast<double>(r2))
                          / (2.0 * static_cast<double>(p) * static_cast<double>(q));
    if (cosine > 1)
        return 0;
    if (cosine < -1)
        return 180;
    return static_cast<float>(std::acos(cosine) * 180.0 / M_PI);
}

// The differences are taken in 64 bits, since two int coordinates can lie further apart than an
// int holds. calcAngle must run before the direction is stored, because the opposite test reads
// only the angle.
BasicDirection<int> directionBetween(const ComposingLine& from, const ComposingLine& to)
{
    BasicDirection<int> direction(Geometry::clampToInt(static_cast<long long>(to.mCentre.x) - from.mCentre.x),
                                  Geometry::clampToInt(static_cast<long long>(to.mCentre.y) - from.mCentre.y));
    direction.calcAngle();
    return direction;
}

} // namespace

// ---------------------------------------------------------------- ComposingLine

void ComposingLine::addAdjcentComposingLine(int id, const BasicDirection<int>& direction)
{
    // The two ends of a link are stored by separate calls, so a full piece may lack a neighbour
    // that still lists it. Code that walks the links can't count on finding the way back.
    if (mAdjacentComposingLineCount >= kMaxAdjacentComposingLines)
        return;
    mAdjacentComposingLines[mAdjacentComposingLineCount].mId = id;
    mAdjacentComposingLines[mAdjacentComposingLineCount].mDirection = direction;
    ++mAdjacentComposingLineCount;
}

// Used when a nearer piece takes over a slot; the count stays as it is and the old neighbour is
// forgotten.
void ComposingLine::setAdjcentComposingLine(int index, int id, const BasicDirection<int>& direction)
{
    if (index < 0 || index >= mAdjacentComposingLineCount)
        return;
    mAdjacentComposingLines[index].mId = id;
    mAdjacentComposingLines[index].mDirection = direction;
}

bool ComposingLine::hasAdjacentComposingLine(int id) const
{
    // Stops at the used slots: the free ones hold id -1, which would otherwise be found as a
    // neighbour.
    for (int i = 0; i < mAdjacentComposingLineCount; ++i)
        if (mAdjacentComposingLines[i].mId == id)
            return true;
    return false;
}

int ComposingLine::adjacentComposingLineId(int index) const
{
    if (index < 0 || index >= mAdjacentComposingLineCount)
        return -1;
    return mAdjacentComposingLines[index].mId;
}

int ComposingLine::adjacentComposingLineAngle(int index) const
{
    if (index < 0 || index >= mAdjacentComposingLineCount)
        return -1;
    return mAdjacentComposingLines[index].mDirection.angle;
}

const BasicDirection<int>& ComposingLine::adjacentComposingLineDirection(int index) const
{
    // A piece without neighbours returns the default of the first slot, a zero vector with angle
    // 270, so check the count before trusting the angle. The reference points into this piece and
    // changes when the slot is overwritten.
    if (index < 0 || index >= mAdjacentComposingLineCount)
        return mAdjacentComposingLines[0].mDirection;
    return mAdjacentComposingLines[index].mDirection;
}

bool ComposingLine::isOppositeAdjacentComposingLines(int i, int j) const
{
    if (i < 0 || j < 0 || i >= mAdjacentComposingLineCount || j >= mAdjacentComposingLineCount)
        return false;
    // Angles wrap at 360, so a difference above 180 is folded back. Angles 10 and 200 differ by
    // 190, which becomes 170 and counts as opposite; 10 and 160 differ by 150 and do not.
    int difference =
        std::abs(mAdjacentComposingLines[i].mDirection.angle - mAdjacentComposingLines[j].mDirection.angle);
    if (difference > 180)
        difference = 360 - difference;
    return difference >= 156;
}

// ---------------------------------------------------------------- ComposingLineStoreBuilder

void ComposingLineStoreBuilder::build(ComposingLineStore* store, Image::CcxImage& image)
{
    // The pointer is taken even when it is null, which detaches the builder from an earlier store.
    // The later steps test for null and then do nothing.
    mpComposingLineStore = store;
    if (!store)
        return;
    store->clear();
    // The kind must be set before this call. Any value other than 0 or 1 leaves the store empty.
    if (ComposedBondTypeMeta<float>::mComposedBondType == 0)
        buildDashes(image);
    else if (ComposedBondTypeMeta<float>::mComposedBondType == 1)
        buildWaves(image);
}

void ComposingLineStoreBuilder::build(ComposingLineStore* store, const std::vector<CtBuilders::PrimitiveLine>* group)
{
    // A null group leaves the earlier store attached and untouched, whereas a null store detaches
    // it. On this route the wavy kind gives an empty store.
    if (!group)
        return;
    mpComposingLineStore = store;
    if (!store)
        return;
    store->clear();
    if (ComposedBondTypeMeta<float>::mComposedBondType == 0)
        buildDashes(*group);
}

void ComposingLineStoreBuilder::addPiece(ComposingLine& piece)
{
    // The store grows by a fixed step; a page of many pieces doubles it.
    if (mpComposingLineStore->size() == mpComposingLineStore->capacity())
        mpComposingLineStore->reserve(2 * mpComposingLineStore->size());
    // The id is the size before the add, which is the index the piece will get. Neighbour slots,
    // groups and owner lists all rely on id and index being equal.
    piece.setId(mpComposingLineStore->size());
    mpComposingLineStore->add(piece);
}

void ComposingLineStoreBuilder::buildDashes(Image::CcxImage& image)
{
    if (!mpComposingLineStore)
        return;
    mpComposingLineStore->reserve(image.size(static_cast<Image::CcxGroupMask>(kDashGroupMask)));
    Image::CcxGroupMaskIter it(kDashGroupMask);
    for (image.first(it); image.getCcxHolder(it); image.next(it)) {
        CCX* component = image.getCcx(it);
        if (!component)
            continue;
        ComposingLine piece;
        piece.mpCcx = component;
        // The box holds its last pixels: xmin 10 with width 5 ends at 14. pieceSize() adds the one
        // back when it measures the side.
        piece.mBox = BasicBox<int>(
            BasicPoint<int>(component->xmin, component->ymin),
            BasicPoint<int>(component->xmin + component->width - 1, component->ymin + component->height - 1));
        piece.mCentre = boxCentre(piece.mBox);
        component->vectorize(&image, false);
        std::list<Vectorizers::Vector>& vectors = component->vectors();
        // Only a component with exactly one vector is a stroke. With none or several the piece
        // becomes a point at its centre, so hasLine() is false and it is matched by size and
        // distance like a dot.
        if (component->isVectorized() && vectors.size() == 1) {
            Vectorizers::Vector& vector = vectors.front();
            piece.mSection = Vectorizers::Section(vector.centre.first, vector.centre.second);
            // Points into the component's own vector list, so it must not be used after that list
            // is replaced.
            piece.mpVector = &vector;
            piece.mWidth = vector.width >= 1 ? vector.width : 1;
            piece.mVectorItemType = vector.kind;
        } else {
            piece.mSection = Vectorizers::Section(piece.mCentre, piece.mCentre);
        }
        addPiece(piece);
    }
}

void ComposingLineStoreBuilder::buildWaves(Image::CcxImage& image)
{
    if (!mpComposingLineStore)
        return;
    mpComposingLineStore->reserve(40);
    forEachWaveComponent(image, [this, &image](CCX& component) { addWavePieces(component, image); });
}

// Makes a piece from each short vector of one component and marks that vector as taken. While
// trials run with other than its own vectors, a candidate is vectorised again first; other
// components are used as they are.
void ComposingLineStoreBuilder::addWavePieces(CCX& component, Image::CcxImage& image)
{
    component.vectorize(&image, false);
    if (mInWaveTrials && mWaveVectors != OwnVectors) {
        const auto trial = mWaveTrials.find(&component);
        if (trial != mWaveTrials.end() && trial->second.candidate)
            revectorizeForWaves(component, image, mWaveVectors == FinePolygon);
    }
    // A wave taken for a letter turns more often than a letter of four
    // strokes (M, W).
    const size_t fewest = component.group == Image::Characters ? 5 : 4;
    // The count is of all vectors, before the length test below, so a component can pass here and
    // still give fewer pieces than this, or none.
    if (!component.isVectorized() || component.vectors().size() < fewest)
        return;
    for (Vectorizers::Vector& vector : component.vectors()) {
        if (static_cast<float>(vector.centre.length) > LineMeta::maxLineLength())
            continue;
        ComposingLine piece;
        piece.mpCcx = &component;
        piece.mpVector = &vector;
        // The old kind must be saved before the mark overwrites it below, as releasePieces() puts
        // it back from here.
        piece.mVectorItemType = vector.kind;
        piece.mSection = Vectorizers::Section(vector.centre.first, vector.centre.second);
        piece.mBox = BasicBox<int>(vector.centre.first, vector.centre.second);
        piece.mCentre = boxCentre(piece.mBox);
        piece.mWidth = vector.width >= 1 ? vector.width : 1;
        vector.kind = static_cast<Vectorizers::Vector::ItemType>(kWavePieceItemType);
        addPiece(piece);
    }
}

// Replaces the component's vectors with finer ones and keeps the old ones in its trial. A set
// trial.own thus means that the component now carries borrowed vectors; the recording and
// restoring steps decide by it.
void ComposingLineStoreBuilder::revectorizeForWaves(CCX& component, Image::CcxImage& image, bool finePolygon)
{
    // Only a traced outline can be vectorised again.
    if (!component.isVectorized() || component.externalContour.links.empty())
        return;
    Vectorizers::ContourTolerances tolerances;
    try {
        // Read before anything is moved, so a failure here leaves both the component and its trial
        // unchanged.
        tolerances = Vectorizers::ContourTolerances::fromParameters();
    } catch (...) {
        // Without parameters the component keeps its vectors.
        return;
    }
    // An arc of a wave drawn at bond scale is a polygon side of a few pixels,
    // below the garbage score that suits bonds and letters; a low wave is
    // flattened by the polygon's largest error.
    tolerances.garbageScore /= 2;
    if (finePolygon)
        tolerances.polygonMaxError /= 2;
    WaveTrial& trial = mWaveTrials[&component];
    // From here until the new vectors stand, the old ones live only in the trial, so the failure
    // path hands them back before it throws on.
    trial.own = std::move(component.vectorData);
    try {
        component.vectorize(&image, true, &tolerances);
    } catch (...) {
        component.vectorData = std::move(trial.own);
        throw;
    }
    // Components of these two region kinds get a further pass over their new vectors. The
    // vectorizer holds the image for that pass and lets go of it afterwards.
    if (component.regionKind == 1 || component.regionKind == 2) {
        Vectorizers::CcxVectorizer* vectorizer = Vectorizers::CcxVectorizerFactory::create();
        vectorizer->setImage(&image);
        component.fixVectors();
        vectorizer->setImage(nullptr);
    }
    // An empty result would lose the component's drawing. Putting the old vectors back also
    // empties trial.own, so the trial counts as not vectorised again.
    if (component.vectors().empty())
        component.vectorData = std::move(trial.own);
}

// One short vector is enough, for example a single one of 15 when the longest wave piece is 21. A
// component without vectors is no candidate.
bool ComposingLineStoreBuilder::isWaveCandidate(const CCX& component)
{
    // Vectorised again, a wave gives more and shorter vectors; one that
    // gives a wavy bond has held a short vector among its own so far.
    if (component.vectors().size() > kMaxWaveTrialVectors)
        return false;
    for (const Vectorizers::Vector& vector : component.vectors())
        if (static_cast<float>(vector.centre.length) <= LineMeta::maxLineLength())
            return true;
    return false;
}

bool ComposingLineStoreBuilder::beginWaveTrials(Image::CcxImage& image)
{
    // Ends a trial round that was left open, so each component is judged by its own vectors and
    // not by borrowed ones.
    restoreOwnVectors();
    bool anyCandidate = false;
    forEachWaveComponent(image, [this, &image, &anyCandidate](CCX& component) {
        component.vectorize(&image, false);
        // Every visited component gets an entry, candidate or not, since a bond may also run
        // through one that is never vectorised again and its count is wanted too.
        WaveTrial& trial = mWaveTrials[&component];
        trial.candidate = component.isVectorized() && isWaveCandidate(component);
        anyCandidate = anyCandidate || trial.candidate;
    });
    // With no candidate the extra builds could only repeat the first result, so the caller is told
    // to skip them.
    if (!anyCandidate) {
        mWaveTrials.clear();
        return false;
    }
    mInWaveTrials = true;
    return true;
}

// Gives the vectors back their kinds and cuts the pieces loose from them. It must run while those
// vectors still exist, so before their lists are handed on or replaced. The pieces stay in the
// store with their sections and components.
void ComposingLineStoreBuilder::releasePieces()
{
    if (!mpComposingLineStore)
        return;
    for (int i = 0; i < mpComposingLineStore->size(); ++i) {
        ComposingLine& line = mpComposingLineStore->get(i);
        // A kind that was changed after the mark is left alone.
        if (line.mpVector && line.mpVector->kind == kWavePieceItemType)
            line.mpVector->kind = static_cast<Vectorizers::Vector::ItemType>(line.mVectorItemType);
        line.mpVector = nullptr;
    }
}

// Notes how many bonds each component took part in with the current vectors, then puts its own
// vectors back so that the next trial starts from the same state.
void ComposingLineStoreBuilder::recordWaveTrial(const ComposedBondStore& bonds)
{
    std::map<const CCX*, int> counts;
    for (int b = 0; b < bonds.size(); ++b) {
        // A bond counts once per component, however many pieces it has there: six pieces from one
        // component add 1, and a bond across two components adds 1 to both.
        std::set<const CCX*> holders;
        for (const ComposingLine* line : bonds.get(b).mComposingLines)
            if (line->mpCcx)
                holders.insert(line->mpCcx);
        for (const CCX* holder : holders)
            ++counts[holder];
    }
    // The vectors are about to be stored away, so the wave marks come off first; if they are
    // chosen later, the next build finds their true kinds.
    if (mWaveVectors != OwnVectors)
        releasePieces();
    for (auto& entry : mWaveTrials) {
        CCX* component = entry.first;
        WaveTrial& trial = entry.second;
        const auto found = counts.find(component);
        const int count = found == counts.end() ? 0 : found->second;
        if (mWaveVectors == OwnVectors) {
            trial.ownCount = count;
            continue;
        }
        (mWaveVectors == FinePolygon ? trial.fineCount : trial.lowCount) = count;
        // The component was not vectorised again in this trial. Its count is kept all the same,
        // but there are no vectors to store.
        if (!trial.own)
            continue;
        (mWaveVectors == FinePolygon ? trial.fine : trial.low) = std::move(component->vectorData);
        // This empties trial.own again, which marks the component as carrying its own vectors.
        component->vectorData = std::move(trial.own);
    }
}

// Picks for each component the vectors that gave the most bonds. True means that some component
// changed, so pieces and bonds must be built again and endWaveTrials() called after that; false
// means that all keep their own.
bool ComposingLineStoreBuilder::takeBestWaveVectors()
{
    // Cleared before the next build, which would otherwise vectorise the candidates again and
    // overwrite the choice.
    mInWaveTrials = false;
    std::vector<std::pair<CCX*, CcxVectorDataPtr*>> taken;
    for (auto& entry : mWaveTrials) {
        WaveTrial& trial = entry.second;
        // A trial that did not vectorise the component again stands for
        // its own vectors.
        CcxVectorDataPtr* best = nullptr;
        int bestCount = 0;
        // Each later kind must win by more than a tie, so low comes before own and own before
        // fine. Counts of low 2, own 2, fine 2 take low; low 1, own 2, fine 3 take fine. All zero
        // keeps the own vectors.
        if (trial.lowCount > bestCount) {
            best = trial.low ? &trial.low : nullptr;
            bestCount = trial.lowCount;
        }
        if (trial.ownCount > bestCount) {
            best = nullptr;
            bestCount = trial.ownCount;
        }
        if (trial.fineCount > bestCount)
            best = trial.fine ? &trial.fine : nullptr;
        // These pointers lead into the trial entries, so no entry may be removed until the swap
        // below is done.
        if (best)
            taken.emplace_back(entry.first, best);
    }
    if (taken.empty()) {
        mWaveTrials.clear();
        return false;
    }
    // Comes before the swap, while the pieces' vectors are still in place to have their kinds
    // restored.
    releasePieces();
    for (auto& choice : taken) {
        WaveTrial& trial = mWaveTrials[choice.first];
        // The own vectors are kept once more, so that endWaveTrials() can return them if the
        // choice yields no bond in the final build.
        trial.own = std::move(choice.first->vectorData);
        choice.first->vectorData = std::move(*choice.second);
    }
    return true;
}

// Settles the choice after the final build: a component that holds a piece of a bond keeps the
// chosen vectors, and the others get their own back.
void ComposingLineStoreBuilder::endWaveTrials(const ComposedBondStore& bonds)
{
    std::set<const CCX*> holders;
    for (int b = 0; b < bonds.size(); ++b)
        for (const ComposingLine* line : bonds.get(b).mComposingLines)
            if (line->mpCcx)
                holders.insert(line->mpCcx);
    for (auto& entry : mWaveTrials) {
        if (!entry.second.own || holders.count(entry.first))
            continue;
        // The chosen vectors are dropped just below, so pieces that point into them must let go
        // first.
        if (mpComposingLineStore)
            for (int i = 0; i < mpComposingLineStore->size(); ++i)
                if (mpComposingLineStore->get(i).mpCcx == entry.first)
                    mpComposingLineStore->get(i).mpVector = nullptr;
        entry.first->vectorData = std::move(entry.second.own);
    }
    // Also discards the own vectors of the components that keep their new ones; from here on there
    // is no way back.
    mWaveTrials.clear();
}

void ComposingLineStoreBuilder::moveWaveCharacters(const ComposedBondStore& bonds, Image::CcxImage& image)
{
    // In the bonds' order, each once: the order they join the lines group
    // in must not follow where they lie in memory.
    std::vector<CCX*> holders;
    // The insert succeeds only the first time, so pieces from A, B and A again give A, B. The
    // moves wait until the list is complete, since a move changes the group tested here.
    std::set<const CCX*> seen;
    for (int b = 0; b < bonds.size(); ++b)
        for (const ComposingLine* line : bonds.get(b).mComposingLines)
            if (line->mpCcx && line->mpCcx->group == Image::Characters && seen.insert(line->mpCcx).second)
                holders.push_back(line->mpCcx);
    for (CCX* holder : holders)
        image.move(holder, Image::Lines);
}

// Calls off the trials at any stage and puts back the vectors that were set aside. Pieces of those
// components lose their vector pointers first, because the lists they point into are replaced.
void ComposingLineStoreBuilder::restoreOwnVectors()
{
    mInWaveTrials = false;
    if (mpComposingLineStore)
        for (int i = 0; i < mpComposingLineStore->size(); ++i) {
            ComposingLine& line = mpComposingLineStore->get(i);
            // The count test comes before the index operator, which would otherwise add an empty
            // entry for an unknown component.
            if (line.mpCcx && mWaveTrials.count(line.mpCcx) && mWaveTrials[line.mpCcx].own)
                line.mpVector = nullptr;
        }
    for (auto& entry : mWaveTrials)
        if (entry.second.own)
            entry.first->vectorData = std::move(entry.second.own);
    mWaveTrials.clear();
}

void ComposingLineStoreBuilder::buildDashes(const std::vector<CtBuilders::PrimitiveLine>& group)
{
    if (!mpComposingLineStore)
        return;
    mpComposingLineStore->reserve(20);
    for (const CtBuilders::PrimitiveLine& primitive : group) {
        // A piece needs two ends: a one-point primitive would run to the origin.
        if (primitive.mVgType != kMergedDashType || primitive.mPoints.size() < 2)
            continue;
        // Only the first two points are read. These pieces have no component and no vector, so the
        // separation test is skipped for them and their width stays 1.
        const BasicPoint<int> first(Geometry::roundToInt(primitive.mPoints[0].x),
                                    Geometry::roundToInt(primitive.mPoints[0].y));
        const BasicPoint<int> second(Geometry::roundToInt(primitive.mPoints[1].x),
                                     Geometry::roundToInt(primitive.mPoints[1].y));
        ComposingLine piece;
        piece.mSection = Vectorizers::Section(first, second);
        piece.mBox = BasicBox<int>(first, second);
        piece.mCentre = boxCentre(piece.mBox);
        addPiece(piece);
    }
}

// ---------------------------------------------------------------- ComposingLinePairMetrics

bool ComposingLinePairMetrics::adjacent(const ComposingLine& a, const ComposingLine& b)
{
    using Vectorizers::SectionPairMetrics;
    const int sizeA = pieceSize(a);
    const int sizeB = pieceSize(b);
    // The search for neighbours widens the boxes by these same reaches, so a change to this limit
    // must be made there too or pairs will be missed.
    if (a.mBox.Abs_Dist(b.mBox) > std::max(pieceReach(sizeA), pieceReach(sizeB)))
        return false;

    const int big = std::max(sizeA, sizeB);
    const int small = std::min(sizeA, sizeB);
    const float sizeRatio = small > 0 ? static_cast<float>(big) / static_cast<float>(small) : static_cast<float>(big);
    const bool bothHaveLines = a.hasLine() && b.hasLine();
    // Small pieces get more room, as a pixel or two changes their ratio a lot. Sizes 2 and 10 have
    // ratio 5 but differ by only 8 and pass; 4 and 16 have ratio 4, differ by 12 and fail.
    if (bothHaveLines ? sizeRatio > 2 : (sizeRatio > 3 && big - small > 10))
        return false;

    if (!ComposedBondTypeMeta<float>::isWavy()) {
        const int lengthA = a.mSection.length;
        const int lengthB = b.mSection.length;
        // Both lengths are above 10 here, so the division has no zero. Lengths 12 and 27 pass with
        // 2.25, while 12 and 28 fail with 2.33.
        if (bothHaveLines
            && static_cast<float>(std::max(lengthA, lengthB)) / static_cast<float>(std::min(lengthA, lengthB)) > 2.3f)
            return false;
        if (lengthA > 5 && lengthB > 5) {
            if (bothHaveLines && !a.mSection.hasSameDirection(b.mSection, 25))
                return false;
            const int shorter = std::min(lengthA, lengthB);
            // Two full lines must agree within 4. If one is shorter than that, its length is the
            // tolerance, so lengths 6 and 12 allow 6.
            const int tolerance = bothHaveLines || shorter <= 3 ? 4 : shorter;
            const bool inLine =
                Geometry::truncateToInt(SectionPairMetrics::lineDistance(a.mSection, b.mSection)) <= tolerance
                || SectionPairMetrics::onSimilarLine(a.mSection, b.mSection, tolerance);
            const int far = SectionPairMetrics::distanceOfFarEnds(a.mSection, b.mSection);
            // Dashes in a row span nearly their joint length or more: two of 20 need their far
            // ends at least 37 apart. Such a pair passes whatever the difference tested below.
            const bool endToEnd = inLine && far >= lengthA + lengthB - 3;
            const int near = SectionPairMetrics::pointDistance(a.mSection, b.mSection);
            const int longer = std::max(lengthA, lengthB);
            // The allowed difference grows with the longer piece and then stops: 6 gives 8, 7
            // gives 9, and 8 or more gives 10.
            const int limit = longer <= 7 ? longer + 2 : 10;
            if (static_cast<long long>(far) - near > limit && !endToEnd)
                return false;
        }
        // One section here is longer than 10, so lineDistance() has something to measure and its
        // starting value can't come back. With a character size of 20 the tolerance is 6.
        if ((a.hasLine() || b.hasLine()) && lineDistance(a, b) > LineMeta::alignedComposingLineTol())
            return false;
    }

    // A component is never separated from itself.
    Image::CcxSeparationListener<int>* separations = LineMeta::mpCcxSeparationListener;
    if (separations && a.mpCcx && b.mpCcx && a.mpCcx != b.mpCcx && separations->areSeparated(a.mpCcx, b.mpCcx))
        return false;
    return true;
}

float ComposingLinePairMetrics::lineDistance(const ComposingLine& a, const ComposingLine& b)
{
    // Stays at this value when both sections are 5 or shorter, which callers must read as no
    // measure rather than as a distance.
    float distance = 65536;
    auto measure = [&distance](const Vectorizers::Section& section, const BasicPoint<int>& centre) {
        distance = std::min(distance, Vectorizers::SectionMetrics::lineDistance(lengthened(section), centre));
    };
    if (a.mSection.length > 5) {
        measure(a.mSection, b.mCentre);
        // The turned section covers strokes that stand side by side, as in a hashed bond, where
        // the next centre lies across the stroke and not along it. The smallest of all measures is
        // returned.
        measure(turned(a.mSection), b.mCentre);
    }
    if (b.mSection.length > 5) {
        measure(b.mSection, a.mCentre);
        measure(turned(b.mSection), a.mCentre);
    }
    return distance;
}

// ---------------------------------------------------------------- ComposingLineGroupStoreBuilder

void ComposingLineGroupStoreBuilder::build(ComposingLineStore* lines, ComposingLineGroupStore* groups)
{
    mpComposingLineStore = lines;
    mpComposingLineGroupStore = groups;
    build();
}

void ComposingLineGroupStoreBuilder::build()
{
    if (!mpComposingLineStore || !mpComposingLineGroupStore)
        return;
    // The lines themselves are not reset: neighbours and group ids from an earlier run would be
    // carried on, so the pieces should come fresh from a store builder.
    mpComposingLineGroupStore->clear();
    if (mpComposingLineStore->empty())
        return;
    // Each line opens at most one group, so this room is enough for the whole run.
    mpComposingLineGroupStore->reserve(mpComposingLineStore->size());
    findAdjacentComposingLines();
    buildGroups();
}

void ComposingLineGroupStoreBuilder::findAdjacentComposingLines()
{
    if (!mpComposingLineStore)
        return;
    const int count = mpComposingLineStore->size();
    // Two pieces are adjacent only within the larger of their reaches: the
    // boxes widened by their own reaches then meet. The pairs come in the
    // order of the scan over all pairs.
    std::vector<BasicBox<int>> reaches;
    std::vector<int> sides;
    reaches.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ComposingLine& line = mpComposingLineStore->get(i);
        // Held in 64 bits so that widening a box near the int limits is clamped and does not
        // overflow.
        const long long r = pieceReach(pieceSize(line));
        const BasicBox<int>& box = line.mBox;
        BasicBox<int> wide;
        wide.xMin = Geometry::clampToInt(box.xMin - r);
        wide.yMin = Geometry::clampToInt(box.yMin - r);
        wide.xMax = Geometry::clampToInt(box.xMax + r);
        wide.yMax = Geometry::clampToInt(box.yMax + r);
        reaches.push_back(wide);
        sides.push_back(Geometry::clampToInt(std::max(static_cast<long long>(wide.xMax) - wide.xMin,
                                                      static_cast<long long>(wide.yMax) - wide.yMin)));
    }
    if (sides.empty())
        return;
    // The median side sets the cell size, so a few very large pieces don't make the cells too
    // coarse for the rest. The floor of 8 keeps tiny pieces from producing a very fine grid.
    std::nth_element(sides.begin(), sides.begin() + static_cast<long>(sides.size() / 2), sides.end());
    const Geometry::BoxGrid grid(reaches, std::max(8, sides[sides.size() / 2]));
    std::vector<int> near;
    for (int i = 0; i + 1 < count; ++i) {
        grid.near(reaches[static_cast<size_t>(i)], 0, near, INT_MAX, i);
        for (int j : near) {
            // Takes each pair once, from its lower index; the link is then offered to both pieces.
            if (j <= i)
                continue;
            ComposingLine& a = mpComposingLineStore->get(i);
            ComposingLine& b = mpComposingLineStore->get(j);
            if (!ComposingLinePairMetrics::adjacent(a, b))
                continue;
            addAdjacentComposingLine(a, b);
            addAdjacentComposingLine(b, a);
        }
    }
}

// Keeps the nearest neighbour in each direction. With a at x 0 and c at 10 already linked, b at 20
// is refused because the angle at c is 180. If c at 20 was linked first and b is at 10, b takes
// over the slot.
void ComposingLineGroupStoreBuilder::addAdjacentComposingLine(ComposingLine& a, const ComposingLine& b)
{
    if (a.hasAdjacentComposingLine(b.getId()))
        return;
    for (int slot = 0; slot < a.adjacentComposingLineCount(); ++slot) {
        const int id = a.adjacentComposingLineId(slot);
        if (!mpComposingLineStore || !mpComposingLineStore->has(id))
            continue;
        const ComposingLine& c = mpComposingLineStore->get(id);
        // b lies behind c as seen from a.
        if (angleAt(c.mCentre, a.mCentre, b.mCentre) >= 155)
            return;
        // b lies between a and c: it takes c's place.
        if (angleAt(b.mCentre, a.mCentre, c.mCentre) >= 155) {
            a.setAdjcentComposingLine(slot, b.getId(), directionBetween(a, b));
            return;
        }
    }
    a.addAdjcentComposingLine(b.getId(), directionBetween(a, b));
}

// True when the line and all its linked neighbours have a group, so there is nothing left to
// assign. One neighbour without a group is enough to have the line handled again.
bool ComposingLineGroupStoreBuilder::hasComposingLineGroupId(const ComposingLine& line) const
{
    if (line.mGroupId < 0)
        return false;
    for (int slot = 0; slot < line.adjacentComposingLineCount(); ++slot)
        if (mpComposingLineStore->get(line.adjacentComposingLineId(slot)).mGroupId < 0)
            return false;
    return true;
}

void ComposingLineGroupStoreBuilder::setComposingLineGroupId(ComposingLine& line, int id)
{
    line.mGroupId = id;
    // Reaches one step along the links and overwrites a neighbour's earlier id, although its
    // earlier group may still list it. That is why a line can have several owners.
    for (int slot = 0; slot < line.adjacentComposingLineCount(); ++slot) {
        const int neighbour = line.adjacentComposingLineId(slot);
        if (mpComposingLineStore->has(neighbour))
            mpComposingLineStore->get(neighbour).mGroupId = id;
    }
}

void ComposingLineGroupStoreBuilder::setComposingLineGroupId(const ComposingLineGroup& group, int id)
{
    auto range = group.elements();
    for (auto it = range.first; it != range.second; ++it)
        if (mpComposingLineStore->has(*it))
            mpComposingLineStore->get(*it).mGroupId = id;
}

void ComposingLineGroupStoreBuilder::mergeComposingLineGroups(const ComposingLine& line)
{
    // A line that has no group yet has nothing to merge into and is left to the caller.
    const int target = line.mGroupId;
    if (!mpComposingLineGroupStore->has(target))
        return;
    for (int slot = 0; slot < line.adjacentComposingLineCount(); ++slot) {
        // Read afresh for each slot: once a group is merged, its other members already show the
        // target id and are passed over.
        const int source = mpComposingLineStore->get(line.adjacentComposingLineId(slot)).mGroupId;
        if (source == target || !mpComposingLineGroupStore->has(source))
            continue;
        ComposingLineGroup& from = mpComposingLineGroupStore->get(source);
        ComposingLineGroup& into = mpComposingLineGroupStore->get(target);
        setComposingLineGroupId(from, target);
        auto range = from.elements();
        for (auto it = range.first; it != range.second; ++it) {
            into.add(*it);
            noteOwner(*it, target);
            dropOwner(*it, source);
        }
        // Must follow the loop, which walks this group's own elements. The empty group keeps its
        // place, as later groups are known by index.
        from.clear();
    }
}

void ComposingLineGroupStoreBuilder::noteOwner(int lineId, int group)
{
    if (!mOwnersKept)
        return;
    if (lineId < 0 || static_cast<size_t>(lineId) >= mOwners.size()) {
        mOwnersKept = false; // an id of no line: the groups are walked
        return;
    }
    // Kept ascending and without duplicates, so the first entry is the lowest group that holds the
    // line.
    std::vector<int>& owners = mOwners[static_cast<size_t>(lineId)];
    const auto at = std::lower_bound(owners.begin(), owners.end(), group);
    if (at == owners.end() || *at != group)
        owners.insert(at, group);
}

void ComposingLineGroupStoreBuilder::dropOwner(int lineId, int group)
{
    if (!mOwnersKept || lineId < 0 || static_cast<size_t>(lineId) >= mOwners.size())
        return;
    std::vector<int>& owners = mOwners[static_cast<size_t>(lineId)];
    const auto at = std::lower_bound(owners.begin(), owners.end(), group);
    if (at != owners.end() && *at == group)
        owners.erase(at);
}

// Returns the lowest group index that holds any of the members, or -1. If the members' owners are
// {2, 5} and {1}, the answer is 1. Both ways below give the same result; the walk over the groups
// is the slower one.
int ComposingLineGroupStoreBuilder::firstGroupHolding(const ComposingLineGroup& members) const
{
    auto range = members.elements();
    if (mOwnersKept) {
        int first = -1;
        for (auto it = range.first; it != range.second; ++it) {
            if (*it < 0 || static_cast<size_t>(*it) >= mOwners.size())
                continue;
            const std::vector<int>& owners = mOwners[static_cast<size_t>(*it)];
            if (!owners.empty() && (first < 0 || owners.front() < first))
                first = owners.front();
        }
        return first;
    }
    for (int g = 0; g < mpComposingLineGroupStore->size(); ++g) {
        const ComposingLineGroup& group = mpComposingLineGroupStore->get(g);
        for (auto it = range.first; it != range.second; ++it)
            if (group.has(*it))
                return g;
    }
    return -1;
}

void ComposingLineGroupStoreBuilder::buildGroups()
{
    if (!mpComposingLineStore || !mpComposingLineGroupStore)
        return;
    // The groups holding each line are kept beside the store, so that the
    // first group holding one of a line's pieces is found without a walk
    // over every group.
    mOwners.assign(static_cast<size_t>(mpComposingLineStore->size()), std::vector<int>());
    mOwnersKept = true;
    // Enters groups that are already in the store; after build() has cleared it there are none.
    for (int g = 0; g < mpComposingLineGroupStore->size(); ++g) {
        auto range = mpComposingLineGroupStore->get(g).elements();
        for (auto it = range.first; it != range.second; ++it)
            noteOwner(*it, g);
    }
    for (int index = 0; index < mpComposingLineStore->size(); ++index) {
        ComposingLine& line = mpComposingLineStore->get(index);
        // Merging comes before the test, because a line whose neighbours all have groups would be
        // skipped even if those groups differ.
        mergeComposingLineGroups(line);
        if (hasComposingLineGroupId(line))
            continue;
        ComposingLineGroup members;
        // The line is its own first member, so a piece without neighbours still gets a group of
        // one.
        members.add(line.getId());
        for (int slot = 0; slot < line.adjacentComposingLineCount(); ++slot)
            members.add(line.adjacentComposingLineId(slot));
        int groupId = firstGroupHolding(members);
        if (groupId < 0) {
            groupId = mpComposingLineGroupStore->size();
            mpComposingLineGroupStore->add(members);
        } else {
            ComposingLineGroup& group = mpComposingLineGroupStore->get(groupId);
            auto range = members.elements();
            for (auto it = range.first; it != range.second; ++it)
                group.add(*it);
        }
        // The owner lists must follow every change to a group, or a later line would miss this
        // group and open a second one.
        auto range = members.elements();
        for (auto it = range.first; it != range.second; ++it)
            noteOwner(*it, groupId);
        setComposingLineGroupId(line, groupId);
    }
    // The lists hold only for this pass; calls made outside it fall back to walking the groups.
    mOwnersKept = false;
    mOwners.clear();
}

} // namespace ComposedBondBuilders
