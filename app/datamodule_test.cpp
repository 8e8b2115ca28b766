/*
 * Tests the data module against real databases, each in a fresh temporary ProgramFolder: the
 * schema upgrade driven by VERSIONE and the metadata scripts, the context renames at start, the
 * settings load and save, several program instances sharing one database, the master-detail keys
 * of the datasets, the lookups, database creation and today's date. Each test builds a Tdm on the
 * folder with a ScriptedPrompter that records every message, runs DataModuleCreate, then reads
 * rows back through folder.Scalar. Tdm's destructor runs DataModuleDestroy when the test did not,
 * and that saves and commits, so many checks come only after the Tdm's scope has closed.
 */
#include "app/datamodule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/database_setup.h"
#include "app/test_support.h"
#include "app/today.h"
#include "platform/core/clock.h"
#include "platform/db/error.h"
#include "platform/ui/prompter.h"

namespace app {
namespace {

using platform::db::Value;
using platform::ui::ScriptedPrompter;
using testing::ProgramFolder;

// The notice of a finished upgrade, with the version reached after the colon; in these cases the
// program's version is 0.
const QString kUpgraded = QStringLiteral("Database aggiornato alla versione:0");
// Shown when the stored version is above the program's, as in the case stored at 3; the start
// still goes on.
const QString kNewer = QString::fromUtf8(
    "Per un corretto funzionamento questo software necessita di essere aggiornato alla versione più recente");

// Each script makes a table of its own, so a test can tell from that table alone whether the
// script ran.
constexpr const char* kScriptMinus1 = "create table T1 (X integer);\ninsert into T1 values (1);\n";
constexpr const char* kScript0 = "create table T0 (X integer);\ninsert into T0 values (0);\n";
// Its first statement succeeds and its second names a missing table, so it fails after T0 already
// exists.
constexpr const char* kScript0Failing =
    "create table T0 (X integer);\ninsert into NO_SUCH_TABLE values (0);\n";

// The name is spliced into the SQL as given, so it must match RDB$RELATION_NAME exactly; the tests
// pass it upper-case.
bool TableExists(const ProgramFolder& f, const std::string& name) {
    return f.Scalar("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '" + name + "'") == "1";
}

// Scripts run for each version above the stored one up to the program's, and each version is
// recorded as its script finishes. For stored -2 that means metadata-1.sql and then metadata0.sql,
// leaving 0 as the maximum. A missing file is skipped, but its version is still recorded. An empty
// VERSIONE runs nothing, so the maximum stays NULL and is read as "".
TEST(SchemaUpgrade, RunsTheScriptsBetweenTheStoredAndTheProgramsVersion) {
    struct Case {
        const char* name;
        std::optional<int> stored;  // nothing: VERSIONE without rows
        const char* scriptMinus1;   // nullptr: file missing
        const char* script0;
        bool fails;
        std::vector<QString> messages;
        // The expected max(NUMERO) as text, where "" is the NULL of an empty table.
        const char* maxAfter;
        bool t1;
        bool t0;
    };
    // In the failing case, metadata-1 runs and records -1, then metadata0 throws after creating
    // T0, so the maximum stays -1 and both tables exist.
    const Case cases[] = {
        {"empty table", std::nullopt, kScriptMinus1, kScript0, false, {}, "", false, false},
        {"-2, both scripts", -2, kScriptMinus1, kScript0, false, {kUpgraded}, "0", true, true},
        {"-2, only metadata0", -2, nullptr, kScript0, false, {kUpgraded}, "0", false, true},
        {"-2, no scripts", -2, nullptr, nullptr, false, {kUpgraded}, "0", false, false},
        {"0, scripts present", 0, kScriptMinus1, kScript0, false, {}, "0", false, false},
        {"3, newer database", 3, kScriptMinus1, kScript0, false, {kNewer}, "3", false, false},
        {"-2, metadata0 fails", -2, kScriptMinus1, kScript0Failing, true, {}, "-1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        // The fresh database already records version 0, so it is cleared first and every case
        // starts from its own stored row alone.
        folder.Sql("delete from VERSIONE;");
        if (c.stored) {
            folder.Sql("insert into VERSIONE values (" + std::to_string(*c.stored) + ", current_date);");
        }
        if (c.scriptMinus1 != nullptr) {
            folder.WriteFile("metadata-1.sql", c.scriptMinus1);
        }
        if (c.script0 != nullptr) {
            folder.WriteFile("metadata0.sql", c.script0);
        }
        folder.WriteFile("metadata-2.sql", "this is not sql;");  // at or below the stored version: never run
        ScriptedPrompter prompter;
        {
            // The inner braces end the data module, which commits and closes its connection,
            // before the checks read the database from outside.
            Tdm data(folder.Dir(), prompter);
            if (c.fails) {
                EXPECT_THROW(data.DataModuleCreate(), platform::db::DbError);
            } else {
                EXPECT_NO_THROW(data.DataModuleCreate());
                EXPECT_TRUE(data.ttElezione.Active());  // the start goes on
            }
        }
        // The failing case expects no notice at all: a failed upgrade is reported by the exception
        // alone.
        EXPECT_EQ(prompter.Texts(), c.messages);
        EXPECT_EQ(folder.Scalar("select max(NUMERO) from VERSIONE"), c.maxAfter);
        EXPECT_EQ(TableExists(folder, "T1"), c.t1);
        // A failing script keeps what its earlier statements committed.
        EXPECT_EQ(TableExists(folder, "T0"), c.t0);
        // When the version ends at 0, exactly one row carries it with today's date. In the
        // already-current case that row is the one inserted above, so the count also proves no
        // duplicate was added.
        if (c.maxAfter == std::string("0") && c.stored) {
            EXPECT_EQ(folder.Scalar("select count(*) from VERSIONE where NUMERO = 0 and DATA = current_date"),
                      "1");
        }
    }
}

// The failed start leaves -1 recorded, so the next start runs metadata0.sql alone. The prompter is
// shared by both starts, so its single notice shows that the failed start said nothing.
TEST(SchemaUpgrade, AFailedUpgradeRunsAgainFromWhereItStopped) {
    ProgramFolder folder;
    folder.Sql("delete from VERSIONE; insert into VERSIONE values (-2, current_date);");
    folder.WriteFile("metadata-1.sql", "create table T1 (X integer);");
    folder.WriteFile("metadata0.sql", "insert into NO_SUCH_TABLE values (1);");
    ScriptedPrompter prompter;
    {
        Tdm data(folder.Dir(), prompter);
        EXPECT_THROW(data.DataModuleCreate(), platform::db::DbError);
    }
    // Fixed script, next start: metadata-1.sql is not run again (it would fail: T1 exists).
    folder.WriteFile("metadata0.sql", "create table T0 (X integer);");
    {
        Tdm data(folder.Dir(), prompter);
        EXPECT_NO_THROW(data.DataModuleCreate());
    }
    EXPECT_EQ(prompter.Texts(), std::vector<QString>{kUpgraded});
    EXPECT_EQ(folder.Scalar("select max(NUMERO) from VERSIONE"), "0");
    EXPECT_TRUE(TableExists(folder, "T0"));
}

// Each start writes the fixed names back over the known SIGLA rows. It never recreates a deleted
// row, and the fresh database holds two contexts, so one remains.
TEST(ContextRenames, RestoreTheTwoMunicipalNamesAtEveryStart) {
    ProgramFolder folder;
    folder.Sql(
        "update CONTESTO set NOME = 'cambiato' where SIGLA = 'COM_2016_1';"
        "delete from CONTESTO where SIGLA = 'COM_2016_2';");
    ScriptedPrompter prompter;
    Tdm data(folder.Dir(), prompter);
    ASSERT_NO_THROW(data.DataModuleCreate());
    EXPECT_EQ(folder.Scalar("select NOME from CONTESTO where SIGLA = 'COM_2016_1'"),
              "Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)");
    EXPECT_EQ(folder.Scalar("select count(*) from CONTESTO"), "1");  // a missing context stays missing
    EXPECT_TRUE(prompter.Texts().empty());
}

// Loading writes into the global Ente, which every test in the process shares, so each test starts
// from a blank one.
class Settings : public ::testing::Test {
  protected:
    void SetUp() override { Ente = TEnte{}; }
    std::string Stored(const std::string& key) {
        return folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = '" + key + "'");
    }
    ProgramFolder folder_;
    ScriptedPrompter prompter_;
};

// An empty table loads the defaults, URL1 the content server and TIPOCOM -1. At the end the save
// writes a row for every key that no row holds yet, 16 in all.
TEST_F(Settings, AnEmptyTableGivesDefaultsAndTheExitWritesEveryKey) {
    {
        Tdm data(folder_.Dir(), prompter_);
        ASSERT_NO_THROW(data.DataModuleCreate());
        EXPECT_TRUE(Ente.DENOMINAZIONE.empty() && Ente.CITTA.empty() && Ente.URL2.empty());
        EXPECT_EQ(Ente.URL1, kDefaultContentUrl);
        EXPECT_EQ(Ente.TIPOCOM, -1);
        Ente.CITTA = "Forl\xEC";  // Windows-1252 text goes in unchanged
        data.DataModuleDestroy();
    }
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");
    EXPECT_EQ(Stored("TIPOCOM"), "-1");
    EXPECT_EQ(Stored("URL1"), kDefaultContentUrl);
    EXPECT_EQ(Stored("CITTA"), "Forl\xEC");
    // Only VAL_S is ever written; the integer and float columns stay NULL.
    EXPECT_EQ(
        folder_.Scalar("select count(*) from IMPOSTAZIONI where VAL_I is not null or VAL_F is not null"),
        "0");
}

// The lookup matches SIGLA exactly: 'Cap' is not CAP, so CAP stays empty. TIPOCOM's text '1' is
// read as the number 1.
TEST_F(Settings, KeysAreFoundOnlyWithTheirExactName) {
    folder_.Sql(
        "insert into IMPOSTAZIONI (SIGLA, VAL_S, VAL_I) values ('Cap', '47121', 7);"
        "insert into IMPOSTAZIONI (SIGLA, VAL_S, VAL_I) values ('CITTA', 'Roma', 9);"
        "insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('TIPOCOM', '1');"
        "insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('URL1', 'http://altro/');"
        "insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('UPDATEHOST', 'aggiornamenti.example:8080');");
    {
        Tdm data(folder_.Dir(), prompter_);
        ASSERT_NO_THROW(data.DataModuleCreate());
        EXPECT_EQ(Ente.CITTA, "Roma");
        EXPECT_EQ(Ente.CAP, "");
        EXPECT_EQ(Ente.TIPOCOM, 1);
        EXPECT_EQ(Ente.URL1, "http://altro/");
        EXPECT_EQ(Ente.UPDATEHOST, "aggiornamenti.example:8080");
        Ente.CITTA = "Milano";
    }
    // The update keeps the other columns of a stored row; the odd key stays as it was.
    EXPECT_EQ(folder_.Scalar("select VAL_S || ':' || VAL_I from IMPOSTAZIONI where SIGLA = 'CITTA'"),
              "Milano:9");
    EXPECT_EQ(folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = 'Cap'"), "47121");
    // The row count shows the 'Cap' row kept as its own row, never merged into CAP.
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "18");
}

// 'due' is no number, so loading TIPOCOM throws, and the message names the value. CITTA was read
// before the failure. Because SettingsLoaded stays false, the end saves nothing, and the two rows
// are left exactly as stored.
TEST_F(Settings, AFailedStartNeverOverwritesTheStoredSettings) {
    folder_.Sql(
        "insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('CITTA', 'Roma');"
        "insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('TIPOCOM', 'due');");
    {
        Tdm data(folder_.Dir(), prompter_);
        try {
            data.DataModuleCreate();
            FAIL() << "a TIPOCOM that is no number was accepted";
        } catch (const platform::db::DbError& e) {
            EXPECT_NE(std::string(e.what()).find("due"), std::string::npos);
        }
        EXPECT_EQ(Ente.CITTA, "Roma");  // loaded before the failure
        EXPECT_FALSE(data.SettingsLoaded());
    }
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "2");
    EXPECT_EQ(Stored("TIPOCOM"), "due");

    // Without a database at all the end is just as quiet.
    std::filesystem::remove(folder_.Database());
    Tdm data(folder_.Dir(), prompter_);
    EXPECT_THROW(data.DataModuleCreate(), platform::db::DbError);
    EXPECT_NO_THROW(data.DataModuleDestroy());
}

// Two desks on one database: the other desk is a program instance in a process of its own.
class TwoInstances : public Settings {
  protected:
    // Starts another process of the program on the same folder. The mode picks its behaviour:
    // "save" applies the KEY=value change and saves at once, printing SAVED; "atexit" prints READY
    // and saves as it closes once its input is closed.
    platform::db::testing::LockPeer Instance(const char* mode, const char* change) {
        return platform::db::testing::LockPeer(INSTANCE_PEER, folder_.Dir().string(), mode, change);
    }
};

// This instance loaded the defaults before the other one stored TEL. TEL is unchanged here and a
// row now holds it, so this save writes only FAX and leaves the other's TEL alone.
TEST_F(TwoInstances, AnInstanceNeverOverwritesWhatAnotherStored) {
    // Both start on a fresh database, where no setting is stored yet.
    Tdm data(folder_.Dir(), prompter_);
    ASSERT_NO_THROW(data.DataModuleCreate());
    {
        auto other = Instance("save", "TEL=0543 712111");
        ASSERT_EQ(other.ReadLine(), "SAVED");
        EXPECT_EQ(other.Wait(), 0);
        EXPECT_EQ(other.ReadLine(), "CLOSED");
    }
    Ente.FAX = "0543 712112";  // this instance's own change
    data.DataModuleDestroy();
    EXPECT_EQ(Stored("TEL"), "0543 712111");
    EXPECT_EQ(Stored("FAX"), "0543 712112");
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");
    EXPECT_TRUE(prompter_.Messages().empty());

    // A setting this instance changed is its own to write, over what the other stored.
    Tdm again(folder_.Dir(), prompter_);
    ASSERT_NO_THROW(again.DataModuleCreate());
    {
        auto other = Instance("save", "TEL=0543 1");
        ASSERT_EQ(other.ReadLine(), "SAVED");
        EXPECT_EQ(other.Wait(), 0);
    }
    // Now TEL is changed by this instance itself, so its save writes over the other's value.
    Ente.TEL = "0543 2";
    again.DataModuleDestroy();
    EXPECT_EQ(Stored("TEL"), "0543 2");
}

// The holder keeps an uncommitted update on the TEL row. This save meets it under the nowait
// transaction, rolls back and tries again until the holder ends, about 300 ms later. This instance
// changed TEL, so its value is the one that stays.
TEST_F(TwoInstances, AWriteThatMeetsAnotherInstancesIsRetried) {
    folder_.Sql("insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('TEL', 'prima');");
    Tdm data(folder_.Dir(), prompter_);
    ASSERT_NO_THROW(data.DataModuleCreate());
    Ente.TEL = "dopo";
    // The other instance is inside its own save: it holds the row until it ends.
    platform::db::testing::LockPeer holder(DB_LOCK_PEER, folder_.Database().string(), "hold",
                                           "update IMPOSTAZIONI set VAL_S = 'altro' where SIGLA = 'TEL'");
    ASSERT_EQ(holder.ReadLine(), "HELD");
    // The release comes from another thread after a delay, so SaveSettings is already meeting the
    // held row when the lock goes away.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.CloseInput();
    });
    EXPECT_NO_THROW(data.SaveSettings());
    release.join();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(Stored("TEL"), "dopo");
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");
    EXPECT_TRUE(prompter_.Messages().empty());
}

