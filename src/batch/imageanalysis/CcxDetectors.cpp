// The organizers' questions: reclassification of confused components and
// the structure elements (aromatic circles, separators, arrows, brackets,
// tables, underlines, parentheses).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/imageanalysis/CcxNeighbours.h"
#include "batch/imageanalysis/CcxOrganizers.h"

namespace Image {

namespace {

int sizeOf(const CCX& component)
{
    return std::max(component.width, component.height);
}

bool inGraphicalRegion(const CCX& component)
{
    return component.regionKind == 1 || component.regionKind == 2;
}

// The measures an organizer reads of its current component.
template <typename T> class Measures {
public:
    explicit Measures(BaseCcxOrganizer<T>& organizer)
        : organizer(organizer), component(*organizer.current), listener(*organizer.imageMetricsListener)
    {
    }

    int graphicsAverage() { return listener.getAvgCharacterSizeInGraphics(false); }
    // The average size of group 0; -1 when it cannot be measured.
    int characterAverage() { return groupAverageSize(&listener.groupMetrics, Characters, false); }
    int listenerAverage() { return listenerAvgCharacterSize(&listener); }
    int cachedSize() { return cachedCcxSize(&listener.metrics, &component); }

    // -1 without a features record holding the component.
    int vectorCount()
    {
        CcxFeatures<T>* record = organizer.featuresListener->find(&component);
        return record && record->ccx == &component ? component.countVectors() : -1;
    }
    // The direction counts, computed on demand; null when they cannot be.
    CcxFeatures<T>* directionCounts()
    {
        CcxFeatures<T>* record = organizer.featuresListener->find(&component);
        if (!record || record->ccx != &component || !component.isVectorized())
            return nullptr;
        if (record->verticalCount == -1)
            record->calculateVectorCounts();
        return record;
    }
    // The vector lengths, computed on demand; null when they cannot be.
    CcxMetrics<T>* lengths()
    {
        if (listener.metrics.getMaxVectorLength(&component, false) == -1)
            return nullptr;
        return listener.metrics.find(&component);
    }
    int maxLength() { return listener.metrics.getMaxVectorLength(&component, false); }

    BaseCcxOrganizer<T>& organizer;
    CCX& component;
    CcxImageMetricsListener<T>& listener;
};

// A component of letter height, between half and 1.6 times the drawing's
// letters (wide capitals such as M and W are larger than tall).
bool letterSized(const CCX& component, int letters)
{
    const int h = component.height;
    return letters > 0 && 2 * h >= letters && 5 * h <= 8 * letters;
}

// A thin O or C: a ring of ink, closed round a hole or nearly closed, that
// the vectoriser folded into one vector as wide as the letter. A stroke of a
// bond has no hole and a vector much narrower than its length; a blob is
// filled.
bool foldedRing(const CCX& component)
{
    const int narrow = std::min(component.width, component.height);
    if (2 * narrow < sizeOf(component))
        return false;
    std::vector<CcxVectorShape> shapes;
    component.getVectorShapes(shapes);
    if (shapes.size() > 1)
        return false;
    if (component.nc > 1)
        return true;
    const long long box = static_cast<long long>(component.width) * component.height;
    return shapes.size() == 1 && 2 * shapes[0].width >= narrow && 2LL * component.surface <= box;
}

// Another letter beside the component on the same base line, at most a
// letter height away, no shorter than a small letter and no taller than a
// capital of the component's height: the component stands on a line of
// text. One glyph only: touching glyphs, wider than an M, are cut apart by
// later steps.
bool onLetterLine(const CCX& component, const CcxGroupManager* groups)
{
    if (!groups)
        return false;
    const int h = component.height;
    if (3 * component.width < h || 2 * component.width > 3 * h)
        return false;
    const int tolerance = std::max(2, h / 8);
    const int bottom = component.ymin + h;
    const BasicBox<int> box = ccxBoundingBox(component);
    for (const CcxHolder* holder : groups->getCcxHolders(Characters)) {
        const CCX& other = *holder->ccx;
        if (&other == &component || std::abs(other.ymin + other.height - bottom) > tolerance)
            continue;
        if (20 * other.height < 11 * h || 4 * other.height > 5 * h)
            continue;
        const BasicBox<int> near = ccxBoundingBox(other);
        if (box.YIntersection(near) > 0 && box.XDistance(near) <= h)
            return true;
    }
    return false;
}

// A character of the drawing read as the same letter and set in the same
// size: the font repeats its glyphs, a bond piece does not take their shape.
// A bar (l, I) is as much a bond stroke as a letter, whatever its size.
bool twinOfALetter(const CCX& component, const CcxGroupManager* groups)
{
    if (!groups || !std::isalpha(static_cast<unsigned char>(component.character))
        || 3 * component.width < component.height)
        return false;
    const auto near = [](int a, int b) { return 10 * std::abs(a - b) <= std::max(a, b) + 10; };
    for (const CcxHolder* holder : groups->getCcxHolders(Characters)) {
        const CCX& other = *holder->ccx;
        if (&other == &component || other.character != component.character || !inGraphicalRegion(other))
            continue;
        if (near(other.width, component.width) && near(other.height, component.height)
            && 5 * std::abs(static_cast<int>(other.surface) - static_cast<int>(component.surface))
                   <= static_cast<int>(std::max(other.surface, component.surface)))
            return true;
    }
    return false;
}

// A component read as a letter or digit whose shape is a letter's, whatever
// its strokes look like to the detectors: a thin O or C folded into one
// vector, or a glyph standing on a line of letters.
template <typename T> bool looksLikeLetter(Measures<T>& m)
{
    const CCX& c = m.component;
    if (!std::isalnum(static_cast<unsigned char>(c.character)) || !inGraphicalRegion(c)
        || !letterSized(c, m.graphicsAverage()))
        return false;
    return foldedRing(c) || onLetterLine(c, m.organizer.groups) || twinOfALetter(c, m.organizer.groups);
}

} // namespace

// ---------------------------------------------------------------- reclassification

template <typename T> bool NoiseDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    const int s = sizeOf(m.component);
    const double quarter = 0.25 * m.graphicsAverage();
    if (s > (quarter >= 10 ? quarter : 10))
        return false;
    const int averageWidth = CcxImageMetricsMeta::getAvgLongVectorWidthOfAllGraphics(false);
    // A vector's width runs between the centres of its border pixels, one
    // pixel short of the stroke's extent, in which s is measured.
    const int strokeWidth = averageWidth > 0 ? averageWidth + 1 : averageWidth;
    const bool small = s < 0.6 * strokeWidth;
    CcxMetrics<T>* record = m.listener.metrics.find(&m.component);
    if (!record || !m.component.isVectorized())
        return small;
    if (record->maxVectorWidth == -1)
        record->calcVectorWidths();
    if (small)
        return true;
    return record->maxVectorWidth > 0 && record->maxVectorWidth <= 0.45 * averageWidth;
}

