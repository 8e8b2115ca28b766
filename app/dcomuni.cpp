#include "app/dcomuni.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/data_controls.h"
#include "app/datamodule.h"
#include "platform/text/cp1252.h"
#include "platform/text/cp1252_qt.h"

namespace app {

namespace {

// One column's term: the text as typed (blanks included, they take part in the match), every
// letter of the code page upper-cased as the database's UPPER folds the column ("forlì" meets
// "FORLÌ"), every quote doubled so that a name such as L'Aquila stays one literal.
std::string FilterTerm(const char* column, const QString& text) {
    if (text.trimmed().isEmpty()) {
        return {};
    }
    std::string pattern;
    for (const char c : platform::QStringToCp1252(text)) {
        if (c == '\'') {
            pattern += "''";
        } else {
            pattern += platform::UpperCp1252(c);
        }
    }
    return std::string(" and (UPPER(") + column + ") LIKE '%" + pattern + "%')";
}

// The same municipality name once both are folded as the filter folds them ("forlì" is "FORLÌ").
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return platform::UpperCp1252(x) == platform::UpperCp1252(y); });
}

QLineEdit* FilterEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setClearButtonEnabled(true);
    return e;
}

}  // namespace

std::string TdlgComuni::FilterCondition(const QString& comune, const QString& prov, const QString& cap) {
    return FilterTerm("COMUNE", comune) + FilterTerm("PROV", prov) + FilterTerm("CAP", cap);
}

TdlgComuni::TdlgComuni(Tdm& dm, QWidget* parent) : QDialog(parent), dm_(&dm) {
    setObjectName(QStringLiteral("dlgComuni"));
    setWindowTitle(QStringLiteral("Selezione Comune"));
    resize(432, 393);

    grid_ = new DatasetGrid(dm_->ttComuni,
                            {{"COMUNE", QStringLiteral("Denominazione"), 220, true},
                             {"PROV", QStringLiteral("Prov."), 50},
                             {"CAP", QStringLiteral("CAP"), 70}},
                            this);
    grid_->setObjectName(QStringLiteral("GridC"));

    // The filter row sits under the titles: the header grows by an edit's height, its titles
    // keep to the top, and one edit per column covers the bottom part of its section.
    QHeaderView* header = grid_->horizontalHeader();
    filterComune_ = FilterEdit(header, "filterComune");
    filterProv_ = FilterEdit(header, "filterProv");
    filterCap_ = FilterEdit(header, "filterCap");
    header->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop);
    header->setMinimumHeight(header->sizeHint().height() + filterComune_->sizeHint().height());
    for (QLineEdit* e : {filterComune_, filterProv_, filterCap_}) {
        connect(e, &QLineEdit::textChanged, this, [this] { GridCApplyFilter(); });
    }
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceFilters(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { PlaceFilters(); });
    header->installEventFilter(this);

    bSeleziona_ = new QPushButton(QStringLiteral("Seleziona"), this);
    bSeleziona_->setObjectName(QStringLiteral("bSeleziona"));
    bSeleziona_->setDefault(true);
    bAnnulla_ = new QPushButton(QStringLiteral("Annulla"), this);
    bAnnulla_->setObjectName(QStringLiteral("bAnnulla"));
    connect(bSeleziona_, &QPushButton::clicked, this, [this] { bSelezionaClick(); });
    connect(bAnnulla_, &QPushButton::clicked, this, [this] { bAnnullaClick(); });
    // A double click on a municipality chooses it.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { bSelezionaClick(); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(bSeleziona_);
    buttons->addWidget(bAnnulla_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    grid_->ShowCurrentRow();
}

bool TdlgComuni::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->horizontalHeader() && event->type() == QEvent::Resize) {
        PlaceFilters();
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgComuni::PlaceFilters() {
    QHeaderView* header = grid_->horizontalHeader();
    QLineEdit* edits[] = {filterComune_, filterProv_, filterCap_};
    for (int i = 0; i < 3; ++i) {
        const int height = edits[i]->sizeHint().height();
        edits[i]->setGeometry(header->sectionViewportPosition(i), header->height() - height,
                              header->sectionSize(i), height);
    }
}

void TdlgComuni::GridCApplyFilter() {
    dm_->SelectMunicipalities(
        FilterCondition(filterComune_->text(), filterProv_->text(), filterCap_->text()));
    SelectNameAsTyped();
    grid_->ShowCurrentRow();
}

void TdlgComuni::SelectNameAsTyped() {
    auto& comuni = dm_->ttComuni;
    if (filterComune_->text().trimmed().isEmpty() || !comuni.Active()) {
        return;
    }
    const int column = comuni.FieldByName("COMUNE").Index();
    const std::string typed = platform::QStringToCp1252(filterComune_->text());
    for (int row = 0; row < comuni.RecordCount(); ++row) {
        if (SameNameIgnoringCase(comuni.CellValue(row, column).AsString(), typed)) {
            comuni.GoToRow(row);
            return;
        }
    }
}

void TdlgComuni::bSelezionaClick() {
    if (dm_->ttComuni.Active() && !dm_->ttComuni.IsEmpty()) {
        accept();
    }
}

void TdlgComuni::bAnnullaClick() {
    reject();
}

}  // namespace app
