#include "app/edit_pattern.h"

#include <ibase.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/datamodule.h"
#include "platform/db/error.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::db::DatasetState;
using platform::db::DbError;
using platform::db::Value;
using platform::ui::MessageIcon;

namespace {

const QString kNotStored = QStringLiteral("\nLe modifiche non sono state salvate.");

bool HasAny(const DbError& e, std::initializer_list<long> codes) {
    for (const long c : codes) {
        if (e.HasGdsCode(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FailureKind ClassifyFailure(const std::exception& e) {
    const auto* db = dynamic_cast<const DbError*>(&e);
    if (db == nullptr) {
        return FailureKind::Other;
    }
    if (HasAny(*db, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                     isc_conn_lost, isc_att_shutdown, isc_shutdown, isc_bad_db_handle})) {
        return FailureKind::ConnectionLost;
    }
    if (db->IsLockConflict()) {
        return FailureKind::HeldByOther;
    }
    // The list numbers are the only unique values the user types; the keys come from the
    // generators.
    if (HasAny(*db, {isc_unique_key_violation, isc_no_dup})) {
        const std::string what = db->what();
        return what.find("_NUMERO") != std::string::npos ? FailureKind::DuplicateNumber : FailureKind::Other;
    }
    if (db->HasGdsCode(isc_string_truncation)) {
        return FailureKind::TooLong;
    }
    if (db->IsRowNotFound() || db->HasGdsCode(isc_foreign_key)) {
        return FailureKind::RowGone;
    }
    return FailureKind::Other;
}

QString FailureText(const std::exception& e) {
    switch (ClassifyFailure(e)) {
        case FailureKind::DuplicateNumber:
            return QString::fromUtf8("Il numero inserito non è unico");
        case FailureKind::HeldByOther:
            return OtherDeskChangingText(e.what());
        case FailureKind::TooLong:
            return QString::fromUtf8("Il testo inserito è troppo lungo.") + kNotStored;
        case FailureKind::ConnectionLost:
            return QString::fromUtf8("La connessione al database si è interrotta.") + kNotStored;
        case FailureKind::RowGone:
            return QString::fromUtf8("L'elemento non esiste più: è stato eliminato da un altro utente.") +
                   kNotStored;
        case FailureKind::Other:
            break;
    }
    return QString::fromUtf8("Errore del database:\n") + QString::fromUtf8(e.what()) + kNotStored;
}

QString OtherDeskChangingText(const std::string& engineText) {
    return QString::fromUtf8(
               "Un'altra postazione sta modificando le stesse liste: non è stato modificato nulla. "
               "Riprovare quando l'altra postazione avrà finito.\nDettaglio tecnico: ") +
           QString::fromUtf8(engineText);
}

void ReportFailure(Tdm& dm, const std::exception& e) {
    dm.prompter().Notice(FailureText(e), ClassifyFailure(e) == FailureKind::DuplicateNumber
                                             ? MessageIcon::Information
                                             : MessageIcon::Warning);
}

namespace {

// Reads the dataset again and goes back to the row with the key, when it is still there.
void Reopen(platform::db::BufferedDataset& dataset, const Value& key, const std::string& keyField) {
    dataset.Close();
    dataset.Open();
    if (!key.IsNull()) {
        dataset.Locate({keyField}, {key});
    }
}

Value CurrentKey(platform::db::BufferedDataset& dataset, const std::string& keyField) {
    platform::db::DbField* f = dataset.FindField(keyField);
    return f != nullptr ? f->GetValue() : Value();
}

// Cancels, rolls back and reads the dataset and the election's rows again. After a failure the
// user was told about, a rollback that fails for the same cause (a lost connection) is not told
// twice.
void Drop(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
          FailureKind toldAbout) {
    try {
        // A new row goes away with the cancel (its details are read again, which may fail as
        // well): the row to come back to is the one before it.
        dataset.Cancel();
        const Value key = CurrentKey(dataset, keyField);
        dm.Transaction1.RollbackRetaining();
        Reopen(dataset, key, keyField);
        dm.RereadElectionData();
    } catch (const std::exception& e) {
        if (ClassifyFailure(e) != toldAbout || toldAbout == FailureKind::Other) {
            ReportFailure(dm, e);
        }
    }
}

}  // namespace

void DropEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    Drop(dm, dataset, keyField, FailureKind::Other);
}

void ReadAgain(platform::db::BufferedDataset& dataset, const std::string& keyField) {
    Reopen(dataset, CurrentKey(dataset, keyField), keyField);
}

namespace {

// Runs a reading of the election's rows; a failure is said, with what follows from it.
bool SayWhenReadingFails(Tdm& dm, const QString& consequence, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        QString text = QStringLiteral("Le liste non possono essere rilette dal database.");
        if (!consequence.isEmpty()) {
            text += QStringLiteral(" ") + consequence;
        }
        text += QStringLiteral("\nDettaglio tecnico: ") + platform::Cp1252ToQString(e.what());
        dm.prompter().Notice(text, MessageIcon::Warning);
        return false;
    }
}

}  // namespace

bool ReadElectionDataAgain(Tdm& dm, const QString& consequence) {
    return SayWhenReadingFails(dm, consequence, [&dm] { dm.RereadElectionData(); });
}

bool ReadChosenListAgain(Tdm& dm) {
    return SayWhenReadingFails(dm, QString(), [&dm] { dm.RereadChosenList(); });
}

namespace {

// Reads the dataset again while its current row is being edited: the rows as stored now, and the
// row as typed still being edited (a new row after them). Throws when the changed row is gone.
void ReadAgainKeepingTheEdit(platform::db::BufferedDataset& dataset, const std::string& keyField) {
    const bool inserting = dataset.State() == DatasetState::Insert;
    std::vector<Value> typed;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        typed.push_back(dataset.FieldAt(i).GetValue());
    }
    const Value changed = CurrentKey(dataset, keyField);
    dataset.Cancel();
    ReadAgain(dataset, keyField);
    if (inserting) {
        dataset.Append();
    } else if (dataset.IsEmpty() || CurrentKey(dataset, keyField) != changed) {
        throw DbError(dataset.Name() + ": the row being changed is no longer in the database", 100);
    } else {
        dataset.Edit();
    }
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        dataset.FieldAt(i).SetValue(typed[static_cast<std::size_t>(i)]);
    }
}

// Writes and commits one unit of work, then reads the election's rows again; when the write or
// the commit fails, tells the user why and drops it.
bool Store(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
           const std::function<void()>& write) {
    std::optional<FailureKind> failed;
    try {
        write();
        dm.Transaction1.CommitRetaining();
    } catch (const std::exception& e) {
        ReportFailure(dm, e);
        failed = ClassifyFailure(e);
    }
    if (failed) {
        Drop(dm, dataset, keyField, *failed);
        return false;
    }
    ReadElectionDataAgain(dm, QString());
    return true;
}

}  // namespace

