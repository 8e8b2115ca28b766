#pragma once

// The municipality picker dialog over ttComuni, with a filter row. It only chooses a row; it never
// changes the municipality table.

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace app {

class DatasetGrid;
class Tdm;

// The municipality picker: the municipalities of ttComuni in a grid with a filter row over its
// columns; "Seleziona" closes with OK when there is a row to choose.
class TdlgComuni final : public QDialog {
  public:
    explicit TdlgComuni(Tdm& dm, QWidget* parent = nullptr);

    // Re-selects the municipalities by the filter texts.
    void GridCApplyFilter();
    void bSelezionaClick();
    void bAnnullaClick();

    // The condition the filter texts give (name, abbreviation, postcode, in this order): each
    // non-blank text matches anywhere in its column, upper-cased, quotes doubled.
    static std::string FilterCondition(const QString& comune, const QString& prov, const QString& cap);

    DatasetGrid* GridC() const { return grid_; }
    QLineEdit* filterComune() const { return filterComune_; }
    QLineEdit* filterProv() const { return filterProv_; }
    QLineEdit* filterCap() const { return filterCap_; }
    QPushButton* bSeleziona() const { return bSeleziona_; }
    QPushButton* bAnnulla() const { return bAnnulla_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes current the municipality whose name is the name typed, folded as the filter folds it,
    // so that "Forlì" is chosen before "Forlì del Sannio", which comes first in code order.
    void SelectNameAsTyped();
    // Lays the filter edits over the bottom of their column titles.
    void PlaceFilters();

    Tdm* dm_;
    DatasetGrid* grid_;
    QLineEdit* filterComune_;
    QLineEdit* filterProv_;
    QLineEdit* filterCap_;
    QPushButton* bSeleziona_;
    QPushButton* bAnnulla_;
};

}  // namespace app
