/*
 * Tests the database layer end to end against a real engine: how the client library and the
 * engine's configuration folder are chosen and installed, how named parameters are rewritten to
 * positional markers, and how values, errors and retaining transactions behave on a fresh database
 * file. The fixture gives each test its own temporary folder and database. Tests that open
 * connections depend on testing::LoadTestClient or testing::Connection having loaded the client
 * library once for the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/db/client_library.h"
#include "platform/db/engine_setup.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/statement.h"
#include "platform/db/testing.h"

namespace platform::db {
namespace {

using testing::Connection;

// Only the file's presence matters to these tests, so one byte is enough.
void Touch(const std::filesystem::path& file) {
    std::ofstream(file) << "x";
}

TEST(ClientLibrary, PrefersTheLibraryBesideTheProgram) {
    testing::TempDir dir;
    // Nothing beside the program: the system's library, the engine's own configuration.
    ClientLibraryChoice choice = ChooseClientLibrary(dir.path());
    // With no firebird.conf beside the program, the choice falls back to the system library and
    // leaves the root empty, so the engine keeps its own configuration.
    EXPECT_EQ(choice.library, kSystemClientName);
    EXPECT_TRUE(choice.firebirdRoot.empty());

    // The shipped configuration alone: the system's library, configured from the program folder.
    Touch(dir.path() / "firebird.conf");
    choice = ChooseClientLibrary(dir.path());
    EXPECT_EQ(choice.library, kSystemClientName);
    EXPECT_EQ(choice.firebirdRoot, dir.path());

    // A library beside the program wins over the installed one.
    Touch(dir.path() / kBundledClientName);
    choice = ChooseClientLibrary(dir.path());
    // The bundled library comes back as a full path beside the program, not as a bare name.
    EXPECT_EQ(choice.library, (dir.path() / kBundledClientName).string());
    EXPECT_EQ(choice.firebirdRoot, dir.path());
}

TEST(ClientLibrary, LoadsOnceForTheProcess) {
    testing::LoadTestClient();
    testing::TempDir elsewhere;
    const ClientApi& first = Client();
    // A second load naming another folder hands back the same ClientApi object rather than loading
    // again.
    const ClientApi& again = LoadClientLibrary(elsewhere.path());
    EXPECT_EQ(&first, &again);
    // The engine took its configuration from the folder named first, not from the later one.
    ASSERT_NE(std::getenv("FIREBIRD"), nullptr);
    // FIREBIRD was set from the first root, so the engine keeps the configuration it started with.
    EXPECT_EQ(std::filesystem::path(std::getenv("FIREBIRD")), testing::TestClientRoot());
    EXPECT_NE(first.attach_database, nullptr);
}

TEST(EngineConfiguration, ShipsTheSharedServerModeAndTheCharacterSets) {
    testing::TempDir dir;
    InstallEngineConfiguration(dir.path());
    std::ifstream in(dir.path() / "firebird.conf");
    const std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(conf.find("ServerMode = SuperClassic"), std::string::npos);
    // The module is only checked where the system has one, because the install step skips sources
    // that are missing.
    if (std::filesystem::exists(SystemIntlFolder() / "libfbintl.so")) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "intl" / "libfbintl.so"));
        EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "intl" / "libfbintl.so"));
    }
    // A configuration someone changed is put back; running again changes nothing else.
    std::ofstream(dir.path() / "firebird.conf") << "ServerMode = Super\n";
    InstallEngineConfiguration(dir.path());
    std::ifstream again(dir.path() / "firebird.conf");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), conf);
    // After the install the folder holds firebird.conf, so the library choice uses it as the
    // engine root.
    EXPECT_EQ(ChooseClientLibrary(dir.path()).firebirdRoot, dir.path());
}

TEST(ParseParams, RewritesNamesToPositions) {
    struct Case {
        const char* sql;
        const char* expected;
        std::vector<std::string> names;
    };
    // Quoted strings, double-quoted identifiers and line and block comments pass through
    // untouched. A name used twice gives two positions, a bare ? gives a position with an empty
    // name, and an unterminated quote leaves the rest of the text as it is, with no parameters.
    const Case cases[] = {
        {"select * from T where A = :a and B = :B_2", "select * from T where A = ? and B = ?", {"a", "B_2"}},
        {"insert into V (N,D) values (:verdb, :data)",
         "insert into V (N,D) values (?, ?)",
         {"verdb", "data"}},
        {"update T set X = ':no' where Y = :id", "update T set X = ':no' where Y = ?", {"id"}},
        {"select \"A:B\" from T -- :c\nwhere /* :d */ E = :e",
         "select \"A:B\" from T -- :c\nwhere /* :d */ E = ?",
         {"e"}},
        {"select 'it''s :x' from T where A = :a or B = :a",
         "select 'it''s :x' from T where A = ? or B = ?",
         {"a", "a"}},
        {"select * from T where A = ? and B = :b", "select * from T where A = ? and B = ?", {"", "b"}},
        {"select 'unterminated :x", "select 'unterminated :x", {}},
    };
    for (const auto& c : cases) {
        const ParsedSql parsed = ParseParams(c.sql);
        EXPECT_EQ(parsed.sql, c.expected) << c.sql;
        EXPECT_EQ(parsed.paramNames, c.names) << c.sql;
    }
}

