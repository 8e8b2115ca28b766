#include "pdf/document/html_textbox.h"

#include <gtest/gtest.h>

#include "pdf/document/font.h"

namespace pdf {
namespace {

class HtmlTextBoxTest : public ::testing::Test {
  protected:
    HtmlTextBoxTest() {
        regular.ApplyStandardFont("Helvetica", 5);
        bold.ApplyStandardFont("Helvetica-Bold", 6);
        italic.ApplyStandardFont("Helvetica-Oblique", 8);
        painter.SetFont(&regular, 10);
        painter.SetTextBoxFont(0, &regular);
        painter.SetTextBoxFont(1, &bold);
        painter.SetTextBoxFont(2, &italic);
    }
    std::string Draw(std::u16string_view html, double width = 300) {
        painter.DrawHTMLText(html, 50, 700, width);
        return painter.GetContent();
    }

    TPDFFont regular{"Helv"};
    TPDFFont bold{"HeBo"};
    TPDFFont italic{"HeOb"};
    TPDFPainter painter;
};

TEST_F(HtmlTextBoxTest, StylesFontsAndEntities) {
    const std::string text = Draw(u"Lista <b>civica</b> &amp; <i>altro</i>&#33;");
    // Baseline the highest font-box top of the line (bold: 9.62) below the box's top; words
    // placed one after the other.
    EXPECT_NE(text.find("1 0 0 1 50 690.38 Tm\n(Lista)Tj\n"), std::string::npos);
    EXPECT_NE(text.find("1 0 0 1 73.9 690.38 Tm\n(civica)Tj\n"), std::string::npos);
    EXPECT_NE(text.find("/HeBo 10 Tf\n"), std::string::npos);
    EXPECT_NE(text.find("(civica)Tj"), std::string::npos);
    EXPECT_NE(text.find("(&)Tj"), std::string::npos);
    EXPECT_NE(text.find("/HeOb 10 Tf\n"), std::string::npos);
    EXPECT_NE(text.find("1 0 0 1 133.38 690.38 Tm\n(!)Tj"), std::string::npos);  // no blank before it
    EXPECT_EQ(painter.Font(), &regular);  // the painter's font comes back
    EXPECT_EQ(painter.FontSize(), 10);
}

TEST_F(HtmlTextBoxTest, BreaksWrappingAndAlignment) {
    std::string text = Draw(u"uno<br>due<p>tre</p>");
    // Lines one line height (11.56) apart.
    EXPECT_NE(text.find("1 0 0 1 50 690.69 Tm\n(uno)Tj"), std::string::npos);
    EXPECT_NE(text.find("1 0 0 1 50 679.13 Tm\n(due)Tj"), std::string::npos);
    EXPECT_NE(text.find("1 0 0 1 50 667.57 Tm\n(tre)Tj"), std::string::npos);

    // Words that do not fit go to the next line.
    TPDFPainter narrow;
    narrow.SetFont(&regular, 10);
    narrow.DrawHTMLText(u"aaaa bbbb", 0, 100, 30);
    EXPECT_NE(
        narrow.GetContent().find("BT\n1 0 0 1 0 90.69 Tm\n(aaaa)Tj\n1 0 0 1 0 79.13 Tm\n(bbbb)Tj\nET\n"),
        std::string::npos);

    TPDFPainter centre;
    centre.SetFont(&regular, 10);
    centre.SetAlignment(TPDFPainter::kAlignCentre);
    centre.DrawHTMLText(u"AA", 0, 100, 100);  // 13.34 wide
    EXPECT_NE(centre.GetContent().find("1 0 0 1 43.33 90.69 Tm\n(AA)Tj"), std::string::npos);
    EXPECT_EQ(centre.Alignment(), TPDFPainter::kAlignCentre);
}

TEST_F(HtmlTextBoxTest, ColoursSizesClassesAndDecoration) {
    painter.AddTextBoxStyle("nome", "color:#FF0000; font-weight:bold; font-size:12");
    const std::string text = Draw(
        u"<span class=\"nome\">Rossi</span> <font color=\"blue\" size=\"8\">x</font> "
        u"<u>sotto</u> <span style=\"text-decoration:line-through\">via</span>");
    EXPECT_NE(text.find("/HeBo 12 Tf\n1 0 0 rg\n"), std::string::npos);
    EXPECT_NE(text.find("/Helv 8 Tf\n0 0 1 rg\n"), std::string::npos);
    // The underline and the strike-through are lines under and through their words.
    EXPECT_NE(text.find("(sotto)Tj\nET\n0 0 0 RG\n"), std::string::npos);
    EXPECT_NE(text.find("(via)Tj\nET\n"), std::string::npos);
    EXPECT_GE(std::count(text.begin(), text.end(), 'S'), 2);
}

TEST_F(HtmlTextBoxTest, HostileMarkupStaysBounded) {
    std::u16string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += u"<b><i>";
    }
    deep += u"x</b></b></span>&#999999999;&bogus; <unclosed";
    const std::string text = Draw(deep);
    EXPECT_NE(text.find("(x)Tj"), std::string::npos);
    // A long run of "&" without ";" is plain text, read in one pass (it was searched to its
    // end once per character, beyond any test timeout at this length).
    TPDFPainter amp;
    amp.SetFont(&regular, 10);
    amp.DrawHTMLText(std::u16string(4000000, u'&') + u"&amp;", 0, 700, 100);
    EXPECT_NE(amp.GetContent().find("&&&)Tj"), std::string::npos);
    TPDFPainter none;  // no font anywhere: nothing drawn
    none.DrawHTMLText(u"text", 0, 0, 100);
    EXPECT_EQ(none.GetContent(), "\n");
}

}  // namespace
}  // namespace pdf
