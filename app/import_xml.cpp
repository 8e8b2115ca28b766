// The XML imports of the lists dialog, from a file or from the content server: the document is
// read and checked whole, its election type compared and the area chosen before anything is
// replaced; then regional lists, lists and the election's area are replaced all or nothing.

#include <QFile>

#include "app/datamodule.h"
#include "app/ddati.h"
#include "app/dsceltaarea.h"
#include "app/import/xml_lists.h"
#include "app/import_store.h"
#include "platform/net/http_fetcher.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/file_picker.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::ui::MessageIcon;

namespace {

// Shown both when the document is not XML and when it names no election type; the tests compare
// against the same text as kNotServed.
QString NotYetServed() {
    return QString::fromUtf8(
        "Servizio non ancora disponibile. Si prega di verificarne la disponibilità nei prossimi giorni.");
}

// The document's bytes; nothing when the file or the server gave none.
std::optional<std::string> LoadDocument(platform::net::HttpFetcher& http, const std::string& fileName,
                                        const std::string& url) {
    // A non-empty url wins over the file name: the server import passes an empty file name, the
    // file import an empty url.
    if (!url.empty()) {
        platform::net::HttpResult r = http.Get(url);
        // A failed request and a successful one with no bytes both end as nothing, so an empty
        // answer is handled like an unreachable server.
        if (!r.Succeeded() || r.bytes.empty()) {
            return std::nullopt;
        }
        return std::move(r.bytes);
    }
    QFile file(QString::fromStdString(fileName));
    // The size limit is checked on the open file before readAll, so a file over
    // import::kMaxXmlDocumentBytes is never read into memory; a file that cannot be opened also
    // ends as nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(import::kMaxXmlDocumentBytes)) {
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

// FillAreaTable: the areas of the document in document order.
void FillAreaTable(TdlgSceltaArea& dialog, const import::XmlListsDocument& document) {
    // Cleared first so the dialog holds only this document's areas; the row the user picks is
    // later matched back to the document by code and description.
    dialog.ClearAreas();
    for (const import::ImportedArea& area : document.aree) {
        dialog.AppendArea(area.codice, area.descrizione);
    }
}

}  // namespace

void TdlgDati::mnuImpFileClick() {
    // The dialog picker is used only when no picker seam was set; being static, it outlives each
    // call.
    static platform::ui::DialogFilePicker dialogPicker;
    platform::ui::FilePicker& picker = filePicker_ != nullptr ? *filePicker_ : dialogPicker;
    const std::optional<QString> file = picker.OpenFile(this, QString(), QStringLiteral("File XML (*.xml)"));
    if (file) {
        ImportXml(ElectionType, file->toStdString(), std::string());
    }
}

void TdlgDati::mnuImpServerClick() {
    // Municipal elections are refused before any question is asked or any request is made.
    if (ElectionType == "COM") {
        dm_->prompter().Notice(QString::fromUtf8("Funzionalità non disponibile per le elezioni comunali."),
                               MessageIcon::Information);
        return;
    }
    std::string sigla;
    int maxVoci = 0;
    int numCol = 0;
    // The context's sigla names the server file: with sigla EUR_2016 the request goes to URL1
    // followed by EUR_2016.xml, and then, if needed, to URL2 followed by the same name. maxVoci
    // and numCol are not used here.
    if (!dm_->GetContextInfo(dm_->ttElezione.FieldByName("CONTESTO_ID").AsInteger(), sigla, maxVoci,
                             numCol)) {
        dm_->prompter().Notice(QStringLiteral("Contesto no trovato in archivio"), MessageIcon::Warning);
        return;
    }
    const std::string file = sigla + ".xml";
    XmlImportEnd end = ImportXmlDocument(ElectionType, std::string(), Ente.URL1 + file);
    // Only Failed tries the second server. Declined (a No to the question) and Imported stop here,
    // and the second attempt asks the replacement question again.
    if (end == XmlImportEnd::Failed && !Ente.URL2.empty()) {
        end = ImportXmlDocument(ElectionType, std::string(), Ente.URL2 + file);
    }
    // Shown once, after the last attempt, on top of any notice each attempt already gave.
    if (end == XmlImportEnd::Failed) {
        dm_->prompter().Notice(QStringLiteral("Operazione non riuscita. Controllare le impostazioni per il "
                                              "collegamento con il server o la connessione ad internet."),
                               MessageIcon::Warning);
    }
}

bool TdlgDati::ImportXml(const std::string& type, const std::string& fileName, const std::string& url) {
    // Declined and Failed both read as false.
    return ImportXmlDocument(type, fileName, url) == XmlImportEnd::Imported;
}

TdlgDati::XmlImportEnd TdlgDati::ImportXmlDocument(const std::string& type, const std::string& fileName,
                                                   const std::string& url) {
    // Asked before anything is fetched, so a No costs no request.
    if (!ConfirmReplacement()) {
        return XmlImportEnd::Declined;
    }
    static platform::net::CurlHttpFetcher curl;
    const std::optional<std::string> bytes = LoadDocument(http_ != nullptr ? *http_ : curl, fileName, url);
    // Without bytes the code skips reading and checks a default-constructed result instead; the
    // tests show an unanswered server ending with the not-yet-served notice.
    const import::XmlReadResult read = bytes ? import::ReadXmlListsDocument(*bytes) : import::XmlReadResult{};
    if (read.status == import::XmlReadStatus::NotXml) {
        dm_->prompter().Notice(NotYetServed(), MessageIcon::Information);
        return XmlImportEnd::Failed;
    }
    if (read.status == import::XmlReadStatus::Invalid) {
        dm_->prompter().Notice(ImportRefused(QString::fromStdString(read.error)), MessageIcon::Warning);
        return XmlImportEnd::Failed;
    }
    const import::XmlListsDocument& document = read.document;
    // A document that names no election type counts as Imported although nothing is replaced, so
    // the server import does not go on to the second server.
    if (document.tipo.empty()) {
        dm_->prompter().Notice(NotYetServed(), MessageIcon::Information);
        return XmlImportEnd::Imported;
    }
    if (document.tipo != type) {
        dm_->prompter().Notice(QStringLiteral("Il tipo di elezione non corrisponde"), MessageIcon::Warning);
        return XmlImportEnd::Failed;
    }
    TdlgSceltaArea dialog(this);
    FillAreaTable(dialog, document);
    dialog.Locate(dm_->ttElezione.FieldByName("AREE_COD").AsString());
    // A cancelled dialog, or one accepted with no row selected, ends as Failed with no message.
    if (platform::ui::CurrentDialogRunner().Exec(dialog) != QDialog::Accepted || dialog.CurrentRow() < 0) {
        return XmlImportEnd::Failed;
    }
    // The row is copied out of the dialog's table; CurrentRow was checked non-negative just above,
    // so the cast cannot wrap.
    const TdlgSceltaArea::AreaRow chosen = dialog.mtAree()[static_cast<std::size_t>(dialog.CurrentRow())];
    // Looked up by the code and description the dialog holds. A code the dialog cut to its length
    // matches no area, and the import ends as Failed without a message.
    const import::ImportedArea* area = import::FindAreaNode(document, chosen.CODICE, chosen.DESCRIZIONE);
    if (area == nullptr) {
        return XmlImportEnd::Failed;
    }
    // Refused before the savepoint, so an area without lists never deletes the election's stored
    // lists.
    if (area->liste.empty()) {
        dm_->prompter().Notice(ImportRefused(QString::fromUtf8("l'area \"%1\" del documento non contiene "
                                                               "nessuna lista.")
                                                 .arg(platform::Cp1252ToQString(area->descrizione))),
                               MessageIcon::Warning);
        return XmlImportEnd::Failed;
    }
    const std::int64_t election = dm_->ttElezione.FieldByName("ELEZIONE_ID").AsInteger();
    // Regional lists go first, then the election's lists are deleted and the chosen area's lists
    // are stored, and last the election row records the area. All of this runs in one savepoint,
    // so a failure at any step undoes the earlier ones.
    const std::optional<QString> failure = ReplaceAllOrNothing(*dm_, [&] {
        if (document.listeRegionali) {
            ImportRegionalLists(*dm_, election, *document.listeRegionali);
        }
        DeleteElectionLists(*dm_, election);
        ImportAreaLists(*dm_, election, *area);
        dm_->ttElezione.Edit();
        dm_->ttElezione.FieldByName("AREE_COD").SetAsString(chosen.CODICE);
        dm_->ttElezione.FieldByName("AREE_DESCRIZIONE").SetAsString(chosen.DESCRIZIONE);
        dm_->ttElezione.Post();
    });
    if (failure) {
        // A write may have thrown while the election row was still in edit. Cancelling that edit
        // and rereading the row keeps the dataset from showing, or later posting, an area that was
        // rolled back.
        dm_->ttElezione.Cancel();
        try {
            dm_->ttElezione.RefreshRow();
        } catch (const std::exception&) {
            // The row shows what it showed before the import; the stored one is unchanged.
        }
    }
    // Reopened on success and on failure alike, so the grids show the stored rows either way.
    ReopenListDatasets(*dm_);
    if (failure) {
        dm_->prompter().Notice(*failure, MessageIcon::Warning);
        return XmlImportEnd::Failed;
    }
    dm_->prompter().Notice(QStringLiteral("Operazione di importazione completata con successo."),
                           MessageIcon::Information);
    return XmlImportEnd::Imported;
}

}  // namespace app
