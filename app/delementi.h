#pragma once

// The edit dialog of one list, candidate or regional list row. It edits the row its dataset is
// positioned on; committing and rolling back stay with the caller.

#include <QDialog>

#include "platform/db/buffered_dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform::ui {
class Prompter;
}

namespace app {

// The edit dialog shared by lists, candidates and regional lists: order number and name of the
// current row of the dataset DS (in edit or insert mode), and for municipal lists the mayor
// candidate.
class TdlgElementi final : public QDialog {
  public:
    explicit TdlgElementi(platform::ui::Prompter& prompter, QWidget* parent = nullptr);

    // Points the dialog at the dataset to edit and shows its current row.
    void SetDS(platform::db::BufferedDataset& dataset);
    platform::db::BufferedDataset* DS() const { return ds_; }
    // Binds the mayor candidate's edit to SINDACO and shows it with its label.
    void ShowSindaco();

    // "Ok": moves the edits into the row and closes with OK when the number and the name are
    // there.
    void AdvGlowButton1Click();

    QSpinBox* eNumero() const { return eNumero_; }
    QLineEdit* eNome() const { return eNome_; }
    QLabel* lblSindaco() const { return lblSindaco_; }
    QLineEdit* eSindaco() const { return eSindaco_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnAnnulla() const { return btnAnnulla_; }

  private:
    void LoadRow();

    platform::ui::Prompter* prompter_;
    platform::db::BufferedDataset* ds_ = nullptr;
    bool sindaco_ = false;
    QSpinBox* eNumero_;
    QLineEdit* eNome_;
    QLabel* lblSindaco_;
    QLineEdit* eSindaco_;
    QPushButton* btnOk_;
    QPushButton* btnAnnulla_;
};

}  // namespace app
