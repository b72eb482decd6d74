// The classification of a page's components: the first split by size and
// shape, and the organizer runs that correct it.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "batch/geometry/StatTable.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/settings/Parameters.h"
#include "batch/settings/RecognitionRules.h"

namespace Image {

namespace {

using Talvo::Utils::Param;

// A value that cannot be fetched counts as 0, so a limit derived from it falls to 0 and the
// classification still runs to its end.
int parameter(Param key)
{
    try {
        return static_cast<int>(Talvo::Utils::Parameters::get(key));
    } catch (...) {
        // The parameters were reported when they failed to load.
        return 0;
    }
}

// Stricter than the test in findGap, which accepts any kind other than 0.
bool inGraphicalRegion(const CCX& component)
{
    return component.regionKind == 1 || component.regionKind == 2;
}

// 100 x diagonal / contour length above ratio, in 64 bits: the squares
// overflow 32 bits for diagonals above about 655 pixels.
bool elongated(const CCX& component, int ratio)
{
    // Guards the division below; a component without contour length is not elongated.
    if (component.length == 0)
        return false;
    const long long w = component.width;
    const long long h = component.height;
    const long long length = component.length;
    // Both sides are squared, which avoids a root. For 30 x 40 pixels and a contour of 100 the
    // left side is 2500, so a ratio of 49 (2401) passes and 50 (2500) does not.
    return (w * w + h * h) * 10000 / (length * length) > static_cast<long long>(ratio) * ratio;
}

// Inner contours up to 6 long are taken for specks in the ink and ignored; the first longer one
// counts as a hole.
bool withoutHole(const CCX& component)
{
    for (const CcxContour& contour : component.internalContours)
        if (contour.length > 6)
            return false;
    return true;
}

// width x 100 x height / pixel count, in 64 bits; -1 without pixels.
long long fillRatio(const CCX& component)
{
    // The -1 stays below any positive limit, so an empty component is not taken for a sparse one.
    // A filled box gives 100 and a half-filled one 200: the larger the value, the emptier the box.
    if (component.surface == 0)
        return -1;
    return static_cast<long long>(component.width) * 100 * component.height / component.surface;
}

// The size of every group before a rule, to tell whether the rule moved
// components, and to log the groups that grew or shrank.
class GroupSizes {
public:
    // Must be constructed before the rule runs, since the sizes taken here are what changed()
    // compares with.
    explicit GroupSizes(const CcxImage& image) : mSizes(sizesOf(image)) { }

    bool changed(const CcxImage& image) const
    {
        const std::vector<int> after = sizesOf(image);
        // Comparing counts is enough for rules that move components one way, as the letter bars
        // and subscripts into Characters: each move shrinks one group and grows another.
        if (after == mSizes)
            return false;
        // The text is built only when rules are logged, for example "group 0 12 -> 13, group 3 5
        // -> 4".
        if (Talvo::Rules::loggingRules()) {
            std::string words;
            for (size_t group = 0; group < after.size(); ++group)
                if (after[group] != mSizes[group])
                    words += (words.empty() ? "group " : ", group ") + std::to_string(group) + " "
                             + std::to_string(mSizes[group]) + " -> " + std::to_string(after[group]);
            Talvo::Rules::ruleFired("components", words);
        }
        return true;
    }

private:
    static std::vector<int> sizesOf(const CcxImage& image)
    {
        std::vector<int> sizes;
        // Groups are visited in the order of their ids, so an index into the result is the group
        // id that changed() prints.
        for (int group = 0; group < GroupCount; ++group)
            sizes.push_back(image.size(static_cast<CcxGroupId>(group)));
        return sizes;
    }

    std::vector<int> mSizes;
};

bool letterPairs(CcxImage& image)
{
    const GroupSizes before(image);
    // The rule needs the partners and the height threshold that organize() stores in the detector,
    // so it has to come after the pairing in separate().
    static_cast<ParenthesisDetector<int>*>(image.getCcxOrganizerListener()->getParenthesisDetector())
        ->keepLetterPairs();
    return before.changed(image);
}

bool letterBars(CcxImage& image)
{
    const GroupSizes before(image);
    image.reorganizeLetterBars();
    return before.changed(image);
}

bool subscripts(CcxImage& image)
{
    const GroupSizes before(image);
    image.reorganizeSubscripts();
    return before.changed(image);
}

bool signs(CcxImage& image)
{
    const GroupSizes before(image);
    image.reorganizeSigns();
    return before.changed(image);
}

// Each TALVO_RULE line of the .def becomes one entry, and the function it names must be visible
// here and take a CcxImage& and return bool, like the adapters above.
const Talvo::Rules::Rule<CcxImage> kClassificationRepairRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/imageanalysis/ClassificationRepairRules.def"
};

} // namespace