template <typename T> bool CharacterClassifiedAsLineDetector<T>::doOrganize()
{
    if (!this->current->isVectorized())
        return false;
    const int count = this->current->countVectors();
    if (count == 0 || count > 2)
        return true;
    Measures<T> m(*this);
    return looksLikeLetter(m);
}

template <typename T> bool LineClassifiedAsCharacterDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    if (!inGraphicalRegion(m.component) || m.vectorCount() != 1)
        return false;
    std::vector<CcxVectorShape> shapes;
    m.component.getVectorShapes(shapes);
    if (shapes.empty())
        return false;
    const int distance = m.graphicsAverage();
    if (m.listener.pixelMetrics.isConvex(&m.component)) {
        for (CcxGroupId group : {Graphics, SmallGraphics, Lines})
            if (Vectorizers::VectorCcxGroupMetrics::parallel(shapes[0].first, shapes[0].second, this->groups, group,
                                                             distance))
                return !looksLikeLetter(m);
    }
    // A thin straight stroke no glyph was read in, longer than the letters,
    // is a bond standing alone (a methyl off a label); a scan's hairs may
    // make it not quite convex.
    return m.component.character == CCX::NotRecognised && distance > 0 && shapes[0].length > distance
           && 4 * std::max(1, shapes[0].width) < shapes[0].length;
}

template <typename T> bool DashClassifiedAsCharacterDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    if (!inGraphicalRegion(m.component) || m.component.nc > 1 || m.vectorCount() != 1)
        return false;
    const double scaled = 0.75 * m.graphicsAverage();
    const int limit = scaled >= 7 ? static_cast<int>(std::floor(scaled)) : 7;
    if (sizeOf(m.component) > limit || m.maxLength() > limit)
        return false;
    CcxPixelMetrics<T>* pixels = m.listener.pixelMetrics.find(&m.component);
    if (!pixels || pixels->isCurved())
        return false;
    return pixels->isLine() && !looksLikeLetter(m);
}

template <typename T> void GraphicsClassifiedAsCharacterDetector<T>::preOrganize()
{
    const double length = CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(false);
    const double graphics = CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(false);
    sizeThreshold = static_cast<int>(std::floor(0.8 * length <= 0.8 * graphics ? 0.8 * graphics : 0.8 * length));
    longVectorLength = static_cast<int>(length);
    minVectorLength = static_cast<int>(std::floor(0.4 * length <= 0.7 * graphics ? 0.7 * graphics : 0.4 * length));
}

template <typename T> bool GraphicsClassifiedAsCharacterDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    const int s = m.cachedSize();
    if (!inGraphicalRegion(m.component) || s < sizeThreshold)
        return false;
    if (CcxFeatures<T>* record = this->featuresListener->find(&m.component)) {
        if (record->ccx != &m.component)
            return false;
        const int count = m.component.countVectors();
        if (count == 0 || count > 5 || (count > 2 && s < longVectorLength))
            return false;
    }
    const char code = m.component.character;
    if ((code == 'H' || code == 'M' || code == 'N' || code == 'S') && s < longVectorLength)
        return false;
    if (m.maxLength() < minVectorLength || looksLikeLetter(m))
        return false;
    // A closed polygon half as large again as the drawing's letters is a small ring.
    const int letters = m.graphicsAverage();
    if (letters > 0 && m.component.nc > 1 && m.component.countVectors() >= 3 && 2 * s >= 3 * letters)
        return true;
    if (!this->neighbourListener)
        return false;
    const CcxNeighbour& record = this->neighbourListener->getCcxNeighbour(&m.component);
    if (CcxNeighbourMetrics::hasRelatedLine(&m.component, record))
        return true;
    for (const auto& store : record.kinds)
        for (const CCX* neighbour : store)
            if (neighbour->group == Characters && CcxPairMetrics::crossingVector(m.component, *neighbour))
                return true;
    return false;
}

template <typename T> bool CharacterClassifiedAsGraphicsDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    if (looksLikeLetter(m))
        return true;
    const int average = m.graphicsAverage();
    const double scaled = 0.45 * average;
    const int allowance = scaled >= 5 ? static_cast<int>(std::floor(scaled)) : 5;
    const int s = m.cachedSize();
    if (s > allowance + average)
        return false;
    const int count = m.vectorCount();
    if (count > 5)
        return true;
    if (count < 2)
        return false;
    CcxMetrics<T>* record = m.listener.metrics.find(&m.component);
    BasicBox<int> box;
    if (record) {
        if (record->nearEndBox == BasicBox<int>() && m.component.isVectorized())
            record->calcVectorNearEndBox();
        box = record->nearEndBox;
    }
    return std::max(box.xMax - box.xMin, box.yMax - box.yMin) + 1 >= static_cast<int>(std::floor(0.5 * s));
}

// ---------------------------------------------------------------- structure elements

