// The workbook import of the lists dialog and the description of the workbook layout: the
// workbook is read and checked whole before anything is replaced, and then replaced all or
// nothing. The reading itself lives in app/import.

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/import/workbook_lists.h"
#include "app/import_store.h"
#include "app/open_document.h"
#include "platform/net/http_fetcher.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/file_picker.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace app {

using platform::ui::MessageIcon;

namespace {

// What is wrong with a file that does not read as a workbook, after "il file "name" ".
QString WhatIsWrong(import::WorkbookStatus refusal) {
    using import::WorkbookStatus;
    // Maps the refusal to the clause placed after the file name. Every status without a text of
    // its own falls through to the generic "not an .xls" sentence.
    switch (refusal) {
        case WorkbookStatus::OfficeOpenXml:
            return QString::fromUtf8(
                "è una cartella di lavoro Excel 2007 o successiva (.xlsx). Una cartella .xlsx va prima "
                "salvata in formato .xls.");
        case WorkbookStatus::OlderVersion:
            return QString::fromUtf8(
                "è una cartella di lavoro di Excel 5.0/95. Va prima salvata di nuovo in formato Excel "
                "97-2003 (.xls).");
        case WorkbookStatus::Encrypted:
            return QString::fromUtf8(
                "è protetto da una password. Salvato di nuovo senza password, si potrà importare.");
        case WorkbookStatus::Damaged:
            return QString::fromUtf8("è danneggiato: la cartella di lavoro non si legge per intero.");
        case WorkbookStatus::TooLarge:
            return QString::fromUtf8("è troppo grande per una cartella di liste e candidati.");
        case WorkbookStatus::NotWorkbook:
        case WorkbookStatus::Read:            // not a refusal
        case WorkbookStatus::UnreadableCell:  // refused naming the cell
            break;
    }
    return QString::fromUtf8("non è una cartella di lavoro Excel 97-2003 (.xls).");
}

// No list with a name, a mayor or a candidate: every worksheet is empty where the import reads it.
bool HoldsNoList(const std::vector<import::ImportedList>& lists) {
    // std::all_of is true on an empty vector, so a workbook that yields no lists at all is also
    // refused as holding none. The list number is not looked at.
    return std::all_of(lists.begin(), lists.end(), [](const import::ImportedList& list) {
        return list.nome.empty() && !list.sindaco && list.candidati.empty();
    });
}

}  // namespace

// A null picker or opener makes DaExcel1Click and SpecificafileExcel1Click fall back to their
// static desktop defaults.
void TdlgDati::SetImportSeams(platform::ui::FilePicker* picker, platform::ui::ShellOpener* shell,
                              platform::net::HttpFetcher* http) {
    filePicker_ = picker;
    shell_ = shell;
    http_ = http;
}

bool TdlgDati::ConfirmReplacement() {
    // With no lists stored, nothing would be lost, so no question is asked.
    if (dm_->ttListe.IsEmpty()) {
        return true;
    }
    return dm_->prompter().Ask(
        QString::fromUtf8(
            "Attenzione. Questa procedura eliminerà tutti i dati inseriti sostituendoli con quelli "
            "presenti nel file o sul server. Si vuole continuare ?"),
        MessageIcon::Warning);
}

void TdlgDati::DaExcel1Click() {
    dm_->prompter().Notice(
        QString::fromUtf8("Prima di procedere con questa operazione, assicurarsi che il file "
                          "excel di cui si dispone sia conforme alla specifica."),
        MessageIcon::Warning);
    // Static, so one desktop picker serves every call when no picker has been set.
    static platform::ui::DialogFilePicker dialogPicker;
    platform::ui::FilePicker& picker = filePicker_ != nullptr ? *filePicker_ : dialogPicker;
    // Only .xls (BIFF8) workbooks are read: the filter says so rather than failing later.
    const std::optional<QString> file =
        picker.OpenFile(this, QString(), QStringLiteral("File Excel 97-2003 (*.xls)"), QDir::homePath());
    // A cancelled dialog gives no file, and nothing more happens.
    if (file) {
        ImportExcel(ElectionType, file->toStdString());
    }
}

bool TdlgDati::ImportExcel(const std::string& /*type*/, const std::string& fileName) {
    // Confirmation comes before reading, so the user answers even when the file then turns out to
    // be unreadable. Declining leaves the database untouched.
    if (!ConfirmReplacement()) {
        return false;
    }
    const QString shownName = QString::fromStdString(fileName);
    // The workbook is read and checked whole before any write, so each refusal below returns
    // without touching the stored lists.
    const import::WorkbookReadResult book = import::ReadWorkbookLists(fileName);
    switch (book.status) {
        case import::WorkbookReadStatus::NotFound:
            dm_->prompter().Notice(QString::fromUtf8("Il file \"%1\" non è stato trovato.").arg(shownName),
                                   MessageIcon::Warning);
            return false;
        case import::WorkbookReadStatus::Unreadable:
            dm_->prompter().Notice(
                ImportRefused(
                    QString::fromUtf8("il file \"%1\" %2").arg(shownName, WhatIsWrong(book.refusal))),
                MessageIcon::Warning);
            return false;
        case import::WorkbookReadStatus::Invalid:
            dm_->prompter().Notice(ImportRefused(QString::fromStdString(book.error)), MessageIcon::Warning);
            return false;
        case import::WorkbookReadStatus::Read:
            break;
    }
    if (HoldsNoList(book.liste)) {
        dm_->prompter().Notice(
            ImportRefused(QString::fromUtf8("il file \"%1\" non contiene nessuna lista: le "
                                            "celle A1, A2 e A3 di ogni foglio sono vuote.")
                              .arg(shownName)),
            MessageIcon::Warning);
        return false;
    }
    // Empty candidate names get one notice per row and do not stop the import.
    for (const int list : book.nullCandidateLists) {
        dm_->prompter().Notice(QStringLiteral("Errore: Candidato nullo nella lista ") + QString::number(list),
                               MessageIcon::Information);
    }
    // The election whose lists are replaced is the current row of ttElezione.
    const std::int64_t election = dm_->ttElezione.FieldByName("ELEZIONE_ID").AsInteger();
    // Deletion and storage run inside one savepoint, so an exception in either leaves the previous
    // lists in place.
    const std::optional<QString> failure = ReplaceAllOrNothing(*dm_, [&] {
        DeleteElectionLists(*dm_, election);
        StoreElectionLists(*dm_, election, book.liste);
    });
    // The datasets are reopened on failure as well, so the dialog always shows what the database
    // now holds.
    ReopenListDatasets(*dm_);
    if (failure) {
        dm_->prompter().Notice(*failure, MessageIcon::Warning);
        return false;
    }
    dm_->prompter().Notice(QStringLiteral("Importazione terminata"), MessageIcon::Information);
    return true;
}

void TdlgDati::SpecificafileExcel1Click() {
    static platform::ui::XdgShellOpener desktop;
    platform::ui::ShellOpener& shell = shell_ != nullptr ? *shell_ : desktop;
    const QString layout = QString::fromStdString(dm_->ProgramDir() + "specxls.pdf");
    // When the desktop cannot open the PDF, the notice names the path that was tried.
    if (!shell.Open(layout, QString())) {
        dm_->prompter().Notice(
            CannotOpenText(QStringLiteral("la specifica del file Excel"), DocumentKind::Pdf, layout),
            MessageIcon::Information);
    }
}

}  // namespace app
