// The form's field list, names, kinds, values and deletion over small hand-written files,
// including field trees that lead back into themselves.
#include "pdf/document/form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/document/font.h"
#include "testsupport/pdf_builder.h"

namespace pdf {
namespace {

// A file of the given numbered object bodies (object 1 is the catalog) with a correct table.
std::string MakePdf(const std::map<int, std::string>& objects) {
    // The trailer entry /Root 1 0 R makes object 1 the catalog, so every caller has to supply one;
    // LoadForm does.
    return testsupport::ClassicPdf(testsupport::PdfObjects(objects), "/Root 1 0 R", "%PDF-1.7\n");
}

// The document is declared before the form, so the form is destroyed first and never outlives the
// objects it points into. The pair lives on the heap, so the reference to doc captured by
// OnNewObject stays valid when the pointer is moved.
struct Loaded {
    TPDFDocument doc;
    TPDFForm form;
};

// Loads the objects; object 2 is the AcroForm dictionary, 90 an empty pages root.
std::unique_ptr<Loaded> LoadForm(std::map<int, std::string> objects) {
    // emplace leaves an existing key alone, so a test that supplies its own object 1 or 90 keeps
    // it.
    objects.emplace(1, "<< /Type /Catalog /AcroForm 2 0 R /Pages 90 0 R >>");
    objects.emplace(90, "<< /Type /Pages /Kids [] /Count 0 >>");
    auto loaded = std::make_unique<Loaded>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_EQ(loaded->doc.LoadFromBytes(MakePdf(objects), u""), TPDFDocument::kLoaded);
    // The cast assumes object 2 is a dictionary, which every caller in this file supplies.
    auto* acroForm = static_cast<TPDFDictionary*>(loaded->doc.RootDictionary()->GetValue("AcroForm", true));
    // Objects the form creates are handed to the document to register. The XFA and font tests
    // later resolve such objects through doc by number. The handler is set before LoadFromAcroForm
    // so it is already in place during the load.
    loaded->form.OnNewObject = [&doc = loaded->doc](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                                    std::int32_t& generation) {
        doc.RegisterNewObject(object, number, generation);
    };
    loaded->form.LoadFromAcroForm(acroForm);
    return loaded;
}

std::string Entry(const TPDFField& field, std::string_view key) {
    const TPDFObject* value = field.Dictionary()->GetValue(key, true);
    return value != nullptr ? value->SaveToString() : std::string("<none>");
}

// Reads object `number` straight from the document rather than through a field, so it shows what
// the form actually wrote. The object must be a dictionary.
std::string Entry(TPDFDocument& doc, int number, std::string_view key) {
    const auto* dict = static_cast<TPDFDictionary*>(doc.ResolveObject(number));
    const TPDFObject* value = dict->GetValue(key, true);
    return value != nullptr ? value->SaveToString() : std::string("<none>");
}

// The form's flat list in its own order, as pairs of full name and kind.
std::vector<std::pair<std::u16string, int>> Listing(const TPDFForm& form) {
    std::vector<std::pair<std::u16string, int>> out;
    for (int i = 0; i < form.FieldCount(); ++i) {
        out.emplace_back(form.Field(i)->FullName(), form.Field(i)->Kind());
    }
    return out;
}

TEST(FormTree, NonTerminalNodeComesBeforeItsKidsAndEachLevelIsSetOnItsOwn) {
    auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                       {3, "<< /FT /Tx /T (C1) /Kids [4 0 R 5 0 R 6 0 R] /Parent 2 0 R >>"},
                       {4, "<< /T (1) /Parent 3 0 R >>"},
                       {5, "<< /T (2) /Parent 3 0 R >>"},
                       {6, "<< /T (3) /Parent 3 0 R >>"}});
    using L = std::vector<std::pair<std::u16string, int>>;
    // C1 has kids, which gives it kind 7. Its kids have no /FT of their own, so they inherit /Tx
    // (kind 1). Their full names join the parent's /T and their own with a dot.
    EXPECT_EQ(Listing(f->form), (L{{u"C1", 7}, {u"C1.1", 1}, {u"C1.2", 1}, {u"C1.3", 1}}));
    // A top-level field loses a stray /Parent.
    EXPECT_EQ(Entry(*f->form.Field(0), "Parent"), "<none>");

