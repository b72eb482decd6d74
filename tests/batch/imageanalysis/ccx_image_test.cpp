// The component image: groups, iterators, moves, organizers, cached metrics
// and the page averages.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

using namespace Image;

// An image of count components; component i is a box of size (i + 1) x 2.
void fill(CcxImage& image, int count, const std::vector<int>& sizes = {})
{
    // Init empties the image, so a test may call fill() again on the same one and start from index
    // 0.
    image.Init(nullptr);
    for (int i = 0; i < count; ++i) {
        CCX component(1);
        // Boxes start ten columns apart, so component 2 has xmin 20, which the table box test
        // relies on.
        component.xmin = static_cast<unsigned short>(10 * i);
        component.ymin = 5;
        // Components beyond the end of the given sizes fall back to i + 1.
        const int size = i < static_cast<int>(sizes.size()) ? sizes[static_cast<size_t>(i)] : i + 1;
        component.width = static_cast<unsigned short>(size);
        component.height = 2;
        component.surface = static_cast<unsigned>(2 * size);
        image.addCCX(component);
    }
    // Called once, after the last component has been added and before a test reads the groups or
    // metrics.
    image.finishCcxRegistration();
}

// Walks forward through the groups of the mask, so the result shows the order of groups and the
// order within them. A null component ends the walk.
std::vector<int> indicesOf(CcxImage& image, int mask)
{
    std::vector<int> indices;
    CcxGroupMaskIter it(mask);
    for (image.first(it); image.getCcx(it); image.next(it))
        indices.push_back(image.getCcx(it)->index);
    return indices;
}

// Moves every component it is asked about.
class MoveAll : public BaseCcxOrganizer<int> {
public:
    // The base class gets the input groups, in the order they are to be walked, and the target
    // group.
    MoveAll() : BaseCcxOrganizer<int>({SmallDashes, LargeDashes, Lines}, NoiseObjects) {}
    bool doOrganize() override
    {
        // Returning true moves the current component to the target. The list of visits shows
        // whether taking it out of its group made the walk skip its neighbour.
        seen.push_back(current->index);
        return true;
    }
    void preOrganize() override { ++pre; }
    void postOrganize() override { ++post; }
    std::vector<int> seen;
    int pre = 0, post = 0;
};

} // namespace

TEST(CcxImage, NewImageHasEighteenEmptyGroupsAndResolution300)
{
    CcxImage image;
    EXPECT_EQ(GroupCount, image.getGroupManager()->groupCount());
    // Group id and mask are tied by mask = 1 << id, so the ids 0 to 17 use the lowest eighteen
    // bits.
    for (int id = 0; id < GroupCount; ++id)
        EXPECT_EQ(1 << id, image.getGroupManager()->group(id)->mask);
    EXPECT_EQ(0, image.size(AllGroupsMask));
    CcxGroupMaskIter it(AllGroupsMask);
    image.first(it);
    // On an image without components the iterator runs through all groups and stops at 18, one
    // past the last id.
    EXPECT_EQ(18, it.group);
    EXPECT_EQ(nullptr, image.getCcx(it));
    EXPECT_EQ(300, image.getResolution());

    Bitmap bitmap;
    bitmap.init(20, 10);
    // The image does not take over the bitmap's resolution: it stays at 300 although the bitmap
    // says 600. The width is taken over.
    bitmap.setResolution(600);
    image.Init(&bitmap);
    EXPECT_EQ(300, image.getResolution());
    EXPECT_EQ(20, image.getWidth());
    // An id outside the groups has size 0 and is not an error. The cast picks the overload for an
    // id over the one for a mask.
    EXPECT_EQ(0, image.size(static_cast<CcxGroupId>(18)));
}

TEST(CcxImage, AddedComponentsStartInGroupZeroInOrder)
{
    CcxImage image;
    fill(image, 3);
    EXPECT_EQ(3, image.size(Characters));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), indicesOf(image, 1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, image.getCcxAt(i)->index);
        EXPECT_EQ(Characters, image.getCcxAt(i)->group);
        // Component and holder point at each other; the moves below must keep this link intact.
        EXPECT_EQ(image.getCcxAt(i), image.getCcxAt(i)->holder->ccx);
    }
    EXPECT_EQ(nullptr, image.getCcxAt(3));
}

