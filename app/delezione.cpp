/*
 * Shows the current election read-only and lets the user choose its context among the CONTESTO
 * rows of the same year and type. The constructor fills the fixed edits from ttElezione. The first
 * show opens ttContesto and fills the combo with context names, each carrying its CONTESTO_ID,
 * with the election's own context current. "Ok" writes the chosen id into CONTESTO_ID and accepts
 * only a positive one. ttContesto is closed again when the dialog is destroyed.
 */
#include "app/delezione.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/data_controls.h"
#include "app/datamodule.h"
#include "platform/db/names.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::db::DatasetState;
using platform::db::Value;

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

// Finds a column by name regardless of case, e.g. "nome" matches NOME; -1 when no column has that
// name.
int ColumnOf(platform::db::RowSet& ds, const char* name) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
        if (platform::db::EqualsIgnoringCase(ds.FieldAt(i).Name(), name)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

TdlgElezione::TdlgElezione(Tdm& dm, QWidget* parent) : QDialog(parent), dm_(&dm) {
    setObjectName(QStringLiteral("dlgElezione"));
    setWindowTitle(QStringLiteral("Scheda configurazione elezione"));
    resize(617, 191);

    eNome_ = ReadOnlyEdit(this, "eNome");
    eTipo_ = ReadOnlyEdit(this, "eTipo");
    eTipo_->setMaximumWidth(60);
    eArea_ = new QComboBox(this);
    eArea_->setObjectName(QStringLiteral("eArea"));
    eAreaCod_ = ReadOnlyEdit(this, "eAreaCod");
    eAreaCod_->setMaximumWidth(80);
    eAreaDescr_ = ReadOnlyEdit(this, "eAreaDescr");

    auto* form = new QGridLayout();
    form->addWidget(new QLabel(QStringLiteral("Elezione:"), this), 0, 0);
    form->addWidget(eNome_, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Tipo:"), this), 1, 0);
    form->addWidget(eTipo_, 1, 1, Qt::AlignLeft);
    form->addWidget(new QLabel(QStringLiteral("Contesto:"), this), 2, 0);
    form->addWidget(eArea_, 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Area:"), this), 3, 0);
    form->addWidget(eAreaCod_, 3, 1);
    form->addWidget(eAreaDescr_, 3, 2);
    form->setColumnStretch(2, 1);

    btnDati_ = new QPushButton(QStringLiteral("Dati......"), this);
    // Hidden, but handed to AddOkCancel so it takes its place beside the buttons.
    btnDati_->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const OkCancel buttons = AddOkCancel(
        *this, *layout, [this] { AdvGlowButton1Click(); }, btnDati_);
    btnOk_ = buttons.ok;
    btnAnnulla_ = buttons.cancel;
    // Choosing a context changes the election.
    connect(eArea_, &QComboBox::activated, this, [this](int) {
        if (dm_->ttElezione.State() == DatasetState::Browse && !dm_->ttElezione.IsEmpty()) {
            dm_->ttElezione.Edit();
        }
    });

    platform::db::BufferedDataset& e = dm_->ttElezione;
    eNome_->setText(platform::Cp1252ToQString(e.FieldByName("NOME").AsString()));
    eTipo_->setText(platform::Cp1252ToQString(e.FieldByName("TIPO").AsString()));
    eAreaCod_->setText(platform::Cp1252ToQString(e.FieldByName("AREE_COD").AsString()));
    // The description edit shows the same area code as the code edit.
    eAreaDescr_->setText(eAreaCod_->text());
}

TdlgElezione::~TdlgElezione() {
    try {
        // An exception leaving a destructor would end the program, hence the catch.
        FormDestroy();
    } catch (const std::exception&) {
        // Closing a dataset does not reach the database; nothing to report.
    }
}

void TdlgElezione::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Fills the combo only on the first show; showing the dialog again keeps the user's choice.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TdlgElezione::FormShow() {
    platform::db::BufferedDataset& contesto = dm_->ttContesto;
    platform::db::BufferedDataset& e = dm_->ttElezione;
    contesto.Close();
    // The contexts are those of the election's year and type.
    contesto.SetSelectSQL("select * from CONTESTO where (ANNO = :anno) and (TIPO = :tipo)");
    contesto.SetParam("anno", e.FieldByName("ANNO").GetValue());
    contesto.SetParam("tipo", e.FieldByName("TIPO").GetValue());
    contesto.Open();

    eArea_->clear();
    const int idColumn = ColumnOf(contesto, "CONTESTO_ID");
    const int nameColumn = ColumnOf(contesto, "NOME");
    const std::int64_t current = e.FieldByName("CONTESTO_ID").AsInteger();
    for (int r = 0; r < contesto.RecordCount(); ++r) {
        const std::int64_t id = contesto.CellValue(r, idColumn).AsInteger();
        eArea_->addItem(platform::Cp1252ToQString(contesto.CellValue(r, nameColumn).AsString()),
                        QVariant::fromValue<qlonglong>(id));
    }
    // When the election's context is not among the rows, findData gives -1 and no item is current;
    // "Ok" then stores an empty value and refuses.
    eArea_->setCurrentIndex(eArea_->findData(QVariant::fromValue<qlonglong>(current)));
    FitContexts();
}

void TdlgElezione::FitContexts() {
    // The combo asks for its longest context; the dialog grows to give it that room.
    eArea_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The minimum width keeps the layout from squeezing the combo below its longest name.
    // activate() brings the dialog's minimumSizeHint up to date before the resize, which only ever
    // widens and keeps the height.
    eArea_->setMinimumWidth(eArea_->sizeHint().width());
    layout()->activate();
    resize(std::max(width(), minimumSizeHint().width()), height());
}

void TdlgElezione::AdvGlowButton1Click() {
    platform::db::BufferedDataset& e = dm_->ttElezione;
    // The row is in edit mode from the moment the dialog opens; should anything have ended the
    // edit, it begins again, so that "Ok" always judges the context and never fails on the
    // dataset's state.
    if (e.State() == DatasetState::Browse && !e.IsEmpty()) {
        e.Edit();
    }
    const QVariant chosen = eArea_->currentData();
    // With a context whose id is 12 chosen, CONTESTO_ID becomes 12 and the dialog accepts.
    e.FieldByName("CONTESTO_ID").SetValue(chosen.isValid() ? Value::Integer(chosen.toLongLong()) : Value());
    if (e.FieldByName("CONTESTO_ID").AsInteger() > 0) {
        accept();
        return;
    }
    // The dialog stays open with the row still in edit mode, so the user can choose again.
    dm_->prompter().Notice(QStringLiteral("Va indicato il contesto"), platform::ui::MessageIcon::Information);
}

void TdlgElezione::FormDestroy() {
    // Only the contexts opened in FormShow are closed; the election's row is left to the caller.
    dm_->ttContesto.Close();
}

}  // namespace app
