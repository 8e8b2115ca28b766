/*
 * Builds and runs the institution settings dialog: two tabbed pages of line edits (general data
 * with a two-way size-class radio group, and the two server addresses) above OK and Cancel
 * buttons. One table pairs each edit with a TEnte member pointer and drives both directions. On
 * the first show the settings are copied into the edits. On OK, once the required-field and
 * code-page checks pass, the edit texts and the chosen size class go back into the settings and
 * the dialog accepts. The municipality button fills five general edits from the data module's
 * picker. Only the OK handler writes to the settings.
 */
#include "app/dimpostazioni.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <utility>
#include <vector>

#include "app/data_controls.h"
#include "app/datamodule.h"
#include "app/text_input.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"

namespace app {

namespace {

// Each setting is stored in a column of 1000 Windows-1252 bytes: a longer text would be refused
// by the database when the settings are saved, so the edit takes no more than that.
constexpr int kSettingMaxLength = 1000;

// Every settings edit is made here, so each one carries the same kSettingMaxLength cap.
QLineEdit* NamedEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(kSettingMaxLength);
    return e;
}

// Each edit of the dialog with the settings field it shows.
std::vector<std::pair<QLineEdit*, std::string TEnte::*>> EditFields(const TdlgImpostazioni& d) {
    // FormShow and AdvGlowButton1Click both use this list, so a field added here is loaded and
    // saved alike. Member pointers let one loop read or write any field, e.g. eCitta() paired with
    // &TEnte::CITTA copies CITTA in both directions. TIPOCOM is absent because it is a radio
    // group, handled separately.
    return {{d.eDenominazione(), &TEnte::DENOMINAZIONE},
            {d.eCitta(), &TEnte::CITTA},
            {d.eProvincia(), &TEnte::PROVINCIA},
            {d.ePrSigla(), &TEnte::PROV},
            {d.eCAP(), &TEnte::CAP},
            {d.eIndirizzo(), &TEnte::INDIRIZZO},
            {d.eCivico(), &TEnte::CIVICO},
            {d.eTel(), &TEnte::TEL},
            {d.eFax(), &TEnte::FAX},
            {d.eEmail(), &TEnte::EMAIL},
            {d.eBelfiore(), &TEnte::BELFIORE},
            {d.eCodFiscale(), &TEnte::CODFISC},
            {d.eResponsabile(), &TEnte::RESPONSABILE},
            {d.eURL1(), &TEnte::URL1},
            {d.eURL2(), &TEnte::URL2}};
}

}  // namespace