    // Setting a kid writes /V only into that kid's dictionary (object 5); its sibling and its
    // parent stay without one.
    EXPECT_TRUE(f->form.SetValueByName(u"C1.2", u"due"));
    EXPECT_EQ(Entry(f->doc, 5, "V"), "(due)");
    EXPECT_EQ(Entry(f->doc, 4, "V"), "<none>");
    EXPECT_EQ(Entry(f->doc, 3, "V"), "<none>");
    // The kids inherit the parent's value until they have their own.
    EXPECT_TRUE(f->form.SetValueByName(u"C1", u"tutti"));
    // Field(1) is C1.1 (object 4), which has no /V and so reads the parent's. Field(2) is C1.2 and
    // keeps its own.
    EXPECT_EQ(Entry(f->doc, 3, "V"), "(tutti)");
    EXPECT_EQ(f->form.Field(1)->GetValue(), u"tutti");
    EXPECT_EQ(f->form.Field(2)->GetValue(), u"due");
    EXPECT_FALSE(f->form.SetValueByName(u"c1.2", u"x"));  // names are case-sensitive
}

TEST(FormTree, KindsFollowTypeAndFlagsInheritedThroughParent) {
    struct Case {
        const char* field;
        int kind;
    };
    // Each case is the whole of object 3's extra entries. 99999999999 does not fit in 32 bits;
    // saturated to 0x7FFFFFFF it carries both the 32768 and the 65536 bits, and kind 2 shows that
    // the 65536 bit is tested first. The parent's /Ff 49152 is 32768 + 16384, so it carries the
    // 32768 bit and gives kind 4, like the plain 32768 case. The string (Tx) is not a type name,
    // hence kind 0.
    const Case cases[] = {
        {"/FT /Tx", 1},
        {"/FT /Btn /Ff 65536", 2},
        {"/FT /Btn", 3},
        {"/FT /Btn /Ff 32768", 4},
        {"/FT /Ch", 5},
        {"/FT /Sig", 6},
        {"/FT (Tx)", 0},
        {"", 0},
        {"/FT /Btn /Ff 99999999999", 2},  // checked conversion: saturates to 0x7FFFFFFF
        {"/Parent 4 0 R", 4},             // /FT and /Ff from the parent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case gets a fresh document, so no case sees another's changes.
        auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                           {3, std::string("<< /T (a) ") + c.field + " >>"},
                           {4, "<< /FT /Btn /Ff 49152 >>"}});
        ASSERT_EQ(f->form.FieldCount(), 1);
        EXPECT_EQ(f->form.Field(0)->Kind(), c.kind);
    }
}

TEST(FormTree, CheckBoxWithRadioWidgetsIsARadioGroupAndItsWidgetsAreNotListed) {
    auto f = LoadForm({{2, "<< /Fields [3 0 R 6 0 R] >>"},
                       {3, "<< /FT /Btn /T (r) /Kids [4 0 R 5 0 R] >>"},
                       {4, "<< /Ff 32768 /Parent 3 0 R >>"},
                       {5, "<< /Ff 32768 /Parent 3 0 R >>"},
                       {6, "<< /FT /Tx /T (t) >>"}});
    using L = std::vector<std::pair<std::u16string, int>>;
    // Object 3 itself has no /Ff, but its widgets carry 32768, and that makes r kind 4. Widgets 4
    // and 5 stay out of the flat list, which therefore holds only r and t.
    EXPECT_EQ(Listing(f->form), (L{{u"r", 4}, {u"t", 1}}));
    EXPECT_TRUE(f->form.Field(0)->HasKids());
    EXPECT_EQ(f->form.Field(0)->KidCount(), 2);
    // Kid indices start at 1, so with two kids both 0 and 3 give null. An unlisted widget comes
    // back as a temporary field whose parent is the listed field.
    auto kid = f->form.Field(0)->Kid(2);
    ASSERT_NE(kid, nullptr);
    EXPECT_TRUE(kid->IsTemporary());
    EXPECT_EQ(kid->Parent(), f->form.Field(0));
    EXPECT_EQ(f->form.Field(0)->Kid(3), nullptr);
    EXPECT_EQ(f->form.Field(0)->Kid(0), nullptr);
}