TEST(CcxImage, AddCcxMovesTheInternalContours)
{
    CcxImage image;
    image.Init(nullptr);
    // The argument counts the outer contour, so 3 gives two internal ones.
    CCX ring(3);
    ring.internalContours[0].length = 4;
    image.addCCX(ring);
    // addCCX takes the internal contours out of its argument, so a caller must not read them from
    // there afterwards. The length of 4 shows that the very same contours arrived.
    EXPECT_TRUE(ring.internalContours.empty());
    EXPECT_EQ(2u, image.getCcxAt(0)->internalContours.size());
    EXPECT_EQ(4, image.getCcxAt(0)->internalContours[0].length);
}

TEST(CcxImage, MovesByComponentAndIterator)
{
    CcxImage image;
    fill(image, 1);
    CCX* only = image.getCcxAt(0);
    image.move(only, Graphics);
    EXPECT_EQ(0, image.size(Characters));
    EXPECT_EQ(1, image.size(Graphics));
    EXPECT_EQ(Graphics, only->group);
    // A move to the group it is already in must not count the component twice.
    image.moveCCX(only, Graphics);
    EXPECT_EQ(1, image.size(Graphics));
    // The cast selects the overload for a component; a null component changes nothing.
    image.move(static_cast<CCX*>(nullptr), Lines);
    EXPECT_EQ(1, image.size(AllGroupsMask));

    // Moving to the group it is in puts it last.
    fill(image, 3);
    image.move(image.getCcxAt(0), Characters);
    EXPECT_EQ((std::vector<int>{1, 2, 0}), indicesOf(image, 1));
}

TEST(CcxImage, MovesFromTheHeadMiddleAndTailKeepBothDirectionsLinked)
{
    CcxImage image;
    fill(image, 6);
    // Traced: taking out 2, 0 and 5 leaves 1, 3, 4 in Characters and 2, 0, 5 in Lines. Component 0
    // then goes back to the end, giving 1, 3, 4, 0 and 2, 5. The last move puts 5 behind 2, where
    // it already was.
    image.move(image.getCcxAt(2), Lines); // middle
    image.move(image.getCcxAt(0), Lines); // head
    image.move(image.getCcxAt(5), Lines); // tail
    image.move(image.getCcxAt(0), Characters); // back, to the end
    image.move(image.getCcxAt(5), Lines); // within its group, to the end
    EXPECT_EQ((std::vector<int>{1, 3, 4, 0}), indicesOf(image, 1));
    EXPECT_EQ((std::vector<int>{2, 5}), indicesOf(image, 1 << Lines));
    EXPECT_EQ(4, image.size(Characters));
    EXPECT_EQ(2, image.size(Lines));
    for (int group : {static_cast<int>(Characters), static_cast<int>(Lines)}) {
        std::vector<int> backwards;
        // Walking from the tail reads the backward links, which a forward walk would never show to
        // be broken. The result must be the exact reverse.
        CcxGroupMaskIter it(1 << group);
        for (image.last(it); image.getCcx(it); image.prev(it))
            backwards.push_back(image.getCcx(it)->index);
        std::vector<int> forwards = indicesOf(image, 1 << group);
        EXPECT_EQ(std::vector<int>(forwards.rbegin(), forwards.rend()), backwards);
        for (int index : forwards) {
            EXPECT_EQ(group, image.getCcxAt(index)->group);
            EXPECT_EQ(image.getCcxAt(index), image.getCcxAt(index)->holder->ccx);
        }
    }
}