// The renames at start meet a context row held by another connection; the start waits for it
// rather than failing, then writes the program's name.
TEST_F(TwoInstances, AnInstanceStartingWhileAnotherRenamesWaitsForIt) {
    // The other instance is inside its own start: it holds a context row it renames.
    platform::db::testing::LockPeer holder(
        DB_LOCK_PEER, folder_.Database().string(), "hold",
        "update CONTESTO set NOME = 'in corso' where SIGLA = 'COM_2016_1'");
    ASSERT_EQ(holder.ReadLine(), "HELD");
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.CloseInput();
    });
    Tdm data(folder_.Dir(), prompter_);
    EXPECT_NO_THROW(data.DataModuleCreate());
    release.join();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(folder_.Scalar("select NOME from CONTESTO where SIGLA = 'COM_2016_1'"),
              "Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)");
    EXPECT_TRUE(prompter_.Messages().empty());
}

// Both instances write TEL at the same moment. Either value may win, but both must exit cleanly
// and leave no extra rows; three rounds give the race more chances to show.
TEST_F(TwoInstances, InstancesEndingAtTheSameMomentBothSave) {
    // As at logout: two instances with changes of their own end together, both writing TEL.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto a = Instance("atexit", "TEL=A");
        auto b = Instance("atexit", "TEL=B");
        ASSERT_EQ(a.ReadLine(), "READY");
        ASSERT_EQ(b.ReadLine(), "READY");
        a.CloseInput();
        b.CloseInput();
        EXPECT_EQ(a.ReadLine(), "CLOSED");
        EXPECT_EQ(b.ReadLine(), "CLOSED");
        EXPECT_EQ(a.Wait(), 0);
        EXPECT_EQ(b.Wait(), 0);
        const std::string tel = Stored("TEL");
        EXPECT_TRUE(tel == "A" || tel == "B") << tel;
        EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");
    }
}

