#include "app/datamodule.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

#include "app/database_setup.h"
#include "app/today.h"
#include "app/version.h"
#include "platform/db/client_library.h"
#include "platform/db/error.h"
#include "platform/ui/prompter.h"

namespace app {

Tdm* dm = nullptr;
TEnte Ente;
bool RestartAfterUpdate = false;

namespace {

using platform::db::Value;

// The schema scripts beside the program: "metadata" + version + ".sql", version a signed decimal.
std::vector<int> ScriptVersionsAbove(const std::filesystem::path& folder, std::int64_t from, int to) {
    std::vector<int> versions;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "metadata";
        constexpr std::string_view suffix = ".sql";
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const char* begin = name.data() + prefix.size();
        const char* end = name.data() + name.size() - suffix.size();
        int n = 0;
        const auto [ptr, err] = std::from_chars(begin, end, n);
        // Only the canonical spelling counts ("metadata-1.sql", not "metadata-01.sql").
        if (err != std::errc() || ptr != end || std::to_string(n) != std::string(begin, end)) {
            continue;
        }
        if (n > from && n <= to) {
            versions.push_back(n);
        }
    }
    std::sort(versions.begin(), versions.end());
    return versions;
}

// The write statements of a dataset over one table: the insert and the update name the given
// columns as parameters of the same names; the update and the delete find the row by the key's
// value before the edit (OLD_ + key), the refresh by its current value.
void SetTableStatements(platform::db::BufferedDataset& ds, const std::string& table, const std::string& key,
                        std::initializer_list<const char*> columns) {
    std::string names;
    std::string params;
    std::string assignments;
    for (const char* column : columns) {
        const std::string separator = names.empty() ? "" : ", ";
        names += separator + column;
        params += separator + ":" + column;
        assignments += separator + column + " = :" + column;
    }
    ds.SetInsertSQL("insert into " + table + " (" + names + ") values (" + params + ")");
    ds.SetModifySQL("update " + table + " set " + assignments + " where " + key + " = :OLD_" + key);
    ds.SetDeleteSQL("delete from " + table + " where " + key + " = :OLD_" + key);
    ds.SetRefreshSQL("select * from " + table + " where " + key + " = :" + key);
}

// The settings in the order the load reads them and the order the save writes them.
struct SettingField {
    const char* key;
    std::string TEnte::*text;
};

constexpr SettingField kTextSettings[] = {
    {"DENOMINAZIONE", &TEnte::DENOMINAZIONE},
    {"CITTA", &TEnte::CITTA},
    {"PROV", &TEnte::PROV},
    {"PROVINCIA", &TEnte::PROVINCIA},
    {"CAP", &TEnte::CAP},
    {"INDIRIZZO", &TEnte::INDIRIZZO},
    {"CIVICO", &TEnte::CIVICO},
    {"TEL", &TEnte::TEL},
    {"FAX", &TEnte::FAX},
    {"EMAIL", &TEnte::EMAIL},
    {"BELFIORE", &TEnte::BELFIORE},
    {"CODFISC", &TEnte::CODFISC},
    {"RESPONSABILE", &TEnte::RESPONSABILE},
};

// Every setting as its key and stored text, in the order the save writes them.
std::vector<std::pair<const char*, std::string>> SettingValues(const TEnte& ente) {
    std::vector<std::pair<const char*, std::string>> values;
    for (const SettingField& f : kTextSettings) {
        values.emplace_back(f.key, ente.*(f.text));
    }
    values.emplace_back("TIPOCOM", std::to_string(ente.TIPOCOM));
    values.emplace_back("URL1", ente.URL1);
    values.emplace_back("URL2", ente.URL2);
    return values;
}

}  // namespace