TEST(CcxImage, MaskIteratorVisitsGroupsInOrderAndSkipsEmptyOnes)
{
    CcxImage image;
    fill(image, 5);
    image.move(image.getCcxAt(3), Graphics);
    image.move(image.getCcxAt(1), SmallDashes);
    image.move(image.getCcxAt(4), SmallDashes);
    image.move(image.getCcxAt(0), Lines);
    // 0x24 has bits 2 and 5 set, SmallDashes and Graphics. Lines has a component as well, but its
    // bit 4 is not in the mask.
    EXPECT_EQ((std::vector<int>{1, 4, 3}), indicesOf(image, 0x24));
    EXPECT_EQ(3, image.size(static_cast<CcxGroupMask>(0x24)));

    std::vector<int> backwards;
    CcxGroupMaskIter it(0x24);
    // Backwards, both the groups and the components within them come in reverse, so Graphics is
    // first.
    for (image.last(it); image.getCcx(it); image.prev(it))
        backwards.push_back(image.getCcx(it)->index);
    EXPECT_EQ((std::vector<int>{3, 4, 1}), backwards);

    CcxGroupIdIter id(SmallDashes);
    image.first(id);
    EXPECT_EQ(1, image.getCcx(id)->index);
    image.next(id);
    EXPECT_EQ(4, image.getCcx(id)->index);
    // An iterator over one id ends with its group and does not go on to the next one.
    image.next(id);
    EXPECT_EQ(nullptr, image.getCcx(id));
    // An id that no group has gives an iterator without a holder instead of an access out of
    // range.
    CcxGroupIdIter invalid(40);
    image.first(invalid);
    EXPECT_EQ(nullptr, image.getCcxHolder(invalid));
}

TEST(CcxImage, MaskIteratorMoveContinuesInTheNextGroup)
{
    CcxImage image;
    fill(image, 4);
    image.move(image.getCcxAt(0), SmallDashes);
    image.move(image.getCcxAt(1), SmallDashes);
    image.move(image.getCcxAt(2), Graphics);
    CcxGroupMaskIter it(0x24);
    image.first(it);
    image.next(it); // the last of group 2
    ASSERT_EQ(1, image.getCcx(it)->index);
    // The iterator must find its next place before the component leaves, or it would follow it
    // into Tables. Since group 2 has nothing after component 1, it goes on to the first of
    // Graphics.
    image.move(it, Tables);
    EXPECT_EQ(Graphics, it.group);
    EXPECT_EQ(2, image.getCcx(it)->index);
    EXPECT_EQ(1, image.size(Tables));

    CcxGroupIdIter byId(SmallDashes);
    image.first(byId);
    image.move(byId, Lines);
    // With a single id there is no later group to go on to, so moving the last component leaves
    // the iterator without a holder.
    EXPECT_EQ(nullptr, byId.holder);
    EXPECT_EQ(0, image.size(SmallDashes));
    EXPECT_EQ(Lines, image.getCcxAt(0)->group);
}

TEST(CcxImageMends, MoveToAnInvalidGroupChangesNothing)
{
    CcxImage image;
    fill(image, 2);
    CcxGroupIdIter byId(Characters);
    image.first(byId);
    // 18, -1 and 99 lie on both sides of the valid range 0 to 17. All three ways of moving must
    // refuse them, or a component would end up in no group at all.
    image.move(byId, static_cast<CcxGroupId>(18));
    CcxGroupMaskIter byMask(1);
    image.first(byMask);
    image.move(byMask, static_cast<CcxGroupId>(-1));
    image.move(image.getCcxAt(1), static_cast<CcxGroupId>(99));
    EXPECT_EQ(2, image.size(Characters));
    EXPECT_EQ((std::vector<int>{0, 1}), indicesOf(image, 1));
    // A refused move leaves the iterator where it was, still on component 0.
    EXPECT_EQ(image.getCcxAt(0), byId.holder->ccx);
    EXPECT_TRUE(image.getGroupManager()->getCcxHolders(static_cast<CcxGroupId>(18)).empty());
    EXPECT_EQ(2u, image.getGroupManager()->getCcxHoldersM(AllGroupsMask).size());
}

TEST(CcxOrganizers, WalkingOrganizerMovesEveryComponentWithoutSkipping)
{
    CcxImage image;
    fill(image, 6);
    image.move(image.getCcxAt(4), Lines);
    image.move(image.getCcxAt(0), SmallDashes);
    image.move(image.getCcxAt(2), SmallDashes);
    image.move(image.getCcxAt(1), LargeDashes);
    image.move(image.getCcxAt(3), SmallDashes);
    MoveAll organizer;
    // An organizer made by hand has to be given the group manager and both listeners before
    // organize().
    organizer.groups = image.getGroupManager();
    organizer.imageMetricsListener = image.getCcxImageMetricsListener();
    organizer.featuresListener = image.getCcxFeaturesListener();
    EXPECT_TRUE(organizer.organize());
    // Visits follow the input groups and not the indices: 0, 2, 3 from SmallDashes, then 1 from
    // LargeDashes and 4 from Lines. Component 5 stays in Characters and is never asked about.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 1, 4}), organizer.seen);
    EXPECT_EQ(5, image.size(NoiseObjects));
    EXPECT_EQ(0, image.size(static_cast<CcxGroupMask>(0x1C)));

    MoveAll empty;
    empty.groups = image.getGroupManager();
    empty.imageMetricsListener = image.getCcxImageMetricsListener();
    empty.featuresListener = image.getCcxFeaturesListener();
    // The input groups are empty by now. The result is false since nothing moved, yet the pre and
    // post steps still run once.
    EXPECT_FALSE(empty.organize());
    EXPECT_EQ(1, empty.pre);
    EXPECT_EQ(1, empty.post);

    // Without a group manager organize() gives up before preOrganize().
    MoveAll unbound;
    EXPECT_FALSE(unbound.organize());
    EXPECT_EQ(0, unbound.pre);
}

