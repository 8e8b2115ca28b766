// The data module's side of elections: set-up, opening an election's lists, and the row-lock
// test that guards every change of a row against other connections.

#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/delezione.h"
#include "app/edit_pattern.h"
#include "platform/db/error.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::db::DbError;
using platform::db::Value;
using platform::ui::MessageIcon;

RowLock Tdm::LockCurrentRow(platform::db::BufferedDataset& dataset) {
    if (!dataset.Active() || dataset.IsEmpty()) {
        return RowLock::Gone;
    }
    try {
        dataset.RefreshRow();
    } catch (const DbError& e) {
        if (!e.IsRowNotFound()) {
            ReportFailure(*this, e);
            return RowLock::Failed;
        }
        // Another connection deleted the row while it was shown: say so and show what is there.
        prompter_->Notice(
            QString::fromUtf8("L'elemento selezionato non esiste più: è stato eliminato da un altro "
                              "utente."),
            MessageIcon::Warning);
        try {
            dataset.Close();
            dataset.Open();
        } catch (const std::exception& again) {
            ReportFailure(*this, again);
        }
        return RowLock::Gone;
    }
    try {
        // Writing the unchanged row takes its lock in the no-wait transaction, or fails at once
        // when another connection holds it.
        dataset.Edit();
        dataset.Post();
    } catch (const std::exception& e) {
        dataset.Cancel();
        if (ClassifyFailure(e) == FailureKind::HeldByOther) {
            prompter_->Notice(QString::fromUtf8("Il record selezionato è utilizzato da un altro utente!"),
                              MessageIcon::Warning);
            return RowLock::HeldByOther;
        }
        ReportFailure(*this, e);
        return RowLock::Failed;
    }
    return RowLock::Free;
}

bool Tdm::TestRowLock(platform::db::BufferedDataset& dataset) {
    return LockCurrentRow(dataset) != RowLock::Free;
}

void Tdm::ConfigureElection(const std::string& type, int year) {
    platform::db::BufferedDataset& e = ttElezione;
    const bool found = e.Locate({"ANNO", "TIPO"}, {Value::Integer(year), Value::String(type)});
    if (found) {
        const RowLock lock = LockCurrentRow(e);
        if (lock == RowLock::HeldByOther) {
            prompter_->Notice(QString::fromUtf8("Il record selezionato è in uso da un'altro utente"),
                              MessageIcon::Information);
        }
        if (lock != RowLock::Free) {
            return;
        }
    }
    try {
        if (found) {
            e.Edit();
        } else {
            // A new election is stored at once, in the open unit of work, and stays in edit mode
            // for the dialog: the dialog's "Ok" then always meets a row it can change.
            e.Append();
            e.FieldByName("ANNO").SetAsInteger(year);
            e.FieldByName("TIPO").SetAsString(type);
            e.FieldByName("NOME").SetAsString(ElectionTypeLabel(type) + " " + std::to_string(year));
            e.Post();
            e.Edit();
        }
    } catch (const std::exception& failure) {
        ReportFailure(*this, failure);
        DropEdit(*this, e, "ELEZIONE_ID");
        return;
    }

    TdlgElezione dialog(*this);
    if (platform::ui::CurrentDialogRunner().Exec(dialog) == QDialog::Accepted) {
        if (ConfirmEdit(*this, e, "ELEZIONE_ID")) {
            try {
                // The context's name comes with the row only from the database.
                e.RefreshRow();
            } catch (const std::exception& failure) {
                ReportFailure(*this, failure);
            }
        }
    } else {
        DropEdit(*this, e, "ELEZIONE_ID");
    }
}

namespace {

bool BeingEdited(const platform::db::BufferedDataset& dataset) {
    return dataset.State() == platform::db::DatasetState::Edit ||
           dataset.State() == platform::db::DatasetState::Insert;
}

}  // namespace

void Tdm::RereadElectionData() {
    // Reading the lists again reads their candidates again too: both wait for an edit of either.
    if (ttListe.Active() && !BeingEdited(ttListe) && !BeingEdited(ttCandidati)) {
        const Value candidate = ttCandidati.Active() && !ttCandidati.IsEmpty()
                                    ? ttCandidati.FieldByName("CANDIDATI_ID").GetValue()
                                    : Value();
        ReadAgain(ttListe, "LISTE_ID");
        if (ttCandidati.Active()) {
            ReadAgain(ttCandidati, "CANDIDATI_ID");
            if (!candidate.IsNull()) {
                ttCandidati.Locate({"CANDIDATI_ID"}, {candidate});
            }
        }
    }
    if (ttListaReg.Active() && !BeingEdited(ttListaReg)) {
        ReadAgain(ttListaReg, "LISTAREG_ID");
    }
}

namespace {

std::vector<Value> CurrentValues(platform::db::BufferedDataset& dataset) {
    std::vector<Value> values;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        values.push_back(dataset.FieldAt(i).GetValue());
    }
    return values;
}

}  // namespace

void Tdm::RereadChosenList() {
    if (!ttListe.Active() || ttListe.IsEmpty() || BeingEdited(ttListe) || BeingEdited(ttCandidati)) {
        return;
    }
    const std::vector<Value> before = CurrentValues(ttListe);
    bool gone = false;
    try {
        ttListe.RefreshRow();
    } catch (const platform::db::DbError& e) {
        if (!e.IsRowNotFound()) {
            throw;
        }
        gone = true;
    }
    if (gone || CurrentValues(ttListe) != before) {
        RereadElectionData();
    }
}

void Tdm::OpenElectionData(const std::string& type, int year) {
    if (ttElezione.Locate({"ANNO", "TIPO"}, {Value::Integer(year), Value::String(type)})) {
        TdlgDati dialog(*this);
        platform::ui::CurrentDialogRunner().Exec(dialog);
        return;
    }
    if (prompter_->Ask(
            QStringLiteral("Va configurata prima l'elezione del tipo corrispondente. Lo vuoi fare adesso ?"),
            MessageIcon::Information)) {
        ConfigureElection(type, year);
    }
}

}  // namespace app