Tdm::Tdm(std::filesystem::path programDir, platform::ui::Prompter& prompter) : prompter_(&prompter) {
    programDir_ = programDir.string();
    if (programDir_.empty() || programDir_.back() != '/') {
        programDir_.push_back('/');
    }
    SetUpReport();

    ttElezione.SetSelectSQL(
        "select E.* , C.NOME as lkCONTESTO from ELEZIONE E\n"
        "join CONTESTO C on (E.CONTESTO_ID = C.CONTESTO_ID)");
    SetTableStatements(ttElezione, "ELEZIONE", "ELEZIONE_ID",
                       {"ELEZIONE_ID", "ANNO", "TIPO", "NOME", "CONTESTO_ID", "CONTESTO_DESCR", "AREE_COD",
                        "AREE_DESCRIZIONE"});
    // The refreshed row brings its context's name along.
    ttElezione.SetRefreshSQL(ttElezione.SelectSQL() + "\nwhere ELEZIONE_ID = :ELEZIONE_ID");
    ttElezione.SetGenerator("ELEZIONE_ID", "GEN_ELEZIONE_ID");

    ttListe.SetSelectSQL(
        "select * from LISTE\nwhere (ELEZIONE_ID = :ELEZIONE_ID)\norder by NUMERO, LISTE_ID");
    SetTableStatements(ttListe, "LISTE", "LISTE_ID",
                       {"LISTE_ID", "ELEZIONE_ID", "NOME", "TIPO", "NUMERO", "SINDACO"});
    ttListe.SetGenerator("LISTE_ID", "GEN_LISTE_ID");
    // The grids, the numbering check and the print read the lists in number order, after an
    // edit too; rows of equal number stand in key order, as every read returns them.
    ttListe.SetOrderFields({"NUMERO", "LISTE_ID"});
    ttListe.SetMaster(&ttElezione);

    ttCandidati.SetSelectSQL(
        "select * from CANDIDATI\nwhere (LISTE_ID = :LISTE_ID)\norder by NUMERO, CANDIDATI_ID");
    SetTableStatements(ttCandidati, "CANDIDATI", "CANDIDATI_ID",
                       {"CANDIDATI_ID", "LISTE_ID", "NUMERO", "NOME"});
    ttCandidati.SetGenerator("CANDIDATI_ID", "GEN_CANDIDATI_ID");
    ttCandidati.SetOrderFields({"NUMERO", "CANDIDATI_ID"});
    ttCandidati.SetMaster(&ttListe);

    ttListaReg.SetSelectSQL(
        "select * from LISTAREG\nwhere ELEZIONE_ID = :ELEZIONE_ID\norder by NUMERO, LISTAREG_ID");
    SetTableStatements(ttListaReg, "LISTAREG", "LISTAREG_ID",
                       {"LISTAREG_ID", "ELEZIONE_ID", "NUMERO", "NOME"});
    ttListaReg.SetGenerator("LISTAREG_ID", "GEN_LISTAREG_ID");
    ttListaReg.SetOrderFields({"NUMERO", "LISTAREG_ID"});
    ttListaReg.SetMaster(&ttElezione);

    // NUMCOL is not written: the program never changes a context's lists per page.
    ttContesto.SetSelectSQL("select * from CONTESTO");
    SetTableStatements(ttContesto, "CONTESTO", "CONTESTO_ID",
                       {"ANNO", "CONTESTO_ID", "MAXVOCI", "NOME", "SIGLA", "TIPO"});

    ttImpostazioni.SetSelectSQL("select * from IMPOSTAZIONI");
    SetTableStatements(ttImpostazioni, "IMPOSTAZIONI", "SIGLA", {"SIGLA", "VAL_S", "VAL_I", "VAL_F"});

    ttComuni.SetSelectSQL("select * from COMUNI");
    SetTableStatements(ttComuni, "COMUNI", "CODICE",
                       {"CAP", "COD_I", "CODICE", "COMUNE", "PROV", "PROVINCIA", "REG"});

    dm = this;
}

Tdm::~Tdm() {
    try {
        DataModuleDestroy();
    } catch (const std::exception&) {
        // The program is ending and its caller did not run the orderly end: what was not
        // committed is rolled back by the engine.
    }
    if (dm == this) {
        dm = nullptr;
    }
}

void Tdm::DataModuleCreate() {
    const std::filesystem::path dir(programDir_);
    startStep_ = StartStep::ClientLibrary;
    platform::db::LoadClientLibrary(dir);
    startStep_ = StartStep::OpenDatabase;
    Database1.Close();
    platform::db::ConnectParams params;
    params.user = "sysdba";
    params.password = kDatabasePassword;
    Database1.Open(dir / kDatabaseRelativePath, params);
    startStep_ = StartStep::UpgradeSchema;
    UpgradeSchema();
    startStep_ = StartStep::RenameContexts;
    RenameContexts();
    startStep_ = StartStep::OpenDataSets;
    OpenDataSets();
    startStep_ = StartStep::LoadSettings;
    LoadSettings();
    startStep_ = StartStep::Done;
}

void Tdm::DataModuleDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // Settings that were never loaded are not saved: that would overwrite the stored ones
    // with empty values.
    if (settingsLoaded_ && Database1.Connected()) {
        SaveSettings();
    }
    for (auto* ds :
         {&ttComuni, &ttImpostazioni, &ttContesto, &ttListaReg, &ttCandidati, &ttListe, &ttElezione}) {
        ds->Close();
    }
    Database1.Close();
}