TEST(CcxOrganizers, ListenerReusesTheSameKindAndRecreatesOthers)
{
    CcxImage image;
    fill(image, 2);
    CcxOrganizerListener<int>& listener = *image.getCcxOrganizerListener();
    // False because both components are in Characters while the table detector reads Graphics. The
    // organizer is created all the same.
    EXPECT_FALSE(listener.organize(TableDetectorType));
    BaseCcxOrganizer<int>* first = listener.organizer;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::list<int>{Graphics}, [&] {
        std::list<int> ids;
        for (const CcxGroupIdIter& input : first->inputs)
            ids.push_back(input.group);
        return ids;
    }());
    EXPECT_EQ(Tables, first->target);
    listener.organize(TableDetectorType);
    // Asking for the same kind again keeps the object, so the pointer from before is still the
    // current one.
    EXPECT_EQ(first, listener.organizer);

    // 11, 10, 11: three organizers, each of its own kind.
    listener.organize(SquareBracketDetectorType);
    // Kind and target are checked together: a stale organizer behind an updated kind would still
    // show its old target.
    EXPECT_EQ(SquareBracketDetectorType, listener.kind);
    EXPECT_EQ(SquareBrackets, listener.organizer->target);
    listener.organize(TableDetectorType);
    EXPECT_EQ(TableDetectorType, listener.kind);
    EXPECT_EQ(Tables, listener.organizer->target);

    // Input groups are compared as ordered lists, because their order decides which components are
    // visited first; the first entry starts with 5 and 6 before 0.
    struct Kind {
        CcxOrganizerEnumType kind;
        std::list<int> inputs;
        int target;
    } kinds[] = {{AromaticRingCircleDetectorType, {5, 6, 0}, 7}, {CharacterClassifiedAsGraphicsDetectorType, {6}, 0},
                 {CharacterClassifiedAsLineDetectorType, {4}, 0},   {DashClassifiedAsCharacterDetectorType, {0}, 3},
                 {GraphicsClassifiedAsCharacterDetectorType, {0}, 6}, {LineClassifiedAsCharacterDetectorType, {0}, 4},
                 {NoiseDetectorType, {2, 3, 4}, 1},                  {PageSeparatorDetectorType, {5}, 14},
                 {ReactionArrowDetectorType, {5, 14}, 13},           {UnderlinedTextDetectorType, {5}, 17}};
    for (const Kind& k : kinds) {
        listener.createCcxOrganizer(k.kind);
        ASSERT_NE(nullptr, listener.organizer) << k.kind;
        std::list<int> ids;
        for (const CcxGroupIdIter& input : listener.organizer->inputs)
            ids.push_back(input.group);
        EXPECT_EQ(k.inputs, ids) << k.kind;
        EXPECT_EQ(k.target, listener.organizer->target) << k.kind;
        // The listener binds the image's group manager itself, unlike the organizers built by hand
        // above.
        EXPECT_EQ(image.getGroupManager(), listener.organizer->groups);
    }
    listener.createCcxOrganizer(ParenthesisDetectorType);
    // This kind exists but has no input groups, so organize() has nothing to visit and returns
    // false.
    EXPECT_TRUE(listener.organizer->inputs.empty());
    EXPECT_FALSE(listener.organize(ParenthesisDetectorType));
}

