/*
 * Tests the in-memory dataset: moving the cursor with Eof and Bof, finding fields by name ignoring
 * case or by index, checking definitions and rows, converting values under format settings,
 * bookmarks, the nested disable counter, closing, and master links that filter a detail down to
 * the rows whose key fields match the master's current row. MakeLists and MakeCandidates build two
 * tables whose ID_LISTA values pair up as lists 1 and 3 with two candidates each and list 2 with
 * none. Walk reads one field from every row and leaves the dataset at Eof. Several tests rely on
 * that end position.
 */
#include "platform/dataset/memory_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/format/date_time.h"
#include "platform/format/format_settings.h"

namespace platform {
namespace {

using Value = MemoryDataset::Value;

// Lists of a municipality's election: three lists, the second without candidates.
// The fields keep a reference to their dataset, so datasets are made in place.
std::unique_ptr<MemoryDataset> MakeLists() {
    // Each definition gives a name, a type and, for strings, a size. Integer fields are given no
    // size, and the index test reads that back as Size() 0.
    auto lists = std::make_unique<MemoryDataset>(
        "ttListe", std::vector<MemoryDataset::FieldDef>{{"ID_LISTA", FieldType::Integer},
                                                        {"DENOMINAZIONE", FieldType::String, 80},
                                                        {"ELEZIONE", FieldType::Integer}});
    // Each value must match its field's type. ID_LISTA takes a std::int64_t, because the
    // malformed-row test shows that a string or a double in an integer field throws.
    lists->AppendRow({std::int64_t{1}, std::string("Lista Civica"), std::int64_t{7}});
    lists->AppendRow({std::int64_t{2}, std::string("Insieme"), std::int64_t{7}});
    lists->AppendRow({std::int64_t{3}, std::string("Futuro"), std::int64_t{7}});
    return lists;
}

std::unique_ptr<MemoryDataset> MakeCandidates() {
    // Bianchi has no votes and Neri has no birth date. The conversion test reads these nulls, and
    // the master-link tests use the ID_LISTA values 1 and 3.
    auto candidates = std::make_unique<MemoryDataset>(
        "ttCandidati", std::vector<MemoryDataset::FieldDef>{{"ID_LISTA", FieldType::Integer},
                                                            {"COGNOME", FieldType::String, 40},
                                                            {"NATO_IL", FieldType::Date},
                                                            {"VOTI", FieldType::Float}});
    candidates->AppendRow({std::int64_t{1}, std::string("Rossi"), EncodeDate(1970, 5, 1), 12.5});
    candidates->AppendRow({std::int64_t{3}, std::string("Bianchi"), EncodeDate(1981, 2, 28), Value{}});
    candidates->AppendRow({std::int64_t{1}, std::string("Verdi"), EncodeDate(1990, 12, 31), 3.0});
    candidates->AppendRow({std::int64_t{3}, std::string("Neri"), Value{}, 0.25});
    return candidates;
}

// FindField is dereferenced without a check, so the field must exist. The name may differ in case,
// as "denominazione" does. The strings come back in cursor order.
std::vector<std::string> Walk(Dataset& dataset, const std::string& field) {
    std::vector<std::string> seen;
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        seen.push_back(dataset.FindField(field)->AsString());
    }
    return seen;
}

TEST(MemoryDataset, WalksForwardAndBackWithEofAndBof) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    EXPECT_EQ(Walk(lists, "denominazione"), (std::vector<std::string>{"Lista Civica", "Insieme", "Futuro"}));
    // Next past the last row sets Eof and stays on the last row.
    EXPECT_TRUE(lists.Eof());
    EXPECT_EQ(lists.FieldAt(0).AsInteger(), 3);
    lists.First();
    EXPECT_TRUE(lists.Bof());
    EXPECT_FALSE(lists.Eof());
    lists.Next();
    EXPECT_FALSE(lists.Bof());
    // From the second row, the first Prior reaches row 1. The second goes past the start: it sets
    // Bof and stays on row 1, as Next does at the end.
    lists.Prior();
    lists.Prior();
    EXPECT_TRUE(lists.Bof());
    EXPECT_EQ(lists.FieldAt(0).AsInteger(), 1);
    // Last sets Eof while it stands on the last row, and the Prior after it clears Eof again.
    lists.Last();
    EXPECT_TRUE(lists.Eof());
    EXPECT_EQ(lists.FieldAt(1).AsString(), "Futuro");
    lists.Prior();
    EXPECT_FALSE(lists.Eof());
    EXPECT_EQ(lists.FieldAt(1).AsString(), "Insieme");
}