template <typename T> bool AromaticRingCircleDetector<T>::doOrganize()
{
    const CCX& c = *this->current;
    if (!inGraphicalRegion(c) || (c.character != 'O' && c.character != 'o' && c.character != '0'))
        return false;
    if (!this->neighbourListener)
        return false;
    const CcxNeighbour& record = this->neighbourListener->getCcxNeighbour(&c);
    for (const CCX* ring : record.get(EnclosingCcx))
        if (CcxPairMetrics::enclosingVectors(*ring, c))
            return true;
    return false;
}

template <typename T> bool PageSeparatorDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    const int average = m.characterAverage();
    // Without characters the default character size keeps the limit
    // positive: a limit below 0 would take every unvectorised graphic.
    const int limit = 12 * (average > 0 ? average : 20);
    if (m.maxLength() <= limit)
        return false;
    if (this->featuresListener->find(&m.component)) {
        CcxFeatures<T>* counts = m.directionCounts();
        if (!counts)
            return true;
        if (counts->diagonalCount > 0)
            return false;
    }
    return true;
}

template <typename T> bool ReactionArrowDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    const int average = m.characterAverage();
    const int longest = m.maxLength();
    if (average > 0 ? longest <= 4 * average : longest <= 80)
        return false;
    if (m.vectorCount() != 2)
        return false;
    std::vector<CcxVectorShape> shapes;
    m.component.getVectorShapes(shapes);
    if (shapes.size() != 2)
        return false;
    const bool shaftSecond = shapes[1].length > shapes[0].length;
    const CcxVectorShape& shaft = shapes[shaftSecond ? 1 : 0];
    const CcxVectorShape& head = shapes[shaftSecond ? 0 : 1];
    const int gap = std::min({shaft.first.distance(head.first), shaft.first.distance(head.second),
                              shaft.second.distance(head.first), shaft.second.distance(head.second)});
    // Widths are measured in whole pixels: on thin strokes a head one pixel
    // wider than the shaft is twice as wide, yet only another stroke.
    const bool wedgeHead =
        head.kind == 2 || head.kind == 4 || (2 * shaft.width <= head.width && head.width > shaft.width + 1);
    if (!(gap < std::max(5.0, 0.2 * head.length) && 2 * head.length < shaft.length && shaft.kind == 1 && wedgeHead))
        return false;
    if (shaftSecond)
        m.component.reverseVectors();
    return true;
}

namespace {

// The long bar is along `along` (max length), the two arms across.
bool bracketArms(int barMax, int armMax, int armMin, int average)
{
    return barMax > 2 * average && armMax < static_cast<int>(std::floor(1.3 * average)) && armMax > 0
           && static_cast<double>(armMin) / armMax >= 0.8;
}

} // namespace

template <typename T> bool SquareBracketDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    if (m.vectorCount() != 3)
        return false;
    CcxFeatures<T>* counts = m.directionCounts();
    if (counts && counts->diagonalCount != 0)
        return false;
    const int average = m.graphicsAverage();
    if (m.maxLength() <= 2 * average)
        return false;
    CcxMetrics<T>* lengths = m.lengths();
    if (!lengths || !counts)
        return false;
    if ((counts->horizontalCount == 1 || counts->verticalCount == 2)
        && bracketArms(lengths->maxHorizontalVectorLength, lengths->maxVerticalVectorLength,
                       lengths->minVerticalVectorLength, average))
        return true;
    return (counts->verticalCount == 1 || counts->horizontalCount == 2)
           && bracketArms(lengths->maxVerticalVectorLength, lengths->maxHorizontalVectorLength,
                          lengths->minHorizontalVectorLength, average);
}

template <typename T> bool TableDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    const int average = m.characterAverage();
    const int longest = m.maxLength();
    CcxFeatures<T>* counts = m.directionCounts();
    CcxMetrics<T>* lengths = m.lengths();
    if (!counts || !lengths)
        return false;
    if (longest > (average > 0 ? 6 * average : 120)) {
        const int diagonalLimit = average > 0 ? static_cast<int>(std::floor(1.2 * average)) : 24;
        if (lengths->maxDiagonalVectorLength >= diagonalLimit)
            return false;
    } else if (counts->diagonalCount > 0) {
        return false;
    }
    if (counts->verticalCount <= 1 || counts->horizontalCount <= 1)
        return false;
    const int listenerAverage = m.listenerAverage();
    if (lengths->avgVectorLength <= 2 * listenerAverage)
        return false;
    return longest > 4 * listenerAverage;
}