TEST(CcxOrganizerMends, UnknownKindLeavesNoOrganizer)
{
    CcxImage image;
    fill(image, 1);
    CcxOrganizerListener<int>& listener = *image.getCcxOrganizerListener();
    // A valid organizer is set up first, to show that an unknown kind removes it instead of
    // leaving the old one to run under the wrong kind.
    listener.createCcxOrganizer(NoiseDetectorType);
    listener.createCcxOrganizer(static_cast<CcxOrganizerEnumType>(99));
    EXPECT_EQ(nullptr, listener.organizer);
    EXPECT_FALSE(listener.organize(static_cast<CcxOrganizerEnumType>(99)));
    // Asked a second time, the unknown kind equals the one before. That path must not use the
    // organizer that does not exist.
    EXPECT_TRUE(listener.organize(static_cast<CcxOrganizerEnumType>(99)) == false);
}

TEST(CcxMetrics, LineCurveAndSizeTests)
{
    struct Case {
        std::vector<std::string> rows;
        bool curved;
        bool line;
    };
    auto ring = std::vector<std::string>{"..####..", ".#....#.", "#......#", "#......#", "#......#",
                                         "#......#", "#......#", ".#....#.", "..####.."};
    std::vector<std::string> diagonal;
    // Two pixels in each row except the last make a slanted stroke whose rows overlap by a column.
    for (int y = 0; y < 12; ++y) {
        std::string row(12, '.');
        row[static_cast<size_t>(y)] = '#';
        if (y + 1 < 12)
            row[static_cast<size_t>(y + 1)] = '#';
        diagonal.push_back(row);
    }
    // Much taller than wide, 30 by 7, so it passes as a line although it is seven pixels thick.
    std::vector<std::string> bar(30, std::string(7, '#'));
    Case cases[] = {{ring, true, false}, {diagonal, false, true}, {bar, false, true}};
    for (const Case& test : cases) {
        Bitmap bitmap;
        bitmap.init(static_cast<int>(test.rows[0].size()), static_cast<int>(test.rows.size()));
        for (size_t y = 0; y < test.rows.size(); ++y)
            for (size_t x = 0; x < test.rows[y].size(); ++x)
                if (test.rows[y][x] == '#')
                    bitmap.draw_pixel(static_cast<int>(x), static_cast<int>(y), 0);
        CcxImage image;
        image.Init(&bitmap);
        CcxExtractor extractor;
        extractor.extract(&bitmap, &image);
        ASSERT_EQ(1, image.componentCount());
        CCX* c = image.getCcxAt(0);
        CcxPixelMetricsListener<int>& pixels = image.getCcxImageMetricsListener()->pixelMetrics;
        EXPECT_EQ(test.curved, pixels.find(c)->isCurved()) << test.rows.size();
        EXPECT_EQ(test.line, pixels.find(c)->isLine()) << test.rows.size();
        // Of the three shapes, the stroke and the bar count as convex and the ring does not.
        EXPECT_EQ(!test.curved && test.line, pixels.isConvex(c));
        // The size of a component is its longer side: 9 for the ring, 12 for the stroke, 30 for
        // the bar.
        EXPECT_EQ(std::max(c->width, c->height), cachedCcxSize(&image.getCcxImageMetricsListener()->metrics, c));
    }
    // Without a listener and component the size is -1, which cannot be mistaken for a real one.
    EXPECT_EQ(-1, cachedCcxSize<int>(nullptr, nullptr));
}