// Each edit is parented to its page widget and each page to pagine_, so Qt's parent chain owns
// them all. AdvGlowButton1Click relies on that same chain, through isAncestorOf, to find the page
// of a refused edit.
TdlgImpostazioni::TdlgImpostazioni(Tdm& dm, TEnte& ente, QWidget* parent)
    : QDialog(parent), dm_(&dm), ente_(&ente) {
    setObjectName(QStringLiteral("dlgImpostazioni"));
    setWindowTitle(QStringLiteral("Impostazioni Ente"));
    resize(387, 384);

    pagine_ = new QTabWidget(this);
    pagine_->setObjectName(QStringLiteral("pagine"));

    auto* generali = new QWidget(pagine_);
    eDenominazione_ = NamedEdit(generali, "eDenominazione");
    eCitta_ = NamedEdit(generali, "eCitta");
    eProvincia_ = NamedEdit(generali, "eProvincia");
    ePrSigla_ = NamedEdit(generali, "ePrSigla");
    eCAP_ = NamedEdit(generali, "eCAP");
    eIndirizzo_ = NamedEdit(generali, "eIndirizzo");
    eCivico_ = NamedEdit(generali, "eCivico");
    eTel_ = NamedEdit(generali, "eTel");
    eFax_ = NamedEdit(generali, "eFax");
    eEmail_ = NamedEdit(generali, "eEmail");
    eBelfiore_ = NamedEdit(generali, "eBelfiore");
    eCodFiscale_ = NamedEdit(generali, "eCodFiscale");
    eResponsabile_ = NamedEdit(generali, "eResponsabile");
    SpeedButton1_ = new QToolButton(generali);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1_->setText(QStringLiteral("....."));
    connect(SpeedButton1_, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    auto* form = new QGridLayout(generali);
    int row = 0;
    // Puts the label in column 0. The field then either spans columns 1–2, or takes column 1 with
    // the extra widget in column 2 (only the picker button uses this). row advances after each
    // call, so rows follow call order.
    auto addRow = [&](const QString& label, QWidget* field, QWidget* after = nullptr) {
        form->addWidget(new QLabel(label, generali), row, 0);
        if (after == nullptr) {
            form->addWidget(field, row, 1, 1, 2);
        } else {
            form->addWidget(field, row, 1);
            form->addWidget(after, row, 2);
        }
        ++row;
    };
    // The name's label and its edit each take a whole row across all three columns; row++ inside
    // the call moves to the next row.
    form->addWidget(new QLabel(QStringLiteral("Denominazione Ente (esempio COMUNE DI xxx)"), generali), row++,
                    0, 1, 3);
    form->addWidget(eDenominazione_, row++, 0, 1, 3);
    addRow(QString::fromUtf8("Città"), eCitta_, SpeedButton1_);
    addRow(QStringLiteral("Provincia"), eProvincia_);
    addRow(QStringLiteral("Sigla"), ePrSigla_);
    addRow(QStringLiteral("CAP"), eCAP_);
    addRow(QStringLiteral("Indirizzo"), eIndirizzo_);
    addRow(QStringLiteral("Civico"), eCivico_);
    addRow(QStringLiteral("Telefono"), eTel_);
    addRow(QStringLiteral("FAX"), eFax_);
    addRow(QStringLiteral("Email"), eEmail_);
    addRow(QStringLiteral("Codice Belfiore"), eBelfiore_);
    addRow(QStringLiteral("Codice fiscale"), eCodFiscale_);
    addRow(QStringLiteral("Responsabile "), eResponsabile_);

    auto* tipologia = new QGroupBox(QStringLiteral("Tipologia di comune"), generali);
    tipologia->setObjectName(QStringLiteral("eTipoCom"));
    // The group belongs to the dialog, not the group box. Ids 0 and 1 equal the tipo_ index and
    // are the values stored in TIPOCOM, so "Fino a 15.000 abitanti" is TIPOCOM 0.
    eTipoCom_ = new QButtonGroup(this);
    tipo_[0] = new QRadioButton(QStringLiteral("Fino a 15.000 abitanti"), tipologia);
    tipo_[1] = new QRadioButton(QStringLiteral("Oltre 15.000 abitanti"), tipologia);
    auto* columns = new QHBoxLayout(tipologia);
    for (int i = 0; i < 2; ++i) {
        eTipoCom_->addButton(tipo_[i], i);
        columns->addWidget(tipo_[i]);
    }
    form->addWidget(tipologia, row++, 0, 1, 3);
    // Column 1 takes the spare width, so edits stretch while labels and the picker button keep
    // their size.
    form->setColumnStretch(1, 1);
    pagine_->addTab(generali, QStringLiteral("Dati generali"));

    auto* connessione = new QWidget(pagine_);
    eURL1_ = NamedEdit(connessione, "eURL1");
    eURL2_ = NamedEdit(connessione, "eURL2");
    auto* servers = new QVBoxLayout(connessione);
    servers->addWidget(new QLabel(QStringLiteral("Server principale"), connessione));
    servers->addWidget(eURL1_);
    servers->addWidget(new QLabel(QStringLiteral("Server alternativo"), connessione));
    servers->addWidget(eURL2_);
    servers->addStretch(1);
    pagine_->addTab(connessione, QStringLiteral("Connessione"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pagine_, 1);
    // OK runs AdvGlowButton1Click instead of accepting directly, so a failed check keeps the
    // dialog open.
    const OkCancel buttons = AddOkCancel(*this, *layout, [this] { AdvGlowButton1Click(); });
    btnOk_ = buttons.ok;
    btnAnnulla_ = buttons.cancel;
}

void TdlgImpostazioni::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so hiding and showing the dialog again keeps what the
    // user typed instead of reloading the settings.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TdlgImpostazioni::FormShow() {
    pagine_->setCurrentIndex(0);
    // Each setting is converted from Windows-1252 into its edit.
    for (const auto& [edit, field] : EditFields(*this)) {
        edit->setText(platform::Cp1252ToQString(ente_->*field));
    }
    // An unset or unknown size class selects no item: the group must allow none for that.
    eTipoCom_->setExclusive(false);
    for (int i = 0; i < 2; ++i) {
        // TIPOCOM 1 checks the second radio; -1 or any value outside 0–1 checks neither.
        tipo_[i]->setChecked(i == ente_->TIPOCOM);
    }
    // Turning exclusivity back on makes later clicks act as radios again. A state with nothing
    // checked stays until the user picks one.
    eTipoCom_->setExclusive(true);
}

void TdlgImpostazioni::AdvGlowButton1Click() {
    // checkedId() is -1 when nothing is checked, so an unset size class counts as missing. So does
    // a CAP, city, province, abbreviation or Belfiore code that is blank or only whitespace.
    bool missing = eTipoCom_->checkedId() < 0;
    for (QLineEdit* e : {eCAP_, eCitta_, eProvincia_, ePrSigla_, eBelfiore_}) {
        missing = missing || e->text().trimmed().isEmpty();
    }
    if (missing) {
        dm_->prompter().Notice(QString::fromUtf8("Almeno un campo obbligatorio non è stato inserito"),
                               platform::ui::MessageIcon::Information);
        return;
    }
    // A non-null result is taken as the edit whose text was refused. The dialog then stays open
    // and no setting changes.
    QLineEdit* refused =
        RefuseTextOutsideCodePage(dm_->prompter(), {{QStringLiteral("Denominazione Ente"), eDenominazione_},
                                                    {QString::fromUtf8("Città"), eCitta_},
                                                    {QStringLiteral("Provincia"), eProvincia_},
                                                    {QStringLiteral("Sigla"), ePrSigla_},
                                                    {QStringLiteral("CAP"), eCAP_},
                                                    {QStringLiteral("Indirizzo"), eIndirizzo_},
                                                    {QStringLiteral("Civico"), eCivico_},
                                                    {QStringLiteral("Telefono"), eTel_},
                                                    {QStringLiteral("FAX"), eFax_},
                                                    {QStringLiteral("Email"), eEmail_},
                                                    {QStringLiteral("Codice Belfiore"), eBelfiore_},
                                                    {QStringLiteral("Codice fiscale"), eCodFiscale_},
                                                    {QStringLiteral("Responsabile"), eResponsabile_},
                                                    {QStringLiteral("Server principale"), eURL1_},
                                                    {QStringLiteral("Server alternativo"), eURL2_}});
    if (refused != nullptr) {
        // The page that holds the refused text comes to the front.
        for (int i = 0; i < pagine_->count(); ++i) {
            // The refused edit's page is found through the parent chain built in the constructor.
            if (pagine_->widget(i)->isAncestorOf(refused)) {
                pagine_->setCurrentIndex(i);
            }
        }
        return;
    }
    // The settings are written only after both checks pass, so a refused OK leaves every setting
    // as it was.
    for (const auto& [edit, field] : EditFields(*this)) {
        ente_->*field = platform::QStringToCp1252(edit->text());
    }
    // Here checkedId() is 0 or 1, because the missing check has already refused -1.
    ente_->TIPOCOM = eTipoCom_->checkedId();
    accept();
}

// A cancelled picker (false) changes nothing. Otherwise five edits are overwritten, and the city
// name is looked up again from the chosen code rather than taken from the picked record. Only the
// edits change; the settings wait for OK.
void TdlgImpostazioni::SpeedButton1Click() {
    Tdm::Municipality chosen;
    if (!dm_->PickMunicipality(this, chosen)) {
        return;
    }
    eBelfiore_->setText(platform::Cp1252ToQString(chosen.code));
    eCitta_->setText(platform::Cp1252ToQString(dm_->GetMunicipalityName(chosen.code)));
    eProvincia_->setText(platform::Cp1252ToQString(chosen.province));
    ePrSigla_->setText(platform::Cp1252ToQString(chosen.provinceAbbreviation));
    eCAP_->setText(platform::Cp1252ToQString(chosen.postcode));
}

}  // namespace app