template <typename T> bool UnderlinedTextDetector<T>::doOrganize()
{
    Measures<T> m(*this);
    if (m.vectorCount() < 2)
        return false;
    const int average = m.characterAverage();
    const int minWidth = average > 0 ? static_cast<int>(std::floor(2.5 * average)) : 50;
    if (m.component.width <= minWidth)
        return false;
    if (average == -1)
        return false;
    CcxGroupMetrics<T>* group = m.listener.groupMetrics.find(Characters);
    if (!group || group->maxSize < 0)
        return false;
    if (m.component.height > static_cast<int>(std::floor(1.25 * group->maxSize)))
        return false;
    const int a = m.listenerAverage();
    const int shortLimit = static_cast<int>(std::floor(0.85 * a));
    CcxMetrics<T>* lengths = m.lengths();
    if (!lengths || lengths->maxVectorLength < 2 * a || lengths->minVectorLength > shortLimit)
        return false;
    std::vector<CcxVectorShape> shapes;
    m.component.getVectorShapes(shapes);
    bool longFlat = false, shortStroke = false;
    for (const CcxVectorShape& v : shapes) {
        if (v.length >= 2 * a && v.horizontal)
            longFlat = true;
        if (v.length <= shortLimit && !v.horizontal)
            shortStroke = true;
        if (longFlat && shortStroke)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- parentheses

template <typename T> void ParenthesisDetector<T>::insert(std::list<Entry>& entries, CCX* component)
{
    auto centre = [](const CCX* c) { return (2 * c->xmin + c->width - 1) / 2; };
    const int own = centre(component);
    auto place = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return centre(e.ccx) > own; });
    entries.insert(place, Entry{component, nullptr});
}

namespace {

// Two straight strokes meeting at a corner of 130 degrees or less, one at
// least `longest` long and the other at least half as long as the first:
// the bonds of a ring half between two atom labels, which the glyph reader
// may take for a tall bracket. Large labels cut the slanted bonds at their
// ends short. An arc is never traced with so sharp a corner between such
// long pieces, and the serifs of a bracket are shorter.
bool drawnAsBondStrokes(const CCX& component, int longest)
{
    std::vector<CcxVectorShape> shapes;
    component.getVectorShapes(shapes);
    const int shorter = longest / 2;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].length < shorter)
            continue;
        for (size_t j = i + 1; j < shapes.size(); ++j) {
            const int longer = std::max(shapes[i].length, shapes[j].length);
            if (longer < longest || 2 * std::min(shapes[i].length, shapes[j].length) < longer)
                continue;
            const int reach = 3 + std::max({shapes[i].width, shapes[j].width, 1});
            for (const BasicPoint<int>* p : {&shapes[i].first, &shapes[i].second})
                for (const BasicPoint<int>* q : {&shapes[j].first, &shapes[j].second}) {
                    if (p->distance(*q) > reach)
                        continue;
                    const BasicPoint<int>& a = p == &shapes[i].first ? shapes[i].second : shapes[i].first;
                    const BasicPoint<int>& b = q == &shapes[j].first ? shapes[j].second : shapes[j].first;
                    const double ux = a.x - p->x, uy = a.y - p->y, vx = b.x - q->x, vy = b.y - q->y;
                    const double norms = std::hypot(ux, uy) * std::hypot(vx, vy);
                    // cos 130 degrees
                    if (norms > 0 && (ux * vx + uy * vy) / norms >= -0.6428)
                        return true;
                }
        }
    }
    return false;
}