TEST(CcxMetrics, ScratchRasterKeepsNoInkOfALargerComponent)
{
    // A filled square, then smaller shapes read through the same scratch
    // raster: ink left from the square would make the ring's rows look
    // solid and the thin diagonal a filled box.
    Bitmap bitmap;
    bitmap.init(120, 60);
    for (int y = 2; y < 52; ++y)
        for (int x = 2; x < 52; ++x)
            bitmap.draw_pixel(x, y, 0);
    auto ring = std::vector<std::string>{"..####..", ".#....#.", "#......#", "#......#", "#......#",
                                         "#......#", "#......#", ".#....#.", "..####.."};
    for (size_t y = 0; y < ring.size(); ++y)
        for (size_t x = 0; x < ring[y].size(); ++x)
            if (ring[y][x] == '#')
                bitmap.draw_pixel(60 + static_cast<int>(x), 5 + static_cast<int>(y), 0);
    for (int i = 0; i < 12; ++i) {
        bitmap.draw_pixel(80 + i, 5 + i, 0);
        if (i + 1 < 12)
            bitmap.draw_pixel(80 + i + 1, 5 + i, 0);
    }
    CcxImage image;
    image.Init(&bitmap);
    CcxExtractor extractor;
    extractor.extract(&bitmap, &image);
    ASSERT_EQ(3, image.componentCount());
    CcxPixelMetricsListener<int>& pixels = image.getCcxImageMetricsListener()->pixelMetrics;
    CCX* square = nullptr;
    CCX* ringComponent = nullptr;
    CCX* diagonal = nullptr;
    for (int i = 0; i < 3; ++i) {
        CCX* c = image.getCcxAt(i);
        (c->width == 50 ? square : c->width == 8 ? ringComponent : diagonal) = c;
    }
    ASSERT_TRUE(square && ringComponent && diagonal);
    // The square is asked first, so that ink it might leave behind would be there when the smaller
    // shapes are read.
    EXPECT_FALSE(pixels.find(square)->isCurved());
    EXPECT_TRUE(pixels.find(ringComponent)->isCurved());
    EXPECT_FALSE(pixels.find(ringComponent)->isLine());
    EXPECT_FALSE(pixels.find(diagonal)->isCurved());
    EXPECT_TRUE(pixels.find(diagonal)->isLine());
}

TEST(CcxMetrics, VectorLengthsAreCachedAndClassified)
{
    CcxImage image;
    fill(image, 2);
    CCX* c = image.getCcxAt(0);
    CcxMetricsListener<int>& metrics = image.getCcxImageMetricsListener()->metrics;
    // -1 means that there are no vectors yet. This answer is not kept: the call after addVector()
    // computes the length although it does not ask for a recompute.
    EXPECT_EQ(-1, metrics.getMaxVectorLength(c, false));
    c->addVector(Vectorizers::Vector(Vectorizers::Section(0, 0, 5, 40)));
    EXPECT_EQ(40, metrics.getMaxVectorLength(c, false));
    EXPECT_EQ(1, metrics.lengthComputations);
    EXPECT_EQ(40, metrics.getMaxVectorLength(c, false));
    // The counter did not move, so the second answer came from the cache.
    EXPECT_EQ(1, metrics.lengthComputations);
    CcxMetrics<int>& record = *metrics.find(c);
    EXPECT_EQ(40, record.maxVerticalVectorLength);
    EXPECT_EQ(0, record.maxDiagonalVectorLength);
    EXPECT_EQ(40, record.avgVectorLength);
    EXPECT_EQ(40, record.minVectorLength);
    // Passing true forces a new computation even with a cached value, and the counter goes to 2.
    EXPECT_EQ(40, metrics.getMaxVectorLength(c, true));
    EXPECT_EQ(2, metrics.lengthComputations);

    CcxFeatures<int>& features = image.getCcxFeaturesListener()->records[0];
    // The counts are filled by this call. The vector spans far more rows than columns and is
    // counted as vertical, so the other two stay at zero.
    features.calculateVectorCounts();
    EXPECT_EQ(1, features.verticalCount);
    EXPECT_EQ(0, features.horizontalCount + features.diagonalCount);
}

TEST(CcxImageMetricsMeta, EmptyCharacterGroupGivesDefaults)
{
    CcxImage image;
    fill(image, 1);
    image.move(image.getCcxAt(0), Graphics);
    // Without characters the overall average falls back to 20, while the averages by region kind
    // report -1. The two calls without an image use the one passed here.
    EXPECT_EQ(20, CcxImageMetricsMeta::getAvgCharacterSize(&image, false));
    EXPECT_EQ(-1, CcxImageMetricsMeta::getAvgCharacterSizeInText(false));
    EXPECT_EQ(-1, CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(false));
    const CcxGroupMetrics<int>& record = image.getCcxImageMetricsListener()->groupMetrics.records[0];
    // The record keeps -1 and does not store the fallback of 20, so a default cannot later pass
    // for a measured average.
    EXPECT_EQ(-1, record.avgSize);
    EXPECT_EQ(-1, record.minTextSize);
    EXPECT_EQ(20, listenerAvgCharacterSize(image.getCcxImageMetricsListener()));
    EXPECT_EQ(20, image.getCcxImageMetricsListener()->getAvgCharacterSizeInGraphics(false));
    EXPECT_EQ(-1, CcxImageMetricsMeta::getAvgCharacterSize(nullptr, false));
}

