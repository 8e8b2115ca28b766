#pragma once

// The data module (Tdm): the one connection and transaction, the program's datasets and the
// institution settings. Windows and dialogs read and write through it; it shows nothing itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/buffered_dataset.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "rtfreport/ovrrtf.h"

class QWidget;

namespace platform::ui {
class Prompter;
class ShellOpener;
}  // namespace platform::ui

namespace app {

// The institution settings, one IMPOSTAZIONI row per field (SIGLA = the field's name, value in
// VAL_S). Text is Windows-1252.
struct TEnte {
    std::string DENOMINAZIONE;
    std::string CITTA;
    std::string PROVINCIA;
    std::string PROV;
    std::string CAP;
    std::string INDIRIZZO;
    std::string CIVICO;
    std::string TEL;
    std::string FAX;
    std::string EMAIL;
    std::string BELFIORE;
    std::string CODFISC;
    std::string RESPONSABILE;
    std::int32_t TIPOCOM = -1;  // -1 not set, 0 up to 15,000 inhabitants, 1 over
    std::string URL1;
    std::string URL2;
    // The update server's host name (and port), empty when none is configured.
    std::string UPDATEHOST;
};

// The base URL of the content server when the settings name none.
inline constexpr const char* kDefaultContentUrl = "http://aggiornamenti.selvanto.it/swupdates/pelorix/";

class Tdm;

// What the row-lock test found: the row is now held by this connection (Free), another
// connection holds it, the row is no longer in the database, or the test itself failed (the
// user has been told why in every case but Free).
enum class RowLock { Free, HeldByOther, Gone, Failed };

// The steps of the data module's start, in order; Done once all of them ran.
enum class StartStep {
    ClientLibrary,
    OpenDatabase,
    UpgradeSchema,
    RenameContexts,
    OpenDataSets,
    LoadSettings,
    Done
};

// The program's shared state: the data module, the institution settings, and whether the user
// accepted a restart after an update (the main window then closes without asking).
extern Tdm* dm;
extern TEnte Ente;
extern bool RestartAfterUpdate;

// The data module: the one connection, the one transaction, the datasets, the schema upgrade
// and the settings store.
class Tdm {
  public:
    // Messages of the data module (the upgrade notices) go to the prompter.
    Tdm(std::filesystem::path programDir, platform::ui::Prompter& prompter);
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Opens the database, upgrades the schema, renames the contexts, opens the datasets and
    // loads the settings, in this order. Throws on the first failure; the caller reports it and
    // ends the program.
    void DataModuleCreate();
    // The step that was running when DataModuleCreate failed (Done when it did not), and the
    // upgrade script that was running in that step.
    StartStep FailedStartStep() const { return startStep_; }
    const std::string& RunningScript() const { return runningScript_; }
    // Saves the settings (only when they were loaded), commits, closes the datasets and the
    // connection. Runs once; the destructor runs it when nobody did.
    void DataModuleDestroy();

    // The program folder with its trailing separator.
    const std::string& ProgramDir() const { return programDir_; }

    std::unique_ptr<platform::db::Query> NewQuery();
    void UpgradeSchema();
    void RenameContexts();
    void OpenDataSets();
    void LoadSettings();
    // Writes the settings this instance changed since it loaded or last saved them (and any
    // that no row holds yet), then commits; a write that meets another instance's is retried.
    void SaveSettings();
    bool SettingsLoaded() const { return settingsLoaded_; }

    static std::string ElectionTypeLabel(std::string_view code);
    // SIGLA, MAXVOCI and NUMCOL of a context; false (outputs untouched) when there is none.
    bool GetContextInfo(std::int64_t contextId, std::string& sigla, int& maxVoci, int& numCol);
    std::string GetContextName(std::int64_t contextId);

