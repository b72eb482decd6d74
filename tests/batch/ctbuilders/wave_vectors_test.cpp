// The wavy-bond build on pieces of drawings (tests/data/ctbuilders/waves,
// made by make_fixtures.sh there): the line components are vectorised again
// for the short, low arcs of a wave, and only a component that holds an
// accepted wavy bond keeps the new vectors.

#include "../vectorisation/program_data.h"
#include "../vectorisation/pbm_page.h"

#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/ctbuilders/ComposedBondBuilder.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/vectorisation/Vector.h"

#include <gtest/gtest.h>

#include "TouchingLetters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ComposedBondBuilders;

const int kWavePiece = 32;

// Extracts the page's components at 300 dpi, classified as the extractor
// leaves them.
void extractComponents(Bitmap& page, Image::CcxImage& image)
{
    page.setResolution(300);
    image.Init(&page);
    Image::CcxExtractor extractor;
    extractor.extract(&page, &image);
}

// Extracts the page's components and puts them among the lines of a
// graphical region, as the page classification does with bonds.
void extractLines(Bitmap& page, Image::CcxImage& image)
{
    extractComponents(page, image);
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* component = image.getCcxAt(i);
        component->regionKind = 1;
        image.move(component, Image::Lines);
    }
    Image::CcxImageMetricsMeta::configure(&image);
}

// One line a vector: ends, width and kind.
std::string describe(const std::list<Vectorizers::Vector>& vectors)
{
    std::ostringstream text;
    for (const Vectorizers::Vector& v : vectors)
        text << "(" << v.centre.first.x << "," << v.centre.first.y << ")-(" << v.centre.second.x << ","
             << v.centre.second.y << ") w" << v.width << " k" << v.kind << "\n";
    return text.str();
}

// Builds the wavy bonds of image into bonds; the test destroys the builder.
void buildWaves(Image::CcxImage& image, ComposingLineStore& lines, ComposedBondStore& bonds)
{
    ComposedBondBuilder& builder = *ComposedBondBuilderFactory::create();
    builder.setComposingLineStore(lines);
    builder.setComposedBondStore(bonds);
    builder.buildWavyBonds(image);
}

// Builds the page's waves and expects none to be accepted.
void expectNoWave(Image::CcxImage& image)
{
    ComposingLineStore lines;
    ComposedBondStore bonds;
    buildWaves(image, lines, bonds);
    for (int b = 0; b < bonds.size(); ++b)
        EXPECT_TRUE(bonds.get(b).mComposingLines.empty()) << "bond " << b;
}