int CcxImage::characterAverage(bool recalculate)
{
    return groupAverageSize(&mMetricsListener->groupMetrics, Characters, recalculate);
}

bool CcxImage::runOrganizer(CcxOrganizerEnumType kind)
{
    return mOrganizerListener->organize(kind);
}

// Splits by size and shape first, each step taking its share out of Characters and leaving the
// rest to the next. Then vectors and glyphs are read, and the organizers correct the split with
// them. The steps build on each other, so their order matters.
void CcxImage::separate(RegionDetection* layout, bool nonInterpretable)
{
    InitParameters();
    // Also keeps the division by mCcxCount below from dividing by zero.
    if (mCcxCount == 0)
        return;
    // The metrics are read through static calls that name no image, so they have to be pointed at
    // this one before any step asks for an average.
    CcxImageMetricsMeta::configure(this);
    // With a minimum of 3, a largest size of 400, an average height of 20 and 1000 components the
    // width is max(3, 8) = 8. A width parameter of 2 at resolution 300 then caps it at 6. The cap
    // wins even over the minimum.
    int width = std::max(mGapAndPeakMinWidth, mCharacterMaxSize * mAverageHeight / mCcxCount);
    const int peakWidth = static_cast<int>(static_cast<long long>(parameter(Param::GapAndPeakWidth)) * mResolution / 100);
    if (peakWidth < width)
        width = peakWidth;
    const int gap = findGap(mGraphicMinSize, mCharacterMaxSize, width, mGapMaxHeight, parameter(Param::PeakRatio));
    try {
        // The gap is published for readers of the parameters; the steps below use the local value,
        // so a failed store does not affect them.
        Talvo::Utils::Parameters::set(Param::GapPosition, gap);
    } catch (...) {
        // The parameters were reported when they failed to load.
    }
    // The ratios are percentages of the gap: a gap of 60 and a ratio of 20 give a limit of 12.
    separateDashes2(gap * parameter(Param::DashRatio) / 100, gap * parameter(Param::LargeDashRatio) / 100,
                    parameter(Param::DashDiameterContourRatio));
    // Takes everything from the gap upwards, so the lines and small graphics below are picked only
    // from smaller components.
    separateGraphics(gap);
    int shortest = 0;
    separateLines(nullptr, shortest, parameter(Param::LineDiameterContourRatio));
    separateSmallGraphics(gap * parameter(Param::MinSmallGraphicSizeRatio) / 100,
                          parameter(Param::SmallGraphicsSurfaceRatio) + 50);
    // Runs before the organizers because many of them decide by the number, length and direction
    // of a component's vectors.
    if (mImageVectoriser)
        mImageVectoriser(this, AllGroupsMask, nonInterpretable);
    // Fills the bracket lists that the parenthesis detector pairs below, and the characters that
    // later detectors compare.
    ocr();
    runOrganizer(ReactionArrowDetectorType);
    runOrganizer(PageSeparatorDetectorType);
    reorganizeInText(nullptr);
    reorganizeDashesAndLines();
    reorganizeDashes();
    runOrganizer(TableDetectorType);
    runOrganizer(SquareBracketDetectorType);
    mOrganizerListener->getParenthesisDetector()->organize();
    detectLostCharacters();
    detectRedundantCharacters();
    // Comes after the passes that take components out of Characters, so that brackets, bars and
    // subscripts lost there can be brought back.
    Talvo::Rules::runEach(kClassificationRepairRules, *this);
    detectAromaticRingCircles();
    runOrganizer(NoiseDetectorType);
    reorganizeNoise();
    if (layout)
        findGraphicsInTextReg2(*layout, static_cast<CcxGroupMask>(0x20));
}

