/*
 * Exercises BufferedDataset against a real database file: navigation, a master-detail pair,
 * editing and posting, ordering after posts, bookmarks, listeners, grid access and the error
 * details of failed writes. Each test gets a fresh temporary database built from kSchema. liste_
 * is the detail of elezione_, filtered through the :ELEZIONE_ID parameter, and takes its keys from
 * GEN_LISTE_ID. Both datasets and every helper query share one connection and transaction, so
 * queries see rows posted but not committed, and RollbackRetaining undoes them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/db/buffered_dataset.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "platform/db/testing.h"

namespace platform::db {
namespace {

using testing::Connection;

// Election 1 (2016) owns lists 10 and 11, election 2 (2019) owns list 20. The generator starts at
// 100, so the first generated key is 101. Candidate Dario has no number, for the null-ordering
// test.
constexpr const char* kSchema = R"(
create table ELEZIONE (ELEZIONE_ID integer not null primary key, ANNO integer, TIPO varchar(3));
create table LISTE (LISTE_ID integer not null primary key, ELEZIONE_ID integer, NUMERO integer,
                    NOME varchar(100), unique (ELEZIONE_ID, NUMERO));
create generator GEN_LISTE_ID;
insert into ELEZIONE values (1, 2016, 'COM');
insert into ELEZIONE values (2, 2019, 'EUR');
insert into LISTE values (10, 1, 1, 'Uno');
insert into LISTE values (11, 1, 2, 'Due');
insert into LISTE values (20, 2, 1, 'Europa');
set generator GEN_LISTE_ID to 100;
create table CANDIDATI (CANDIDATI_ID integer not null primary key, NUMERO integer, NOME varchar(100));
insert into CANDIDATI values (1, 1, 'Anna');
insert into CANDIDATI values (2, 2, 'Bruno');
insert into CANDIDATI values (3, 3, 'Carla');
insert into CANDIDATI values (4, null, 'Dario');
)";

class Datasets : public ::testing::Test {
  protected:
    // Members are built in declaration order, so dir_, file_ and c_ exist before the two datasets
    // that use c_. Destruction runs the other way: the datasets go before the connection, and the
    // connection before the folder. Since elezione_ orders by ANNO, it opens on the 2016 row and
    // liste_ on that election's lists.
    Datasets() : file_(testing::CreateTestDatabase(dir_.path())), c_(file_) {
        ScriptRunner(c_.database, c_.transaction).Execute(kSchema);
        elezione_.SetSelectSQL("select * from ELEZIONE order by ANNO");
        liste_.SetSelectSQL("select * from LISTE where ELEZIONE_ID = :ELEZIONE_ID order by NUMERO");
        liste_.SetInsertSQL(
            "insert into LISTE (LISTE_ID, ELEZIONE_ID, NUMERO, NOME) "
            "values (:LISTE_ID, :ELEZIONE_ID, :NUMERO, :NOME)");
        liste_.SetModifySQL("update LISTE set NUMERO = :NUMERO, NOME = :NOME where LISTE_ID = :OLD_LISTE_ID");
        liste_.SetDeleteSQL("delete from LISTE where LISTE_ID = :OLD_LISTE_ID");
        liste_.SetRefreshSQL("select * from LISTE where LISTE_ID = :LISTE_ID");
        liste_.SetGenerator("LISTE_ID", "GEN_LISTE_ID");
        liste_.SetMaster(&elezione_);
        // This switch is set through a free function, not on either dataset, so the destructor
        // turns it off after each test.
        SetCopyMasterValuesToNewDetailRows(true);
        elezione_.Open();
        liste_.Open();
    }
    ~Datasets() override { SetCopyMasterValuesToNewDetailRows(false); }

    // The position is restored afterwards, so the caller's current row is the same before and
    // after.
    std::vector<std::string> Names(RowSet& ds) {
        std::vector<std::string> names;
        const Bookmark here = ds.GetBookmark();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            names.push_back(ds.FieldByName("NOME").AsString());
        }
        ds.GotoBookmark(here);
        return names;
    }
    std::int64_t Count(const std::string& sql) {
        // The scalar is taken as text and converted, so any numeric result type reads the same.
        return Value::String(testing::QueryScalar(c_.database, c_.transaction, sql)).AsInteger();
    }

    testing::TempDir dir_;
    std::filesystem::path file_;
    Connection c_;
    BufferedDataset elezione_{c_.database, c_.transaction, "ttElezione"};
    BufferedDataset liste_{c_.database, c_.transaction, "ttListe"};
};

TEST_F(Datasets, NavigationFlagsFollowTheRows) {
    // The detail opened on election 1: rows Uno, then Due.
    EXPECT_TRUE(liste_.Bof());
    EXPECT_FALSE(liste_.Eof());
    liste_.Next();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Due");
    liste_.Next();
    // Next past the last row sets Eof without moving off it.
    EXPECT_TRUE(liste_.Eof());
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Due");  // stays on the last row
    liste_.Prior();
    liste_.Prior();
    EXPECT_TRUE(liste_.Bof());
    liste_.Last();
    EXPECT_TRUE(liste_.Eof());
    // RecNo is zero-based, so the last of two rows is 1.
    EXPECT_EQ(liste_.RecNo(), 1);

    BufferedDataset empty(c_.database, c_.transaction, "empty");
    empty.SetSelectSQL("select * from LISTE where 1 = 0");
    empty.Open();
    // With no rows both flags are set at once, fields read as null and editing is refused.
    EXPECT_TRUE(empty.IsEmpty() && empty.Eof() && empty.Bof());
    EXPECT_TRUE(empty.FieldByName("NOME").IsNull());
    EXPECT_THROW(empty.Edit(), DbError);
    // Lookup by name ignores case and returns the same field object.
    EXPECT_EQ(empty.FindField("nome"), &empty.FieldByName("NOME"));
    EXPECT_THROW(empty.FieldByName("NOPE"), DbError);
}

TEST_F(Datasets, DetailFollowsTheMasterRow) {
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Uno", "Due"}));
    elezione_.Next();
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Europa"}));
    // Locate matches each named field to its value in order, here moving the master back to 2016.
    ASSERT_TRUE(elezione_.Locate({"ANNO", "TIPO"}, {Value::Integer(2016), Value::String("COM")}));
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Uno", "Due"}));
    // Comparison is exact: lowercase com matches nothing.
    EXPECT_FALSE(elezione_.Locate({"ANNO", "TIPO"}, {Value::Integer(2016), Value::String("com")}));
    EXPECT_EQ(elezione_.FieldByName("ANNO").AsInteger(), 2016);  // a failed locate does not move
}

// Whenever the master is positioned on the row it stood on, its detail stands on its first row
// again, without reading its rows again; a detail row being edited is left as it is.
TEST_F(Datasets, DetailGoesBackToItsFirstRowWhenTheMasterComesBackToItsRow) {
    // Each way repositions the master on the 2016 row it already stands on; the detail must come
    // back to Uno without an Opened event, so reads stays 0.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"first", [&] { elezione_.First(); }},
        {"locate", [&] { ASSERT_TRUE(elezione_.Locate({"ANNO"}, {Value::Integer(2016)})); }},
        {"bookmark", [&] { ASSERT_TRUE(elezione_.GotoBookmark(elezione_.GetBookmark())); }},
        {"grid row", [&] { elezione_.GoToRow(0); }},
    };
    int reads = 0;
    // Only Opened events are counted, as the sign that the detail read its rows again.
    liste_.AddListener([&](DatasetEvent e) { reads += e == DatasetEvent::Opened ? 1 : 0; });
    for (const auto& [name, position] : ways) {
        SCOPED_TRACE(name);
        // Two Next calls from Uno reach Eof on Due, so a return to Uno is visible.
        liste_.Next();
        liste_.Next();
        ASSERT_TRUE(liste_.Eof());
        position();
        EXPECT_FALSE(liste_.Eof());
        EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Uno");
        EXPECT_EQ(reads, 0);
    }
    liste_.Next();
    liste_.Edit();
    liste_.FieldByName("NOME").SetAsString("Tre");
    // A detail row in edit mode survives the master's repositioning: both state and edited value
    // stay.
    elezione_.First();
    EXPECT_EQ(liste_.State(), DatasetState::Edit);
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Tre");
    liste_.Cancel();
    // Moving to a different master row does re-read the detail: one Opened event, and the 2019
    // lists.
    elezione_.Next();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Europa"}));
}

TEST_F(Datasets, NewDetailRowTakesGeneratorKeyAndMasterKey) {
    // The generator at 100 gives 101, and the switch copies ELEZIONE_ID 2 from the master row.
    elezione_.Next();  // the 2019 election
    liste_.Append();
    EXPECT_EQ(liste_.State(), DatasetState::Insert);
    EXPECT_EQ(liste_.FieldByName("LISTE_ID").AsInteger(), 101);  // filled before the post
    EXPECT_EQ(liste_.FieldByName("ELEZIONE_ID").AsInteger(), 2);
    liste_.FieldByName("NUMERO").SetAsInteger(2);
    liste_.FieldByName("NOME").SetAsString("Nuova");
    liste_.Post();
    EXPECT_EQ(Count("select count(*) from LISTE where ELEZIONE_ID = 2 and LISTE_ID = 101"), 1);

    // A key the caller already set is kept; with the switch off no master value is copied.
    liste_.Append();
    // The cancelled append drew 102 from the generator and does not give it back, so the next
    // append gets 103.
    liste_.Cancel();
    SetCopyMasterValuesToNewDetailRows(false);
    liste_.Append();
    EXPECT_TRUE(liste_.FieldByName("ELEZIONE_ID").IsNull());
    EXPECT_EQ(liste_.FieldByName("LISTE_ID").AsInteger(), 103);
    liste_.Cancel();
    // Only the posted row remains, after Europa, by NUMERO 1 then 2.
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Europa", "Nuova"}));
}

TEST_F(Datasets, EditPostCancelAndDelete) {
    liste_.Next();
    liste_.Edit();
    liste_.FieldByName("NOME").SetAsString("Cambiata");
    liste_.Cancel();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Due");
    EXPECT_THROW(liste_.FieldByName("NOME").SetAsString("x"), DbError);  // not in edit mode

    liste_.Edit();
    liste_.FieldByName("NOME").SetAsString("Cambiata");
    liste_.Post();
    // The count runs in the same transaction, so it sees the posted but uncommitted update.
    EXPECT_EQ(Count("select count(*) from LISTE where NOME = 'Cambiata'"), 1);

    // A repeated number is refused by the database; the row stays in insert mode until cancelled.
    liste_.Append();
    // ELEZIONE_ID 1 is copied from the master, and number 1 repeats Uno's pair, breaking the
    // unique key.
    liste_.FieldByName("NUMERO").SetAsInteger(1);
    liste_.FieldByName("NOME").SetAsString("Doppia");
    EXPECT_THROW(liste_.Post(), DbError);
    EXPECT_EQ(liste_.State(), DatasetState::Insert);
    liste_.Cancel();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Cambiata");  // back where it was

    liste_.First();
    // Deletes Uno, which First made current.
    liste_.Delete();
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Cambiata"}));
    EXPECT_EQ(Count("select count(*) from LISTE where LISTE_ID = 10"), 0);
    c_.transaction.RollbackRetaining();  // the delete was pending: it comes back
    // Reopening reads what the database holds after the rollback, which also undid the rename to
    // Cambiata.
    liste_.Close();
    liste_.Open();
    EXPECT_EQ(Names(liste_), (std::vector<std::string>{"Uno", "Due"}));
}

// Renumbered as after the draw of the list numbers: every post puts the row in its place, and the
// row stays current; nulls come first.
TEST_F(Datasets, AnOrderedDatasetKeepsItsOrderAfterEachPost) {
    // The buffer is kept sorted by NUMERO, then LISTE_ID, after each post.
    liste_.SetOrderFields({"NUMERO", "LISTE_ID"});
    const auto numbers = [&] {
        std::string text;
        const Bookmark here = liste_.GetBookmark();
        for (liste_.First(); !liste_.Eof(); liste_.Next()) {
            text +=
                liste_.FieldByName("NOME").AsString() + "=" + liste_.FieldByName("NUMERO").AsString() + " ";
        }
        liste_.GotoBookmark(here);
        return text;
    };
    const auto renumber = [&](const char* name, std::optional<int> number) {
        ASSERT_TRUE(liste_.Locate({"NOME"}, {Value::String(name)}));
        liste_.Edit();
        if (number) {
            liste_.FieldByName("NUMERO").SetAsInteger(*number);
        } else {
            liste_.FieldByName("NUMERO").Clear();
        }
        liste_.Post();
        EXPECT_EQ(liste_.FieldByName("NOME").AsString(), name);
    };
    // Uno goes from 1 to 3 and lands after Due=2; then Due to 1 and Uno to 2 give Due=1 Uno=2,
    // with the renumbered row current each time.
    renumber("Uno", 3);
    EXPECT_EQ(numbers(), "Due=2 Uno=3 ");
    renumber("Due", 1);
    renumber("Uno", 2);
    EXPECT_EQ(numbers(), "Due=1 Uno=2 ");
    EXPECT_FALSE(liste_.Eof());

    liste_.Append();
    liste_.FieldByName("NUMERO").SetAsInteger(0);
    liste_.FieldByName("NOME").SetAsString("Zero");
    // Zero takes key 101 and ELEZIONE_ID 1; with NUMERO 0 it sorts before Due=1, so it lands at
    // RecNo 0 and stays current.
    liste_.Post();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Zero");
    EXPECT_EQ(liste_.RecNo(), 0);
    // A null NUMERO sorts first and reads as empty text, which gives "Due=" at the front.
    renumber("Due", std::nullopt);
    EXPECT_EQ(numbers(), "Due= Zero=0 Uno=2 ");
    c_.transaction.RollbackRetaining();
}

// Numbers that repeat: the key orders the rows of one number after each post just as the select
// reads them, whichever row was changed last.
TEST_F(Datasets, RowsOfEqualValueStandInKeyOrder) {
    BufferedDataset candidati(c_.database, c_.transaction, "candidati");
    // The select's own order, NUMERO then CANDIDATI_ID, is the same as the order fields, so the
    // buffer can be compared with a reopen.
    candidati.SetSelectSQL("select * from CANDIDATI order by NUMERO, CANDIDATI_ID");
    candidati.SetModifySQL("update CANDIDATI set NUMERO = :NUMERO where CANDIDATI_ID = :OLD_CANDIDATI_ID");
    candidati.SetOrderFields({"NUMERO", "CANDIDATI_ID"});
    candidati.Open();
    // Carla goes from 3 to 2 and Anna from 1 to 2, leaving Anna, Bruno and Carla all at 2 and
    // Dario null.
    for (const char* name : {"Carla", "Anna"}) {
        ASSERT_TRUE(candidati.Locate({"NOME"}, {Value::String(name)}));
        candidati.Edit();
        candidati.FieldByName("NUMERO").SetAsInteger(2);
        candidati.Post();
        EXPECT_EQ(candidati.FieldByName("NOME").AsString(), name);
    }
    // Null first, then the three twos by key 1, 2, 3.
    const std::vector<std::string> keyOrder{"Dario", "Anna", "Bruno", "Carla"};
    EXPECT_EQ(Names(candidati), keyOrder);
    candidati.Close();
    // Reopening reads the engine's order, which must match the order the buffer kept.
    candidati.Open();
    EXPECT_EQ(Names(candidati), keyOrder);
    c_.transaction.RollbackRetaining();
}

TEST_F(Datasets, MovingWhileEditingPostsTheRow) {
    liste_.Edit();
    liste_.FieldByName("NOME").SetAsString("Primo");
    // Next posts the pending edit first, then moves.
    liste_.Next();
    EXPECT_EQ(liste_.State(), DatasetState::Browse);
    EXPECT_EQ(Count("select count(*) from LISTE where NOME = 'Primo'"), 1);
}

TEST_F(Datasets, RefreshRowReadsWhatTheDatabaseHolds) {
    // The query runs in the same transaction but outside the dataset, so the buffer still holds
    // the old text until RefreshRow.
    Query q(c_.database, c_.transaction);
    q.SetSQL("update LISTE set NOME = 'Da fuori' where LISTE_ID = 10");
    q.ExecSQL();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Uno");
    liste_.RefreshRow();
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Da fuori");
    q.SetSQL("delete from LISTE where LISTE_ID = 10");
    q.ExecSQL();
    // Once the row is gone, the refresh select finds nothing and throws.
    EXPECT_THROW(liste_.RefreshRow(), DbError);
}

TEST_F(Datasets, BookmarksListenersAndDisabledControls) {
    liste_.Next();
    const Bookmark due = liste_.GetBookmark();
    liste_.First();
    EXPECT_TRUE(liste_.GotoBookmark(due));
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Due");
    // A bookmark naming no row returns false.
    EXPECT_FALSE(liste_.GotoBookmark("no"));
    // Deletes Due, the row the bookmark points to.
    liste_.Delete();
    EXPECT_FALSE(liste_.GotoBookmark(due));  // the row is gone

    std::vector<DatasetEvent> heard;
    const int id = liste_.AddListener([&](DatasetEvent e) { heard.push_back(e); });
    // Disabling nests: two calls need two EnableControls before events flow again.
    liste_.DisableControls();
    liste_.DisableControls();
    EXPECT_TRUE(liste_.ControlsDisabled());
    liste_.First();
    EXPECT_TRUE(heard.empty());
    liste_.EnableControls();
    liste_.EnableControls();
    // Events held back while disabled come out as a single DataChanged when the last
    // EnableControls runs.
    EXPECT_EQ(heard, (std::vector<DatasetEvent>{DatasetEvent::DataChanged}));
    liste_.Edit();
    // Entering edit mode reports a state change.
    EXPECT_EQ(heard.back(), DatasetEvent::StateChanged);
    liste_.Cancel();
    liste_.RemoveListener(id);
    heard.clear();
    // After RemoveListener the callback is no longer called.
    liste_.Next();
    EXPECT_TRUE(heard.empty());
}

TEST_F(Datasets, ParametersWithoutAMasterComeFromTheCaller) {
    BufferedDataset byYear(c_.database, c_.transaction, "ttContesto");
    // Without a master the named parameters come only from SetParam; the names here are lowercase.
    byYear.SetSelectSQL("select * from ELEZIONE where (ANNO = :anno) and (TIPO = :tipo)");
    byYear.SetParam("anno", Value::Integer(2019));
    byYear.SetParam("tipo", Value::String("EUR"));
    byYear.Open();
    EXPECT_EQ(byYear.RecordCount(), 1);
    EXPECT_EQ(byYear.FieldByName("ELEZIONE_ID").AsInteger(), 2);
    // A dataset cannot be its own master.
    EXPECT_THROW(byYear.SetMaster(&byYear), DbError);
}

TEST_F(Datasets, GridsReadAnyRowAndMoveTheCurrentOne) {
    // The zero-based column of NOME in the select * order noted here.
    const int nome = 3;  // LISTE_ID, ELEZIONE_ID, NUMERO, NOME
    ASSERT_EQ(liste_.FieldAt(nome).Name(), "NOME");
    // CellValue takes the row, then the column, both zero-based.
    EXPECT_EQ(liste_.CellValue(1, nome).AsString(), "Due");
    EXPECT_EQ(liste_.RecNo(), 0);  // reading a row does not move
    // Row 2 does not exist among the two lists and column 99 is past the last field; both read as
    // null rather than throwing.
    EXPECT_TRUE(liste_.CellValue(2, nome).IsNull());
    EXPECT_TRUE(liste_.CellValue(0, 99).IsNull());

    liste_.GoToRow(1);
    EXPECT_EQ(liste_.FieldByName("NOME").AsString(), "Due");
    liste_.GoToRow(7);  // no such row: stays
    EXPECT_EQ(liste_.RecNo(), 1);
    // A row being edited is posted before the move, as any move does.
    liste_.Edit();
    liste_.FieldByName("NOME").SetAsString("Due bis");
    liste_.GoToRow(0);
    EXPECT_EQ(Count("select count(*) from LISTE where NOME = 'Due bis'"), 1);
}

TEST_F(Datasets, FailedWritesCarryTheEnginesCauses) {
    // Each case makes a write fail and checks that the DbError carries the engine's GDS code, or
    // its row-not-found flag.
    struct Case {
        const char* name;
        std::function<void()> write;
        long code;  // a GDS code the error must hold; 0: none
        bool rowNotFound;
    };
    const Case cases[] = {
        {"text too long",
         [&] {
             liste_.Edit();
             // 101 characters exceed NOME's varchar(100).
             liste_.FieldByName("NOME").SetAsString(std::string(101, 'x'));
             liste_.Post();
         },
         isc_string_truncation, false},
        {"repeated number",
         [&] {
             liste_.Edit();
             // The current row is Uno; number 2 repeats Due's pair in election 1.
             liste_.FieldByName("NUMERO").SetAsInteger(2);
             liste_.Post();
         },
         isc_unique_key_violation, false},
        {"row deleted by another connection",
         [&] {
             // A second attachment to the same file deletes Uno and commits, so the first
             // connection's refresh finds no row.
             Connection other(file_);
             Query q(other.database, other.transaction);
             q.SetSQL("delete from LISTE where LISTE_ID = 10");
             q.ExecSQL();
             other.transaction.Commit();
             liste_.RefreshRow();
         },
         0, true},
    };
    // Makes the fixture's rows permanent, so each case's RollbackRetaining goes back to them and
    // the second connection can see row 10.
    c_.transaction.CommitRetaining();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "the write succeeded";
        } catch (const DbError& e) {
            if (c.code != 0) {
                EXPECT_TRUE(e.HasGdsCode(c.code)) << e.what();
            }
            EXPECT_EQ(e.IsRowNotFound(), c.rowNotFound) << e.what();
        }
        // Cancel and the rollback reset the dataset and the transaction before the next case.
        liste_.Cancel();
        c_.transaction.RollbackRetaining();
    }
}

}  // namespace
}  // namespace platform::db