TEST(FormTree, KidWithoutParentLinkInheritsFromTheNodeItWasFoundUnder) {
    auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                       {3, "<< /FT /Tx /T (a) /V (x) /Kids [4 0 R] >>"},
                       {4, "<< /Subtype /Widget >>"}});
    ASSERT_EQ(f->form.FieldCount(), 2);
    const TPDFField& kid = *f->form.Field(1);
    // Object 4 has no /Parent, /FT, /V or /T, so it inherits kind and value from object 3, the
    // node it was found under. Its empty name part leaves the full name as "a.".
    EXPECT_EQ(kid.Kind(), TPDFField::kText);
    EXPECT_EQ(kid.GetValue(), u"x");
    EXPECT_EQ(kid.FullName(), u"a.");
    EXPECT_EQ(f->form.Field(0)->Kid(1)->Kind(), TPDFField::kText);
}

TEST(FormTree, RectangleIsNormalised) {
    struct Case {
        const char* rect;
        double left, top, width, height;
    };
    // The corners are (x1 y1 x2 y2) in either order. First case: left = min(100, 50) = 50, top =
    // max(200, 20) = 200, width = 100 - 50 = 50, height = 200 - 20 = 180. [5 6] reads as (5 6 0
    // 0), giving left 0, top 6, width 5 and height 6. A string in place of the array gives all
    // zeros.
    const Case cases[] = {
        {"[100 200 50 20]", 50, 200, 50, 180},
        {"[10 (x) 30 40]", 10, 40, 20, 40},  // a non-number counts as 0
        {"(10 20 30 40)", 0, 0, 0, 0},
        {"[5 6]", 0, 6, 5, 6},  // missing corners count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        auto f = LoadForm(
            {{2, "<< /Fields [3 0 R] >>"}, {3, std::string("<< /FT /Tx /T (a) /Rect ") + c.rect + " >>"}});
        const TPDFField& field = *f->form.Field(0);
        EXPECT_DOUBLE_EQ(field.Left(), c.left);
        EXPECT_DOUBLE_EQ(field.Top(), c.top);
        EXPECT_DOUBLE_EQ(field.Width(), c.width);
        EXPECT_DOUBLE_EQ(field.Height(), c.height);
    }
}

TEST(FormTree, HostileTreesEnd) {
    // A kid that lists its own parent, a field listed twice in /Fields, a non-reference and a
    // reference to nothing: each dictionary is listed once.
    auto cyclic = LoadForm({{2, "<< /Fields [3 0 R 3 0 R (x) 99 0 R] >>"},
                            {3, "<< /FT /Tx /T (a) /Kids [4 0 R] >>"},
                            {4, "<< /T (b) /Parent 3 0 R /Kids [3 0 R 4 0 R] >>"}});
    using L = std::vector<std::pair<std::u16string, int>>;
    // Object 3 is met twice in /Fields and again as object 4's kid, and object 4 lists itself;
    // still, each is listed once. Both are kind 7, like any node with /Kids, even though each of
    // object 4's kids was already seen. (x) and 99 0 R add nothing.
    EXPECT_EQ(Listing(cyclic->form), (L{{u"a", 7}, {u"a.b", 7}}));

    // A /Parent chain that loops: inherited lookups stop.
    auto loop = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                          {3, "<< /T (a) /Kids [4 0 R] >>"},
                          {4, "<< /T (b) /Parent 5 0 R >>"},
                          {5, "<< /Parent 6 0 R >>"},
                          {6, "<< /Parent 5 0 R >>"}});
    // Neither object 3 nor the 5-6 loop holds /FT or /V, so b ends with kind 0 and an empty value.
    // What is checked is that the lookup through the loop returns.
    ASSERT_EQ(loop->form.FieldCount(), 2);
    EXPECT_EQ(loop->form.Field(1)->Kind(), 0);
    EXPECT_EQ(loop->form.Field(1)->GetValue(), u"");

    // A chain of fields far deeper than any real form: the walk is cut, the stack survives.
    std::map<int, std::string> deep{{2, "<< /Fields [3 0 R] >>"}};
    // Objects 3 to 5002 each hold the next as their only kid. The listing keeps the top field and
    // kMaxTreeDepth levels below it.
    constexpr int kDepth = 5000;
    for (int n = 3; n < 3 + kDepth; ++n) {
        deep[n] = "<< /FT /Tx /T (n) /Kids [" + std::to_string(n + 1) + " 0 R] >>";
    }
    auto chain = LoadForm(deep);
    EXPECT_EQ(chain->form.FieldCount(), TPDFField::kMaxTreeDepth + 1);
}