    // Elections and their lists (elections.cpp).
    // Sets up the election of that year and type in the set-up dialog.
    void ConfigureElection(const std::string& type, int year);
    // Opens the lists-and-candidates dialog of that election, offering the set-up when there is
    // none.
    void OpenElectionData(const std::string& type, int year);
    // Reads the current election's lists, the current list's candidates and the regional lists
    // again, so that they show what the database holds now, committed by any desk; the current
    // rows stay current while they exist. Rows being edited are left as they are, unread.
    void RereadElectionData();
    // Reads the current list again as the user makes it current, beside its candidates read just
    // now; when another desk changed or deleted it since, reads every list again as above.
    void RereadChosenList();
    // True when the current row may not be edited: another connection holds it (or it is gone).
    // Otherwise the row is now held by this connection until the next commit or rollback.
    bool TestRowLock(platform::db::BufferedDataset& dataset);
    RowLock LockCurrentRow(platform::db::BufferedDataset& dataset);

    // The municipality picker (municipalities.cpp): what a choice fills in the settings.
    struct Municipality {
        std::string code;  // CODICE, the cadastral code
        std::string province;
        std::string provinceAbbreviation;
        std::string postcode;
    };
    // Shows the municipalities; true with the current row's data when the user chose one.
    bool PickMunicipality(QWidget* parent, Municipality& chosen);
    // The name of the municipality with that code; empty when there is none.
    std::string GetMunicipalityName(const std::string& code);
    // Re-selects ttComuni: the municipalities with a code, narrowed by the condition (a run of
    // " and (...)" terms, or empty), in code order.
    void SelectMunicipalities(const std::string& condition);

    platform::ui::Prompter& prompter() const { return *prompter_; }
    // The desktop's opener of finished documents (the list report); none until the program
    // sets one, and then every open fails as "no associated program".
    void SetShellOpener(platform::ui::ShellOpener* shell) { shell_ = shell; }

    // The list report (list_report.cpp): fills ProgramDir + "report.rtf" with the current
    // election's lists and candidates into ProgramDir + "liste_candidati.rtf" and opens it. A
    // failure is shown as "Impossibile creare il report: " and the component's message, and an
    // earlier result stays in place of a partial one. A report written that the desktop cannot
    // open is said with its full path.
    void RunListReport();

    platform::db::Database Database1;
    platform::db::Transaction Transaction1{Database1, {"read_committed", "rec_version", "nowait"}};
    platform::db::ScriptRunner IBScript1{Database1, Transaction1};
    platform::db::BufferedDataset ttElezione{Database1, Transaction1, "ttElezione"};
    platform::db::BufferedDataset ttListe{Database1, Transaction1, "ttListe"};
    platform::db::BufferedDataset ttCandidati{Database1, Transaction1, "ttCandidati"};
    platform::db::BufferedDataset ttListaReg{Database1, Transaction1, "ttListaReg"};
    platform::db::BufferedDataset ttContesto{Database1, Transaction1, "ttContesto"};
    platform::db::BufferedDataset ttImpostazioni{Database1, Transaction1, "ttImpostazioni"};
    platform::db::BufferedDataset ttComuni{Database1, Transaction1, "ttComuni"};
    rtf::TTovrRTF RTF1;

  private:
    void SetUpReport();
    void StoreSetting(const std::string& key, const std::string& value);
    void WriteChangedSettings();
    // Runs a unit of work and commits; when it meets another instance's uncommitted write of
    // the same row, rolls back and runs it again a little later.
    void RetryConcurrentWrites(const std::function<void()>& unit);
    bool SettingChanged(const char* key, const std::string& value) const;
    void RecordVersion(int version);

    std::string programDir_;
    platform::ui::Prompter* prompter_;
    platform::ui::ShellOpener* shell_ = nullptr;
    // Set by the report's open request when the desktop could not open the written report.
    bool reportNotOpened_ = false;
    bool settingsLoaded_ = false;
    StartStep startStep_ = StartStep::ClientLibrary;
    std::string runningScript_;
    // Each setting as this instance loaded (defaults included) or last saved it, by key.
    std::map<std::string, std::string, std::less<>> storedSettings_;
    bool destroyed_ = false;
};

}  // namespace app