class Db : public ::testing::Test {
  protected:
    // Each test gets a new database file in its own temporary folder, and the folder is removed
    // with the fixture.
    void SetUp() override { file_ = testing::CreateTestDatabase(dir_.path()); }
    // Runs on the connection's own transaction and leaves it uncommitted; callers commit where
    // later statements need it.
    void Exec(Connection& c, const std::string& sql) {
        Query q(c.database, c.transaction);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    testing::TempDir dir_;
    std::filesystem::path file_;
};

TEST_F(Db, OpeningAMissingFileFailsWithTheEngineMessage) {
    testing::LoadTestClient();
    Database db;
    try {
        // The file is missing, so Open must throw, and the engine's message has to name the file.
        db.Open(dir_.path() / "missing.fdb", testing::TestConnectParams());
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db.Connected());
    // SetUp has already created file_, so creating it again must fail.
    EXPECT_THROW(Database::Create(file_, testing::TestConnectParams()), DbError);  // exists already
}

TEST_F(Db, ValuesOfEveryColumnTypeRoundTrip) {
    Connection c(file_);
    Exec(
        c,
        "create table T (ID integer, S varchar(40), C char(6), B bigint, N numeric(9,2), F double precision, "
        "D date, TS timestamp, OK boolean)");
    // Commits the table definition but keeps the transaction open, so the inserts below can use
    // the new table.
    c.transaction.CommitRetaining();
    Query q(c.database, c.transaction);
    q.SetSQL("insert into T values (:id, :s, :c, :b, :n, :f, :d, :ts, :ok)");
    const double date = EncodeDateTime(2016, 6, 5);
    const double stamp = EncodeDateTime(2016, 6, 5, 7, 30, 15);
    // Setting by index and setting by name can be mixed; position 0 is :id.
    q.SetParam(0, Value::Integer(1));
    // Non-ASCII bytes go in and must come back byte for byte through the varchar column.
    q.SetParam("s", Value::String("Citt\xE0 \x80 \x93"
                                  "d'Ars\x94"));
    q.SetParam("c", Value::String("AB"));
    q.SetParam("b", Value::Integer(9000000000LL));
    q.SetParam("n", Value::Float(12.34));
    // A string bound to a double column is converted by the engine, so F reads back as 2.5.
    q.SetParam("f", Value::String("2.5"));  // text the engine converts
    q.SetParam("d", Value::DateTime(date));
    q.SetParam("ts", Value::DateTime(stamp));
    q.SetParam("ok", Value::Boolean(true));
    q.ExecSQL();
    // SetSQL throws away the earlier parameters; every column left out of this insert is null in
    // row 2.
    q.SetSQL("insert into T (ID) values (?)");
    q.SetParam(0, Value::Integer(2));
    q.ExecSQL();

    q.SetSQL("select * from T order by ID");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("S").AsString(),
              "Citt\xE0 \x80 \x93"
              "d'Ars\x94");
    EXPECT_EQ(q.FieldByName("S").Type(), FieldType::String);
    EXPECT_EQ(q.FieldByName("S").Size(), 40);
    // char(6) pads "AB" in storage, and the padding is stripped on read.
    EXPECT_EQ(q.FieldByName("C").AsString(), "AB");  // without the padding
    EXPECT_EQ(q.FieldByName("B").AsInteger(), 9000000000LL);
    EXPECT_EQ(q.FieldByName("N").Type(), FieldType::Float);
    EXPECT_DOUBLE_EQ(q.FieldByName("N").AsFloat(), 12.34);
    EXPECT_DOUBLE_EQ(q.FieldByName("F").AsFloat(), 2.5);
    EXPECT_EQ(q.FieldByName("D").Type(), FieldType::Date);
    EXPECT_DOUBLE_EQ(q.FieldByName("D").AsDateTime(), date);
    EXPECT_NEAR(q.FieldByName("TS").AsDateTime(), stamp, 1e-9);
    // A date read as text comes out as day/month/year.
    EXPECT_EQ(q.FieldByName("D").AsString(), "05/06/2016");
    EXPECT_TRUE(q.FieldByName("OK").AsBoolean());
    q.Next();
    // A null field reads as the empty string and as 0, not as an error.
    EXPECT_TRUE(q.FieldByName("S").IsNull());
    EXPECT_EQ(q.FieldByName("S").AsString(), "");
    EXPECT_EQ(q.FieldByName("B").AsInteger(), 0);

