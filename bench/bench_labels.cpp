// The label print of a large election: 40 lists of 48 candidates, from the "Stampa definitiva"
// entry of the lists dialog to the merged file (the question to open it answered No), with the
// shipped templates, one and two lists per page. Reports the time per label page too.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/database_setup.h"
#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/version.h"
#include "platform/db/script.h"
#include "platform/db/testing.h"
#include "platform/db/value.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/test_data.h"

namespace {

// The largest municipal elections: about 40 lists, a council of 48.
constexpr int kLists = 40;
constexpr int kCandidates = 48;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "selvanto_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
    return application;
}

std::string ElectionScript(int context) {
    std::string sql = "insert into ELEZIONE (ELEZIONE_ID, ANNO, TIPO, CONTESTO_ID) values (1, 2016, 'COM', " +
                      std::to_string(context) + ");\n";
    for (int n = 1; n <= kLists; ++n) {
        const std::string list = std::to_string(n);
        sql += "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) values (" + list +
               ", 1, 'Lista civica numero " + list + " per la citt\xE0', " + list + ", 'Sindaco " + list +
               "');\n";
        for (int k = 1; k <= kCandidates; ++k) {
            sql += "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (" +
                   std::to_string(n * 100 + k) + ", " + list + ", " + std::to_string(k) + ", 'Cognome" +
                   std::to_string(k) + " Nome Niccol\xF2 " + list + "');\n";
        }
    }
    return sql;
}

// A program folder with the shipped templates and a database holding the election, and the
// lists dialog open on it.
class LargeElection {
  public:
    explicit LargeElection(int context) {
        Application();
        platform::db::testing::LoadTestClient();
        const std::filesystem::path dir = temp_.path() / "program";
        std::filesystem::create_directories(dir / "dati");
        std::filesystem::create_directories(dir / "modelli");
        for (const auto& entry :
             std::filesystem::directory_iterator(testsupport::RepositoryPath("app/modelli"))) {
            if (entry.path().extension() == ".pdf") {
                std::filesystem::copy_file(entry.path(), dir / "modelli" / entry.path().filename());
            }
        }
        const std::filesystem::path database = dir / app::kDatabaseRelativePath;
        app::CreateProgramDatabase(
            database, app::ReadFileBytes(testsupport::RepositoryPath("app/database/schema.sql")), {});
        {
            platform::db::testing::Connection c(database);
            platform::db::ScriptRunner(c.database, c.transaction).Execute(ElectionScript(context));
            c.transaction.Commit();
        }
        output_ = dir / "file_completo.pdf";
        dm_ = std::make_unique<app::Tdm>(dir, prompter_);
        dm_->DataModuleCreate();
        dm_->ttElezione.First();
        dialog_ = std::make_unique<app::TdlgDati>(*dm_);
    }
    // One final print; false when it did not end with the question and the merged file.
    bool Print() {
        prompter_.Clear();
        prompter_.Answer(false);
        dialog_->Etichette1()->trigger();
        return prompter_.Texts().size() == 1 && !prompter_.HasPendingAnswers() &&
               std::filesystem::exists(output_);
    }
    std::string FirstMessage() const {
        return prompter_.Texts().empty() ? std::string("none") : prompter_.Texts()[0].toStdString();
    }

  private:
    platform::db::testing::TempDir temp_;
    platform::ui::ScriptedPrompter prompter_;
    std::filesystem::path output_;
    std::unique_ptr<app::Tdm> dm_;
    std::unique_ptr<app::TdlgDati> dialog_;
};

void LabelPrint(benchmark::State& state, int context, int listsPerPage) {
    LargeElection election(context);
    for (auto _ : state) {
        if (!election.Print()) {
            state.SkipWithError(("the print did not finish: " + election.FirstMessage()).c_str());
            break;
        }
    }
    // Label pages, plus the summary page.
    const int pages = (kLists + listsPerPage - 1) / listsPerPage + 1;
    state.counters["pages"] = pages;
    state.counters["s_per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(LabelPrint, TwoListsPerPage_40x48, 2, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(LabelPrint, OneListPerPage_40x48, 1, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
