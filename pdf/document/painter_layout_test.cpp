#include <gtest/gtest.h>

#include "pdf/document/font.h"
#include "pdf/document/painter.h"

namespace pdf {
namespace {

class LayoutTest : public ::testing::Test {
  protected:
    LayoutTest() {
        courier.ApplyStandardFont("Courier", 1);
        helv.ApplyStandardFont("Helvetica", 5);
        painter.SetFont(&courier, 10);  // 6 pt per character
    }
    std::vector<std::u16string> Wrap(std::u16string_view text, double width,
                                     std::u16string_view separator = u"\r\n") {
        painter.WrapText(text, lines, flags, separator, width);
        std::vector<std::u16string> out;
        for (const auto& l : lines) {
            out.push_back(l.text);
        }
        return out;
    }
    std::size_t Count(std::string_view needle) const {
        const std::string text = painter.GetContent();
        std::size_t n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }

    TPDFFont courier{"Cour"};
    TPDFFont helv{"Helv"};
    TPDFPainter painter;
    TPDFTextLines lines;
    TPDFTextBlockFlags flags;
};

TEST_F(LayoutTest, WrapTextTokensAndBreaks) {
    using V = std::vector<std::u16string>;
    struct Case {
        std::u16string text;
        double width;
        V expected;
    } cases[] = {
        {u"abc def", 100, V{u"abc def"}},
        {u"abc def", 20, V{u"abc", u"def"}},
        {u"a;b c", 13, V{u"a;", u"b", u"c"}},  // ";" ends a token when a blank follows
        {u"a;b", 13, V{u"a;", u"b"}},          // no blank: one token, cut to fit
        {u";b c", 12, V{u";b", u"c"}},         // never at the first character
        {u"abc\r\n", 100, V{u"abc"}},          // no empty last line
        {u"abc\r\n\r\ndef", 100, V{u"abc", u"", u"def"}},
        {u"abcdefgh ij", 30, V{u"abcde", u"fgh", u"ij"}},
        {u"", 30, V{}},
        {u"  lead", 100, V{u"lead"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wrap(c.text, c.width), c.expected) << std::string(c.text.begin(), c.text.end());
    }
    Wrap(u"abc def", 100);
    EXPECT_EQ(lines[0].word_count, 2);
    Wrap(u"abcdefgh ij", 30);
    EXPECT_EQ(flags[0].split_flag, 1);
    EXPECT_EQ(flags[1].split_flag, 0);
    Wrap(u"abc\r\n\r\ndef", 100);
    EXPECT_EQ(flags[0].break_flag, 1);
    EXPECT_EQ(flags[1].break_flag, 1);
    EXPECT_EQ(flags[1].word_count, 0);
    EXPECT_EQ(flags[2].break_flag, 0);
    // A character wider than the box still gets a line of its own.
    EXPECT_EQ(Wrap(u"ab", 1), (V{u"a", u"b"}));
}

TEST_F(LayoutTest, LongWordsAndLongLinesWrap) {
    // A value without blanks is cut into lines of the box's width; each cut measures the rest
    // of the word only once, so a long value does not stall the fitting loop that re-wraps it.
    const std::u16string word(20000, u'x');
    Wrap(word, 60);  // ten 6 pt characters per line
    ASSERT_EQ(lines.size(), 2000U);
    EXPECT_EQ(lines.front().text, std::u16string(10, u'x'));
    EXPECT_EQ(flags.front().split_flag, 1);
    EXPECT_EQ(flags.back().split_flag, 0);  // the last ten fit without a cut

    // Many words on one wide line.
    std::u16string words;
    for (int i = 0; i < 20000; ++i) {
        words += u"abcd ";
    }
    Wrap(words, 1e9);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].word_count, 20001);  // the trailing blank counts as a word break

