#pragma once

// The election set-up dialog: the context of one election among those of its year and type.
// Name, type and area code are shown, never edited here.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace app {

class Tdm;

// The election set-up: name and type of the current election (read-only), the choice of its
// context among those of its year and type, and its area code (read-only).
class TdlgElezione final : public QDialog {
  public:
    explicit TdlgElezione(Tdm& dm, QWidget* parent = nullptr);
    ~TdlgElezione() override;

    // Lists the contexts of the election's year and type.
    void FormShow();
    // "Ok": moves the chosen context into the row; closes with OK when there is one.
    void AdvGlowButton1Click();
    void FormDestroy();

    QLineEdit* eNome() const { return eNome_; }
    QLineEdit* eTipo() const { return eTipo_; }
    QComboBox* eArea() const { return eArea_; }
    QLineEdit* eAreaCod() const { return eAreaCod_; }
    QLineEdit* eAreaDescr() const { return eAreaDescr_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnAnnulla() const { return btnAnnulla_; }
    QPushButton* btnDati() const { return btnDati_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Widens the context combo (and the dialog) so that its longest context shows whole.
    void FitContexts();

    Tdm* dm_;
    bool shown_ = false;
    QLineEdit* eNome_;
    QLineEdit* eTipo_;
    QComboBox* eArea_;
    QLineEdit* eAreaCod_;
    QLineEdit* eAreaDescr_;
    QPushButton* btnOk_;
    QPushButton* btnAnnulla_;
    QPushButton* btnDati_;
};

}  // namespace app
