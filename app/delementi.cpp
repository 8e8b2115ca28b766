/*
 * Runs the edit dialog for one numbered row. SetDS remembers the dataset and copies its current
 * row into the edits. ShowSindaco reveals the mayor candidate's edit and copies the row again, so
 * SINDACO is shown whichever of the two calls comes first. "Ok" refuses text the code page cannot
 * hold. It then writes number, name and mayor into the row, and closes with OK only when the
 * number is positive and the name is not blank.
 */
#include "app/delementi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "app/data_controls.h"
#include "app/text_input.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::db::Value;

TdlgElementi::TdlgElementi(platform::ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(&prompter) {
    setObjectName(QStringLiteral("dlgElementi"));
    setWindowTitle(QStringLiteral("xxxxx"));
    resize(450, 147);

    auto* form = new QGridLayout();
    eNumero_ = new QSpinBox(this);
    eNumero_->setObjectName(QStringLiteral("eNumero"));
    // The spin box covers 0 up to the largest 32-bit integer, so any number it shows fits the
    // NUMERO column.
    eNumero_->setRange(0, std::numeric_limits<std::int32_t>::max());
    eNumero_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    eNumero_->setMaximumWidth(90);
    eNome_ = new QLineEdit(this);
    eNome_->setObjectName(QStringLiteral("eNome"));
    lblSindaco_ = new QLabel(QStringLiteral("Candidato Sindaco"), this);
    eSindaco_ = new QLineEdit(this);
    eSindaco_->setObjectName(QStringLiteral("eSindaco"));
    // Hidden until ShowSindaco: lists that are not municipal have no mayor candidate.
    lblSindaco_->setVisible(false);
    eSindaco_->setVisible(false);
    form->addWidget(new QLabel(QStringLiteral("Numero ordine:"), this), 0, 0);
    form->addWidget(eNumero_, 0, 1, Qt::AlignLeft);
    form->addWidget(new QLabel(QStringLiteral("Nome:"), this), 1, 0);
    form->addWidget(eNome_, 1, 1);
    form->addWidget(lblSindaco_, 2, 0);
    form->addWidget(eSindaco_, 2, 1);
    form->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const OkCancel buttons = AddOkCancel(*this, *layout, [this] { AdvGlowButton1Click(); });
    btnOk_ = buttons.ok;
    btnAnnulla_ = buttons.cancel;
}

namespace {

// A text edit bound to a column holds no more characters than the column (Windows-1252: one
// byte each).
void Bind(QLineEdit* edit, platform::db::BufferedDataset& ds, const char* field) {
    platform::db::DbField& f = ds.FieldByName(field);
    // A size of 0 or less leaves the edit's own limit; a 40-character column lets at most 40
    // characters be typed.
    if (f.Size() > 0) {
        edit->setMaxLength(f.Size());
    }
    edit->setText(platform::Cp1252ToQString(f.AsString()));
}

}  // namespace

void TdlgElementi::SetDS(platform::db::BufferedDataset& dataset) {
    ds_ = &dataset;
    LoadRow();
}

void TdlgElementi::ShowSindaco() {
    sindaco_ = true;
    lblSindaco_->setVisible(true);
    eSindaco_->setVisible(true);
    // Reloads so the mayor edit gets SINDACO when SetDS came first; before SetDS, LoadRow returns
    // at once.
    LoadRow();
}

void TdlgElementi::LoadRow() {
    if (ds_ == nullptr) {
        return;
    }
    const std::int64_t n = ds_->FieldByName("NUMERO").AsInteger();
    // A stored number the spin box cannot show, such as -5 or 3000000000, appears as 0, which "Ok"
    // then refuses.
    eNumero_->setValue(n < 0 || n > eNumero_->maximum() ? 0 : static_cast<int>(n));
    Bind(eNome_, *ds_, "NOME");
    if (sindaco_) {
        Bind(eSindaco_, *ds_, "SINDACO");
    }
}

void TdlgElementi::AdvGlowButton1Click() {
    if (ds_ == nullptr) {
        return;
    }
    // Refused before anything reaches the row: the database would store "?" in its place.
    if (RefuseTextOutsideCodePage(*prompter_, {{QStringLiteral("Nome"), eNome_}}) != nullptr ||
        (sindaco_ && RefuseTextOutsideCodePage(
                         *prompter_, {{QStringLiteral("Candidato Sindaco"), eSindaco_}}) != nullptr)) {
        return;
    }
    // The edits reach the row before the checks below, so a refused "Ok" leaves them in the row
    // while the dialog stays open.
    ds_->FieldByName("NUMERO").SetAsInteger(eNumero_->value());
    ds_->FieldByName("NOME").SetAsString(platform::QStringToCp1252(eNome_->text()));
    if (sindaco_) {
        ds_->FieldByName("SINDACO").SetAsString(platform::QStringToCp1252(eSindaco_->text()));
    }
    // Judged on the value just stored: the spin box's 0 fails here.
    if (ds_->FieldByName("NUMERO").AsInteger() <= 0) {
        prompter_->Notice(QStringLiteral("Selezionare il numero d'ordine"),
                          platform::ui::MessageIcon::Information);
        return;
    }
    // A name made only of blanks is refused.
    if (eNome_->text().trimmed().isEmpty()) {
        prompter_->Notice(QStringLiteral("Inserire un nome"), platform::ui::MessageIcon::Information);
        return;
    }
    accept();
}

}  // namespace app