// The copy of master values into new detail rows is a process-wide switch, set here and cleared at
// the end. Election 8 has no context, so the dataset never shows it, and 7 is the current master.
TEST(DataModuleDatasets, NewDetailRowsTakeTheirKeysAndTheirMastersKeys) {
    platform::db::SetCopyMasterValuesToNewDetailRows(true);
    ProgramFolder folder;
    folder.Sql(
        "insert into ELEZIONE (ELEZIONE_ID, ANNO, TIPO, NOME, CONTESTO_ID) values "
        "(7, 2016, 'COM', 'Elezioni Comunali 2016', 1);"
        "insert into ELEZIONE (ELEZIONE_ID, ANNO, TIPO, NOME) values (8, 2017, 'COM', 'senza contesto');");
    ScriptedPrompter prompter;
    Tdm data(folder.Dir(), prompter);
    ASSERT_NO_THROW(data.DataModuleCreate());
    // The election without a context is not in the dataset.
    EXPECT_EQ(data.ttElezione.RecordCount(), 1);
    EXPECT_EQ(data.ttElezione.FieldByName("lkCONTESTO").AsString(),
              "Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)");

    // Append fills ELEZIONE_ID from the current election and gives LISTE_ID the next key, 1 on
    // this empty table.
    data.ttListe.Append();
    EXPECT_EQ(data.ttListe.FieldByName("ELEZIONE_ID").AsInteger(), 7);
    EXPECT_EQ(data.ttListe.FieldByName("LISTE_ID").AsInteger(), 1);
    data.ttListe.FieldByName("NUMERO").SetAsInteger(1);
    data.ttListe.FieldByName("NOME").SetAsString("Lista civica");
    data.ttListe.Post();
    data.ttCandidati.Append();
    EXPECT_EQ(data.ttCandidati.FieldByName("LISTE_ID").AsInteger(), 1);
    EXPECT_EQ(data.ttCandidati.FieldByName("CANDIDATI_ID").AsInteger(), 1);
    data.ttCandidati.FieldByName("NUMERO").SetAsInteger(1);
    data.ttCandidati.FieldByName("NOME").SetAsString("Rossi Mario");
    data.ttCandidati.Post();
    data.Transaction1.CommitRetaining();
    EXPECT_EQ(folder.Scalar("select ELEZIONE_ID from LISTE where LISTE_ID = 1"), "7");
    EXPECT_EQ(folder.Scalar("select LISTE_ID from CANDIDATI where CANDIDATI_ID = 1"), "1");

    // A second list with the same number is refused; deleting the list takes its candidates.
    data.ttListe.Append();
    data.ttListe.FieldByName("NUMERO").SetAsInteger(1);
    data.ttListe.FieldByName("NOME").SetAsString("Doppione");
    // The database refuses the second list number 1. Cancel drops the row, and the rollback clears
    // the failed statement before the next commit.
    EXPECT_THROW(data.ttListe.Post(), platform::db::DbError);
    data.ttListe.Cancel();
    data.Transaction1.RollbackRetaining();
    data.ttListe.First();
    // Deleting the one list removes its candidates in the database too, and the detail dataset
    // shows none.
    data.ttListe.Delete();
    data.Transaction1.CommitRetaining();
    EXPECT_EQ(folder.Scalar("select count(*) from CANDIDATI"), "0");
    EXPECT_TRUE(data.ttCandidati.IsEmpty());
    platform::db::SetCopyMasterValuesToNewDetailRows(false);
}

