/*
 * Checks the string list's text splitting and joining, its two case rules in IndexOf, and its
 * silent handling of out-of-range edits. Also checks its sort, both on ties and on orders that
 * defeat a simple partition sort. Items copies the strings out for whole-list comparisons, and
 * StringSink collects what SaveToStream writes.
 */
#include "pdf/file/base/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pdf {
namespace {

std::vector<std::string> Items(const TFennicStringList& list) {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        items.push_back(list.Get(i));
    }
    return items;
}

TEST(TFennicStringList, SetTextSplitsAtCrLfAndNul) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"\r\n", {}},
        {"", {""}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"one\rtwo\nthree", {"one", "two", "three"}},
        {std::string("x\0y", 3), {"x", "y"}},
        {"last line without end", {"last line without end"}},
    };
    for (const auto& [text, expected] : cases) {
        TFennicStringList list;
        // The earlier item must be gone after SetText, whichever case follows.
        list.Add("old");
        list.SetText(text);
        EXPECT_EQ(Items(list), expected) << text;
    }
}

TEST(TFennicStringList, GetTextEndsEveryItemWithCrLf) {
    TFennicStringList list;
    EXPECT_EQ(list.GetText(), "");
    list.Add("/FlateDecode");
    list.Add("");
    list.Add("/ASCII85Decode");
    EXPECT_EQ(list.GetText(), "/FlateDecode\r\n\r\n/ASCII85Decode\r\n");
}

TEST(TFennicStringList, IndexOfFollowsTheCaseRule) {
    TFennicStringList plain;
    TFennicCaseSensitiveStringList exact;
    for (TFennicStringList* list : std::initializer_list<TFennicStringList*>{&plain, &exact}) {
        list->Add("Subtype");
        list->Add("Type");
        list->Add("type");
        list->Add("");
    }
    // "Type" and "type" both match when case is ignored; the first, at index 1, is returned.
    EXPECT_EQ(plain.IndexOf("TYPE"), 1);
    EXPECT_EQ(exact.IndexOf("TYPE"), -1);
    EXPECT_EQ(exact.IndexOf("type"), 2);
    EXPECT_EQ(exact.IndexOf("Type"), 1);
    EXPECT_EQ(exact.IndexOf(""), 3);
    // A prefix does not match: the shorter string compares lower.
    EXPECT_EQ(plain.IndexOf("Typ"), -1);
    // Every letter of the code page folds: Windows-1252 capitals find their small letters.
    plain.Add("Citt\xC0");
    EXPECT_EQ(plain.IndexOf("CITT\xE0"), 4);
    EXPECT_EQ(plain.IndexOf("cItT\xC0"), 4);
}

TEST(TFennicStringList, EditsIgnoreIndicesOutsideTheList) {
    TFennicStringList list;
    int first = 1;
    int second = 2;
    EXPECT_EQ(list.AddObject("a", &first), 0);
    EXPECT_EQ(list.Add("a"), 1);  // duplicates are appended too
    list.InsertObject(0, "z", &second);
    list.Insert(3, "end");
    // 5 is past Count(), which is 4, and Insert accepts at most Count(), so all three indices are
    // refused.
    for (const std::int32_t bad : {-1, 5, 1 << 30}) {
        list.Insert(bad, "never");
        list.Delete(bad);
        list.Put(bad, "never");
        list.PutObject(bad, &first);
        list.Exchange(bad, 0);
        EXPECT_EQ(list.GetObject(bad), nullptr);
        EXPECT_THROW(list.Get(bad), std::out_of_range);
    }
    // Built as "a" at 0 and "a" at 1, then "z" inserted at 0, then "end" placed at index 3.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"z", "a", "a", "end"}));
    EXPECT_EQ(list.GetObject(0), &second);
    EXPECT_EQ(list.GetObject(1), &first);
    // Swapping 0 and 3 gives end, a, a, z, with the objects moving too. Deleting index 0 and
    // renaming index 0 then leaves A, a, z.
    list.Exchange(0, 3);
    EXPECT_EQ(list.GetObject(3), &second);
    list.Delete(0);
    list.Put(0, "A");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "a", "z"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TFennicStringList, SortKeepsEqualItemsAndObjects) {
    TFennicStringList single;
    single.Add("only");
    single.Sort();
    EXPECT_EQ(Items(single), std::vector<std::string>{"only"});

    TFennicStringList list;
    int objects[5] = {};
    // "b" and "B" compare equal, so their order after sorting is not fixed; the check folds "B" to
    // "b".
    const char* names[] = {"b", "B", "a", "b", "C"};
    for (int i = 0; i < 5; ++i) {
        list.AddObject(names[i], &objects[i]);
    }
    list.Sort();
    std::vector<std::string> folded;
    for (const std::string& s : Items(list)) {
        folded.push_back(s == "B" ? "b" : s);
    }
    EXPECT_EQ(folded, (std::vector<std::string>{"a", "b", "b", "b", "C"}));
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        // Each object points into objects, so its index names the string it was added with.
        const int index = static_cast<int*>(list.GetObject(i)) - objects;
        EXPECT_EQ(list.CompareStrings(list.Get(i), names[index]), 0) << "object moved without its string";
    }
}

// Orders that degrade a partition sort: already sorted, reversed, all equal, organ pipe and
// random. Each must come out ordered, with nothing lost, and without deep recursion.
TEST(TFennicStringList, SortOrdersAdversarialInputs) {
    const int n = 3000;
    std::vector<std::vector<std::string>> inputs(5);
    std::mt19937 random(7);
    for (int i = 0; i < n; ++i) {
        char key[16];
        // Padding to eight digits makes byte order match numeric order, so std::sort on the same
        // strings gives the expected result.
        std::snprintf(key, sizeof key, "%08d", i);
        inputs[0].push_back(key);
        std::snprintf(key, sizeof key, "%08d", n - i);
        inputs[1].push_back(key);
        inputs[2].push_back("same");
        // Organ pipe: the values rise up to n/2, then fall.
        std::snprintf(key, sizeof key, "%08d", i < n / 2 ? i : n - i);
        inputs[3].push_back(key);
        // Seed 7 keeps the run reproducible, and 1000 values among 3000 items give many
        // duplicates.
        std::snprintf(key, sizeof key, "%08u", static_cast<unsigned>(random() % 1000));
        inputs[4].push_back(key);
    }
    for (const auto& input : inputs) {
        // Case-sensitive, so the list compares bytes as std::sort does on these digit strings.
        TFennicCaseSensitiveStringList list;
        for (const auto& s : input) {
            list.Add(s);
        }
        list.Sort();
        std::vector<std::string> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Items(list), expected);
    }
}

class StringSink final : public TStream {
  public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    // Answers any seek with the number of bytes held.
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(data.size()); }
    void SetSize(std::int64_t) override {}
    std::string data;
};

TEST(TFennicStringList, SaveToStreamWritesTheText) {
    TFennicStringList list;
    list.SetText("startxref\n1234\n%%EOF");
    StringSink sink;
    list.SaveToStream(sink);
    // Each LF becomes CR LF, and the last line gets one although the text had none.
    EXPECT_EQ(sink.data, "startxref\r\n1234\r\n%%EOF\r\n");
}

}  // namespace
}  // namespace pdf