int CcxImage::findGap(int start, int maxSize, int width, int minGap, int peakRatio)
{
    // There are no sizes to count; a largest size of 0 gives a gap of 1.
    if (maxSize < 1)
        return maxSize + 1;
    StatTable sizes(1, maxSize);
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    walk(Characters, [&](CCX* component) {
        // Only components inside some region are counted, so stray ones do not shape the
        // histogram.
        if (component->regionKind != 0)
            sizes.Add(cachedCcxSize(metrics, component));
    });
    int position = 0;
    const int peak = sizes.FindMaxPeak(start, width, position);
    // The second search uses a share of the highest peak: a peak of 200 and a ratio of 10 give 20.
    // The gap limit is then a twentieth of the peak, here 10, but at least minGap.
    const int top = sizes.FindPeakBack(width, static_cast<int>(static_cast<long long>(peakRatio) * peak / 100));
    return sizes.FindGap(top, width, std::max(peak / 20, minGap));
}

void CcxImage::separateDashes2(int smallMax, int largeMax, int ratio)
{
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    CcxPixelMetricsListener<int>& pixels = mMetricsListener->pixelMetrics;
    const int smallHeight = mMaxHeightOfSmallDashes;
    walk(Characters, [&](CCX* component) {
        const int size = cachedCcxSize(metrics, component);
        if (size <= smallMax && component->height <= smallHeight && pixels.isConvex(component)) {
            // A small convex component is settled here: with a hole it stays a character, and the
            // return keeps it from being tested as a large dash.
            if (withoutHole(*component))
                move(component, SmallDashes);
            return;
        }
        // The arithmetic tests come first, so convexity is asked only of components that are
        // already candidates.
        if (size < largeMax && elongated(*component, ratio) && pixels.isConvex(component) && withoutHole(*component))
            move(component, LargeDashes);
    });
}

// Judges by size alone up to smallMax, whatever the shape. Between the limits a component must be
// thin or sparse: a 40 x 40 stroke of 200 pixels has a fill ratio of 800.
void CcxImage::separateDashes(int smallMax, int largeMax, int minThickness, int maxFill)
{
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    walk(Characters, [&](CCX* component) {
        const int size = cachedCcxSize(metrics, component);
        if (size <= smallMax)
            move(component, SmallDashes);
        else if (size < largeMax
                 && (std::min(component->width, component->height) < minThickness || fillRatio(*component) >= maxFill))
            move(component, LargeDashes);
    });
}

void CcxImage::separateGraphics(int minSize)
{
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    walk(Characters, [&](CCX* component) {
        if (cachedCcxSize(metrics, component) >= minSize)
            move(component, Graphics);
    });
}

void CcxImage::separateLines(Talvo::Document::Page*, int& shortest, int ratio)
{
    CcxPixelMetricsListener<int>& pixels = mMetricsListener->pixelMetrics;
    // -1 means no line yet; in that case the caller's shortest is left as it was.
    int found = -1;
    walk(Characters, [&](CCX* component) {
        if (!elongated(*component, ratio) || !withoutHole(*component))
            return;
        CcxPixelMetrics<int>* record = pixels.find(component);
        // Without a pixel record the shape cannot be confirmed, and the component stays a
        // character.
        if (!record || !record->isLine())
            return;
        // A stroke under 70 pixels both ways is trusted as a line only within graphics: elsewhere
        // 60 x 10 stays a character, while 80 x 5 is moved.
        if (component->width < 70 && component->height < 70 && !inGraphicalRegion(*component))
            return;
        move(component, Lines);
        const long long w = component->width, h = component->height;
        const int diagonal = static_cast<int>(std::sqrt(static_cast<double>(w * w + h * h)));
        if (found == -1 || diagonal < found)
            found = diagonal;
    });
    if (found != -1)
        shortest = found;
}

void CcxImage::separateSmallGraphics(int minSize, int fill)
{
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    walk(Characters, [&](CCX* component) {
        // A high fill ratio means little ink in a large box, which sets a small drawing apart from
        // a compact glyph.
        if (cachedCcxSize(metrics, component) >= minSize && fillRatio(*component) >= fill)
            move(component, SmallGraphics);
    });
}

