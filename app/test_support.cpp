/*
 * Gives the tests one QApplication, a scoped larger application font, and a temporary program
 * folder with a freshly built database. EnsureApplication builds the application on first use and
 * registers an environment that destroys it after the last test. ScopedLargerFont keeps the
 * current font and puts it back on destruction. ProgramFolder loads the test database client and
 * builds its database from the shipped schema and municipality list in its constructor; each Sql
 * and Scalar call then opens a connection of its own on that file.
 */
#include "app/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/database_setup.h"
#include "app/version.h"
#include "platform/db/query.h"
#include "platform/db/script.h"

namespace app::testing {

namespace {

// Null until EnsureApplication first runs; held here so that the environment below can destroy it
// before static teardown.
std::unique_ptr<QApplication> g_application;

// Ends the application object after the last test, before the process's static objects go:
// Qt's own globals must still be there when it is destroyed.
class ApplicationEnvironment final : public ::testing::Environment {
  public:
    void TearDown() override { g_application.reset(); }
};

}  // namespace

QApplication& EnsureApplication() {
    // QApplication keeps references to argc and argv, so both must outlive it; static storage
    // gives them that lifetime.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (g_application) {
        return *g_application;
    }
    // Tests never show a window on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    g_application = std::make_unique<QApplication>(argc, argv);
    // The test framework owns the environments it is given.
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    return *g_application;
}

ScopedLargerFont::ScopedLargerFont(int pointSize) : before_(QApplication::font()) {
    QFont larger = before_;
    larger.setPointSize(pointSize);
    QApplication::setFont(larger);
}

ScopedLargerFont::~ScopedLargerFont() {
    QApplication::setFont(before_);
}

ProgramFolder::ProgramFolder(std::size_t municipalities) : dir_(temp_.path() / "program") {
    platform::db::testing::LoadTestClient();
    std::filesystem::create_directories(dir_ / "dati");
    auto rows = ParseMunicipalities(ReadFileBytes(SELVANTO_SOURCE_DIR "/app/database/comuni.tsv"));
    // Keeps at most the requested count: 20 by default, or all rows when the list is shorter.
    rows.resize(std::min(rows.size(), municipalities));
    CreateProgramDatabase(Database(), ReadFileBytes(SELVANTO_SOURCE_DIR "/app/database/schema.sql"), rows);
}

std::filesystem::path ProgramFolder::Database() const {
    return dir_ / kDatabaseRelativePath;
}

void ProgramFolder::Sql(const std::string& sql) const {
    platform::db::testing::Connection c(Database());
    platform::db::ScriptRunner(c.database, c.transaction).Execute(sql);
    c.transaction.Commit();
}

std::string ProgramFolder::Scalar(const std::string& sql) const {
    platform::db::testing::Connection c(Database());
    return platform::db::testing::QueryScalar(c.database, c.transaction, sql);
}

void ProgramFolder::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace app::testing
