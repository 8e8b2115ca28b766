#include "app/edit_pattern.h"

#include <ibase.h>

#include <functional>

#include "app/datamodule.h"
#include "platform/db/error.h"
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

}  // namespace

namespace {

// Cancels, rolls back and reads the dataset again. After a failure the user was told about,
// a rollback that fails for the same cause (a lost connection) is not told twice.
void Drop(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
          FailureKind toldAbout) {
    try {
        // A new row goes away with the cancel (its details are read again, which may fail as
        // well): the row to come back to is the one before it.
        dataset.Cancel();
        const Value key = CurrentKey(dataset, keyField);
        dm.Transaction1.RollbackRetaining();
        Reopen(dataset, key, keyField);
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

// Writes and commits one unit of work; when either fails, tells the user why and drops it.
bool Store(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField,
           const std::function<void()>& write) {
    FailureKind kind = FailureKind::Other;
    try {
        write();
        dm.Transaction1.CommitRetaining();
        return true;
    } catch (const std::exception& e) {
        ReportFailure(dm, e);
        kind = ClassifyFailure(e);
    }
    Drop(dm, dataset, keyField, kind);
    return false;
}

}  // namespace

bool ConfirmEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    return Store(dm, dataset, keyField, [&] { dataset.Post(); });
}

EditEnd ConfirmNumberedEdit(Tdm& dm, platform::db::BufferedDataset& dataset, const std::string& keyField) {
    try {
        dataset.Post();
    } catch (const std::exception& e) {
        const bool stillEditing =
            dataset.State() == DatasetState::Edit || dataset.State() == DatasetState::Insert;
        ReportFailure(dm, e);
        if (stillEditing && ClassifyFailure(e) == FailureKind::DuplicateNumber) {
            return EditEnd::NumberTaken;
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