// The detector's insert() keeps each list sorted by horizontal centre but does not look for
// duplicates, so a group should be read once per image.
void CcxImage::ocr(CcxGroupId group)
{
    auto* detector = static_cast<ParenthesisDetector<int>*>(mOrganizerListener->getParenthesisDetector());
    walk(group, [&](CCX* component) {
        if (!inGraphicalRegion(*component))
            return;
        // Without a reader the component keeps the character it already has, and the bracket test
        // uses that.
        if (mGlyphReader)
            mGlyphReader(component);
        if (component->character == '(')
            detector->insert(detector->openings, component);
        else if (component->character == ')')
            detector->insert(detector->closings, component);
    });
}

void CcxImage::ocr()
{
    for (CcxGroupId group : {Characters, SmallDashes, LargeDashes, Lines, Graphics, SmallGraphics})
        ocr(group);
}

void CcxImage::detectLostCharacters()
{
    bool moved = runOrganizer(CharacterClassifiedAsGraphicsDetectorType);
    // The line detector runs only when the graphics detector moved nothing.
    if (!moved)
        moved = runOrganizer(CharacterClassifiedAsLineDetectorType);
    if (moved)
        CcxImageMetricsMeta::getAvgCharacterSize(true);
}

void CcxImage::detectRedundantCharacters()
{
    // Unlike the search for lost characters, all three run, and the average is refreshed after
    // each one that moved something, so the next measures against the current letters.
    for (CcxOrganizerEnumType kind : {GraphicsClassifiedAsCharacterDetectorType, LineClassifiedAsCharacterDetectorType,
                                      DashClassifiedAsCharacterDetectorType})
        if (runOrganizer(kind))
            CcxImageMetricsMeta::getAvgCharacterSize(true);
}

// A letter I or l of a sans font drawn small is a bar, filed with the lines.
// Alone, upright, as tall as the letters and well short of a bond, read as a
// bar or a letter, it is a letter: a bond that short ends at labels.
void CcxImage::reorganizeLetterBars()
{
    const int average = characterAverage(false);
    const int bond = CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(false);
    // Either average may be missing, and without both there is no scale to judge a bar by.
    if (average <= 0 || bond <= 0)
        return;
    std::vector<BasicBox<int>> letters;
    for (CcxHolder* holder : mGroupManager->getCcxHolders(Characters))
        letters.push_back(ccxBoundingBox(*holder->ccx));
    const int reach = std::max(2, average / 2);
    std::vector<CCX*> bars;
    walk(Lines, [&](CCX* component) {
        const int h = component->height;
        // With an average of 20 and a bond of 50, a bar must be 15 to 25 high, under 30, and no
        // wider than a quarter of its height.
        if (!inGraphicalRegion(*component) || 4 * component->width > h || 4 * std::abs(h - average) > average
            || 10 * h >= 6 * bond)
            return;
        if (component->character != '|' && component->character != 'I' && component->character != 'l')
            return;
        const BasicBox<int> box = ccxBoundingBox(*component);
        for (const BasicBox<int>& letter : letters)
            if (box.Abs_Dist(letter) <= reach)
                return;
        bars.push_back(component);
    });
    // Moved only after the walk, so an accepted bar does not change the group being walked.
    for (CCX* component : bars)
        move(component, Characters);
}