// Between the two brackets of a pair, within their rows, stand letters and
// nothing else: the brackets of a label, Me(H)N, however tall the small
// letters of the drawing make them look. The brackets of a repeating unit
// enclose bonds.
bool enclosesLettersOnly(const CcxGroupManager& groups, const CCX& opening, const CCX& closing)
{
    BasicBox<int> inner;
    inner.xMin = opening.xmin + opening.width;
    inner.xMax = closing.xmin - 1;
    inner.yMin = std::max(opening.ymin, closing.ymin);
    inner.yMax = std::min(opening.ymin + opening.height, closing.ymin + closing.height) - 1;
    if (inner.xMin > inner.xMax || inner.yMin > inner.yMax)
        return false;
    const int height = std::min(opening.height, closing.height);
    bool letters = false;
    for (CcxHolder* holder : groups.getCcxHoldersM(AllGroupsMask)) {
        const CCX* component = holder ? holder->ccx : nullptr;
        if (!component || component == &opening || component == &closing)
            continue;
        const BasicBox<int> box = ccxBoundingBox(*component);
        if (box.xMax < inner.xMin || box.xMin > inner.xMax || box.yMax < inner.yMin || box.yMin > inner.yMax)
            continue;
        if (component->group != Characters || box.xMin < inner.xMin || box.xMax > inner.xMax
            || 10 * component->height > 9 * height)
            return false;
        letters = true;
    }
    return letters;
}

} // namespace

template <typename T> bool ParenthesisDetector<T>::organize()
{
    if (openings.empty())
        return false;
    const int average = this->imageMetricsListener
                            ? groupAverageSize(&this->imageMetricsListener->groupMetrics, Characters, false)
                            : -1;
    threshold = average > 0 ? static_cast<int>(std::floor(1.7 * average + 0.5)) : 34;
    bool paired = false;
    for (Entry& opening : openings) {
        if (!opening.ccx || opening.partner || drawnAsBondStrokes(*opening.ccx, threshold))
            continue;
        for (Entry& closing : closings) {
            if (!closing.ccx || closing.partner || drawnAsBondStrokes(*closing.ccx, threshold))
                continue;
            const int ho = opening.ccx->height;
            const int hc = closing.ccx->height;
            if (std::abs(ho - hc) > 3)
                continue;
            const int overlap = ccxBoundingBox(*opening.ccx).YIntersection(ccxBoundingBox(*closing.ccx));
            if (static_cast<double>(overlap) / std::min(ho, hc) < 0.85)
                continue;
            opening.partner = closing.ccx;
            closing.partner = opening.ccx;
            paired = true;
            const bool tall = std::min(ho, hc) >= threshold
                              && !(this->groups && enclosesLettersOnly(*this->groups, *opening.ccx, *closing.ccx));
            const CcxGroupId group = tall ? SpecialGraphics : Characters;
            for (CCX* member : {opening.ccx, closing.ccx})
                if (member->group != group && this->groups)
                    this->groups->move(group, member);
            break;
        }
    }
    return paired;
}

// A bracket pair of a text drawn between two bonds, (CH2)2, is near the
// bonds' lines, which makes it look like a graphic; paired, it is text.
template <typename T> bool ParenthesisDetector<T>::keepLetterPairs()
{
    bool moved = false;
    for (Entry& opening : openings) {
        if (!opening.ccx || !opening.partner || !this->groups)
            continue;
        if (std::min(opening.ccx->height, opening.partner->height) >= threshold)
            continue;
        for (CCX* member : {opening.ccx, opening.partner}) {
            if (member->group == Graphics || member->group == SmallGraphics || member->group == Lines) {
                this->groups->move(Characters, member);
                moved = true;
            }
        }
    }
    return moved;
}

template class AromaticRingCircleDetector<int>;
template class CharacterClassifiedAsGraphicsDetector<int>;
template class CharacterClassifiedAsLineDetector<int>;
template class DashClassifiedAsCharacterDetector<int>;
template class GraphicsClassifiedAsCharacterDetector<int>;
template class LineClassifiedAsCharacterDetector<int>;
template class NoiseDetector<int>;
template class PageSeparatorDetector<int>;
template class ParenthesisDetector<int>;
template class ReactionArrowDetector<int>;
template class SquareBracketDetector<int>;
template class TableDetector<int>;
template class UnderlinedTextDetector<int>;

} // namespace Image