double distance(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

TEST(WaveVectors, OnlyAComponentHoldingAnAcceptedWaveKeepsItsNewVectors)
{
    struct Case {
        const char* fixture;
        bool wave;
        // The drawn wave's ends (bonds of 60 px).
        BasicPoint<int> first, second;
    };
    const Case cases[] = {
        {"wave-on-chain", true, {38, 66}, {59, 10}},
        {"wave-on-ring", true, {36, 68}, {44, 8}},
        {"ring-without-wave", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/waves/" + c.fixture + ".pbm";
        Bitmap page, plainPage;
        ASSERT_TRUE(vectest::readPbm(path, page));
        ASSERT_TRUE(vectest::readPbm(path, plainPage));
        // The same drawing vectorised as every other component is.
        Image::CcxImage plain;
        extractLines(plainPage, plain);
        std::vector<std::string> plainVectors;
        for (int i = 0; i < plain.componentCount(); ++i) {
            plain.getCcxAt(i)->vectorize(&plain, false);
            plainVectors.push_back(describe(plain.getCcxAt(i)->vectors()));
        }
        Image::CcxImageMetricsMeta::reset();

        Image::CcxImage image;
        extractLines(page, image);
        ASSERT_EQ(plain.componentCount(), image.componentCount());
        ComposingLineStore lines;
        ComposedBondStore bonds;
        buildWaves(image, lines, bonds);

        std::vector<const ComposedBond*> accepted;
        for (int b = 0; b < bonds.size(); ++b)
            if (!bonds.get(b).mComposingLines.empty())
                accepted.push_back(&bonds.get(b));
        const CCX* holder = nullptr;
        if (c.wave) {
            ASSERT_EQ(1u, accepted.size());
            const ComposedBond& bond = *accepted.front();
            EXPECT_EQ(4, bond.mStyle);
            const BasicPoint<int>& a = bond.mSection.first;
            const BasicPoint<int>& b = bond.mSection.second;
            const double ends =
                std::min(distance(a, c.first) + distance(b, c.second), distance(a, c.second) + distance(b, c.first));
            // Within a quarter of the bond length at either end.
            EXPECT_LE(ends, 2 * 15.0) << a.x << "," << a.y << " " << b.x << "," << b.y;
            holder = bond.mComposingLines.front()->mpCcx;
            for (const ComposingLine* line : bond.mComposingLines)
                EXPECT_EQ(holder, line->mpCcx);
        } else {
            EXPECT_TRUE(accepted.empty());
        }
        // The pieces of the accepted bond stay marked, and nothing else.
        size_t marked = 0;
        for (int i = 0; i < image.componentCount(); ++i) {
            const CCX* component = image.getCcxAt(i);
            for (const Vectorizers::Vector& vector : component->vectors())
                marked += vector.kind == kWavePiece;
            if (component != holder) {
                EXPECT_EQ(plainVectors[i], describe(component->vectors())) << "component " << i;
            }
        }
        EXPECT_EQ(accepted.empty() ? 0 : accepted.front()->mComposingLines.size(), marked);
        ComposedBondBuilderFactory::destroy();
        Image::CcxImageMetricsMeta::reset();
    }
}

// Two waves meeting at an atom at an angle are pieced into one group; each
// is built as a straight wavy bond of its own, not as one bond bent at the
// atom.
TEST(WaveVectors, TwoWavesMeetingAtAnAngleMakeTwoBonds)
{
    const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/waves/two-waves-at-an-atom.pbm";
    Bitmap page;
    ASSERT_TRUE(vectest::readPbm(path, page));
    Image::CcxImage image;
    extractLines(page, image);
    ComposingLineStore lines;
    ComposedBondStore bonds;
    buildWaves(image, lines, bonds);

    // The drawn waves (bonds of 60 px).
    const BasicPoint<int> atom(37, 73);
    const BasicPoint<int> ends[] = {{22, 15}, {79, 116}};
    std::vector<const ComposedBond*> accepted;
    for (int b = 0; b < bonds.size(); ++b)
        if (!bonds.get(b).mComposingLines.empty())
            accepted.push_back(&bonds.get(b));
    ASSERT_EQ(2u, accepted.size());
    bool found[2] = {false, false};
    for (const ComposedBond* bond : accepted) {
        EXPECT_EQ(4, bond->mStyle);
        const BasicPoint<int>& a = bond->mSection.first;
        const BasicPoint<int>& b = bond->mSection.second;
        for (int w = 0; w < 2; ++w) {
            const double off = std::min(distance(a, atom) + distance(b, ends[w]), distance(a, ends[w]) + distance(b, atom));
            if (off <= 2 * 15.0)
                found[w] = true;
        }
    }
    EXPECT_TRUE(found[0] && found[1]);
    ComposedBondBuilderFactory::destroy();
    Image::CcxImageMetricsMeta::reset();
}

// A wave standing alone between a ring and a letter, taken for a letter by
// the classification: it is built as a wavy bond and becomes a line; the
// letters around stay letters.
TEST(WaveVectors, AWaveTakenForALetterIsBuiltAndBecomesALine)
{
    const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/waves/wave-read-as-letter.pbm";
    Bitmap page;
    ASSERT_TRUE(vectest::readPbm(path, page));
    Image::CcxImage image;
    extractComponents(page, image);
    // The letters N, S, N, N, H and the wave are letter-sized; the rest,
    // the narrow inner line of the double bond among them, are bonds.
    const BasicBox<int> waveBox(BasicPoint<int>(98, 10), BasicPoint<int>(115, 47));
    std::vector<CCX*> letters;
    CCX* wave = nullptr;
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* component = image.getCcxAt(i);
        component->regionKind = 1;
        if (component->height >= 20 && component->height <= 40 && component->width >= 10 && component->width <= 25) {
            if (std::abs(component->xmin - 98) <= 2 && std::abs(component->ymin - 10) <= 2)
                wave = component;
            else
                letters.push_back(component);
            image.move(component, Image::Characters);
        } else {
            image.move(component, Image::Lines);
        }
    }
    ASSERT_NE(nullptr, wave);
    ASSERT_EQ(5u, letters.size());
    Image::CcxImageMetricsMeta::configure(&image);

    ComposingLineStore lines;
    ComposedBondStore bonds;
    buildWaves(image, lines, bonds);

    std::vector<const ComposedBond*> accepted;
    for (int b = 0; b < bonds.size(); ++b)
        if (!bonds.get(b).mComposingLines.empty())
            accepted.push_back(&bonds.get(b));
    ASSERT_EQ(1u, accepted.size());
    const ComposedBond& bond = *accepted.front();
    EXPECT_EQ(4, bond.mStyle);
    for (const ComposingLine* line : bond.mComposingLines)
        EXPECT_EQ(wave, line->mpCcx);
    // The axis runs along the wave, within a few pixels of its box.
    for (const BasicPoint<int>& end : {bond.mSection.first, bond.mSection.second})
        EXPECT_LE(waveBox.Abs_Dist(end), 4) << end.x << "," << end.y;
    EXPECT_EQ(Image::Lines, wave->group);
    for (const CCX* letter : letters)
        EXPECT_EQ(Image::Characters, letter->group);
    ComposedBondBuilderFactory::destroy();
    Image::CcxImageMetricsMeta::reset();
}

// A serif NH whose N and H join at their top serifs is one letter-sized
// component two letters wide among the letters; the N's strokes zig-zag
// like a wave, but the H's stems are left out of it: it stays letters.
TEST(WaveVectors, TouchingLettersAreNoWave)
{
    const std::vector<std::string>& nBesideH = serifNBesideH();
    const std::vector<std::string> ring = {
        "....#########....", "..###.....####...", ".##.........###..", "##...........###.", "##............##.",
        "##............##.", "##............##.", "##............##.", "##............##.", "##............##.",
        "##............##.", "##............##.", "##............##.", "##............##.", "###..........##..",
        ".###........##...", "..####....###....", "....#######......"};
    Bitmap page;
    page.init(260, 60);
    const auto draw = [&page](const std::vector<std::string>& rows, int x0, int y0) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#')
                    page.draw_pixel(x0 + static_cast<int>(x), y0 + static_cast<int>(y), 0x000000);
    };
    draw(nBesideH, 20, 20);
    for (int k = 0; k < 4; ++k)
        draw(ring, 90 + 40 * k, 21);
    Image::CcxImage image;
    extractComponents(page, image);
    ASSERT_EQ(5, image.componentCount());
    CCX* letters = nullptr;
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* component = image.getCcxAt(i);
        component->regionKind = 1;
        image.move(component, Image::Characters);
        if (component->xmin == 20)
            letters = component;
    }
    ASSERT_NE(nullptr, letters);
    Image::CcxImageMetricsMeta::configure(&image);

    expectNoWave(image);
    EXPECT_EQ(Image::Characters, letters->group);
    ComposedBondBuilderFactory::destroy();
    Image::CcxImageMetricsMeta::reset();
}

