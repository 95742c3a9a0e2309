/*
 * Checks the drawing calls by the quads they produce: a recorder collects each quad, and the tests
 * compare its corners, texture coordinates, colour and blending with values worked out by hand.
 * Positions have y pointing up, and v grows towards the top of the texture. The recorder, the
 * matrix and the projection are shared state outside the fixture, so what a test sets there has to
 * be undone.
 */
#include "graphics/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/screen.h"

namespace {
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds the fixture's this pointer, so the recorder must not outlive the
        // fixture; TearDown takes it out.
        SetQuadRecorder([this](const TQuadRecord& q) { quads.push_back(q); });
    }
    void TearDown() override { SetQuadRecorder(nullptr); }

    // Centre of a recorded quad.
    static double CX(const TQuadRecord& q) { return (q.X[0] + q.X[1] + q.X[2] + q.X[3]) / 4; }
    static double CY(const TQuadRecord& q) { return (q.Y[0] + q.Y[1] + q.Y[2] + q.Y[3]) / 4; }

    // In drawing order, and only ever appended to, so a test that draws several cases has to clear
    // it between them.
    std::vector<TQuadRecord> quads;
};

// For an upright cell the corners run bottom left, bottom right, top right, top left.
void ExpectCorners(const TQuadRecord& q, const double (&x)[4], const double (&y)[4], const double (&u)[4],
                   const double (&v)[4])
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.X[i], x[i], 1e-9) << "corner " << i;
        EXPECT_NEAR(q.Y[i], y[i], 1e-9) << "corner " << i;
        EXPECT_NEAR(q.U[i], u[i], 1e-9) << "corner " << i;
        EXPECT_NEAR(q.V[i], v[i], 1e-9) << "corner " << i;
    }
}
} // namespace

TEST_F(DrawTest, CellNineOfAFourByFourAtlasIsTheSecondCellOfTheThirdRow)
{
    // Cell 9 is 2 * 4 + 1. Rows count from the top while v counts from the bottom, so row 2 ends
    // at v = 1 - 3/4 = 0.25.
    DrawCell(9, 5, 4, 4, 100, 50, 10);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].Slot, 5);
    // Column 1, row 2 from the top: u 0.25..0.5, v 0.25..0.5, inset by 1/256.
    const double e = 1.0 / 256;
    const double uL = 0.25 + e, uR = 0.5 - e, vB = 0.25 + e, vT = 0.5 - e;
    ExpectCorners(quads[0], {90, 110, 110, 90}, {40, 40, 60, 60}, {uL, uR, uR, uL}, {vB, vB, vT, vT});
}

TEST_F(DrawTest, CellZeroIsTheTopLeftOfANonSquareAtlas)
{
    DrawCell(0, 0, 8, 16, 0, 0, 1);
    ASSERT_EQ(quads.size(), 1u);
    // The inset is 1/64 of the cell in each direction: 0.125 / 64 across and 0.0625 / 64 down.
    // Unequal columns and rows would show the two being mixed up.
    const double eu = 1.0 / 512, ev = 1.0 / 1024;
    EXPECT_NEAR(quads[0].U[0], eu, 1e-12);
    EXPECT_NEAR(quads[0].U[1], 0.125 - eu, 1e-12);
    EXPECT_NEAR(quads[0].V[0], 1 - 1.0 / 16 + ev, 1e-12);
    EXPECT_NEAR(quads[0].V[2], 1 - ev, 1e-12);
}

TEST_F(DrawTest, BeamRunsFromAToBWithItsCellStretched)
{
    // Upwards from (10, 0) to (10, 30), half-width 2, cell 5 of a 4 x 4 atlas.
    const double e = 1.0 / 128;
    // Cell 5 is column 1, row 1 from the top, so v runs from 0.5 to 0.75. The inset of 1/128 is
    // 1/32 of the cell, twice that of DrawCell.
    const double uL = 0.25 + e, uR = 0.5 - e, vB = 0.5 + e, vT = 0.75 - e;
    DrawBeam(5, 1, 5, 10, 0, 10, 30, 2, 4);
    DrawBeam(5, -1, 5, 10, 0, 10, 30, 2, 4);
    ASSERT_EQ(quads.size(), 2u);
    // d = (0, 1), n = (1, 0): A + n, A - n, B - n, B + n.
    ExpectCorners(quads[0], {12, 8, 8, 12}, {0, 0, 30, 30}, {uL, uR, uR, uL}, {vB, vB, vT, vT});
    // Any Flip but 1 puts the cell's top at A.
    ExpectCorners(quads[1], {12, 8, 8, 12}, {0, 0, 30, 30}, {uL, uR, uR, uL}, {vT, vT, vB, vB});
}

TEST_F(DrawTest, BeamWithCoincidentEndsIsAStripOfZeroLength)
{
    // Both ends are (5, 7), which gives no direction to normalise; a division by the zero length
    // would give NaN and fail the comparisons below.
    DrawBeam(0, 1, 2, 5, 7, 5, 7, 3, 8);
    ASSERT_EQ(quads.size(), 1u);
    // d = (0, -1), n = (-1, 0): the corners pair up at A +- 3 along x, with no length.
    const double x[4] = {2, 8, 8, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(quads[0].X[i], x[i]);
        EXPECT_DOUBLE_EQ(quads[0].Y[i], 7);
    }
}