// With no rows, First leaves the cursor at both ends. Next and Last do not throw, and every field
// reads as null.
TEST(MemoryDataset, EmptyDatasetIsAtBothEnds) {
    MemoryDataset empty("vuoto", {{"A", FieldType::String, 10}});
    EXPECT_TRUE(empty.IsEmpty());
    empty.First();
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    empty.Next();
    empty.Last();
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.FieldAt(0).IsNull());
    EXPECT_EQ(empty.FieldAt(0).AsString(), "");
    EXPECT_EQ(empty.GetBookmark(), "");
    // The first row appended becomes current.
    empty.AppendRow({std::string("x")});
    EXPECT_FALSE(empty.Eof());
    EXPECT_EQ(empty.FieldAt(0).AsString(), "x");
}

TEST(MemoryDataset, FindsFieldsByNameIgnoringCaseAndByIndex) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    EXPECT_EQ(lists.FieldCount(), 3);
    ASSERT_NE(lists.FindField("Denominazione"), nullptr);
    // Lookup by name returns the same Field object that FieldAt returns for that index, not a
    // copy.
    EXPECT_EQ(lists.FindField("Denominazione"), &lists.FieldAt(1));
    EXPECT_EQ(lists.FindField("DENOMINAZIONE")->Size(), 80);
    EXPECT_EQ(lists.FieldAt(0).Size(), 0);
    EXPECT_EQ(lists.FindField("NOME"), nullptr);
    // Both an index one past the last field and a negative index throw std::out_of_range.
    EXPECT_THROW(lists.FieldAt(3), std::out_of_range);
    EXPECT_THROW(lists.FieldAt(-1), std::out_of_range);
}

TEST(MemoryDataset, RejectsMalformedDefinitionsAndRows) {
    // Names that differ only in case count as duplicates, and an empty name is rejected too.
    EXPECT_THROW(MemoryDataset("d", {{"A", FieldType::String}, {"a", FieldType::Integer}}),
                 std::invalid_argument);
    EXPECT_THROW(MemoryDataset("d", {{"", FieldType::String}}), std::invalid_argument);
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    // A row with too few values throws, as does a string or a double in the Integer field. The
    // count check afterwards shows that a failed append leaves no row behind.
    EXPECT_THROW(lists.AppendRow({std::int64_t{4}}), std::invalid_argument);
    EXPECT_THROW(lists.AppendRow({std::string("4"), std::string("x"), std::int64_t{7}}),
                 std::invalid_argument);
    EXPECT_THROW(lists.AppendRow({0.5, std::string("x"), std::int64_t{7}}), std::invalid_argument);
    EXPECT_EQ(lists.RowCount(), 3);  // nothing half-appended
}

TEST(MemoryDataset, ConvertsValuesTheUsualWay) {
    // The override lasts for this test only, so the Italian date and decimal-comma forms expected
    // here do not reach other tests.
    const ScopedFormatSettingsOverride italian(FormatSettings::Italian());
    auto candidatesOwner = MakeCandidates();
    MemoryDataset& candidates = *candidatesOwner;
    candidates.First();
    Field& born = *candidates.FindField("NATO_IL");
    Field& votes = *candidates.FindField("VOTI");
    Field& list = *candidates.FindField("ID_LISTA");
    EXPECT_EQ(born.AsString(), "01/05/1970");
    EXPECT_DOUBLE_EQ(born.AsDateTime(), EncodeDate(1970, 5, 1));
    EXPECT_EQ(votes.AsString(), "12,5");
    // 12.5 lies exactly halfway, and rounding half to even gives 12, not 13.
    EXPECT_EQ(votes.AsInteger(), 12);  // rounded half to even, as the library rounds
    EXPECT_EQ(list.AsString(), "1");
    EXPECT_DOUBLE_EQ(list.AsFloat(), 1.0);
    EXPECT_TRUE(list.AsBoolean());
    // The field references are tied to the dataset, not to a row. After Next they read Bianchi,
    // whose VOTI is null.
    candidates.Next();
    // A null reads as "", 0, false and 0.0.
    EXPECT_TRUE(votes.IsNull());
    EXPECT_EQ(votes.AsString(), "");
    EXPECT_EQ(votes.AsInteger(), 0);
    EXPECT_FALSE(votes.AsBoolean());
    EXPECT_EQ(votes.AsDateTime(), 0.0);

    MemoryDataset texts("t", {{"S", FieldType::String, 10}});
    texts.AppendRow({std::string("abc")});
    // Text that is not a number throws ConversionError instead of reading as 0, unlike a null.
    EXPECT_THROW(texts.FieldAt(0).AsInteger(), ConversionError);
    EXPECT_THROW(texts.FieldAt(0).AsFloat(), ConversionError);
    EXPECT_THROW(texts.FieldAt(0).AsBoolean(), ConversionError);
}