// A ring with serif labels typeset tight (make_letter_fixtures.py): the N
// and H of its NH touch, and the component's strokes zig-zag like a wave,
// the H's stems among them. The label is letters, not a wave: the H's inner
// ink vectorises as wide as half a letter.
TEST(WaveVectors, TouchingSerifLettersOfALabelAreNoWave)
{
    const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/waves/serif-nh-touching.pbm";
    Bitmap page;
    ASSERT_TRUE(vectest::readPbm(path, page));
    Image::CcxImage image;
    extractComponents(page, image);
    // The letters are about 20 rows high; the ring with its bonds is one
    // component, a graphic.
    CCX* label = nullptr;
    std::vector<CCX*> letters;
    for (int i = 0; i < image.componentCount(); ++i) {
        CCX* component = image.getCcxAt(i);
        component->regionKind = 1;
        if (component->height <= 25) {
            image.move(component, Image::Characters);
            letters.push_back(component);
            if (component->width > 2 * component->height - 5 && component->xmin > 200)
                label = component;
        } else {
            image.move(component, Image::Graphics);
        }
    }
    ASSERT_EQ(5u, letters.size());
    ASSERT_NE(nullptr, label);
    Image::CcxImageMetricsMeta::configure(&image);

    expectNoWave(image);
    for (const CCX* letter : letters)
        EXPECT_EQ(Image::Characters, letter->group) << letter->xmin << "," << letter->ymin;
    for (const Vectorizers::Vector& vector : label->vectors())
        EXPECT_NE(kWavePiece, vector.kind);
    ComposedBondBuilderFactory::destroy();
    Image::CcxImageMetricsMeta::reset();
}


