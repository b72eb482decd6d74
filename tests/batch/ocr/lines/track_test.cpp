/*
 * Checks the geometry that gives a text line its rows: a Vrhomboid is a band of constant height
 * about a sloping centre line, and an OCR_Track holds the pieces that set_track builds from
 * character rectangles. The piece tests settle the integer arithmetic on which the expected
 * numbers of the track tests rest. set_track needs its rectangles from left to right and does not
 * sort them. Bad parameters raise OCR::Error, and a track that could not be built is left empty.
 */
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrTrack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using OCR::OCR_Rectangle;
using OCR::OCR_Track;
using OCR::Vrhomboid;

namespace {

// The centre is lcenter + (x - left) * (rcenter - lcenter) / (right - left) in integers: 20 + 10 *
// 20 / 20 = 30 in the first case. x may lie outside the piece, and a piece with equal ends must
// skip the division.
TEST(Vrhomboid, CentreLineFollowsTheFormula)
{
    struct Case {
        Vrhomboid piece;
        int x;
        int centre;
    };
    const Case cases[] = {
        {Vrhomboid(10, 20, 30, 40, 5), 20, 30},
        {Vrhomboid(10, 20, 30, 40, 5), 10, 20},
        {Vrhomboid(10, 20, 30, 40, 5), 30, 40},
        {Vrhomboid(10, 20, 30, 40, 5), 40, 50},  // beyond the right end
        {Vrhomboid(10, 20, 10, 40, 5), 50, 20},  // right = left: left centre
        {Vrhomboid(10, 20, 30, 20, 5), 99, 20},  // flat
        {Vrhomboid(0, 0, 3, 1, 5), 1, 0},        // 1/3 truncates
        {Vrhomboid(0, 0, 3, 1, 5), -2, 0},       // -2/3 truncates toward zero
        {Vrhomboid(0, 0, 3, 1, 5), -3, -1},
        {Vrhomboid(0, 10, 4, 0, 5), 1, 8},       // falling: 10 + 1*(-10)/4
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.piece.vcenter(c.x), c.centre) << "x = " << c.x;
}

// With an even height the extra row goes below the centre: height 10 about row 50 has 4 rows above
// and 5 below, height 9 has 4 on each side.
TEST(Vrhomboid, BandHoldsExactlyHeightRows)
{
    struct Case {
        int height;
        int top;
        int bottom;
    };
    const Case cases[] = {{10, 46, 55}, {9, 46, 54}, {1, 50, 50}, {2, 50, 51}, {3, 49, 51}};
    for (const Case& c : cases) {
        const Vrhomboid piece(0, 50, 100, 50, c.height);
        EXPECT_EQ(piece.top(7), c.top) << "height " << c.height;
        EXPECT_EQ(piece.bottom(7), c.bottom) << "height " << c.height;
        EXPECT_EQ(piece.bottom(7) - piece.top(7) + 1, c.height);
    }
}

// A moved end takes the centre the line already has at that column: the slope is 1, so moving the
// left end from 10 to 0 changes its centre from 20 to 10.
TEST(Vrhomboid, ExtendingAnEndKeepsTheSlope)
{
    Vrhomboid piece(10, 20, 30, 40, 5);
    piece.extend_left(0);
    EXPECT_EQ(piece.left(), 0);
    EXPECT_EQ(piece.lcenter(), 10);
    piece.extend_right(50);
    EXPECT_EQ(piece.right(), 50);
    EXPECT_EQ(piece.rcenter(), 60);
    EXPECT_EQ(piece.vcenter(20), 30);
    // Extending inwards is allowed as long as the ends do not cross.
    piece.extend_left(50);
    // The right end is at 50 too, so a piece whose ends meet is still accepted.
    EXPECT_EQ(piece.left(), 50);
    EXPECT_EQ(piece.lcenter(), 60);
}

TEST(OcrTrack, EmptyTrackAnswersZero)
{
    OCR_Track track;
    track.set_track({});
    EXPECT_TRUE(track.empty());
    for (int x : {-5, 0, 17}) {
        EXPECT_EQ(track.vcenter(x), 0);
        EXPECT_EQ(track.top(x), 0);
        EXPECT_EQ(track.bottom(x), 0);
    }
}

// With three characters the centres are averaged and not followed as a slope. Heights 20, 18 and
// 22 give 20, and the rows 10 to 29 hold for columns far outside the piece as well.
TEST(OcrTrack, FewCharactersGiveOneFlatPieceAtTheMeanCentre)
{
    OCR_Track track;
    track.set_track({OCR_Rectangle(0, 10, 9, 29), OCR_Rectangle(12, 12, 21, 29),
                     OCR_Rectangle(24, 8, 33, 29)});
    ASSERT_EQ(track.pieces(), 1);
    const Vrhomboid& p = track.piece(0);
    // mh = 60 / 3, mvc = (19 + 20 + 18) / 3, ends at the horizontal centres.
    EXPECT_EQ(p.left(), 4);
    EXPECT_EQ(p.right(), 28);
    EXPECT_EQ(p.lcenter(), 19);
    EXPECT_EQ(p.rcenter(), 19);
    EXPECT_EQ(p.height(), 20);
    EXPECT_EQ(track.top(100), 10);
    EXPECT_EQ(track.bottom(-100), 29);
}

// Here the centre is measured up from the bottom edge, 29 - 20 / 2 = 19. The ends are the centres
// of the first and last box, 4 and (84 + 93) / 2 = 88.
TEST(OcrTrack, EightLevelCharactersPutTheCentreHalfAHeightAboveTheBottom)
{
    std::vector<OCR_Rectangle> rects;
    for (int i = 0; i < 8; ++i)
        rects.emplace_back(12 * i, 10, 12 * i + 9, 29);
    OCR_Track track;
    track.set_track(rects);
    ASSERT_EQ(track.pieces(), 1);
    const Vrhomboid& p = track.piece(0);
    EXPECT_EQ(p.left(), 4);
    EXPECT_EQ(p.right(), 88);
    EXPECT_EQ(p.lcenter(), 19);
    EXPECT_EQ(p.rcenter(), 19);
    EXPECT_EQ(p.height(), 20);
    EXPECT_EQ(track.bottom(50), 29);
    EXPECT_EQ(track.top(50), 10);
}

TEST(OcrTrack, SlantedLineSkipsATallInitialAndExtendsToIt)
{
    // Bottoms fall one row per character; the first character is a tall
    // capital, so the left reference is the second one and the piece is
    // extended back to the first centre along the slope.
    std::vector<OCR_Rectangle> rects;
    rects.emplace_back(0, 0, 9, 29);
    for (int i = 1; i < 8; ++i)
        rects.emplace_back(12 * i, 10 + i, 12 * i + 9, 29 + i);
    OCR_Track track;
    track.set_track(rects);
    ASSERT_EQ(track.pieces(), 1);
    const Vrhomboid& p = track.piece(0);
    // The tall initial is skipped as a reference but still counts in the mean: 30 + 7 * 20 is 170.
    EXPECT_EQ(p.height(), 21);  // 170 / 8
    EXPECT_EQ(p.left(), 4);
    // The product must come before the division: -12 * 6 / 72 is -1, whereas 6 / 72 alone
    // truncates to 0 and would give 20.
    EXPECT_EQ(p.lcenter(), 19);  // 20 + (4 - 16) * 6 / 72
    EXPECT_EQ(p.right(), 88);
    EXPECT_EQ(p.rcenter(), 26);  // rect 7: bottom 36 - 21 / 2
    // The extension keeps the reference point: 19 + (16 - 4) * 7 / 84 is 20 again.
    EXPECT_EQ(track.vcenter(16), 20);
}

// Runs the action, expecting OCR::error: the exception carries the message
// and standard error holds the written values.
void expectRecogniserError(const std::function<void()>& action, const std::string& values,
                           const std::string& message)
{
    testing::internal::CaptureStderr();
    bool raised = false;
    try {
        action();
    } catch (const OCR::Error& e) {
        // Only noted here, because the captured output has to be fetched whether or not the action
        // raised.
        raised = true;
        EXPECT_EQ(std::string(e.what()), message);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(raised) << message;
    if (!values.empty()) {
        EXPECT_NE(err.find(values), std::string::npos) << err;
    }
    EXPECT_NE(err.find(message), std::string::npos) << err;
}

// The first and last rectangle supply the left and right end, so reversed input reaches the piece
// as l = 54 and r = 4 and is refused there. The extend cases go one column past the opposite end,
// 11 against 10 and -1 against 0.
TEST(OcrTrack, BadParametersReportTheirValuesAndRaise)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string values;
        std::string message;
    };
    const Case cases[] = {
        {"reversed piece", [] { Vrhomboid(3, 2, 1, 4, 5); },
         "l = 3, lc = 2, r = 1, rc = 4, h = 5\n", "bad parameter building a Vrhomboid"},
        {"zero height", [] { Vrhomboid(1, 2, 3, 4, 0); }, "l = 1, lc = 2, r = 3, rc = 4, h = 0\n",
         "bad parameter building a Vrhomboid"},
        {"extend_left past right", [] { Vrhomboid(0, 0, 10, 0, 3).extend_left(11); }, "",
         "extend_left, bad parameter resizing a Vrhomboid"},
        {"extend_right past left", [] { Vrhomboid(0, 0, 10, 0, 3).extend_right(-1); }, "",
         "extend_right, bad parameter resizing a Vrhomboid"},
        {"few characters out of order",
         [] {
             OCR_Track t;
             t.set_track({OCR_Rectangle(50, 0, 59, 19), OCR_Rectangle(0, 0, 9, 19)});
         },
         "l = 54, lc = 9, r = 4, rc = 9, h = 20\n", "bad parameter building a Vrhomboid"},
        {"many characters out of order",
         [] {
             std::vector<OCR_Rectangle> rects;
             for (int i = 7; i >= 0; --i)
                 rects.emplace_back(12 * i, 10, 12 * i + 9, 29);
             OCR_Track t;
             t.set_track(rects);
         },
         "l = 88, lc = 19, r = 4, rc = 19, h = 20\n", "bad parameter building a Vrhomboid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRecogniserError(c.action, c.values, c.message);
    }
}

// The seam takes 20 off the mean height of 20, and the piece refuses 0. The track already holds a
// piece when the failing call comes, so empty() shows that the earlier piece is dropped and does
// not linger as a stale answer.
TEST(OcrTrack, HeightSeamDrivesTheRealFailureAndLeavesTheTrackEmpty)
{
    const std::vector<OCR_Rectangle> rects = {OCR_Rectangle(0, 0, 9, 19),
                                              OCR_Rectangle(12, 0, 21, 19)};
    OCR_Track track;
    track.set_track(rects);
    ASSERT_EQ(track.pieces(), 1);
    {
        OCR_Track::HeightOffsetForTest seam(20);
        expectRecogniserError([&] { track.set_track(rects); },
                              "l = 4, lc = 9, r = 16, rc = 9, h = 0\n",
                              "bad parameter building a Vrhomboid");
        EXPECT_TRUE(track.empty());
    }
    track.set_track(rects);
    ASSERT_EQ(track.pieces(), 1);
    EXPECT_EQ(track.piece(0).height(), 20);
}

} // namespace