TEST(FormValues, DuplicateNamesAreAllSet) {
    auto f = LoadForm(
        {{2, "<< /Fields [3 0 R 4 0 R] >>"}, {3, "<< /FT /Tx /T (n) >>"}, {4, "<< /FT /Tx /T (n) >>"}});
    // Both objects are named n; a single call sets each of them and returns true.
    EXPECT_TRUE(f->form.SetValueByName(u"n", u"Perù Ω"));
    // Characters outside PDFDocEncoding make the string UTF-16 with its mark.
    EXPECT_EQ(f->form.Field(0)->GetValue(), u"Perù Ω");
    EXPECT_EQ(f->form.Field(1)->GetValue(), u"Perù Ω");
    // SaveToString wraps the string in parentheses, so the mark's two bytes follow the '('.
    EXPECT_EQ(Entry(f->doc, 3, "V").substr(0, 3), "(\xFE\xFF");
}

TEST(FormValues, ReadingValuesByKind) {
    struct Case {
        const char* field;
        std::u16string value;
    };
    // Object 7 is a stream of 10 bytes, so /V 7 0 R reads its data. For /Tx a name is not a text
    // value, while for /Btn a name is the value and a string reads as "Off". Escaped bytes in a
    // name (#C3#AC) come back as one U+FFFD each. /Ch arrays join their strings with a carriage
    // return and skip the 5. A pushbutton reads empty whatever /V holds.
    const Case cases[] = {
        {"/FT /Tx /V <FEFF00E80020>", u"\u00e8 "},
        {"/FT /Tx /V 7 0 R", u"dal flusso"},
        {"/FT /Tx /V /Name", u""},
        {"/FT /Tx /V (\xEF\xBB\xBF"
         "Citt\xC3\xA0)",
         u"Citt\u00e0"},  // a UTF-8 text string
        {"/FT /Btn /V /S#C3#AC", u"S\uFFFD\uFFFD"},
        {"/FT /Btn /V (Yes)", u"Off"},
        {"/FT /Ch /V (Citt\xC3\xA0)", u"Citt\u00e0"},     // UTF-8 as stored by older writers
        {"/FT /Ch /V <FEFF0043006900740074> ", u"Citt"},  // a PDF text string with its mark
        {"/FT /Ch /V [(a) 5 (b)]", u"a\rb"},
        {"/FT /Sig /V << /A 1 >>", u"<</A 1>>"},
        {"/FT /Btn /Ff 65536 /V (x)", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                           {3, std::string("<< /T (a) ") + c.field + " >>"},
                           {7, "<< /Length 10 >>\nstream\ndal flusso\nendstream"}});
        const std::u16string value = f->form.Field(0)->GetValue();
        // Only the /Sig case expects a dictionary. Its serialised spacing is not pinned down, so
        // the test only looks for "/A 1".
        if (c.value.rfind(u"<<", 0) == 0) {
            EXPECT_NE(value.find(u"/A 1"), std::u16string::npos);
        } else {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(FormValues, CheckBoxStatesFollowTheWidgetsAppearances) {
    // Object 8 serves as every appearance stream. Object 9 has a /Type other than XObject, which
    // the third block checks is replaced.
    const std::map<int, std::string> objects{
        {2, "<< /Fields [3 0 R 6 0 R] >>"},
        {3, "<< /FT /Btn /T (cb) /Kids [4 0 R 5 0 R] /V /Off >>"},
        {4, "<< /Parent 3 0 R /AS /Off /AP << /N << /Yes 8 0 R /Off 8 0 R >> >> >>"},
        {5, "<< /Parent 3 0 R /AS /Yes /AP << /D << /No 8 0 R >> >> >>"},
        {6, "<< /FT /Btn /T (own) /V (bad) /AP << /N << /On 8 0 R /Off 9 0 R >> >> >>"},
        {8, "<< /Length 0 >>\nstream\n\nendstream"},
        {9, "<< /Length 0 /Type /Other >>\nstream\n\nendstream"}};
    {
        auto f = LoadForm(objects);
        // Widget 4 has a Yes appearance under /N, so it is switched on. Widget 5 has no Yes
        // appearance, so its /AS goes from /Yes to /Off.
        EXPECT_TRUE(f->form.SetValueByName(u"cb", u"Yes"));
        EXPECT_EQ(Entry(f->doc, 4, "AS"), "/Yes");
        EXPECT_EQ(Entry(f->doc, 5, "AS"), "/Off");
        EXPECT_EQ(Entry(f->doc, 3, "V"), "/Yes");
        EXPECT_EQ(f->form.Field(0)->GetValue(), u"Yes");
    }
    {
        // A state no widget can show: every widget off, the value still the requested name.
        auto f = LoadForm(objects);
        EXPECT_TRUE(f->form.SetValueByName(u"cb", u"Maybe"));
        EXPECT_EQ(Entry(f->doc, 4, "AS"), "/Off");
        EXPECT_EQ(Entry(f->doc, 5, "AS"), "/Off");
        // The parent, object 3, gets /AS /Off too, though it had no /AS before.
        EXPECT_EQ(Entry(f->doc, 3, "AS"), "/Off");
        EXPECT_EQ(Entry(f->doc, 3, "V"), "/Maybe");
    }
    {
        // A field that is its own widget: /AS follows, its appearances become form XObjects, and
        // a /V that was not a name becomes one.
        auto f = LoadForm(objects);
        EXPECT_TRUE(f->form.SetValueByName(u"own", u"On"));
        EXPECT_EQ(Entry(f->doc, 6, "V"), "/On");
        EXPECT_EQ(Entry(f->doc, 6, "AS"), "/On");
        EXPECT_EQ(f->form.Field(1)->GetValue(), u"On");
        const auto* off = static_cast<TPDFStream*>(f->doc.ResolveObject(9));
        EXPECT_EQ(off->GetDictionary()->GetTypeName(), "XObject");
        EXPECT_EQ(off->GetDictionary()->GetValue("Subtype")->SaveToString(), "/Form");
    }
}

TEST(FormValues, ChoiceSelections) {
    struct Case {
        const char* flags;
        std::u16string value;
        const char* v;
        const char* i;
    };
    // The /Opt indices are: 0 Torino, 1 the pair whose first string Roma is matched, 2 the number
    // 5, 3 Milano, and 4 a reference to the UTF-8 bytes of Città. In the multi-select case the
    // value splits on line ends and empty pieces are dropped, so /V lists Roma and Milano and /I
    // is [ 1 3 ].
    const Case cases[] = {
        {"0", u"ROMA", "(Roma)", "[ 1 ]"},            // case ignored, /Opt's spelling stored
        {"0", u"Napoli\rRoma", "(Roma)", "[ 1 ]"},    // single selection takes the first found
        {"0", u"Parigi", "<none>", "<none>"},         // no match removes /V and /I
        {"262144", u"Parigi", "(Parigi)", "<none>"},  // an editable combo keeps the text
        {"2097152", u"roma\n\nMilano\0roma", "[ (Roma) (Milano) ]", "[ 1 3 ]"},
        {"2097152", u"milano", "(Milano)", "[ 3 ]"},
        {"0", u"Citt\u00e0", "(Citt\xE0)", "[ 4 ]"},  // stored as a PDF text string, not as UTF-8 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        // The /Opt item 5 is not a string: later options keep their indices.
        auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"},
                           {3, std::string("<< /FT /Ch /T (c) /Ff ") + c.flags +
                                   " /V (x) /I [0] /Opt [(Torino) [(Roma) (Capitale)] 5 (Milano) 7 0 R] >>"},
                           {7, "(Citt\xC3\xA0)"}});
        // Every case starts from /V (x) and /I [0], so each expectation shows what the set
        // replaced or removed.
        f->form.Field(0)->SetValue(std::u16string_view(c.value.data(), c.value.size()));
        EXPECT_EQ(Entry(f->doc, 3, "V"), c.v);
        EXPECT_EQ(Entry(f->doc, 3, "I"), c.i);
    }
}