std::unique_ptr<platform::db::Query> Tdm::NewQuery() {
    return std::make_unique<platform::db::Query>(Database1, Transaction1);
}

void Tdm::RecordVersion(int version) {
    auto q = NewQuery();
    q->SetSQL("insert into VERSIONE (NUMERO,DATA) values (:verdb, :data)");
    q->SetParam(0, Value::Integer(version));
    q->SetParam(1, Value::DateTime(TodayAsDateTime()));
    q->ExecSQL();
    Transaction1.CommitRetaining();
}

void Tdm::UpgradeSchema() {
    auto q = NewQuery();
    q->SetSQL("select max(NUMERO) from VERSIONE");
    q->Open();
    const std::int64_t v = q->FieldAt(0).AsInteger();
    q->Close();

    if (v < kDatabaseVersion) {
        // Each script that ran is recorded at once, so a failure in a later one does not run the
        // earlier ones again at the next start.
        int recorded = static_cast<int>(std::max<std::int64_t>(v, INT32_MIN));
        for (const int n : ScriptVersionsAbove(std::filesystem::path(programDir_), v, kDatabaseVersion)) {
            const std::string file = programDir_ + "metadata" + std::to_string(n) + ".sql";
            runningScript_ = file;
            IBScript1.Execute(ReadFileBytes(file));
            RecordVersion(n);
            recorded = n;
        }
        runningScript_.clear();
        if (recorded != kDatabaseVersion) {
            RecordVersion(kDatabaseVersion);
        }
        prompter_->Notice(
            QStringLiteral("Database aggiornato alla versione:") + QString::number(kDatabaseVersion),
            platform::ui::MessageIcon::Information);
    } else if (v > kDatabaseVersion) {
        prompter_->Notice(
            QString::fromUtf8("Per un corretto funzionamento questo software necessita di essere "
                              "aggiornato alla versione più recente"),
            platform::ui::MessageIcon::Information);
    }
}

namespace {

// A short unit of work that meets another instance's uncommitted write of the same row is tried
// again: the other instance commits within moments (its renaming at the start and its settings
// save are short units of work too). The bound keeps a program from waiting without end on a
// row held for another reason.
constexpr int kConcurrentWriteAttempts = 40;
constexpr auto kConcurrentWritePause = std::chrono::milliseconds(50);

// Two instances writing the same row at once: a lock conflict on an update, or a duplicate key
// when both insert a key that neither found.
bool IsConcurrentWrite(const platform::db::DbError& e) {
    return e.IsLockConflict() || e.HasGdsCode(isc_unique_key_violation) || e.HasGdsCode(isc_no_dup);
}

}  // namespace

void Tdm::RetryConcurrentWrites(const std::function<void()>& unit) {
    for (int attempt = 1;; ++attempt) {
        try {
            unit();
            Transaction1.CommitRetaining();
            return;
        } catch (const platform::db::DbError& e) {
            Transaction1.RollbackRetaining();
            if (!IsConcurrentWrite(e) || attempt == kConcurrentWriteAttempts) {
                throw;
            }
        }
        std::this_thread::sleep_for(kConcurrentWritePause);
    }
}

void Tdm::RenameContexts() {
    // Two desks started together both rename: the second waits for the first to commit.
    RetryConcurrentWrites([this] {
        auto q = NewQuery();
        q->SetSQL(
            "update CONTESTO set NOME = 'Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 "
            "abitanti)' "
            "where (SIGLA = 'COM_2016_1')");
        q->ExecSQL();
        q->SetSQL(
            "update CONTESTO set NOME = 'Elezioni del Consiglio Comunale 2016 (comuni oltre 15.000 "
            "abitanti)' "
            "where (SIGLA = 'COM_2016_2')");
        q->ExecSQL();
    });
}

void Tdm::OpenDataSets() {
    ttElezione.Open();
    ttListe.Open();
    ttCandidati.Open();
    ttListaReg.Open();
}

