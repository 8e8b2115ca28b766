/*
 * Tests the script splitter on literal cases and the runner against a freshly created database.
 * The splitter cases check three things: cuts happen only at the terminator outside quoted text
 * and comments, SET TERM lines vanish, and empty statements are dropped. The Scripts fixture
 * creates a database file in a temporary directory and connects to it. Count reads the first
 * column of a one-row query on that connection.
 */
#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "platform/db/testing.h"

namespace platform::db {
namespace {

TEST(SplitScript, CutsAtTheTerminatorOutsideTextAndComments) {
    struct Case {
        const char* script;
        std::vector<std::string> expected;
    };
    // A comment ahead of a statement stays part of it. A ";" inside quotes, comments or a
    // procedure body under "^" does not cut.
    const Case cases[] = {
        {"create table A (X integer);\n\ninsert into A values (1) ;", {"create table A (X integer)", "insert into A values (1)"}},
        {"insert into A values (';');-- a; comment\ninsert into A values (2)", {"insert into A values (';')", "-- a; comment\ninsert into A values (2)"}},
        {"/* one; two */ select 1 from rdb$database;", {"/* one; two */ select 1 from rdb$database"}},
        {"set term ^ ;\ncreate procedure P as begin exit; end^\nset term ; ^\nselect 1 from rdb$database;",
         {"create procedure P as begin exit; end", "select 1 from rdb$database"}},
        {";;  \n -- only a comment\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitScript(c.script), c.expected) << c.script;
    }
}

class Scripts : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir_ exists before its path is used for file_,
    // and file_ before c_ connects to it.
    Scripts() : file_(testing::CreateTestDatabase(dir_.path())), c_(file_) {}
    std::int64_t Count(const std::string& sql) {
        Query q(c_.database, c_.transaction);
        q.SetSQL(sql);
        q.Open();
        return q.FieldAt(0).AsInteger();
    }
    testing::TempDir dir_;
    std::filesystem::path file_;
    testing::Connection c_;
};

TEST_F(Scripts, DefinitionsAreThereForTheStatementsAfterThem) {
    ScriptRunner runner(c_.database, c_.transaction);
    // Two statements are counted: the dialect command is skipped and the COMMIT is not counted.
    EXPECT_EQ(runner.Execute("set sql dialect 3;\ncreate table A (X integer);\ninsert into A values (1);\ncommit;"), 2);
    EXPECT_EQ(Count("select count(*) from A"), 1);
}

TEST_F(Scripts, AFailureNamesTheStatementAndUndoesOnlyItsOwnWork) {
    ScriptRunner runner(c_.database, c_.transaction);
    runner.Execute("create table A (X integer not null primary key);");
    try {
        // The middle statement inserts 2 and then a second 1, which the primary key refuses. The
        // third statement is therefore never reached.
        runner.Execute("insert into A values (1);\ninsert into A select 2 from rdb$database union all "
                       "select 1 from rdb$database;\ninsert into A values (3);");
        FAIL() << "a failing script reported success";
    } catch (const DbError& e) {
        // The statement's text is found in the message because the runner appends it to the
        // engine's error.
        EXPECT_NE(std::string(e.what()).find("union all"), std::string::npos) << e.what();
    }
    // The first statement stays, the failing one left nothing, the third never ran; a second
    // connection sees the same, so nothing is left pending either.
    testing::Connection other(file_);
    Query q(other.database, other.transaction);
    q.SetSQL("select list(X) from A");
    q.Open();
    // list() joins the remaining values, so "1" alone means 2 and 3 are absent.
    EXPECT_EQ(q.FieldAt(0).AsString(), "1");
}

}  // namespace
}  // namespace platform::db