TEST(FormValues, PushButtonsSignaturesAndOtherFieldsStoreNothing) {
    auto f = LoadForm({{2, "<< /Fields [3 0 R 4 0 R 5 0 R] >>"},
                       {3, "<< /FT /Btn /Ff 65536 /T (p) >>"},
                       {4, "<< /FT /Sig /T (s) >>"},
                       {5, "<< /T (o) >>"}});
    // Each set reports success even though nothing is written.
    for (const char16_t* name : {u"p", u"s", u"o"}) {
        EXPECT_TRUE(f->form.SetValueByName(name, u"x"));
    }
    for (int n : {3, 4, 5}) {
        EXPECT_EQ(Entry(f->doc, n, "V"), "<none>");
    }
}

TEST(FormValues, NeedAppearances) {
    struct Case {
        const char* entry;
        const char* after;
        bool rebuilt;
    };
    // With the entry absent or true, the set leaves /NeedAppearances true and builds no
    // appearance. With false, it stays false and OnBuildAppearance runs once for the changed
    // field.
    const Case cases[] = {{"", "true", false},
                          {"/NeedAppearances true", "true", false},
                          {"/NeedAppearances false", "false", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto f = LoadForm(
            {{2, std::string("<< /Fields [3 0 R] ") + c.entry + " >>"}, {3, "<< /FT /Tx /T (a) >>"}});
        int builds = 0;
        f->form.OnBuildAppearance = [&](TPDFField&) { ++builds; };
        f->form.SetValueByName(u"a", u"v");
        EXPECT_EQ(f->form.GetNeedAppearances(), c.after);
        EXPECT_EQ(builds, c.rebuilt ? 1 : 0);
    }
    // A form that never had the entry, and had no value set, reads "".
    auto f = LoadForm({{2, "<< /Fields [] >>"}});
    EXPECT_EQ(f->form.GetNeedAppearances(), "");
    f->form.SetNeedAppearances(false);
    EXPECT_EQ(f->form.GetNeedAppearances(), "false");
}

TEST(FormDelete, LastKidTakesItsNodeAlongAndTheDictionaryIsEmptied) {
    auto f = LoadForm({{2, "<< /Fields [3 0 R 7 0 R] /CO [5 0 R 7 0 R] >>"},
                       {3, "<< /FT /Tx /T (a) /Kids [4 0 R 6 0 R] >>"},
                       {4, "<< /T (b) /Parent 3 0 R /Kids [5 0 R] >>"},
                       {5, "<< /T (c) /Parent 4 0 R /V (x) >>"},
                       {6, "<< /T (d) /Parent 3 0 R >>"},
                       {7, "<< /FT /Tx /T (e) >>"}});
    // The flat order is a (3), a.b (4), a.b.c (5), a.d (6), e (7). Index 5 is past the end and
    // gives null.
    ASSERT_EQ(f->form.FieldCount(), 5);
    EXPECT_EQ(f->form.DeleteField(5), nullptr);
    auto deleted = f->form.DeleteField(2);  // a.b.c
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(f->form.FieldCount(), 4);
    // Later entries move down by one, so a.d goes from index 3 to index 2.
    EXPECT_EQ(f->form.Field(2)->FullName(), u"a.d");
    EXPECT_EQ(Entry(f->doc, 3, "Kids"), "[ 6 0 R ]");  // a.b lost its only kid and left a
    // Object 4 keeps an empty /Kids, object 5 is left as an empty dictionary, and 5 is dropped
    // from /CO.
    EXPECT_EQ(Entry(f->doc, 4, "Kids"), "[ ]");
    EXPECT_EQ(static_cast<TPDFDictionary*>(f->doc.ResolveObject(5))->SaveToString(), "<<\n>>\n");
    EXPECT_EQ(Entry(f->doc, 2, "CO"), "[ 7 0 R ]");

    // After the shift, e is index 3. Removing it empties /CO and leaves /Fields with only a, and
    // the returned field no longer has a reference.
    auto top = f->form.DeleteField(3);  // e
    EXPECT_EQ(Entry(f->doc, 2, "Fields"), "[ 3 0 R ]");
    EXPECT_EQ(Entry(f->doc, 2, "CO"), "[ ]");
    EXPECT_EQ(top->Reference(), nullptr);

    // Deleting a node leaves its listed kids without a dangling parent.
    auto node = f->form.DeleteField(0);
    node.reset();
    // Field(0) is now the former a.b; with a gone, its full name is just b.
    EXPECT_EQ(f->form.Field(0)->FullName(), u"b");
}

TEST(FormPages, PageNumberCountsThePagesBefore) {
    // No catalog entry leads to this tree, so page numbers come from walking /Parent links up from
    // /P. Objects 18 and 19 are each other's parent.
    const std::map<int, std::string> pages{
        {10, "<< /Type /Pages /Kids [11 0 R 12 0 R 13 0 R] /Count 5 >>"},
        {11, "<< /Type /Page /Parent 10 0 R >>"},
        {12, "<< /Type /Pages /Parent 10 0 R /Kids [14 0 R 15 0 R 16 0 R] /Count 3 >>"},
        {13, "<< /Type /Page /Parent 10 0 R >>"},
        {14, "<< /Type /Page /Parent 12 0 R >>"},
        {15, "<< /Type /Page /Parent 12 0 R >>"},
        {16, "<< /Type /Page /Parent 12 0 R >>"},
        {17, "<< /Type /Page /Parent 18 0 R >>"},
        {18, "<< /Type /Pages /Parent 19 0 R /Kids [20 0 R 17 0 R] >>"},
        {19, "<< /Type /Pages /Parent 18 0 R /Kids [21 0 R 18 0 R] >>"},
        {20, "<< /Type /Pages /Count 2147483647 >>"},
        {21, "<< /Type /Pages /Count 2147483647 >>"},
    };
    struct Case {
        const char* p;
        int page;
    };
    // For 15 0 R: page 11, then page 14 inside node 12, then 15, which gives 3. For 13 0 R: 1 +
    // the three pages of node 12 + 1 = 5. An inline dictionary gives -1. Walking up from 17 passes
    // node 20 in 18, then node 21 in 19, each counting 2147483647, before leading back to 18; the
    // sum stops at 2147483647.
    const Case cases[] = {
        {"11 0 R", 1}, {"15 0 R", 3}, {"13 0 R", 5},
        {"<< >>", -1}, {"99 0 R", 1}, {"17 0 R", 2147483647}};  // a looping tree with huge counts saturates
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        auto objects = pages;
        objects[2] = "<< /Fields [3 0 R] >>";
        objects[3] = std::string("<< /FT /Tx /T (a) /P ") + c.p + " >>";
        auto f = LoadForm(objects);
        EXPECT_EQ(f->form.Field(0)->PageNumber(), c.page);
    }
    auto f = LoadForm({{2, "<< /Fields [3 0 R] >>"}, {3, "<< /FT /Tx /T (a) >>"}});
    TPDFField& field = *f->form.Field(0);
    // PageNumber returns the stored 4, not a number counted from object 11, which this document
    // lacks.
    field.SetPage(4, f->doc.Pool().NewIndRef(11, 0));
    EXPECT_EQ(field.PageNumber(), 4);
    EXPECT_EQ(field.PageRef()->RefNumber(), 11);
}