// Draws a stroke of a 3-pixel square pen from a to b.
void drawStroke(Bitmap& page, BasicPoint<int> a, BasicPoint<int> b)
{
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int s = 0; s <= steps; ++s) {
        const int x = a.x + (steps ? (b.x - a.x) * s / steps : 0);
        const int y = a.y + (steps ? (b.y - a.y) * s / steps : 0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                page.draw_pixel(x + dx, y + dy, 0x000000);
    }
}

// A mesh of short strokes is one component of thousands of short vectors.
// Vectorising it twice more for waves cost more than the rest of a page
// covered by one; it is no wave candidate, while a drawn wave still is one.
TEST(WaveVectors, AComponentOfThousandsOfVectorsIsNoWaveCandidate)
{
    // A lattice of 48 x 48 cells of 12 pixels.
    const int cells = 48, pitch = 12;
    Bitmap mesh;
    mesh.init(cells * pitch + 20, cells * pitch + 20);
    for (int k = 0; k <= cells; ++k) {
        drawStroke(mesh, {10, 10 + k * pitch}, {10 + cells * pitch, 10 + k * pitch});
        drawStroke(mesh, {10 + k * pitch, 10}, {10 + k * pitch, 10 + cells * pitch});
    }
    Image::CcxImage image;
    extractLines(mesh, image);
    ASSERT_EQ(1, image.componentCount());
    image.getCcxAt(0)->vectorize(&image, false);
    ASSERT_GT(image.getCcxAt(0)->vectors().size(), 2048u);
    ComposingLineStoreBuilder builder;
    EXPECT_FALSE(builder.beginWaveTrials(image));
    builder.restoreOwnVectors();
    Image::CcxImageMetricsMeta::reset();

    const std::string path = std::string(TALVO_SOURCE_DIR) + "/tests/data/ctbuilders/waves/wave-on-chain.pbm";
    Bitmap page;
    ASSERT_TRUE(vectest::readPbm(path, page));
    Image::CcxImage drawn;
    extractLines(page, drawn);
    ComposingLineStoreBuilder drawnBuilder;
    EXPECT_TRUE(drawnBuilder.beginWaveTrials(drawn));
    drawnBuilder.restoreOwnVectors();
    Image::CcxImageMetricsMeta::reset();
}

} // namespace