// Labels match the code exactly: lower case or empty gives an empty label.
TEST(DataModuleLookups, ElectionTypesAndContexts) {
    const std::pair<const char*, const char*> labels[] = {
        {"COM", "Elezioni Comunali"},
        {"PRO", "Elezioni Provinciali"},
        {"REG", "Elezioni Regionali"},
        {"POL", "Elezioni Politiche"},
        {"EUR", "Elezioni Europee"},
        {"com", ""},
        {"", ""},
    };
    for (const auto& [code, label] : labels) {
        EXPECT_EQ(Tdm::ElectionTypeLabel(code), label) << code;
    }

    ProgramFolder folder;
    ScriptedPrompter prompter;
    Tdm data(folder.Dir(), prompter);
    ASSERT_NO_THROW(data.DataModuleCreate());
    // The odd starting values show whether GetContextInfo wrote its outputs; for a missing
    // context, sigla must come back as it went in.
    std::string sigla = "unchanged";
    int maxVoci = -7;
    int numCol = -7;
    ASSERT_TRUE(data.GetContextInfo(2, sigla, maxVoci, numCol));
    EXPECT_EQ(sigla, "COM_2016_2");
    EXPECT_EQ(numCol, 2);
    EXPECT_EQ(maxVoci, 48);
    sigla = "unchanged";
    EXPECT_FALSE(data.GetContextInfo(99, sigla, maxVoci, numCol));
    EXPECT_EQ(sigla, "unchanged");
    EXPECT_EQ(data.GetContextName(1), "Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)");
    EXPECT_EQ(data.GetContextName(99), "");
}