// A subscript digit beside a letter of a label may be filed with the dashes
// (or, read as a digit, with the lines): the 2 of NH2 or H2N. Where it stands
// tells it from a bond piece: it hangs below the letter's baseline, smaller
// than the letter.
void CcxImage::reorganizeSubscripts()
{
    std::vector<BasicBox<int>> letters;
    for (CcxHolder* holder : mGroupManager->getCcxHolders(Characters))
        letters.push_back(ccxBoundingBox(*holder->ccx));
    if (letters.empty())
        return;
    const auto subscript = [](const BasicBox<int>& letter, const BasicBox<int>& mark) {
        const int h = letter.yMax - letter.yMin + 1;
        const int mh = mark.yMax - mark.yMin + 1, mw = mark.xMax - mark.xMin + 1;
        // For a letter 20 high the mark must be 8 to 17 high, and at 12 high at least 4 wide,
        // which rules out thin strokes.
        if (h <= 0 || 5 * mh < 2 * h || 20 * mh > 17 * h || 10 * mw < 3 * mh)
            return false;
        // Counts the empty columns between the two on either side; -1 marks boxes that share
        // columns, which are refused.
        const int gap = mark.xMin > letter.xMax ? mark.xMin - letter.xMax - 1
                                                : (mark.xMax < letter.xMin ? letter.xMin - mark.xMax - 1 : -1);
        // For a letter in rows 100 to 119 the gap may be up to 12, the mark's top must lie in rows
        // 108 to 119 and its bottom in rows 120 to 131.
        return gap >= 0 && 5 * gap <= 3 * h && 5 * (mark.yMin - letter.yMin) >= 2 * h && mark.yMin <= letter.yMax
               && mark.yMax > letter.yMax && 5 * (mark.yMax - letter.yMax) <= 3 * h;
    };
    // A dash with another beside it is a piece of a hashed bond, whose
    // first dashes stand like subscripts beside the label it leaves.
    std::vector<const CCX*> dashes;
    for (CcxGroupId group : {SmallDashes, LargeDashes})
        for (CcxHolder* holder : mGroupManager->getCcxHolders(group))
            dashes.push_back(holder->ccx);
    const auto inRow = [&](const CCX* component) {
        const BasicBox<int> box = ccxBoundingBox(*component);
        // The reach is the component's own height: a mark 12 high is refused when another dash
        // lies within 12 pixels.
        for (const CCX* other : dashes)
            if (other != component && box.Abs_Dist(ccxBoundingBox(*other)) <= component->height)
                return true;
        return false;
    };
    std::vector<CCX*> marks;
    const auto visit = [&](CCX* component, bool digitOnly) {
        const unsigned char code = static_cast<unsigned char>(component->character);
        if (!inGraphicalRegion(*component) || (digitOnly && (code < '1' || code > '9')))
            return;
        // A digit is no wider than tall and fills its box better than a
        // short bond drawn across it.
        if (component->width > component->height
            || 10 * static_cast<long long>(component->surface)
                   < 3 * static_cast<long long>(component->width) * component->height)
            return;
        if (inRow(component))
            return;
        const BasicBox<int> box = ccxBoundingBox(*component);
        for (const BasicBox<int>& letter : letters)
            if (subscript(letter, box)) {
                marks.push_back(component);
                // One fitting letter is enough; returning here keeps a mark between two letters
                // from being listed twice.
                return;
            }
    };
    walk(SmallDashes, [&](CCX* component) { visit(component, false); });
    walk(LargeDashes, [&](CCX* component) { visit(component, false); });
    // Lines must have been read as 1 to 9, since a short bond beside a label could otherwise pass
    // the same position test.
    walk(Lines, [&](CCX* component) { visit(component, true); });
    for (CCX* component : marks)
        move(component, Characters);
}

void CcxImage::detectAromaticRingCircles()
{
    if (runOrganizer(AromaticRingCircleDetectorType))
        CcxImageMetricsMeta::getAvgCharacterSize(true);
}

// Needs the bracket lists filled by ocr(). Brackets that already have a partner are skipped, so a
// repeated call pairs only what is left.
void CcxImage::detectParentheses()
{
    mOrganizerListener->getParenthesisDetector()->organize();
}

// Needs vectors: the detector accepts only components of exactly two, a long shaft and a short
// head.
void CcxImage::detectReactionArrows()
{
    runOrganizer(ReactionArrowDetectorType);
}

// Runs the detector alone; separate() follows it with reorganizeNoise().
void CcxImage::detectNoise()
{
    runOrganizer(NoiseDetectorType);
}

// separate() does not call this organizer itself, so a caller that wants underlines has to ask for
// them.
void CcxImage::detectUnderlinedText()
{
    runOrganizer(UnderlinedTextDetectorType);
}

// A component without vectors is refused, so vectorising has to come first.
void CcxImage::detectTables()
{
    runOrganizer(TableDetectorType);
}

// The length limit is 12 times the average character size, or 240 when there are no characters to
// measure.
void CcxImage::detectPageSeparators()
{
    runOrganizer(PageSeparatorDetectorType);
}

void CcxImage::detectSquareBrackets()
{
    runOrganizer(SquareBracketDetectorType);
}

} // namespace Image
