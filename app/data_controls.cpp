/*
 * Binds a buffered row set to Qt widgets. The table model listens to the dataset, resets itself
 * when rows change and then calls its owner's current-row listener. The grid wraps that model in a
 * read-only, single-row view, mirrors the dataset's current row into its selection, and moves the
 * dataset when the user picks another row. The buttons re-evaluate their enabled state on each
 * dataset event. The model and the buttons unregister in their destructors, so the dataset must
 * outlive them.
 */
#include "app/data_controls.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>

#include "platform/db/names.h"
#include "platform/text/cp1252_qt.h"

namespace app {

using platform::db::DatasetEvent;
using platform::db::DatasetState;

DatasetTableModel::DatasetTableModel(platform::db::RowSet& dataset, std::vector<GridColumn> columns,
                                     QObject* parent)
    : QAbstractTableModel(parent), dataset_(&dataset), columns_(std::move(columns)) {
    // The lambda captures this; the destructor removes it by this id, so no later event reaches a
    // destroyed model.
    listenerId_ = dataset_->AddListener([this](DatasetEvent event) { OnEvent(event); });
}

DatasetTableModel::~DatasetTableModel() {
    dataset_->RemoveListener(listenerId_);
}

void DatasetTableModel::OnEvent(DatasetEvent event) {
    // A Scrolled event leaves the rows as they are, so only the listener below runs.
    if (event != DatasetEvent::Scrolled) {
        // Rows come and go with inserts, deletions and re-reads: the simplest sound answer
        // for grids of a few hundred rows is to read them again.
        beginResetModel();
        endResetModel();
    }
    // Runs after the reset, so the grid selects the current row among the rows as read again, not
    // the ones just dropped.
    if (onCurrentRow_) {
        onCurrentRow_();
    }
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children, and a closed dataset shows no rows instead of
    // being asked for its count.
    return parent.isValid() || !dataset_->Active() ? 0 : dataset_->RecordCount();
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Linear, case-insensitive search of the dataset's fields for the column's field name, repeated on
// each data() call; -1 when no field matches, which leaves the cell empty.
int DatasetTableModel::FieldIndex(int column) const {
    const std::string& name = columns_[static_cast<std::size_t>(column)].field;
    for (int i = 0; i < dataset_->FieldCount(); ++i) {
        if (platform::db::EqualsIgnoringCase(dataset_->FieldAt(i).Name(), name)) {
            return i;
        }
    }
    return -1;
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= rowCount()) {
        return {};
    }
    const int field = FieldIndex(index.column());
    if (field < 0) {
        return {};
    }
    const platform::db::Value& value = dataset_->CellValue(index.row(), field);
    switch (role) {
        case Qt::DisplayRole:
            return platform::Cp1252ToQString(value.AsString());
        case Qt::TextAlignmentRole:
            // Integer values are right-aligned and every other kind left-aligned, both centred
            // vertically.
            return value.kind() == platform::db::Value::Kind::Integer
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
        return columns_[static_cast<std::size_t>(section)].title;
    }
    return {};
}

DatasetGrid::DatasetGrid(platform::db::RowSet& dataset, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent),
      dataset_(&dataset),
      model_(new DatasetTableModel(dataset, std::move(columns), this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = horizontalHeader();
    const auto& cols = model_->Columns();
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        const GridColumn& col = cols[static_cast<std::size_t>(c)];
        // A stretch column takes the leftover room but starts at its given width; a fixed column
        // keeps exactly that width.
        header->setSectionResizeMode(c, col.stretch ? QHeaderView::Stretch : QHeaderView::Fixed);
        header->resizeSection(c, col.width);
    }
    header->setHighlightSections(false);
    // Never narrower than its columns: a stretched column keeps its least width.
    int least = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (const GridColumn& col : cols) {
        least += col.width;
    }
    setMinimumWidth(least);

    model_->SetCurrentRowListener([this] { ShowCurrentRow(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Skips changes made by ShowCurrentRow itself (syncing_) and changes to the row
                // the dataset already stands on, so mirroring the dataset never moves it.
                if (syncing_ || !current.isValid() || current.row() == dataset_->RecNo()) {
                    return;
                }
                dataset_->GoToRow(current.row());
                // Not inside the view's own handling of the click: the listener may read the
                // rows again.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (onRowChosen_) {
                            onRowChosen_();
                        }
                    },
                    Qt::QueuedConnection);
            });
    // Selects the starting row, since no dataset event has arrived yet.
    ShowCurrentRow();
}

void DatasetGrid::ShowCurrentRow() {
    // syncing_ stays true across setCurrentIndex, so the currentRowChanged handler it triggers
    // does not move the dataset.
    syncing_ = true;
    const int row = dataset_->Active() ? dataset_->RecNo() : -1;
    // A closed dataset gives -1; that or any record number outside the model's rows clears the
    // selection instead of indexing past the end.
    if (row >= 0 && row < model_->rowCount()) {
        selectionModel()->setCurrentIndex(model_->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(model_->index(row, 0));
    } else {
        selectionModel()->clear();
    }
    syncing_ = false;
}

DatasetButtons::DatasetButtons(platform::db::RowSet& dataset, QAction* insert,
                               std::vector<QAction*> rowActions, QObject* parent)
    : QObject(parent), dataset_(&dataset), insert_(insert), rowActions_(std::move(rowActions)) {
    // Every event, whatever its kind, recomputes the enabled states; the call below sets them once
    // at the start.
    listenerId_ = dataset_->AddListener([this](DatasetEvent) { Update(); });
    Update();
}

DatasetButtons::~DatasetButtons() {
    dataset_->RemoveListener(listenerId_);
}

void DatasetButtons::Update() {
    const bool browsing = dataset_->Active() && dataset_->State() == DatasetState::Browse;
    if (insert_ != nullptr) {
        insert_->setEnabled(browsing);
    }
    for (QAction* a : rowActions_) {
        // Row actions also need a current row, so an empty dataset disables them; each entry is
        // dereferenced, so none may be null, whereas insert may be.
        a->setEnabled(browsing && !dataset_->IsEmpty());
    }
}

OkCancel AddOkCancel(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk, QWidget* leading) {
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), &dialog);
    cancel->setObjectName(QStringLiteral("btnAnnulla"));
    // Ok does not close the dialog itself; only onOk can. The dialog is the connection's context,
    // so the call stops once the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, &dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout();
    if (leading != nullptr) {
        row->addWidget(leading);
    }
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The stretch before the row pushes the buttons to the foot of the layout; the stretch inside
    // the row pushes Ok and Annulla to the right of any leading widget.
    layout.addStretch(1);
    layout.addLayout(row);
    return {ok, cancel};
}

}  // namespace app
