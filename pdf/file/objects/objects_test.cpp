#include "pdf/file/objects/objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/file/objects/text_string.h"

namespace pdf {
namespace {

class PoolTest : public ::testing::Test {
  protected:
    TPDFStructure pool;

    TPDFDictionary* ParseDict(std::string_view text) {
        TPDFObject* o = pool.ParseObject(text);
        EXPECT_EQ(o->Tag(), TPDFObject::kTagDictionary);
        return static_cast<TPDFDictionary*>(o);
    }
};

TEST_F(PoolTest, AsGivesTheObjectOnlyAsItsOwnKind) {
    TPDFObject* dictionary = pool.NewDictionary();
    TPDFObject* name = pool.NewName("N");
    TPDFObject* reference = pool.NewIndRef(3, 0);
    EXPECT_EQ(As<TPDFDictionary>(dictionary), dictionary);
    EXPECT_EQ(As<TPDFArray>(dictionary), nullptr);
    EXPECT_EQ(As<TPDFStream>(dictionary), nullptr);
    EXPECT_EQ(As<TPDFName>(name), name);
    EXPECT_EQ(As<TPDFString>(name), nullptr);
    EXPECT_EQ(As<TPDFIndRef>(reference), reference);
    EXPECT_EQ(As<TPDFNumeric>(reference), nullptr);
    EXPECT_EQ(As<TPDFDictionary>(static_cast<TPDFObject*>(nullptr)), nullptr);
    const TPDFObject* constant = pool.NewNumeric(2);
    const TPDFNumeric* number = As<TPDFNumeric>(constant);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 2);
    EXPECT_EQ(As<TPDFBoolean>(constant), nullptr);
    EXPECT_EQ(As<TPDFNull>(static_cast<const TPDFObject*>(pool.NewNull()))->Tag(), TPDFObject::kTagNull);
}

TEST_F(PoolTest, IsReferenceToMatchesNumberAndGeneration) {
    EXPECT_TRUE(IsReferenceTo(pool.NewIndRef(4, 1), 4, 1));
    EXPECT_FALSE(IsReferenceTo(pool.NewIndRef(4, 1), 4, 0));
    EXPECT_FALSE(IsReferenceTo(pool.NewIndRef(5, 1), 4, 1));
    EXPECT_FALSE(IsReferenceTo(pool.NewNumeric(4), 4, 0));
    EXPECT_FALSE(IsReferenceTo(nullptr, 0, 0));
}

TEST_F(PoolTest, FactoriesTagAndRegisterTheirObjects) {
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(pool.NewDictionary()->Tag(), 'D');
    EXPECT_EQ(pool.NewArray()->Tag(), 'A');
    EXPECT_EQ(pool.NewNull()->Tag(), '0');
    EXPECT_EQ(pool.NewBoolean(true)->Tag(), 'B');
    EXPECT_EQ(pool.NewNumeric(1)->Tag(), 'n');
    EXPECT_EQ(pool.NewName("x")->Tag(), 'N');
    EXPECT_EQ(pool.NewString("x", TPDFString::kLiteral)->Tag(), 's');
    EXPECT_EQ(pool.NewIndRef(1, 0)->Tag(), 'I');
    EXPECT_EQ(pool.Count(), 8u);
    TPDFStream* s = pool.NewStream("abc", false);  // the stream, its dictionary, /Length and its key
    EXPECT_EQ(s->Tag(), 'S');
    EXPECT_EQ(pool.Count(), 12u);
    EXPECT_GE(pool.SpareSlots(), 100u);

    auto* reals = pool.NewRealArray({1.5, -2});
    EXPECT_EQ(reals->SaveToString(), "[ 1.5 -2 ]");
    pool.Reset();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(pool.NumberDecimals(), 4);
    EXPECT_TRUE(pool.DictionaryLineBreaks());
}

TEST_F(PoolTest, SlotListKeepsAThousandSpareOnceFewerThanAHundredRemain) {
    pool.NewNull();
    EXPECT_EQ(pool.SpareSlots(), 999u);
    while (pool.SpareSlots() >= 100) {
        pool.NewNull();
    }
    EXPECT_EQ(pool.SpareSlots(), 99u);
    pool.NewNull();
    EXPECT_EQ(pool.SpareSlots(), 999u);
    pool.Reserve(5000);
    EXPECT_EQ(pool.SpareSlots(), 5000u);
    pool.Reserve(10);
    EXPECT_EQ(pool.SpareSlots(), 5000u);
}

TEST_F(PoolTest, CommonKeysAreSharedAndRenamedOneDictionaryAtATime) {
    TPDFDictionary* a = pool.NewDictionary();
    TPDFDictionary* b = pool.NewDictionary();
    a->SetValue("Type", pool.NewName("Page"));
    b->SetValue("Type", pool.NewName("Pages"));
    EXPECT_EQ(a->GetEntry(0).key, b->GetEntry(0).key);
    EXPECT_TRUE(a->GetEntry(0).key->IsShared());

    // Renaming gives one dictionary another key; the dictionaries that share the old key keep it.
    a->RenameKey("Type", "Kind");
    EXPECT_TRUE(a->IsChanged());
    EXPECT_EQ(a->GetEntry(0).key->GetValue(), "Kind");
    EXPECT_EQ(b->GetEntry(0).key->GetValue(), "Type");
    EXPECT_EQ(pool.GetKeyName("Type"), b->GetEntry(0).key);

    // Keys outside the common list are never shared between dictionaries.
    a->SetValue("MyKey", pool.NewNull());
    b->SetValue("MyKey", pool.NewNull());
    EXPECT_NE(a->GetEntry(1).key, b->GetEntry(1).key);
    EXPECT_FALSE(TPDFStructure::IsCommonKey("Pag"));
    EXPECT_TRUE(TPDFStructure::IsCommonKey("Page"));
}

TEST_F(PoolTest, SharedKeyIsNeverAValueObject) {
    // A parsed value /Page must not be handed out as the shared key "Page": renaming the key
    // in one dictionary would otherwise change the page's /Type.
    TPDFDictionary* page = ParseDict("<</Type /Page>>");
    TPDFDictionary* other = pool.NewDictionary();
    other->SetValue("Page", pool.NewNumeric(1));
    TPDFName* key = other->GetEntry(0).key;
    EXPECT_NE(key, page->GetEntry(0).value);
    other->RenameKey("Page", "Renamed");
    EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n>>\n");
    // Parsed keys stay the parser's own, unshared names.
    EXPECT_FALSE(page->GetEntry(0).key->IsShared());
    // FindName still finds any pooled name.
    EXPECT_EQ(pool.FindName("Page"), page->GetEntry(0).value);
}

// The dictionaries a pool parses share one key name per key, which stays the parser's own:
// not marked shared, never handed out by GetKeyName, renamed one dictionary at a time, and
// forgotten once freed, so that the next parse makes a new one.
TEST_F(PoolTest, ParsedDictionariesShareTheirKeyNames) {
    TPDFDictionary* first = ParseDict("<</Type /Page /Rotate 90>>");
    TPDFDictionary* second = ParseDict("<</Rotate 0 /Type /Pages>>");
    TPDFName* type = first->GetEntry(0).key;
    EXPECT_EQ(second->GetEntry(1).key, type);
    EXPECT_EQ(second->GetEntry(0).key, first->GetEntry(1).key);
    EXPECT_FALSE(type->IsShared());
    EXPECT_FALSE(type->IsChanged());
    EXPECT_NE(pool.GetKeyName("Type"), type);
    EXPECT_NE(first->GetEntry(0).value, ParseDict("<</Page 1>>")->GetEntry(0).key);

    first->RenameKey("Type", "Kind");
    EXPECT_EQ(first->SaveToString(), "<<\n/Kind /Page\n/Rotate 90\n>>\n");
    EXPECT_EQ(second->SaveToString(), "<<\n/Rotate 0\n/Type /Pages\n>>\n");

    // Freed once nothing holds it; a later parse gets a name of its own.
    TPDFDictionary* only = ParseDict("<</Unique 1>>");
    TPDFName* unique = only->GetEntry(0).key;
    only->RemoveKey("Unique");
    const std::size_t before = pool.Count();
    pool.DeleteObject(unique);
    EXPECT_EQ(pool.Count(), before - 1);
    EXPECT_EQ(ParseDict("<</Unique 2>>")->SaveToString(), "<<\n/Unique 2\n>>\n");

    // One whose text is set changes in the dictionaries that hold it, and later parses get a
    // name of their own again.
    TPDFDictionary* renamed = ParseDict("<</Old 1>>");
    TPDFDictionary* alsoOld = ParseDict("<</Old 2>>");
    TPDFName* old = renamed->GetEntry(0).key;
    old->SetValue("New");
    EXPECT_EQ(alsoOld->SaveToString(), "<<\n/New 2\n>>\n");
    EXPECT_EQ(ParseDict("<</Old 3>>")->SaveToString(), "<<\n/Old 3\n>>\n");
    renamed->ClearEntries();
    alsoOld->ClearEntries();
    pool.DeleteObject(old);
    EXPECT_EQ(ParseDict("<</New 4 /Old 5>>")->SaveToString(), "<<\n/New 4\n/Old 5\n>>\n");
}

TEST_F(PoolTest, DictionaryEntryOperations) {
    TPDFDictionary* d = ParseDict("<</A 1 /B 2.6 /C (x) /R 9 0 R>>");
    EXPECT_FALSE(d->IsChanged());
    EXPECT_EQ(d->IndexOfKey("B"), 1);
    EXPECT_EQ(d->IndexOfKey("b"), -1);
    EXPECT_EQ(d->GetInteger("B", -1), 3);
    EXPECT_EQ(d->GetInteger("C", -1), -1);
    EXPECT_EQ(d->GetInteger("Missing", -7), -7);
    EXPECT_EQ(d->GetValue("R", true), nullptr);  // no resolve handler
    EXPECT_EQ(d->GetEntry(4).key, nullptr);
    EXPECT_EQ(d->GetEntry(-1).value, nullptr);

    // Setting the dictionary as its own value stores nothing but marks the change.
    d->SetValue("Self", d);
    EXPECT_EQ(d->Count(), 4);
    EXPECT_TRUE(d->IsChanged());

    d->SetValue("A", pool.NewNumeric(5));  // replaced in place
    EXPECT_EQ(d->IndexOfKey("A"), 0);
    EXPECT_EQ(d->GetInteger("A", 0), 5);

    d->RemoveKey("C");
    EXPECT_EQ(d->IndexOfKey("C"), -1);
    EXPECT_EQ(d->Count(), 3);
}

TEST_F(PoolTest, ResolveEventAnswersReferences) {
    TPDFNumeric* target = pool.NewNumeric(42);
    int calls = 0;
    pool.OnResolve = [&](TPDFIndRef& sender, std::int32_t number, std::int32_t generation) -> TPDFObject* {
        ++calls;
        EXPECT_EQ(sender.Tag(), 'I');
        return number == 9 && generation == 0 ? target : nullptr;
    };
    TPDFDictionary* d = ParseDict("<</N 9 0 R /M 8 0 R>>");
    EXPECT_EQ(d->GetValue("N", true), target);
    EXPECT_EQ(d->GetInteger("N", 0), 42);
    EXPECT_EQ(d->GetValue("M", true), nullptr);
    EXPECT_EQ(d->GetValue("N", false)->Tag(), 'I');
    EXPECT_EQ(calls, 3);

    std::int32_t num = 0;
    std::int32_t gen = 0;
    EXPECT_FALSE(pool.MakeIndirect(nullptr, num, target, gen));
    pool.OnMakeIndirect = [](TPDFObject*, std::int32_t& n, TPDFObject* o, std::int32_t& g) {
        n = 17;
        g = 0;
        o->SetIndirect(n, g);
    };
    EXPECT_TRUE(pool.MakeIndirect(nullptr, num, target, gen));
    EXPECT_EQ(num, 17);
    EXPECT_TRUE(target->IsIndirect());
    EXPECT_EQ(target->ObjectNumber(), 17);
}

TEST_F(PoolTest, GivingBackKeepsWhatIsStillHeld) {
    TPDFDictionary* d = ParseDict("<</Kid <</A 1>> /N 2>>");
    const std::size_t before = pool.Count();
    d->DeleteKey("Kid");
    EXPECT_EQ(d->Count(), 1);
    // The nested dictionary, its children and the key stay pooled until Reset.
    EXPECT_EQ(pool.Count(), before);

    // A top-level dictionary that nothing holds is freed; its children stay.
    const std::size_t withTop = pool.Count();
    pool.DeleteObject(d);
    EXPECT_EQ(pool.Count(), withTop - 1);

    // Something still held by a container is not freed.
    TPDFArray* a = pool.NewArray();
    TPDFNumeric* n = pool.NewNumeric(1);
    a->Add(n);
    const std::size_t held = pool.Count();
    pool.DeleteObject(n);
    EXPECT_EQ(pool.Count(), held);
    // Shared key names are never freed.
    TPDFName* key = pool.GetKeyName("Type");
    pool.DeleteObject(key);
    EXPECT_EQ(pool.FindName("Type"), key);
    // DeleteAll gives back what it held once it no longer holds it: nothing here, since the
    // entries are still in place while they are given back; the list itself is emptied.
    TPDFDictionary* all = ParseDict("<</X 1 /Y 2>>");
    const std::size_t beforeAll = pool.Count();
    all->DeleteAll();
    EXPECT_EQ(all->Count(), 0);
    EXPECT_EQ(pool.Count(), beforeAll);
    // DeleteWithChildren frees the container itself when nothing else holds it.
    TPDFDictionary* tree = ParseDict("<</K [1 2] /L <</M 3>>>>");
    const std::size_t beforeTree = pool.Count();
    tree->DeleteWithChildren();
    EXPECT_EQ(pool.Count(), beforeTree - 1);
    // A stream's old dictionary goes back to the pool when it is replaced.
    TPDFStream* stream = pool.NewStreamFrom("x", nullptr);
    const std::size_t beforeSwap = pool.Count();
    stream->SetDictionary(pool.NewDictionary());
    EXPECT_EQ(pool.Count(), beforeSwap);  // one new, one freed
    // Objects of another pool are ignored.
    TPDFStructure other;
    pool.DeleteObject(other.NewNull());
    EXPECT_EQ(other.Count(), 1u);
}

// Whether something still holds an object follows every way a container takes or lets go of
// it; freed slots are reused in order, and the names found afterwards are the right ones.
TEST_F(PoolTest, HoldingFollowsEveryContainerChange) {
    TPDFArray* array = pool.NewArray();
    TPDFNumeric* item = pool.NewNumeric(1);
    array->Add(item);
    array->Add(item);
    const std::size_t before = pool.Count();
    pool.DeleteObject(item);
    EXPECT_EQ(pool.Count(), before);  // held twice
    array->SetItem(0, pool.NewNull());
    pool.DeleteObject(item);
    EXPECT_EQ(pool.Count(), before + 1);  // still held once
    TPDFDictionary* dict = pool.NewDictionary();
    dict->Assign(*ParseDict("<< /A 1 >>"));
    TPDFObject* value = dict->GetValue("A");
    dict->ClearEntries();
    ParseDict("<< >>")->Assign(*dict);
    const std::size_t held = pool.Count();
    pool.DeleteObject(value);  // the parsed dictionary still holds it
    EXPECT_EQ(pool.Count(), held);

    // Freeing a container lets go of its children, which can be freed after it.
    pool.DeleteObject(array);
    EXPECT_EQ(pool.Count(), held - 1);
    pool.DeleteObject(item);
    EXPECT_EQ(pool.Count(), held - 2);
    pool.DeleteObject(item);  // already freed: nothing happens
    EXPECT_EQ(pool.Count(), held - 2);

    // Many frees close the gaps without disturbing what remains.
    std::vector<TPDFObject*> many;
    for (int i = 0; i < 5000; ++i) {
        many.push_back(pool.NewName("n" + std::to_string(i)));
    }
    for (int i = 0; i < 5000; i += 2) {
        pool.DeleteObject(many[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(pool.Count(), held - 2 + 2500);
    EXPECT_EQ(pool.FindName("n4"), nullptr);
    EXPECT_EQ(pool.FindName("n4999"), many[4999]);
    for (int i = 1; i < 5000; i += 2) {
        pool.DeleteObject(many[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(pool.Count(), held - 2);
    EXPECT_EQ(pool.FindName("n4999"), nullptr);
}

// Each object knows its own slot: after the gaps are closed, a survivor given back frees itself
// and no neighbour, and an object freed before the gaps were closed stays harmless when given
// back again, even though another object now sits in its old slot.
TEST_F(PoolTest, SlotsFollowTheirObjectsThroughCompaction) {
    TPDFName* early = pool.NewName("early");
    std::vector<TPDFName*> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back(pool.NewName("m" + std::to_string(i)));
    }
    pool.DeleteObject(early);
    for (int i = 0; i < 2000; ++i) {
        pool.DeleteObject(names[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(pool.Count(), 1000u);
    pool.DeleteObject(early);
    EXPECT_EQ(pool.Count(), 1000u);
    EXPECT_EQ(pool.FindName("m2000"), names[2000]);

    pool.DeleteObject(names[2500]);
    EXPECT_EQ(pool.Count(), 999u);
    EXPECT_EQ(pool.FindName("m2500"), nullptr);
    EXPECT_EQ(pool.FindName("m2499"), names[2499]);
    EXPECT_EQ(pool.FindName("m2501"), names[2501]);
    pool.DeleteObject(names[2999]);
    EXPECT_EQ(pool.FindName("m2999"), nullptr);
    EXPECT_EQ(pool.Count(), 998u);
}

TEST_F(PoolTest, StreamDictionaryIsNotFreedWhileAStreamUsesIt) {
    TPDFDictionary* shared = pool.NewDictionary();
    TPDFStream* first = pool.NewStreamFrom("a", shared);
    TPDFStream* second = pool.NewStreamFrom("b", shared);
    // The first stream drops the dictionary; the second still writes through it.
    first->SetDictionary(pool.NewDictionary());
    shared->SetValue("Length", pool.NewNumeric(1));
    EXPECT_EQ(second->SaveToString(), "<<\n/Length 1\n>>\nstream\nb\nendstream");

    // A stream held by an array keeps its dictionary when DeleteWithChildren is refused.
    TPDFArray* holder = pool.NewArray();
    holder->Add(second);
    second->DeleteWithChildren();
    EXPECT_EQ(second->GetDictionary()->SaveToString(), "<<\n/Length 1\n>>\n");
}

TEST_F(PoolTest, ArrayOperations) {
    auto* a = static_cast<TPDFArray*>(pool.ParseObject("[1 (two) /three 4 0 R]"));
    EXPECT_EQ(a->GetItem(-1), nullptr);
    EXPECT_EQ(a->GetItem(a->Count()), nullptr);
    a->Delete(a->Count());
    EXPECT_EQ(a->Count(), 4);
    EXPECT_FALSE(a->IsChanged());

    EXPECT_TRUE(a->ContainsText("(two)"));
    EXPECT_EQ(a->IndexOfValue(pool.NewName("three")), 2);
    EXPECT_EQ(a->IndexOfValue(pool.NewName("four")), -1);

    a->Remove(pool.NewIndRef(4, 0), true);
    EXPECT_EQ(a->SaveToString(), "[ 1 (two) /three ]");
    EXPECT_TRUE(a->IsChanged());
    a->SetItem(0, pool.NewBoolean(false));
    a->Delete(1);
    EXPECT_EQ(a->SaveToString(), "[ false /three ]");

    a->Reserve(10);
    EXPECT_GE(a->SpareSlots(), 10);
    EXPECT_TRUE(a->Contains(a->GetItem(1)));
}

TEST_F(PoolTest, ChangedFlags) {
    TPDFDictionary* d = ParseDict("<</B true /Arr [1 2] /N 5>>");
    auto* b = static_cast<TPDFBoolean*>(d->GetValue("B"));
    b->SetValue(false);  // booleans do not mark themselves
    EXPECT_FALSE(d->IsChanged());
    static_cast<TPDFArray*>(d->GetValue("Arr"))->Add(pool.NewNull());
    EXPECT_TRUE(d->IsChanged());

    TPDFDictionary* e = ParseDict("<</N 5>>");
    static_cast<TPDFNumeric*>(e->GetValue("N"))->SetValue(6);
    EXPECT_TRUE(e->IsChanged());
    e->SetChanged(false);
    EXPECT_TRUE(e->IsChanged());  // its value still reports the change
}

TEST_F(PoolTest, OffsetReferencesReachesEveryReference) {
    TPDFObject* o = pool.ParseObject("<</A 1 0 R /B [2 0 R <</C 3 0 R>>] /N 4>>");
    o->OffsetReferences(10);
    EXPECT_EQ(o->SaveToString(), "<<\n/A 11 0 R\n/B [ 12 0 R <<\n/C 13 0 R\n>>\n]\n/N 4\n>>\n");
    auto* s = pool.NewStreamFrom("", static_cast<TPDFDictionary*>(pool.ParseObject("<</P 1 0 R>>")));
    s->OffsetReferences(-1);
    EXPECT_EQ(s->GetDictionary()->GetValue("P")->SaveToString(), "0 0 R");
}

TEST_F(PoolTest, StreamLengthFollowsTheData) {
    TPDFStream* s = pool.NewStreamFrom(
        "old", static_cast<TPDFDictionary*>(
                   pool.ParseObject("<</Length 9 0 R /Filter /FlateDecode /DecodeParms <<>>>>")));
    s->SetData("plain", false);
    EXPECT_EQ(s->GetDictionary()->SaveToString(), "<<\n/Length 5\n/DecodeParms <<\n>>\n>>\n");
    s->SetRawData("ab");
    EXPECT_EQ(s->GetDictionary()->GetValue("Length")->SaveToString(), "2");
    std::string data;
    EXPECT_TRUE(s->GetDecodedData(data));
    EXPECT_EQ(data, "ab");
}

TEST_F(PoolTest, AssignAcrossPoolsCopiesByText) {
    TPDFStructure other;
    auto* source = static_cast<TPDFDictionary*>(other.ParseObject("<</A [1 2] /B (x)>>"));
    TPDFDictionary* target = pool.NewDictionary();
    target->Assign(*source);
    EXPECT_EQ(target->SaveToString(), source->SaveToString());
    EXPECT_EQ(&target->GetEntry(0).value->Owner(), &pool);

    TPDFDictionary* same = pool.NewDictionary();
    same->Assign(*target);
    EXPECT_EQ(same->GetEntry(1).value, target->GetEntry(1).value);
}

TEST(RealToInteger, IsCheckedAndRoundsHalfToEven) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {2.6, 3},
        {nan, 0},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {2147483647.4, INT32_MAX},
        {-2147483648.0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToInt32(c.value), c.expected);
    }
    EXPECT_EQ(RoundToInt64(nan), 0);
    EXPECT_EQ(RoundToInt64(9.3e18), INT64_MAX);
    EXPECT_EQ(RoundToInt64(-9.3e18), INT64_MIN);
}

TEST(TextStrings, PDFDocEncodingOrUtf16) {
    // "perché": all five... six letters map, one byte each.
    EXPECT_EQ(WideToPDFText(u"caff\u00E8", false), "caff\xE8");
    EXPECT_EQ(WideToPDFText(u"a\u4E2D", false), std::string("\xFE\xFF\x00\x61\x4E\x2D", 6));
    EXPECT_EQ(WideToPDFText(u"A", true), std::string("\xFE\xFF\x00\x41", 4));
    EXPECT_EQ(WideToPDFText(u"", true), "");
    EXPECT_EQ(WideToPDFText(u"\u20AC\u2022", false), "\xA0\x80");
    // Length-tagged text is unwrapped first.
    EXPECT_EQ(WideToPDFText(std::u16string{0xE703, 0xF800, u'A', u'B', u'C', u'D'}, false), "ABC");
    // A lone surrogate is replaced in the UTF-16 form.
    EXPECT_EQ(WideToPDFText(std::u16string{0xD800}, false), std::string("\xFE\xFF\xFF\xFD", 4));

    EXPECT_EQ(PDFTextToWide("\xFE"), u"\u00FE");
    EXPECT_EQ(PDFTextToWide(std::string("\xFE\xFF\x00\x41", 4)), u"A");
    EXPECT_EQ(PDFTextToWide(std::string("\xFE\xFF\x00\x41\x42", 5)), u"A\u4200");
    // An odd last byte that would be half a surrogate is no character.
    EXPECT_EQ(PDFTextToWide(std::string("\xFE\xFF\x00\x41\xD8", 5)), u"A\uFFFD");
    EXPECT_EQ(PDFTextToWide(std::string("\xFE\xFF\x00\x41\xDF", 5)), u"A\uFFFD");
    EXPECT_EQ(PDFTextToWide(std::string("\xFE\xFF\x00\x41\xE0", 5)), u"A\uE000");
    EXPECT_EQ(PDFTextToWide(std::string("\xFF\xFE\x41\x00\x42", 5)), u"A");
    EXPECT_EQ(PDFTextToWide("\x80\xA0\xAD"), u"\u2022\u20AC\uFFFD");

    EXPECT_EQ(WideToPDFDocEncoding(u"a\u4E2D\u2122"), "a?\x92");

    TPDFStructure pool;
    TPDFString* s = pool.NewTextString(u"Citt\u00E0");
    EXPECT_EQ(s->GetValue(), "Citt\xE0");
    EXPECT_EQ(s->GetText(), u"Citt\u00E0");
    s->SetText(u"\u4E2D");
    EXPECT_EQ(s->GetMode(), TPDFString::kLiteral);
    EXPECT_EQ(s->GetText(), u"\u4E2D");
}

}  // namespace
}  // namespace pdf