TEST(MemoryDataset, BookmarksReturnToTheirRow) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    lists.First();
    lists.Next();
    const Bookmark second = lists.GetBookmark();
    lists.Last();
    EXPECT_TRUE(lists.GotoBookmark(second));
    EXPECT_EQ(lists.FieldAt(1).AsString(), "Insieme");
    EXPECT_FALSE(lists.Eof());
    // A bookmark that matches no row makes GotoBookmark return false without moving the cursor.
    EXPECT_FALSE(lists.GotoBookmark("no such row"));
    EXPECT_EQ(lists.FieldAt(1).AsString(), "Insieme");  // position unchanged
}

TEST(MemoryDataset, ControlsStayDisabledUntilEveryDisableIsUndone) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    EXPECT_FALSE(lists.ControlsDisabled());
    lists.DisableControls();
    lists.DisableControls();
    lists.EnableControls();
    EXPECT_TRUE(lists.ControlsDisabled());
    lists.EnableControls();
    EXPECT_FALSE(lists.ControlsDisabled());
    // An unmatched enable does not leave the counter below zero.
    lists.EnableControls();
    lists.DisableControls();
    EXPECT_TRUE(lists.ControlsDisabled());
}

TEST(MemoryDataset, ClosedDatasetRefusesToMove) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    lists.Close();
    EXPECT_FALSE(lists.Active());
    EXPECT_TRUE(lists.Eof());
    // A closed dataset reports Eof, and moving it throws std::logic_error. Open brings back all
    // three rows.
    EXPECT_THROW(lists.First(), std::logic_error);
    lists.Open();
    EXPECT_EQ(Walk(lists, "ID_LISTA").size(), 3u);
}

TEST(MemoryDatasetMasterLink, DetailFollowsTheMaster) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    auto candidatesOwner = MakeCandidates();
    MemoryDataset& candidates = *candidatesOwner;
    // The master field "id_lista" matches ID_LISTA ignoring case. Each detail row's ID_LISTA is
    // compared with the master's current one.
    candidates.SetMasterLink(&lists, {"id_lista"}, {"ID_LISTA"});
    struct Case {
        int listRow;  // moves of the master from its first row
        std::vector<std::string> names;
    };
    // Row 0 of the master has key 1, which gives Rossi and Verdi in append order. Row 1 has key 2,
    // which matches nothing. Row 2 has key 3, which gives Bianchi and Neri. RowCount and IsEmpty
    // count only the matching rows.
    const std::vector<Case> cases = {
        {0, {"Rossi", "Verdi"}},
        {1, {}},
        {2, {"Bianchi", "Neri"}},
    };
    for (const Case& c : cases) {
        lists.First();
        for (int i = 0; i < c.listRow; ++i) {
            lists.Next();
        }
        EXPECT_EQ(Walk(candidates, "COGNOME"), c.names) << "list row " << c.listRow;
        EXPECT_EQ(candidates.IsEmpty(), c.names.empty());
        EXPECT_EQ(candidates.RowCount(), static_cast<int>(c.names.size()));
    }
}

TEST(MemoryDatasetMasterLink, MasterMoveRewindsTheDetail) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    auto candidatesOwner = MakeCandidates();
    MemoryDataset& candidates = *candidatesOwner;
    candidates.SetMasterLink(&lists, {"ID_LISTA"}, {"ID_LISTA"});
    lists.First();
    candidates.First();
    candidates.Next();
    EXPECT_EQ(candidates.FindField("COGNOME")->AsString(), "Verdi");
    lists.Last();
    // Without touching the detail, its field reads the new master's first detail row.
    EXPECT_EQ(candidates.FindField("COGNOME")->AsString(), "Bianchi");
    EXPECT_TRUE(candidates.Bof());
    // A bookmark of a row that the master's move filtered out is not found.
    lists.First();
    candidates.First();
    const Bookmark rossi = candidates.GetBookmark();
    lists.Last();
    // The Rossi row has key 1, which the master's current key 3 filters out, so the bookmark is
    // not found.
    EXPECT_FALSE(candidates.GotoBookmark(rossi));
    // A row appended for the master's current key shows at once; one for another key does not.
    candidates.AppendRow({std::int64_t{3}, std::string("Gialli"), Value{}, Value{}});
    candidates.AppendRow({std::int64_t{2}, std::string("Blu"), Value{}, Value{}});
    EXPECT_EQ(Walk(candidates, "COGNOME"), (std::vector<std::string>{"Bianchi", "Neri", "Gialli"}));
}

