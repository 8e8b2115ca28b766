/*
 * Checks that row locks taken through BufferedDataset's edit pattern refuse a second editor at
 * once. The second editor is either another connection in the same process or a separate peer
 * process on the same file. SetUp commits a table holding one row. Each test then takes the lock
 * with refresh, edit and post, expects DbError reporting a lock conflict from the other side, and
 * releases the lock by committing or rolling back with retaining.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/db/buffered_dataset.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/testing.h"

namespace platform::db {
namespace {

using testing::Connection;

class RowLock : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = testing::CreateTestDatabase(dir_.path());
        Connection c(file_);
        Query q(c.database, c.transaction);
        // Commits the table definition while keeping the transaction open, so the insert can use
        // the table; the final Commit makes the row visible to every later connection.
        q.SetSQL("create table LISTE (LISTE_ID integer not null primary key, NOME varchar(100))");
        q.ExecSQL();
        c.transaction.CommitRetaining();
        q.SetSQL("insert into LISTE values (1, 'Prima')");
        q.ExecSQL();
        c.transaction.Commit();
    }

    // The lock test of the edit pattern: refresh, edit, post the unchanged row.
    static void TakeRowLock(BufferedDataset& ds) {
        // The tests expect Post of the unchanged row to fail with a lock conflict when another
        // side holds the row, so this sequence is what claims it.
        ds.RefreshRow();
        ds.Edit();
        ds.Post();
    }

    static void Configure(BufferedDataset& ds) {
        ds.SetSelectSQL("select * from LISTE order by LISTE_ID");
        ds.SetModifySQL("update LISTE set NOME = :NOME where LISTE_ID = :OLD_LISTE_ID");
        ds.SetRefreshSQL("select * from LISTE where LISTE_ID = :LISTE_ID");
    }

    testing::TempDir dir_;
    std::filesystem::path file_;
};

TEST_F(RowLock, SecondConnectionIsRefusedAtOnceUntilTheFirstCommits) {
    Connection a(file_);
    Connection b(file_);
    BufferedDataset da(a.database, a.transaction, "ttListe");
    BufferedDataset db(b.database, b.transaction, "ttListe");
    Configure(da);
    Configure(db);
    da.Open();
    db.Open();

    TakeRowLock(da);
    try {
        TakeRowLock(db);
        FAIL() << "the second connection edited a held row";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    // Leaves edit mode, then rolls back the failed attempt while keeping b's transaction active
    // for the retry below.
    db.Cancel();
    b.transaction.RollbackRetaining();

    // Committing a's transaction ends a's hold, so b's identical attempt now succeeds.
    a.transaction.CommitRetaining();  // the edit ends: the lock goes
    EXPECT_NO_THROW(TakeRowLock(db));
    b.transaction.RollbackRetaining();
}

// A second program instance on the same file.
class Peer : public testing::LockPeer {
  public:
    Peer(const std::string& file, const std::string& mode, const std::string& sql)
        : LockPeer(DB_LOCK_PEER, file, mode, sql) {}
};

TEST_F(RowLock, AnotherProcessHoldsAndIsHeldOffTheSameFile) {
    const std::string update = "update LISTE set NOME = NOME where LISTE_ID = 1";
    Connection mine(file_);
    BufferedDataset ds(mine.database, mine.transaction, "ttListe");
    Configure(ds);
    ds.Open();

    {
        // The other process holds the row: this one is refused at once.
        Peer holder(file_.string(), "hold", update);
        // "HELD" means the peer has run its update and is keeping it uncommitted.
        ASSERT_EQ(holder.ReadLine(), "HELD");
        try {
            TakeRowLock(ds);
            FAIL() << "edited a row another process holds";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.IsLockConflict()) << e.what();
        }
        ds.Cancel();
        mine.transaction.RollbackRetaining();
        // The peer exits with status 0 after rolling back its update.
        EXPECT_EQ(holder.Wait(), 0);
    }

    // This process holds the row: the other one is refused, then succeeds once it is released.
    TakeRowLock(ds);
    {
        Peer tryer(file_.string(), "try", update);
        // The peer catches the lock conflict, prints "LOCKED" and still exits with status 0.
        EXPECT_EQ(tryer.ReadLine(), "LOCKED");
        EXPECT_EQ(tryer.Wait(), 0);
    }
    // Committing this process's hold frees the row, so the next peer's update goes through.
    mine.transaction.CommitRetaining();
    {
        Peer tryer(file_.string(), "try", update);
        EXPECT_EQ(tryer.ReadLine(), "UPDATED");
        EXPECT_EQ(tryer.Wait(), 0);
    }
}

}  // namespace
}  // namespace platform::db
