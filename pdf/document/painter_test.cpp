/*
 * Checks the exact content text that TPDFPainter writes for loaded content and raw operators,
 * text, measurement, shapes and paths, transforms, captured pages and text decoration. Each test
 * drives a painter through its calls and compares GetContent, or a piece of it, with the operators
 * expected. State operators are written once before the first drawing that needs them and again
 * only after they change, so most expected strings depend on the order of calls. The fixture's
 * Helvetica and Courier fonts supply the widths the measurement and alignment checks compute with.
 */
#include "pdf/document/painter.h"

#include <gtest/gtest.h>

#include "pdf/document/font.h"

namespace pdf {
namespace {

class PainterTest : public ::testing::Test {
  protected:
    PainterTest() {
        helv.ApplyStandardFont("Helvetica", 5);
        courier.ApplyStandardFont("Courier", 1);
    }
    // The content written after the state that the first text operation writes.
    std::string AfterTextState() {
        const std::string all = painter.GetContent();
        const auto at = all.find("BT\n");
        // With no text object in the content yet, the whole content is returned.
        return at == std::string::npos ? all : all.substr(at);
    }

    TPDFFont helv{"Helv"};
    TPDFFont courier{"Cour"};
    TPDFPainter painter;
};

// GetContent ends the content with a newline, so an empty painter gives "\n"; LoadContent replaces
// the content and adds a separating blank only when the text lacks one, so "q" and "q " both give
// "q \n".
TEST_F(PainterTest, EmptyAndLoadedContent) {
    EXPECT_EQ(painter.GetContent(), "\n");
    painter.LoadContent("q");
    EXPECT_EQ(painter.GetContent(), "q \n");
    painter.LoadContent("q ");
    EXPECT_EQ(painter.GetContent(), "q \n");
    painter.WriteOperator("", '\n');  // an empty text writes nothing, not even the terminator
    // A terminator of 0 writes the operator with nothing after it, so the number follows at once
    // as "Q0.5 "; WriteNumber ends its number with a blank.
    painter.WriteOperator("Q", 0);
    painter.WriteNumber(0.5);
    EXPECT_EQ(painter.GetContent(), "q Q0.5 \n");
}

TEST_F(PainterTest, FirstTextWritesTheWholeStateThenSharesTheTextObject) {
    // The first DrawText writes every text-state operator (render mode, font, fill colour,
    // scaling, rise, word and character spacing) before BT; the second only sets a new matrix
    // inside the same text object.
    painter.SetFont(&helv, 12);
    painter.DrawText(u"Hi", 10, 20);
    painter.DrawText(u"Yo", 10, 40);
    EXPECT_EQ(painter.GetContent(),
              "0 Tr\n/Helv 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\n"
              "BT\n1 0 0 1 10 20 Tm\n(Hi)Tj\n1 0 0 1 10 40 Tm\n(Yo)Tj\nET\n");
    // Components are clamped to 0..1, so 2, -1, 0.5 gives "1 0 0.5 rg"; a state change between
    // texts closes the text object, writes the operator outside it and opens a new one.
    painter.SetTextColor(2, -1, 0.5);
    painter.DrawText(u"Z", 0, 0);
    EXPECT_TRUE(painter.GetContent().ends_with("ET\n1 0 0.5 rg\nBT\n1 0 0 1 0 0 Tm\n(Z)Tj\nET\n"));
}

TEST_F(PainterTest, AlignmentEscapesAndFontSize) {
    painter.SetFont(&courier, 0);                    // size 0 becomes 1
    painter.SetFont(&courier, 100.0 / 6 * 10 / 10);  // 50 pt for five Courier characters at 600
    painter.SetFont(&courier, 0);
    // A zero size after a valid one still becomes 1, not the previous size.
    EXPECT_EQ(painter.FontSize(), 1);
    painter.SetFont(&courier, 100.0 / 6);
    painter.SetAlignment(TPDFPainter::kAlignRight);
    // Right alignment puts the text's end at x: five characters of 600 thousandths at 16.6667 pt
    // measure 50, so the matrix starts at 200 - 50 = 150.
    painter.DrawText(u"abcde", 200, 10);
    // Sizes are written with up to four decimals.
    EXPECT_NE(painter.GetContent().find("/Cour 16.6667 Tf\n"), std::string::npos);
    EXPECT_NE(painter.GetContent().find("1 0 0 1 150 10 Tm\n"), std::string::npos);

    TPDFFont identity("F0");  // every code below 256 as itself
    identity.BuildIdentityEncoding();
    TPDFPainter p2;
    p2.SetFont(&identity, 0);
    p2.DrawText(u"a(b)c\\d\ne\u00A0f", 0, 0);
    EXPECT_NE(p2.GetContent().find("/F0 1 Tf\n"), std::string::npos);
    // Parentheses and backslashes are escaped, the newline becomes \n, and the no-break space
    // U+00A0 is written as a plain blank.
    EXPECT_NE(p2.GetContent().find("(a\\(b\\)c\\\\d\\ne f)Tj\n"), std::string::npos);
}

TEST_F(PainterTest, WordSpacingWithTwoByteCodesUsesTJ) {
    TPDFFont wide("F1");  // no code map: two-byte big-endian codes
    painter.SetFont(&wide, 10);
    painter.SetWordSpacing(2);
    // Tw does not act on two-byte codes, so the painter adds the spacing itself as a TJ adjustment
    // after the blank: 2 pt at size 10 is 2 / 10 * 1000 = 200 thousandths, negative to move right.
    painter.DrawText(u"a b", 0, 0);
    // The explicit length 19 keeps the NUL high bytes of the codes, which would otherwise end the
    // literal.
    const std::string expected = std::string("[(\0a\0 )-200(\0b)]TJ\n", 19);
    EXPECT_NE(painter.GetContent().find(expected), std::string::npos);
    // Tw is still written into the text state.
    EXPECT_NE(painter.GetContent().find("0 Tc 2 Tw\n"), std::string::npos);
}

TEST_F(PainterTest, MeasureText) {
    EXPECT_EQ(painter.MeasureText(u"abc"), 0);  // no font
    painter.SetFont(&helv, 10);
    // A is 667 and the blank 278 thousandths: 1612 at 10 pt gives 16.12.
    EXPECT_DOUBLE_EQ(painter.MeasureText(u"A A"), (667 + 278 + 667) * 10 / 1000.0);
    // The no-break space is measured with the blank's width.
    EXPECT_DOUBLE_EQ(painter.MeasureText(u"A\u00A0A"), painter.MeasureText(u"A A"));
    painter.SetCharSpacing(1);
    painter.SetWordSpacing(2);
    painter.SetHorizontalScaling(50);
    // Each of the three characters adds 1 of character spacing and the one blank adds 2 of word
    // spacing; the sum is then scaled by 50 %: 0.5 * 21.12 = 10.56.
    EXPECT_DOUBLE_EQ(painter.MeasureText(u"A A"), 0.5 * (16.12 + 3 + 2));
    // The word-spacing term, 0.5 * 2 = 1, is the whole difference between the two measures.
    EXPECT_DOUBLE_EQ(painter.MeasureBytes("A A"), painter.MeasureText(u"A A") - 0.5 * 2);  // no 0020 pair
    // The line height is the box top minus the box bottom at this size: 9.31 - (-2.25) = 11.56; an
    // index past the box values gives 0.
    EXPECT_DOUBLE_EQ(painter.LineHeight(), (931 + 225) / 100.0);
    EXPECT_DOUBLE_EQ(painter.FontBoxValue(2), 9.31);
    EXPECT_DOUBLE_EQ(painter.FontBoxValue(4), -2.25);
    EXPECT_EQ(painter.FontBoxValue(5), 0);
    // An ascent of 718 thousandths at 10 pt.
    EXPECT_DOUBLE_EQ(painter.FontAscent(), 7.18);
}

TEST_F(PainterTest, ShapesWriteTheirStateOnce) {
    // The first shape writes stroke colour, fill colour, width and dash; y 100 is the rectangle's
    // top, so the re operand is 100 - 20 = 80, and fill plus stroke gives B.
    painter.DrawRectangle(true, true, 10, 100, 50, 20);
    // State unchanged: the line writes only its path.
    painter.DrawLine(0, 0, 10, 10);
    // A negative width is written as 2, and a width change rewrites the whole line state (miter
    // limit, width, cap, join) together with the dash.
    painter.SetLineWidth(-2);
    // A gap of 0.05 leaves the dash solid.
    painter.SetDash(3, 0.05);
    painter.DrawLine(0, 0, 10, 10);
    painter.SetDash(3, 2);
    painter.DrawLine(0, 0, 10, 10);
    EXPECT_EQ(painter.GetContent(),
              "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 80 50 20 re\nB\n"
              "0 0 m 10 10 l S\n"
              "10 M 2 w 0 J 0 j\n[] 0 d\n0 0 m 10 10 l S\n"
              "[ 3 2 ] 0 d\n0 0 m 10 10 l S\n");
}

TEST_F(PainterTest, PathsCirclesAndRoundedRectangles) {
    painter.EndPath(true, false);  // no path: nothing
    EXPECT_EQ(painter.GetContent(), "\n");
    painter.MoveTo(1, 2);
    painter.LineTo(3, 4);
    painter.ClosePath();
    // With neither fill nor stroke the path ends with n; the state goes in before the first path
    // operator.
    painter.EndPath(false, false);
    EXPECT_EQ(painter.GetContent(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n1 2 m\n3 4 l\nh\nn\n");

    TPDFPainter circle;
    // A filled, unstroked circle writes only the fill colour and four Bézier quarters whose
    // control points lie 5.5228, 0.55228 times the radius 10, from each end point.
    circle.DrawCircle(true, false, 0, 0, 10);
    EXPECT_EQ(circle.GetContent(),
              "1 1 1 rg\n-10 0 m\n-10 -5.5228 -5.5228 -10 0 -10 c\n5.5228 -10 10 -5.5228 10 0 c\n"
              "10 5.5228 5.5228 10 0 10 c\n-5.5228 10 -10 5.5228 -10 0 c\nf\n");

    TPDFPainter rounded;
    // Top y 10 and height 10 put the bottom at 0, so the path starts at (0, 2), one radius above
    // the corner; the stroke-only shape still writes both colours.
    rounded.DrawRoundedRectangle(false, true, 0, 10, 20, 10, 2);
    const std::string text = rounded.GetContent();
    EXPECT_EQ(text.rfind("0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n0 2 m\n", 0), 0U);
    EXPECT_TRUE(text.ends_with("0 2 l\nS\n"));
    rounded.DrawRoundedRectangle(false, true, 0, 10, 20, 10, 2);  // the colours again, not the dash
    EXPECT_NE(text.size(), rounded.GetContent().size());
    // 28 characters cover both colours, the width and the next moveto, with no dash operator
    // between them.
    EXPECT_EQ(rounded.GetContent().substr(text.size(), 28), "0 0 0 RG\n1 1 1 rg\n1 w\n0 2 m\n");
}

TEST_F(PainterTest, RotateCapturedPageAndFlush) {
    int flushes = 0;
    painter.SetFlushCallback([&](TPDFPainter&) { ++flushes; });
    // Rotation by 90 about (100, 0) writes cos, sin, -sin, cos and then the translation; it does
    // not run the flush callback.
    painter.Rotate(100, 0, 90);
    EXPECT_EQ(painter.GetContent(), "0 1 -1 0  100 0 \ncm\n");
    EXPECT_EQ(flushes, 0);

    TPDFPainter p;
    // y is the picture's top, so 700 - 20 = 680; the outer matrix carries 10 times the net scale
    // and the inner 0.1 undoes that factor, a net 1 here.
    p.DrawCapturedPage({"FennicField0123abcd", 200, 20, 0, 0}, 100, 700, 200, 20);
    EXPECT_EQ(p.GetContent(), "q\n10 0 0 10 100 680 cm\n0.1 0 0 0.1 0 0 cm\n/FennicField0123abcd Do\nQ\n");
    TPDFPainter scaled;
    scaled.SetFlushCallback([&](TPDFPainter&) { ++flushes; });
    scaled.DrawCapturedPage({"X", 100, 50, 0, 0}, 0, 100, 200, 100);
    // Drawing at twice the size doubles the outer factor to 20, and y 100 - 100 = 0.
    EXPECT_EQ(scaled.GetContent(), "q\n20 0 0 20 0 0 cm\n0.1 0 0 0.1 0 0 cm\n/X Do\nQ\n");
    // Only this painter has run a drawing with a callback set, so its DrawCapturedPage is the one
    // flush.
    EXPECT_EQ(flushes, 1);
    TPDFPainter coarse;
    coarse.SetPrecision(0);
    coarse.DrawCapturedPage({"X", 100, 50, 0, 0}, 0, 100, 200, 100);
    // With no decimals the inner 0.1 factors round to 0.
    EXPECT_NE(coarse.GetContent().find("\n0 0 0 0 0 0 cm\n"), std::string::npos);
}

TEST_F(PainterTest, UnderlineAndHighlightDecorateTheTextAndRestoreState) {
    painter.SetFont(&helv, 10);
    painter.SetUnderlineStyle(1);
    painter.SetHighlightStyle(1);
    // The highlight box: x 10 - 0.5, width 13.34 + 1 for two A's at 6.67, bottom 100 - 2.25 from
    // the box bottom, height the line height 11.56.
    painter.DrawText(u"AA", 10, 100);
    const std::string text = painter.GetContent();
    // Highlight: the line's box in the highlight colour before the text.
    EXPECT_NE(text.find("0.5 0.5 0.5 rg\n"), std::string::npos);
    EXPECT_NE(text.find("9.5 97.75 14.34 11.56 re\nf\n"), std::string::npos);
    // The filled box comes before the text object, so the text is drawn over it.
    EXPECT_LT(text.find("re\nf\n"), text.find("BT\n"));
    // Underline at 12.5 % of the size below the baseline, 6.25 % thick.
    EXPECT_NE(text.find("10 M 0.625 w 0 J 0 j\n[] 0 d\n10 98.75 m 23.34 98.75 l S\n"), std::string::npos);
    // After the decorated text, a line writes stroke colour, width 1 and dash again; no fill
    // colour, as a line does not fill.
    painter.DrawLine(0, 0, 1, 1);
    EXPECT_TRUE(painter.GetContent().ends_with("l S\n0 0 0 RG\n1 w\n[] 0 d\n0 0 m 1 1 l S\n"));
}

TEST(PainterRenderMode, StrokingModesWriteStrokeState) {
    TPDFFont helv("Helv");
    helv.ApplyStandardFont("Helvetica", 5);
    TPDFPainter painter;
    painter.SetFont(&helv, 10);
    painter.SetRenderMode(9);  // out of range: fill
    painter.DrawText(u"a", 0, 0);
    // rfind at position 0 checks that the content starts with the fill mode and font.
    EXPECT_EQ(painter.GetContent().rfind("0 Tr\n/Helv", 0), 0U);
    painter.SetRenderMode(1);
    painter.DrawText(u"a", 0, 0);
    // A stroking mode also needs the stroke colour, width and dash, written between ET and BT with
    // the new mode.
    EXPECT_NE(painter.GetContent().find("ET\n1 Tr\n0 0 0 RG\n1 w\n[] 0 d\nBT\n"), std::string::npos);
}

}  // namespace
}  // namespace pdf