bool ConfirmEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    return Store(dm, dataset, keyField, [&] { dataset.Post(); });
}

namespace {

// The grids behind the edit dialog show the row that holds the number now (another desk may have
// stored it meanwhile) beside the row as typed, which the user goes back to.
EditEnd ShowTheNumberTaken(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    try {
        ReadAgainKeepingTheEdit(dataset, keyField);
        dm.RereadElectionData();
        return EditEnd::NumberTaken;
    } catch (const std::exception& e) {
        ReportFailure(dm, e);
        Drop(dm, dataset, keyField, ClassifyFailure(e));
        return EditEnd::Dropped;
    }
}

}  // namespace

EditEnd ConfirmNumberedEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    try {
        dataset.Post();
    } catch (const std::exception& e) {
        const bool stillEditing =
            dataset.State() == DatasetState::Edit || dataset.State() == DatasetState::Insert;
        ReportFailure(dm, e);
        if (stillEditing && ClassifyFailure(e) == FailureKind::DuplicateNumber) {
            return ShowTheNumberTaken(dm, dataset, keyField);
        }
        Drop(dm, dataset, keyField, ClassifyFailure(e));
        return EditEnd::Dropped;
    }
    return Store(dm, dataset, keyField, [] {}) ? EditEnd::Stored : EditEnd::Dropped;
}

bool DeleteCurrentRow(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
                      const QString& question) {
    if (!dataset.Active() || dataset.IsEmpty() || dataset.State() != DatasetState::Browse) {
        return false;
    }
    if (!dm.prompter().Confirm(question)) {
        return false;
    }
    // A confirmed deletion is a unit of work of its own: a later cancelled edit must not bring
    // the row back.
    return Store(dm, dataset, keyField, [&] { dataset.Delete(); });
}

int NextNumber(Tdm& dm, const char* table, const char* column, std::int64_t id) {
    auto q = dm.NewQuery();
    q->SetSQL(std::string("select max(NUMERO) from ") + table + " where (" + column + " = :par1)");
    q->SetParam(0, Value::Integer(id));
    q->Open();
    return static_cast<int>(q->FieldAt(0).AsInteger()) + 1;
}

}  // namespace app