void Tdm::LoadSettings() {
    settingsLoaded_ = false;
    ttImpostazioni.Open();
    struct Closer {
        platform::db::BufferedDataset& ds;
        ~Closer() { ds.Close(); }
    } closer{ttImpostazioni};

    const auto lookup = [&](const char* key, std::string& out) {
        if (ttImpostazioni.Locate({"SIGLA"}, {Value::String(key)})) {
            out = ttImpostazioni.FieldByName("VAL_S").AsString();
            return true;
        }
        out.clear();
        return false;
    };
    for (const SettingField& f : kTextSettings) {
        lookup(f.key, Ente.*(f.text));
    }
    if (!lookup("URL1", Ente.URL1)) {
        Ente.URL1 = kDefaultContentUrl;
    }
    lookup("URL2", Ente.URL2);
    // Read only: an office that has an update server stores its row itself.
    lookup("UPDATEHOST", Ente.UPDATEHOST);
    std::string tipocom;
    if (lookup("TIPOCOM", tipocom)) {
        const std::int64_t n = Value::String(tipocom).AsInteger();
        if (n < INT32_MIN || n > INT32_MAX) {
            throw platform::db::DbError("'" + tipocom + "' is not a valid integer value");
        }
        Ente.TIPOCOM = static_cast<std::int32_t>(n);
    } else {
        Ente.TIPOCOM = -1;
    }
    // What the save compares with: the values loaded, defaults included.
    storedSettings_.clear();
    for (const auto& [key, value] : SettingValues(Ente)) {
        storedSettings_[key] = value;
    }
    settingsLoaded_ = true;
}

void Tdm::StoreSetting(const std::string& key, const std::string& value) {
    if (ttImpostazioni.Locate({"SIGLA"}, {Value::String(key)})) {
        ttImpostazioni.Edit();
    } else {
        ttImpostazioni.Append();
    }
    ttImpostazioni.FieldByName("SIGLA").SetAsString(key);
    ttImpostazioni.FieldByName("VAL_S").SetAsString(value);
    ttImpostazioni.Post();
}

bool Tdm::SettingChanged(const char* key, const std::string& value) const {
    const auto it = storedSettings_.find(key);
    return it == storedSettings_.end() || it->second != value;
}

void Tdm::WriteChangedSettings() {
    // Read again inside the transaction: a row another instance stored since the load is found.
    ttImpostazioni.Open();
    struct Closer {
        platform::db::BufferedDataset& ds;
        ~Closer() {
            if (ds.State() == platform::db::DatasetState::Edit ||
                ds.State() == platform::db::DatasetState::Insert) {
                ds.Cancel();
            }
            ds.Close();
        }
    } closer{ttImpostazioni};
    for (const auto& [key, value] : SettingValues(Ente)) {
        // A setting this instance did not change is written only when no row holds it yet, so
        // that an instance never overwrites what another one stored meanwhile.
        if (SettingChanged(key, value) || !ttImpostazioni.Locate({"SIGLA"}, {Value::String(key)})) {
            StoreSetting(key, value);
        }
    }
}

void Tdm::SaveSettings() {
    // Whatever is pending becomes permanent now, as the save's own commit would make it: a retry
    // below rolls back only the settings' writes.
    Transaction1.CommitRetaining();
    RetryConcurrentWrites([this] { WriteChangedSettings(); });
    for (const auto& [key, value] : SettingValues(Ente)) {
        storedSettings_[key] = value;
    }
}

std::string Tdm::ElectionTypeLabel(std::string_view code) {
    if (code == "COM") {
        return "Elezioni Comunali";
    }
    if (code == "PRO") {
        return "Elezioni Provinciali";
    }
    if (code == "REG") {
        return "Elezioni Regionali";
    }
    if (code == "POL") {
        return "Elezioni Politiche";
    }
    if (code == "EUR") {
        return "Elezioni Europee";
    }
    return {};
}

bool Tdm::GetContextInfo(std::int64_t contextId, std::string& sigla, int& maxVoci, int& numCol) {
    auto q = NewQuery();
    q->SetSQL("select SIGLA, MAXVOCI, NUMCOL from CONTESTO where CONTESTO_ID = :id");
    q->SetParam(0, Value::Integer(contextId));
    q->Open();
    if (q->IsEmpty()) {
        return false;
    }
    sigla = q->FieldAt(0).AsString();
    maxVoci = static_cast<int>(q->FieldAt(1).AsInteger());
    numCol = static_cast<int>(q->FieldAt(2).AsInteger());
    return true;
}

std::string Tdm::GetContextName(std::int64_t contextId) {
    auto q = NewQuery();
    q->SetSQL("select NOME from CONTESTO where CONTESTO_ID = :id");
    q->SetParam(0, Value::Integer(contextId));
    q->Open();
    return q->IsEmpty() ? std::string() : q->FieldAt(0).AsString();
}

}  // namespace app
