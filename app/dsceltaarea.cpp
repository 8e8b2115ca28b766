/*
 * Shows a read-only, single-selection grid of area codes and descriptions with OK and Cancel
 * buttons. Callers fill it through ClearAreas and AppendArea, which keep rows_ and the grid rows
 * in step, index for index. Locate can preselect a known code. The choice is read back as an index
 * into mtAree() through CurrentRow.
 */
#include "app/dsceltaarea.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/text/cp1252_qt.h"

namespace app {

TdlgSceltaArea::TdlgSceltaArea(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSceltaArea"));
    setWindowTitle(QStringLiteral("Selezione Circoscrizione/Provincia"));
    resize(471, 374);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("gridAree"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Descrizione")});
    grid_->setColumnWidth(1, 350);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnAnnulla_ = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla_->setObjectName(QStringLiteral("btnAnnulla"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnAnnulla_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
    connect(btnAnnulla_, &QPushButton::clicked, this, &QDialog::reject);
}

// Both are emptied together so that grid row i stays rows_[i].
void TdlgSceltaArea::ClearAreas() {
    rows_.clear();
    grid_->setRowCount(0);
}

void TdlgSceltaArea::AppendArea(const std::string& codice, const std::string& descrizione) {
    // substr cuts by bytes: a 12-byte code keeps its first 10, and a 150-byte description keeps
    // its first 100. Shorter values are kept whole.
    AreaRow row{codice.substr(0, kCodiceLength), descrizione.substr(0, kDescrizioneLength)};
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    grid_->setItem(r, 0, new QTableWidgetItem(platform::Cp1252ToQString(row.CODICE)));
    grid_->setItem(r, 1, new QTableWidgetItem(platform::Cp1252ToQString(row.DESCRIZIONE)));
    rows_.push_back(std::move(row));
    // The first row appended is selected, so a filled table starts with a selection.
    if (r == 0) {
        grid_->selectRow(0);
    }
}

bool TdlgSceltaArea::Locate(const std::string& codice) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].CODICE == codice) {
            grid_->selectRow(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// A current row out of range, such as -1 when the grid has none, falls back to 0, so a non-empty
// table always gives a valid rows_ index.
int TdlgSceltaArea::CurrentRow() const {
    if (rows_.empty()) {
        return -1;
    }
    const int r = grid_->currentRow();
    return r >= 0 && r < static_cast<int>(rows_.size()) ? r : 0;
}

// On an empty table OK does nothing and the dialog stays open.
void TdlgSceltaArea::AdvGlowButton1Click() {
    if (!rows_.empty()) {
        accept();
    }
}

}  // namespace app