TEST_F(DrawTest, TextAlignmentCentresOrRightAlignsTheWholeString)
{
    struct TCase {
        int align;
        double a, b;
    };
    // At size 5 a letter takes 10 units, so the two centres lie 10 apart. Alignment 0 puts the
    // first centre at 100, 1 the middle of both, 2 the last centre. The unknown value 7 acts as 0.
    for (const TCase& c : {TCase{0, 100, 110}, TCase{1, 95, 105}, TCase{2, 90, 100}, TCase{7, 100, 110}}) {
        quads.clear();
        PrintText("AB", c.align, 100, 50, 5);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_DOUBLE_EQ(CX(quads[0]), c.a) << c.align;
        EXPECT_DOUBLE_EQ(CX(quads[1]), c.b) << c.align;
        EXPECT_DOUBLE_EQ(CY(quads[0]), 50);
        EXPECT_DOUBLE_EQ(quads[0].X[1] - quads[0].X[0], 10); // a cell 2 x Size wide
    }
}

TEST_F(DrawTest, SmallLettersUseTheCapitalGlyphsAndSpacesOnlyAdvance)
{
    // At size 4 each place is 8 wide: the letters stand at 0 and 16, and the space between them
    // records no quad.
    PrintText("a A", 0, 0, 0, 4);
    ASSERT_EQ(quads.size(), 2u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quads[0].U[i], quads[1].U[i]);
        EXPECT_EQ(quads[0].V[i], quads[1].V[i]);
    }
    EXPECT_DOUBLE_EQ(CX(quads[1]) - CX(quads[0]), 16); // the space took its place
}

TEST_F(DrawTest, CarriageReturnStartsANewLineAndLineFeedTakesNoPlace)
{
    // Had the line feed broken the line too, C would be at y 80, not 90.
    PrintText("AB\r\nCD", 0, 10, 100, 5);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_DOUBLE_EQ(CX(quads[0]), 10);
    EXPECT_DOUBLE_EQ(CX(quads[1]), 20);
    // One line break only, 2 x Size lower, at the same X.
    EXPECT_DOUBLE_EQ(CX(quads[2]), 10);
    EXPECT_DOUBLE_EQ(CY(quads[2]), 90);
    EXPECT_DOUBLE_EQ(CX(quads[3]), 20);
    EXPECT_DOUBLE_EQ(CY(quads[3]), 90);
}

TEST(Glyphs, TableCoversTheFontsCharacters)
{
    struct TCase {
        // Unsigned, so that codes above 127 stay positive.
        unsigned char code;
        int cell;
    };
    // A cell of -1 means no glyph. Codes 165 and 185 share cell 41 just as A and a share cell 10.
    const TCase cases[] = {
        {'0', 0},  {'9', 9},   {'A', 10},  {'Z', 35},  {'a', 10},  {'z', 35},  {'.', 36},  {'!', 40},
        {165, 41}, {185, 41},  {175, 49},  {191, 49},  {'-', 50},  {169, 62},  {'#', 64},  {130, 78},
        {' ', -1}, {10, -1},   {13, -1},   {'{', -1},  {255, -1},  {128, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GlyphCell(c.code), c.cell) << static_cast<int>(c.code);
}

TEST_F(DrawTest, OverlayCanvasCoversTheVisiblePlayField)
{
    SetProjection(1280, 720); // visible field 18.5 .. 834.5
    BeginOverlay(640, 360);
    // Half-size 0 shrinks the quad to its centre, so any corner gives the mapped point. Canvas x
    // maps to 18.5 + x * 816 / 640, which takes 640 to 834.5.
    DrawCell(0, 0, 8, 16, 0, 0, 0);
    DrawCell(0, 0, 8, 16, 640, 360, 0);
    EndOverlay();
    DrawCell(0, 0, 8, 16, 640, 360, 0); // back in screen units
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_DOUBLE_EQ(quads[0].X[0], 18.5);
    EXPECT_DOUBLE_EQ(quads[0].Y[0], 0);
    EXPECT_DOUBLE_EQ(quads[1].X[0], 834.5);
    EXPECT_DOUBLE_EQ(quads[1].Y[0], 480);
    EXPECT_DOUBLE_EQ(quads[2].X[0], 640);
    // The projection outlasts this test, so it is set again for those that follow.
    SetProjection(800, 600);
}

TEST_F(DrawTest, RecordedQuadsCarryTheMatrixColourAndBlending)
{
    SetColor(0.5, 0.25, 1, 0.75);
    EnableBlending();
    PushMatrix();
    Translate(100, 10);
    // The call made last acts on the point first. With Rotate and Scale swapped the point would
    // land on (100, 11).
    Rotate(90);
    Scale(2, 1);
    DrawCell(0, 2, 8, 8, 1, 0, 0);
    PopMatrix();
    // Drawn after PopMatrix, so it must land at its plain position.
    DrawCell(0, 2, 8, 8, 1, 0, 0);
    ASSERT_EQ(quads.size(), 2u);
    // (1, 0) scaled to (2, 0), turned a quarter to (0, 2), moved to (100, 12).
    EXPECT_NEAR(quads[0].X[0], 100, 1e-12);
    EXPECT_NEAR(quads[0].Y[0], 12, 1e-12);
    EXPECT_FLOAT_EQ(quads[0].Color.G, 0.25f);
    EXPECT_TRUE(quads[0].Blend);
    EXPECT_NEAR(quads[1].X[0], 1, 1e-12);
}
