#pragma once

// The institution settings dialog: general data and the content server addresses. It edits copies
// and writes the settings only on "Ok"; storing them in the database is the data module's work.

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace app {

class Tdm;
struct TEnte;

// The institution settings: the general data with the municipality picker and the two content
// server addresses. The edits hold copies; the settings change only on "Ok".
class TdlgImpostazioni final : public QDialog {
  public:
    TdlgImpostazioni(Tdm& dm, TEnte& ente, QWidget* parent = nullptr);

    // Shows the settings in the edits, on the first page.
    void FormShow();
    // "Ok": refuses missing required fields; otherwise copies the edits into the settings and
    // closes with OK.
    void AdvGlowButton1Click();
    // ".....": fills the municipality's fields from the picker.
    void SpeedButton1Click();

    QTabWidget* pagine() const { return pagine_; }
    QLineEdit* eDenominazione() const { return eDenominazione_; }
    QLineEdit* eCitta() const { return eCitta_; }
    QLineEdit* eProvincia() const { return eProvincia_; }
    QLineEdit* ePrSigla() const { return ePrSigla_; }
    QLineEdit* eCAP() const { return eCAP_; }
    QLineEdit* eIndirizzo() const { return eIndirizzo_; }
    QLineEdit* eCivico() const { return eCivico_; }
    QLineEdit* eTel() const { return eTel_; }
    QLineEdit* eFax() const { return eFax_; }
    QLineEdit* eEmail() const { return eEmail_; }
    QLineEdit* eBelfiore() const { return eBelfiore_; }
    QLineEdit* eCodFiscale() const { return eCodFiscale_; }
    QLineEdit* eResponsabile() const { return eResponsabile_; }
    QButtonGroup* eTipoCom() const { return eTipoCom_; }
    QRadioButton* tipoCom(int index) const { return tipo_[index]; }
    QLineEdit* eURL1() const { return eURL1_; }
    QLineEdit* eURL2() const { return eURL2_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnAnnulla() const { return btnAnnulla_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Tdm* dm_;
    TEnte* ente_;
    bool shown_ = false;
    QTabWidget* pagine_;
    QLineEdit* eDenominazione_;
    QLineEdit* eCitta_;
    QLineEdit* eProvincia_;
    QLineEdit* ePrSigla_;
    QLineEdit* eCAP_;
    QLineEdit* eIndirizzo_;
    QLineEdit* eCivico_;
    QLineEdit* eTel_;
    QLineEdit* eFax_;
    QLineEdit* eEmail_;
    QLineEdit* eBelfiore_;
    QLineEdit* eCodFiscale_;
    QLineEdit* eResponsabile_;
    QButtonGroup* eTipoCom_;
    QRadioButton* tipo_[2];
    QLineEdit* eURL1_;
    QLineEdit* eURL2_;
    QToolButton* SpeedButton1_;
    QPushButton* btnOk_;
    QPushButton* btnAnnulla_;
};

}  // namespace app