    // An aggregate over no rows is one row holding null, read as 0.
    q.SetSQL("select max(ID) from T where ID > 10");
    q.Open();
    EXPECT_TRUE(q.FieldAt(0).IsNull());
    EXPECT_EQ(q.FieldAt(0).AsInteger(), 0);
}

TEST_F(Db, ParameterMistakesAreReported) {
    Connection c(file_);
    Query q(c.database, c.transaction);
    q.SetSQL("select * from RDB$DATABASE where 1 = :one");
    // The SQL has one parameter, so index 1 is out of range and the name "two" does not exist.
    EXPECT_THROW(q.SetParam(1, Value::Integer(1)), DbError);
    EXPECT_THROW(q.SetParam("two", Value::Integer(1)), DbError);
    q.SetSQL("select * from NO_SUCH_TABLE");
    try {
        // Preparation fails, and the engine's message must name the missing table.
        q.Open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }
}

TEST_F(Db, TextThatIsNoNumberFailsToConvert) {
    // Surrounding spaces are ignored, but trailing junk, empty text and a number beyond the 64-bit
    // range all throw.
    EXPECT_EQ(Value::String(" 42 ").AsInteger(), 42);
    EXPECT_EQ(Value::String("-1").AsInteger(), -1);
    EXPECT_THROW(Value::String("4x").AsInteger(), DbError);
    EXPECT_THROW(Value::String("").AsInteger(), DbError);
    EXPECT_THROW(Value::String("99999999999999999999").AsInteger(), DbError);
}

TEST_F(Db, RetainingCommitAndRollbackKeepTheTransactionGoing) {
    Connection a(file_);
    Exec(a, "create table T (ID integer)");
    a.transaction.CommitRetaining();
    Connection b(file_);
    Query readB(b.database, b.transaction);
    readB.SetSQL("select count(*) from T");

    Exec(a, "insert into T values (1)");
    readB.Open();
    // Connection b reads committed data only, so a's pending insert is invisible to it.
    EXPECT_EQ(readB.FieldAt(0).AsInteger(), 0);  // not committed: the other connection does not see it
    // Discards the insert of 1 while keeping a's transaction active for the steps below.
    a.transaction.RollbackRetaining();
    EXPECT_TRUE(a.transaction.Active());

    Query readA(a.database, a.transaction);
    readA.SetSQL("select count(*) from T");
    readA.Open();
    EXPECT_EQ(readA.FieldAt(0).AsInteger(), 0);

    Exec(a, "insert into T values (2)");
    a.transaction.CommitRetaining();
    EXPECT_TRUE(a.transaction.Active());
    readB.Open();
    // After CommitRetaining, b's next open counts the committed row straight away.
    EXPECT_EQ(readB.FieldAt(0).AsInteger(), 1);  // read committed sees it at once

    // Closing the connection does not make pending work permanent.
    Exec(a, "insert into T values (3)");
    // Closing a's connection without a commit drops the insert of 3, so b still counts one row.
    a.database.Close();
    readB.Open();
    EXPECT_EQ(readB.FieldAt(0).AsInteger(), 1);
}

}  // namespace
}  // namespace platform::db