TEST(DatabaseCreation, ShipsTheMunicipalitiesInWindows1252AndNeverOverwrites) {
    ProgramFolder folder(100000);
    // Creating the database loads the municipalities shipped with the program, with their names
    // stored in Windows-1252 (\xE8 here).
    EXPECT_EQ(folder.Scalar("select count(*) from COMUNI"), "7904");
    EXPECT_EQ(folder.Scalar("select COMUNE || '|' || PROV || '|' || CAP || '|' || COD_I from COMUNI "
                            "where CODICE = 'A074'"),
              "Agli\xE8|TO|10011|001001");
    EXPECT_EQ(folder.Scalar("select max(NUMERO) from VERSIONE"), "0");
    // The database already exists, so creating it again throws instead of overwriting it.
    EXPECT_THROW(CreateProgramDatabase(folder.Database(), "", {}), std::runtime_error);

    // A row with fewer fields than the format needs is refused outright.
    EXPECT_THROW(ParseMunicipalities("CODICE\tX\nA001\tonly two\n"), std::runtime_error);
    // The first two lines give no rows, CRLF endings are accepted, and UTF-8 "Süd" becomes
    // Windows-1252 \xFC.
    const auto rows = ParseMunicipalities(
        "# c\nhead\r\nA001\t1\tS\xC3\xBC"
        "d\tP\tPP\t1\tR\r\n");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].comune,
              "S\xFC"
              "d");
}

TEST(Today, IsTheLocalDateOfTheProgramsClock) {
    using namespace std::chrono;
    // 2016-06-04 23:30 UTC is already 5 June in Rome.
    const platform::FixedClock clock(sys_days{2016y / June / 4} + 23h + 30min, 120);
    platform::ScopedClockOverride use(clock);
    EXPECT_EQ(TodayAsDateTime(), platform::db::EncodeDateTime(2016, 6, 5));
}

}  // namespace
}  // namespace app