TEST(CcxImageMetricsMeta, HoldComputesOncePerImageAndEndsWithTheHold)
{
    CcxImage image;
    fill(image, 3, {10, 20, 30});
    CcxImage other;
    fill(other, 1, {40});
    // The average of 10, 20 and 30, asked before the hold begins, so it must not be the value that
    // the hold keeps.
    EXPECT_EQ(20, CcxImageMetricsMeta::getAvgCharacterSize(&image, true));
    {
        const CcxImageMetricsMeta::Hold hold;
        image.move(image.getCcxAt(2), Graphics);
        // The first recompute of the hold counts; later ones answer from it.
        EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(&image, true));
        // Only the component of size 10 is left in Characters, but the hold still answers 15
        // although a recompute is asked for.
        image.move(image.getCcxAt(1), Graphics);
        EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(&image, true));
        // Another image is computed for itself, and so is this one again.
        EXPECT_EQ(40, CcxImageMetricsMeta::getAvgCharacterSize(&other, true));
        // The hold remembers one image at a time. Asking for the other one replaced it, so this
        // call computes anew and finds the 10.
        EXPECT_EQ(10, CcxImageMetricsMeta::getAvgCharacterSize(&image, true));
    }
    image.move(image.getCcxAt(1), Characters);
    // Sizes 10 and 20 again give 15. The hold ended with its scope; had it gone on, the answer
    // would still be 10.
    EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(&image, true));
}

TEST(CcxImageMetricsMeta, AveragesByRegionKindAreCached)
{
    CcxImage image;
    fill(image, 2, {10, 20});
    image.getCcxAt(0)->regionKind = 0; // text block
    EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(&image, false));
    EXPECT_EQ(10, CcxImageMetricsMeta::getAvgCharacterSizeInText(false));
    // No component belongs to a graphics region, so the average is 0. The listener's method of the
    // same name gives the overall average of 15 instead.
    EXPECT_EQ(0, CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(false));
    EXPECT_EQ(15, image.getCcxImageMetricsListener()->getAvgCharacterSizeInGraphics(false));
    image.move(image.getCcxAt(1), Graphics);
    // Moving a component does not clear the cached average: 15 stays until true asks for a
    // recompute, which then sees the size of 10 alone.
    EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(false));
    EXPECT_EQ(10, CcxImageMetricsMeta::getAvgCharacterSize(true));
    EXPECT_EQ(0, CcxImageMetricsMeta::getAvgLongVectorLengthOfAllGraphics(false));
}

TEST(CcxImageMetricsMetaMends, ForgetsTheImageItOutlives)
{
    // Held by pointer so that the image can be destroyed in the middle of the test, while the
    // static metrics still refer to it.
    auto image = std::make_unique<CcxImage>();
    fill(*image, 2, {10, 20});
    EXPECT_EQ(15, CcxImageMetricsMeta::getAvgCharacterSize(image.get(), false));
    image.reset();
    // Destroying the image must reset the remembered pointer; otherwise this call would read freed
    // memory.
    EXPECT_EQ(-1, CcxImageMetricsMeta::getAvgCharacterSize(false));

    CcxImage cleared;
    fill(cleared, 1);
    // Makes the image the current one without computing an average. Clearing it must have the same
    // effect as destroying it, although the object lives on.
    CcxImageMetricsMeta::configure(&cleared);
    cleared.clear();
    EXPECT_EQ(-1, CcxImageMetricsMeta::getAvgCharacterSize(false));
    EXPECT_EQ(0, cleared.componentCount());
}

TEST(CcxMetricsListener, TableBoxesOfGroupSixteen)
{
    CcxImage image;
    fill(image, 3);
    image.move(image.getCcxAt(2), Tables);
    auto boxes = image.getCcxImageMetricsListener()->getTableBoxes();
    ASSERT_EQ(1u, boxes.size());
    // The box is the one fill() gave component 2: x = 10 * 2, y = 5, width 2 + 1 and height 2.
    EXPECT_EQ(20, boxes[0].x);
    EXPECT_EQ(5, boxes[0].y);
    EXPECT_EQ(3, boxes[0].width);
    EXPECT_EQ(2, boxes[0].height);
}