// However the master comes back onto the row it stood on, the detail that was walked to its
// end stands on its first row again.
TEST(MemoryDatasetMasterLink, MasterPositionedOnItsOwnRowRewindsTheDetail) {
    // Three ways to put the master back on its first row: First, a bookmark of that row, or a step
    // forward and back. The detail must rewind after each of them.
    const std::vector<std::pair<const char*, std::function<void(MemoryDataset&, const Bookmark&)>>> ways = {
        {"first", [](MemoryDataset& m, const Bookmark&) { m.First(); }},
        {"bookmark", [](MemoryDataset& m, const Bookmark& here) { EXPECT_TRUE(m.GotoBookmark(here)); }},
        {"there and back",
         [](MemoryDataset& m, const Bookmark&) {
             m.Next();
             m.Prior();
         }},
    };
    for (const auto& [name, position] : ways) {
        SCOPED_TRACE(name);
        auto listsOwner = MakeLists();
        MemoryDataset& lists = *listsOwner;
        auto candidatesOwner = MakeCandidates();
        MemoryDataset& candidates = *candidatesOwner;
        candidates.SetMasterLink(&lists, {"ID_LISTA"}, {"ID_LISTA"});
        // A detail of the detail follows along.
        MemoryDataset votes("ttVoti", {{"COGNOME", FieldType::String, 40}});
        votes.AppendRow({std::string("Rossi")});
        // The second-level detail shows only the rows whose COGNOME equals the current
        // candidate's, so it holds Rossi while the candidates stand on Rossi.
        votes.SetMasterLink(&candidates, {"COGNOME"}, {"COGNOME"});
        lists.First();
        const Bookmark here = lists.GetBookmark();
        EXPECT_EQ(Walk(candidates, "COGNOME"), (std::vector<std::string>{"Rossi", "Verdi"}));
        // Walk left the candidates on Verdi at Eof, which leaves the votes with no matching row,
        // so Next leaves them at Eof. Rewinding the candidates to Rossi must bring the votes back
        // onto their row.
        votes.Next();
        ASSERT_TRUE(candidates.Eof());
        ASSERT_TRUE(votes.Eof());
        position(lists, here);
        EXPECT_FALSE(candidates.Eof());
        EXPECT_EQ(candidates.FindField("COGNOME")->AsString(), "Rossi");
        EXPECT_FALSE(votes.Eof());
    }
}

TEST(MemoryDatasetMasterLink, EmptyMasterOrNullKeyShowsNothing) {
    MemoryDataset lists("ttListe", {{"ID_LISTA", FieldType::Integer}});
    auto candidatesOwner = MakeCandidates();
    MemoryDataset& candidates = *candidatesOwner;
    candidates.SetMasterLink(&lists, {"ID_LISTA"}, {"ID_LISTA"});
    // A master with no rows supplies no key, so the detail shows nothing.
    EXPECT_TRUE(candidates.IsEmpty());
    EXPECT_TRUE(candidates.Eof());
    // The appended row becomes the master's current row. Its null key matches no candidate, not
    // even Neri's null birth date.
    lists.AppendRow({Value{}});
    EXPECT_TRUE(candidates.IsEmpty());
    lists.AppendRow({std::int64_t{1}});
    // Last moves the master onto key 1, and the detail then shows only Rossi and Verdi.
    lists.Last();
    EXPECT_EQ(candidates.RowCount(), 2);
    // Removing the link shows every row again.
    candidates.SetMasterLink(nullptr, {}, {});
    EXPECT_EQ(candidates.RowCount(), 4);
}

TEST(MemoryDatasetMasterLink, RejectsBadLinks) {
    auto listsOwner = MakeLists();
    MemoryDataset& lists = *listsOwner;
    auto candidatesOwner = MakeCandidates();
    MemoryDataset& candidates = *candidatesOwner;
    // An unknown master field, key lists of different lengths, and a dataset linked to itself all
    // throw std::invalid_argument. The final count shows that no failed call left a filter behind.
    EXPECT_THROW(candidates.SetMasterLink(&lists, {"NOPE"}, {"ID_LISTA"}), std::invalid_argument);
    EXPECT_THROW(candidates.SetMasterLink(&lists, {"ID_LISTA"}, {}), std::invalid_argument);
    EXPECT_THROW(candidates.SetMasterLink(&candidates, {"ID_LISTA"}, {"ID_LISTA"}), std::invalid_argument);
    EXPECT_EQ(candidates.RowCount(), 4);  // still unlinked
}

}  // namespace
}  // namespace platform