    // Negative character spacing: every prefix is measured (each character adds 6 - 1 pt).
    painter.SetCharSpacing(-1);
    EXPECT_EQ(Wrap(u"abcdefgh", 30), (std::vector<std::u16string>{u"abcde", u"fgh"}));
}

TEST_F(LayoutTest, BlockHeight) {
    const double lh = painter.LineHeight();
    EXPECT_DOUBLE_EQ(painter.TextBlockHeight(u"abc def", u"\r\n", 20), 2 * lh);
    painter.SetLeading(3);
    EXPECT_DOUBLE_EQ(painter.TextBlockHeight(u"abc def", u"\r\n", 20), 2 * lh + 3);
    EXPECT_DOUBLE_EQ(painter.TextBlockHeight(u"", u"\r\n", 20), 0);
}

TEST_F(LayoutTest, DrawTextBlockPlacesAndClipsLines) {
    // Top alignment: the first baseline one font-box top below the box's top.
    const int drawn = painter.DrawTextBlock(u"abc def ghi", 1, 10, 100, 20, 1000, u"\r\n");
    EXPECT_EQ(drawn, 3);
    const double step = painter.LineHeight();
    // Baseline 100 - 8.05; the matrix sits one step above it for the first "'".
    EXPECT_NE(painter.GetContent().find("1 0 0 1 10 102.5 Tm\n"), std::string::npos);
    EXPECT_NE(painter.GetContent().find("10.55 TL\n(abc)'\n(def)'\n(ghi)'\nET\n"), std::string::npos);

    TPDFPainter single;
    single.SetFont(&courier, 10);
    EXPECT_EQ(single.DrawTextBlock(u"abc def ghi", 4, 0, 100, 20, 1000, u"\r\n"), 1);
    EXPECT_NE(single.GetContent().find("(abc)'\nET\n"), std::string::npos);

    // A box of two lines keeps two.
    TPDFPainter clipped;
    clipped.SetFont(&courier, 10);
    EXPECT_EQ(clipped.DrawTextBlock(u"abc def ghi", 1, 0, 100, 20, 2 * step + 1, u"\r\n"), 2);

    TPDFPainter empty;
    empty.SetFont(&courier, 10);
    EXPECT_EQ(empty.DrawTextBlock(u"", 0, 0, 100, 20, 100, u"\r\n"), 0);
    EXPECT_EQ(empty.GetContent(), "\n");
}

TEST_F(LayoutTest, JustificationModes) {
    // Lines "aa bb" (30 pt) in a box of 40: Tw = (40 - 30) / 1 word gap = 10.
    struct Case {
        std::uint8_t alignment;
        std::u16string text;
        const char* lines;
    } cases[] = {
        // The last line of a paragraph stays, and so does a line before a break.
        {TPDFPainter::kAlignJustify, u"aa bb cc dd", "10 Tw\n(aa bb)'\n0 Tw\n(cc dd)'\nET\n"},
        {TPDFPainter::kAlignJustify, u"aa bb\r\ncc dd", "TL\n(aa bb)'\n(cc dd)'\nET\n"},
        {TPDFPainter::kAlignJustifyAll, u"aa bb\r\ncc dd", "10 Tw\n(aa bb)'\n(cc dd)'\nET\n"},
        {TPDFPainter::kAlignJustifyNoBreak, u"aa bb cc dd", "10 Tw\n(aa bb)'\n(cc dd)'\nET\n"},
        {TPDFPainter::kAlignJustifyNoBreak, u"aa bb\r\ncc dd", "TL\n(aa bb)'\n10 Tw\n(cc dd)'\nET\n"},
    };
    for (const auto& c : cases) {
        TPDFPainter p;
        p.SetFont(&courier, 10);
        p.SetAlignment(c.alignment);
        p.DrawWrappedText(c.text, u"\r\n", 0, 100, 40);
        EXPECT_NE(p.GetContent().find(c.lines), std::string::npos) << int(c.alignment) << "\n"
                                                                   << p.GetContent();
        // Justify-all modes leave the spacing state to be written again before the next text.
        p.DrawText(u"x", 0, 0);
        const bool rewritten = p.GetContent().ends_with("0 Tw 0 Tc\nBT\n1 0 0 1 0 0 Tm\n(x)Tj\nET\n");
        EXPECT_EQ(rewritten, c.alignment != TPDFPainter::kAlignJustify) << int(c.alignment);
    }
    // A single long word is spread over its characters with Tc.
    TPDFPainter p;
    p.SetFont(&courier, 10);
    p.SetAlignment(TPDFPainter::kAlignJustifyAll);
    p.DrawWrappedText(u"abcde", u"\r\n", 0, 100, 34);
    EXPECT_NE(p.GetContent().find("1 Tc\n(abcde)'\n"), std::string::npos);
}

TEST_F(LayoutTest, CentredAndRightLinesGetTheirOwnMatrix) {
    painter.SetAlignment(TPDFPainter::kAlignRight);
    painter.DrawWrappedText(u"ab abcd", u"\r\n", 0, 100, 30);
    EXPECT_NE(painter.GetContent().find("1 0 0 1 18 100 Tm\n(ab)Tj\n1 0 0 1 6 89.45 Tm\n(abcd)Tj\n"),
              std::string::npos);
    TPDFPainter centre;
    centre.SetFont(&courier, 10);
    centre.SetAlignment(TPDFPainter::kAlignCentre);
    centre.DrawTextLines(u"\r\n", u"ab\r\nabcd", 30, {}, 100, 50);
    EXPECT_NE(centre.GetContent().find("1 0 0 1 44 100 Tm\n(ab)Tj\n1 0 0 1 38 89.45 Tm\n(abcd)Tj\n"),
              std::string::npos);
}

TEST_F(LayoutTest, CombCellsAndFitting) {
    struct Case {
        std::uint8_t alignment;
        const char* first_cell_x;
    } cases[] = {{TPDFPainter::kAlignRight, "1 0 0 1 68.5 "},
                 {TPDFPainter::kAlignLeft, "1 0 0 1 8.5 "},
                 {TPDFPainter::kAlignCentre, "1 0 0 1 8.5 "}};
    for (const auto& c : cases) {
        TPDFPainter p;
        p.SetFont(&courier, 5);  // 3 pt per character, cells of 20
        p.SetAlignment(c.alignment);
        p.DrawCombText(u"12", 5, 0, 20, 100, 20);
        EXPECT_NE(p.GetContent().find(c.first_cell_x), std::string::npos) << p.GetContent();
        EXPECT_EQ(p.Alignment(), c.alignment);
        EXPECT_EQ(p.FontSize(), 5);
    }

    // Fitting: the size found fits the box, the font size comes back afterwards.
    painter.SetFont(&helv, 12);
    painter.FitTextInBox(u"Some words that need wrapping", 1, 0, 100, 60, 30, u"\r\n");
    EXPECT_EQ(painter.FontSize(), 12);
    const std::string text = painter.GetContent();
    const auto tf = text.find("/Helv ");
    ASSERT_NE(tf, std::string::npos);
    const double fitted = std::stod(text.substr(tf + 6));
    EXPECT_LT(fitted, 12);
    EXPECT_GT(fitted, 3);

    // One line: the pre-pass ends although the text fits at once.
    TPDFPainter one;
    one.SetFont(&helv, 10);
    one.FitTextInBox(u"Hi", 1003, 0, 100, 500, 40, u"\r\n");
    EXPECT_NE(one.GetContent().find("(Hi)'"), std::string::npos);

    // A text that never fits is drawn at the smallest size tried.
    TPDFPainter never;
    never.SetFont(&helv, 10);
    never.FitTextInBox(u"Hi", 4, 0, 100, 50, 0, u"\r\n");
    EXPECT_NE(never.GetContent().find("/Helv 0 Tf"), std::string::npos);
}

TEST_F(LayoutTest, StateSaveResetRestore) {
    painter.SetTextColor(1, 0, 0);
    painter.SetAlignment(2);
    painter.SetWordSpacing(3);
    painter.SetUnderlineStyle(1);
    const TPDFPainterTextState saved = painter.SaveState();
    painter.ResetTextState();
    EXPECT_EQ(painter.Alignment(), 0);
    EXPECT_EQ(painter.WordSpacing(), 0);
    painter.DrawText(u"a", 0, 0);
    EXPECT_NE(painter.GetContent().find("0 0 0 rg\n100 Tz\n0 Ts\n0 Tc 0 Tw\n"), std::string::npos);
    painter.RestoreState(saved);
    EXPECT_EQ(painter.Alignment(), 2);
    EXPECT_EQ(painter.WordSpacing(), 3);
    painter.DrawText(u"a", 10, 0);
    EXPECT_NE(painter.GetContent().find("1 0 0 rg\n100 Tz\n0 Ts\n0 Tc 3 Tw\n"), std::string::npos);
}

}  // namespace
}  // namespace pdf
