/*
 * Checks each container in int_lists.h through gtest: NextAfter on sorted offsets with duplicates,
 * an empty list and values past either end, sorting of random signed 64-bit values past the
 * reserved capacity, pair lookup after a shuffle, on-demand pages of the unique set, and sorting,
 * searching and deleting in TFennicIntegerList. The random generators take fixed seeds, so every
 * run sees the same inputs.
 */
#include "pdf/file/base/int_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace pdf {
namespace {

TEST(TZembSortedInt64List, NextAfterFindsTheFollowingOffset) {
    TZembSortedInt64List list;
    for (const std::int64_t v : {30, 20, 10, 20}) {
        list.Add(v);
    }
    list.Sort();
    // Sorted, the list is 10 20 20 30. For 20 the lower bound lands on the first 20 and the loop
    // steps past both copies to 30. For 25, 30 and 99 the bound reaches the last index, and that
    // value is returned as it stands.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{20, 30},
                                                           {25, 30},
                                                           {30, 30},
                                                           {5, 10},
                                                           {10, 20},
                                                           {99, 30},
                                                           {std::numeric_limits<std::int64_t>::min(), 10}};
    for (const auto& [value, next] : cases) {
        EXPECT_EQ(list.NextAfter(value), next) << value;
    }
}

TEST(TZembSortedInt64List, NextAfterEdges) {
    TZembSortedInt64List empty;
    EXPECT_THROW(empty.NextAfter(0), std::logic_error);
    TZembSortedInt64List ties;
    for (const std::int64_t v : {10, 20, 20}) {
        ties.Add(v);
    }
    ties.Sort();
    EXPECT_EQ(ties.NextAfter(20), 20);  // nothing greater: the last value
    EXPECT_EQ(ties.NextAfter(10), 20);
}

// Offsets past 4 GiB and negative values sort as 64-bit numbers, through several doublings.
TEST(TZembSortedInt64List, SortsLargeAndNegativeValues) {
    std::mt19937_64 random(11);
    std::vector<std::int64_t> values;
    TZembSortedInt64List list;
    // 5000 adds pass the 1000 reserved by the constructor, so the storage doubles at 1000, 2000
    // and 4000.
    for (int i = 0; i < 5000; ++i) {
        const auto v = static_cast<std::int64_t>(random());
        values.push_back(v);
        list.Add(v);
    }
    list.Sort();
    std::sort(values.begin(), values.end());
    // The last sorted value is skipped, since NextAfter on it returns itself. Each other value
    // must lead to its neighbour, which holds as long as neighbours differ.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        ASSERT_EQ(list.NextAfter(values[i]), values[i + 1]);
    }
    EXPECT_EQ(list.Count(), 5000);
}

TEST(TZembInt64PairList, LookupAfterSort) {
    TZembInt64PairList pairs;
    std::mt19937 random(3);
    std::vector<std::int64_t> keys;
    for (std::int64_t k = 0; k < 3000; ++k) {
        // Keys step by 7 from 2^33, so all 3000 are distinct and need more than 32 bits.
        keys.push_back(k * 7 + (std::int64_t{1} << 33));
    }
    std::shuffle(keys.begin(), keys.end(), random);
    for (const std::int64_t k : keys) {
        pairs.Add(k, -k);
    }
    pairs.Sort();
    for (const std::int64_t k : keys) {
        ASSERT_EQ(pairs.Lookup(k), -k);
    }
    // 5 lies below every key and 2^33 + 1 lies between the first two, so both land on a key that
    // differs and get 0. A fresh list also gets 0, from its empty vector.
    EXPECT_EQ(pairs.Lookup(5), 0);
    EXPECT_EQ(pairs.Lookup((std::int64_t{1} << 33) + 1), 0);
    EXPECT_EQ(TZembInt64PairList().Lookup(1), 0);
}

TEST(TZembSortedUniqueIntegerList, AddsOnceAndMakesPagesOnDemand) {
    TZembSortedUniqueIntegerList set;
    EXPECT_TRUE(set.Add(70000));
    EXPECT_FALSE(set.Add(70000));
    // 70000 >> 16 is 1, so page 1 is made while slot 0 stays null and is not counted.
    EXPECT_EQ(set.PageCount(), 1u);
    EXPECT_TRUE(set.Contains(70000));
    EXPECT_FALSE(set.Contains(70001));
    EXPECT_FALSE(set.Contains(0xFFFFFFFFu));  // a lookup in an absent page makes no page
    EXPECT_EQ(set.PageCount(), 1u);
    EXPECT_TRUE(set.Add(0));
    EXPECT_TRUE(set.Add(0xFFFFFFFFu));  // -1 taken as unsigned
    EXPECT_TRUE(set.Contains(0));
    // 0 makes page 0 and 0xFFFFFFFF makes page 65535, growing the page vector to 65536 slots, of
    // which three hold pages.
    EXPECT_EQ(set.PageCount(), 3u);
    set.Clear();
    EXPECT_FALSE(set.Contains(70000));
    EXPECT_EQ(set.PageCount(), 0u);
}

TEST(TFennicIntegerList, SortAndSearch) {
    TFennicIntegerList list;
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    for (const std::int32_t v : {5, max, -3, min, 5}) {
        list.Add(v);
    }
    EXPECT_EQ(list.IndexOf(5), 0);
    EXPECT_TRUE(list.Contains(min));
    EXPECT_FALSE(list.Contains(6));
    list.Sort();  // values far apart must not wrap round
    std::vector<std::int32_t> sorted;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        sorted.push_back(list.Get(i));
    }
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{min, -3, 5, 5, max}));
    // Delete(-1) and Delete(5) fall outside 0..4 and are ignored; only Delete(0) removes min,
    // leaving four values.
    list.Delete(-1);
    list.Delete(5);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_THROW(list.Get(4), std::out_of_range);
}

}  // namespace
}  // namespace pdf