TEST(FormFonts, ResourcesAndStandardShortNames) {
    auto f =
        LoadForm({{2, "<< /Fields [] /DR << /Font << /F1 5 0 R /F2 (x) >> >> >>"}, {5, "<< /Type /Font >>"}});
    std::vector<int> asked;
    f->form.OnStandardFont = [&](int index) {
        asked.push_back(index);
        return f->doc.Pool().NewIndRef(40 + index, 0);
    };
    // A name present in /DR is found directly, without asking OnStandardFont. F2 maps to a string,
    // not a font reference, so it gives null.
    EXPECT_EQ(static_cast<TPDFIndRef*>(f->form.FindFontResource("F1"))->RefNumber(), 5);
    EXPECT_EQ(f->form.FindFontResource("F2"), nullptr);
    // ZaDb is not in /DR, so its standard index 13 goes to OnStandardFont, whose reference 40 + 13
    // = 53 comes back. helv matches no short name, so the callback is never asked for it.
    EXPECT_EQ(static_cast<TPDFIndRef*>(f->form.FindFontResource("ZaDb"))->RefNumber(), 53);
    EXPECT_EQ(f->form.FindFontResource("helv"), nullptr);
    EXPECT_EQ(asked, std::vector<int>{13});
    EXPECT_EQ(TPDFForm::StandardFontIndex("Helv"), 4);
    EXPECT_EQ(TPDFForm::StandardFontShortName(12), "Symb");

    TPDFFont font(f->doc.Pool(), "Helv");
    font.MakeStandardFont("Helvetica", 5);
    // The added font is found under its name Helv without asking the callback. /DA, absent before,
    // now names that font at size 0 in black.
    f->form.AddFontResource(font);
    const auto* helv = static_cast<TPDFIndRef*>(f->form.FindFontResource("Helv"));
    ASSERT_NE(helv, nullptr);
    EXPECT_EQ(helv->RefNumber(), static_cast<TPDFIndRef*>(font.Reference())->RefNumber());
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_EQ(Entry(f->doc, 2, "DA"), "(/Helv 0 Tf 0 0 0 rg)");

    // The new dictionary gets a number under which the document resolves it.
    TPDFIndRef* ref = f->form.RegisterIndirect(f->doc.Pool().NewDictionary());
    ASSERT_NE(ref, nullptr);
    EXPECT_NE(f->doc.ResolveObject(ref->RefNumber()), nullptr);
}

