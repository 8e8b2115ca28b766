#pragma once

// Data-bound widgets: a grid and a navigator over a buffered dataset, and the table model between
// them. They show and edit rows; they never open, commit or roll back a transaction themselves.

#include <QAbstractTableModel>
#include <QObject>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/rowset.h"

class QAction;
class QBoxLayout;
class QDialog;
class QPushButton;

namespace app {

// One column of a grid over a dataset: the field shown, its title and its width in pixels
// (fixed, or the least width of a column that takes the room left over).
struct GridColumn {
    std::string field;
    QString title;
    int width;
    bool stretch = false;
};

// The rows of a dataset as a table model: every buffered row, the columns named, text converted
// from Windows-1252. The model follows the dataset's events; it never moves the current row.
class DatasetTableModel final : public QAbstractTableModel {
  public:
    DatasetTableModel(platform::db::RowSet& dataset, std::vector<GridColumn> columns,
                      QObject* parent = nullptr);
    ~DatasetTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<GridColumn>& Columns() const { return columns_; }
    // Called after the dataset's current row moved or its rows were read again.
    void SetCurrentRowListener(std::function<void()> listener) { onCurrentRow_ = std::move(listener); }

  private:
    void OnEvent(platform::db::DatasetEvent event);
    int FieldIndex(int column) const;

    platform::db::RowSet* dataset_;
    std::vector<GridColumn> columns_;
    int listenerId_ = 0;
    std::function<void()> onCurrentRow_;
};

// A read-only grid over a dataset: whole-row selection that follows the dataset's current row,
// and a click that moves it. It is never narrower than its columns with their least widths.
class DatasetGrid final : public QTableView {
  public:
    DatasetGrid(platform::db::RowSet& dataset, std::vector<GridColumn> columns, QWidget* parent = nullptr);
    DatasetTableModel* Model() const { return model_; }
    // Selects the dataset's current row (what the user sees as the current row).
    void ShowCurrentRow();
    // Called once the events of the moment are handled, after a click or a key of the user made
    // another row current.
    void SetRowChosenListener(std::function<void()> listener) { onRowChosen_ = std::move(listener); }

  private:
    platform::db::RowSet* dataset_;
    DatasetTableModel* model_;
    bool syncing_ = false;
    std::function<void()> onRowChosen_;
};

// Enables the tool bar buttons of a dataset by its state: a new row needs an open dataset that
// is not being edited; a change or a deletion also needs a current row.
class DatasetButtons final : public QObject {
  public:
    DatasetButtons(platform::db::RowSet& dataset, QAction* insert, std::vector<QAction*> rowActions,
                   QObject* parent);
    ~DatasetButtons() override;
    void Update();

  private:
    platform::db::RowSet* dataset_;
    QAction* insert_;
    std::vector<QAction*> rowActions_;
    int listenerId_ = 0;
};

// The "Ok" and "Annulla" buttons at the foot of an edit dialog: "Ok" runs the dialog's own check,
// "Annulla" closes it with Cancel. The row is added to the layout; the buttons are returned.
struct OkCancel {
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancel AddOkCancel(QDialog& dialog, QBoxLayout& layout, std::function<void()> onOk,
                     QWidget* leading = nullptr);

}  // namespace app
