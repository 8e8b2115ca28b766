// The fragment rewriter: tables merged into the report's, words renumbered, document groups
// dropped, pictures copied, table words adapted inside a row.

#include "rtfreport/rtfstream.h"

#include <gtest/gtest.h>

#include "rtfreport/basertfreport.h"
#include "rtfreport/ovrrtf.h"

namespace rtf {
namespace {

struct Fragment {
    TTovrBaseRTFReport report;
    MemoryStream out;
    Fragment() {
        report.FontList = {"{\\f0\\fswiss Arial;}", "{\\f1\\froman Times;}"};
        report.ColorList = {";", "\\red255\\green0\\blue0;"};
        report.StyleList = {"{\\s0 Normal;}"};
    }
    std::string Insert(std::string_view rtf, bool keep = true) {
        out.Clear();
        if (keep) {
            InsertRTFText(report, out, rtf);
        } else {
            InsertRTFTextInline(report, out, rtf);
        }
        return out.Data();
    }
};

TEST(FragmentRewriter, FontsAreMergedAndRenumbered) {
    Fragment f;
    EXPECT_EQ(f.Insert("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fmodern Courier;}}"
                       "\\plain\\f0 a\\f1 b}"),
              "{\\plain\\f1\\f1 a\\f2 b}");
    EXPECT_EQ(f.report.FontList, (std::vector<std::string>{"{\\f0\\fswiss Arial;}", "{\\f1\\froman Times;}",
                                                           "{\\f2\\fmodern Courier;}"}));
}

TEST(FragmentRewriter, EqualColourTableAddsNothing) {
    Fragment f;
    EXPECT_EQ(f.Insert("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red}"), "{\\cf1 red}");
    EXPECT_EQ(f.report.ColorList.size(), 2U);
    EXPECT_EQ(f.Insert("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\\cf1 b\\cf2 r}"),
              "{\\cf2 b\\cf1 r}");
    EXPECT_EQ(f.report.ColorList.back(), "\\red0\\green0\\blue255;");
}

TEST(FragmentRewriter, StylesAreMergedAndRemapped) {
    Fragment f;
    EXPECT_EQ(f.Insert("{\\rtf1{\\fonttbl{\\f0\\fmodern Courier;}}{\\stylesheet{\\s0 Normal;}"
                       "{\\s1\\f0\\sbasedon0\\snext1 Code;}}\\s1 x}"),
              "{\\s1 x}");
    EXPECT_EQ(f.report.StyleList,
              (std::vector<std::string>{"{\\s0 Normal;}", "{\\s1\\f2\\sbasedon0\\snext1 Code;}"}));
}

TEST(FragmentRewriter, WordsAndGroups) {
    struct Case {
        const char* fragment;
        const char* expected;
    };
    const Case cases[] = {
        // The header's words and the document groups do not reach the report; a dropped word
        // followed by a blank leaves a carriage return, which readers ignore.
        {"{\\rtf1\\ansi{\\info{\\title T}}{\\header h}{\\*\\generator G;}text\\par }", "{text\\par }"},
        // Pictures are copied byte for byte.
        {"{\\rtf1 {\\pict\\pngblip 89504e47}}", "{\r{\\pict\\pngblip 89504e47}}"},
        // Words in capitals are found; words missing from the table are dropped.
        {"{\\rtf1 \\B bold\\sect x}", "{\r\\B bold\rx}"},
        // Without a font table \plain names no font.
        {"{\\rtf1 \\plain x}", "{\r\\plain\\f x}"},
        // A backslash before a line break ends the insertion there.
        {"{\\rtf1 a\\\nb}", "{\ra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        Fragment f;
        f.report.FontList.clear();
        EXPECT_EQ(f.Insert(c.fragment), c.expected);
    }
}

TEST(FragmentRewriter, InlineFormDropsTheLastParagraphBreak) {
    Fragment f;
    EXPECT_EQ(f.Insert("{\\rtf1 one\\par two\\par }", false), "{\rone\\par two\r\r\r\r\r}");
    // A break without a blank after it: only its four letters go, the brace stays.
    EXPECT_EQ(f.Insert("{\\rtf1 one\\par}", false), "{\rone\r\r\r\r}");
}

TEST(FragmentRewriter, InsideATableRow) {
    Fragment f;
    f.report.InTable = true;
    EXPECT_EQ(f.Insert("{\\rtf1 \\trowd\\cellx100\\pard\\intbl a\\cell\\row}"), "{\r\\pard\\intbl\ra\\line}");
    f.report.InTable = false;
    EXPECT_EQ(f.Insert("{\\rtf1 \\trowd\\cellx100\\pard\\intbl a\\cell\\row}"),
              "{\r\\trowd\\cellx100\\pard\\intbl a\\cell\\row}");
}

// FRTF in a template: the fragment's fonts join the report's table in the result.
TEST(FragmentRewriter, ThroughTheReport) {
    TTovrRTF r;
    r.SetDisableControls(false);
    r.AddStringVariable("FRAG", "{\\rtf1{\\fonttbl{\\f0\\fmodern Courier;}}\\f0 code\\par }");
    r.SetTemplateBytes("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\\\FRTF(FRAG)\\\\}");
    MemoryStream out;
    r.RunToStream({}, out);
    EXPECT_EQ(out.Data(), "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fmodern Courier;}}{\\f1 code\r\r\r\r\r}}");
}

}  // namespace
}  // namespace rtf