TEST(FormXFA, PacketsAreStoredCompressedUnderTheirNames) {
    // /XFA pairs names with streams; here the datasets pair holds a string instead of a stream.
    auto f = LoadForm({{2, "<< /Fields [] /XFA [(template) 5 0 R (datasets) (not a stream)] >>"},
                       {5, "<< /Length 3 >>\nstream\nold\nendstream"}});
    const auto packetText = [&](int number) {
        std::string data;
        EXPECT_TRUE(static_cast<TPDFStream*>(f->doc.ResolveObject(number))->GetDecodedData(data));
        return data;
    };
    // The new packet replaces object 5's data and is stored Flate-compressed; GetDecodedData gives
    // the text back.
    f->form.WriteXFAPacket("template", "<template/>");
    EXPECT_EQ(packetText(5), "<template/>");
    EXPECT_NE(f->doc.ResolveObject(5)->SaveToString().find("/FlateDecode"), std::string::npos);
    // "datasets" has no stream in its pair: a new pair is appended.
    f->form.WriteXFAPacket("datasets", "<data/>");
    const auto* xfa = static_cast<TPDFArray*>(f->form.AcroForm()->GetValue("XFA", true));
    // Six items: the four given, plus the appended (datasets) and its new stream reference at
    // index 5.
    ASSERT_EQ(xfa->Count(), 6);
    EXPECT_EQ(xfa->GetItem(4)->SaveToString(), "(datasets)");
    EXPECT_EQ(packetText(static_cast<TPDFIndRef*>(xfa->GetItem(5))->RefNumber()), "<data/>");

    // Without a name the whole XFA becomes one stream.
    f->form.WriteXFAPacket("", "<xdp/>");
    const auto* whole = f->form.AcroForm()->GetValue("XFA", false);
    ASSERT_EQ(whole->Tag(), TPDFObject::kTagIndRef);
    EXPECT_EQ(packetText(static_cast<const TPDFIndRef*>(whole)->RefNumber()), "<xdp/>");
    // A second nameless write rewrites the same stream, since the reference read before it now
    // resolves to the new text.
    f->form.WriteXFAPacket("", "<xdp2/>");
    EXPECT_EQ(packetText(static_cast<const TPDFIndRef*>(whole)->RefNumber()), "<xdp2/>");
}

TEST(FormLoad, MissingEntriesAreCreated) {
    // For an empty AcroForm, the form adds /Fields, /CO and /DR, and both index 0 and index -1 are
    // out of range.
    auto f = LoadForm({{2, "<< >>"}});
    EXPECT_EQ(f->form.FieldCount(), 0);
    ASSERT_NE(f->form.FieldsArray(), nullptr);
    ASSERT_NE(f->form.COArray(), nullptr);
    ASSERT_NE(f->form.DR(), nullptr);
    EXPECT_EQ(f->form.Field(0), nullptr);
    EXPECT_EQ(f->form.Field(-1), nullptr);
}

}  // namespace
}  // namespace pdf
