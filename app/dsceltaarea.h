#pragma once

// The choice of the constituency or province whose lists an XML import takes: a table of codes
// and descriptions (cut to 10 and 100 characters) in a grid. Reads no document and stores nothing.

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace app {

class TdlgSceltaArea final : public QDialog {
  public:
    // CODICE and DESCRIZIONE hold at most this many characters; longer values are cut.
    static constexpr std::size_t kCodiceLength = 10;
    static constexpr std::size_t kDescrizioneLength = 100;

    struct AreaRow {
        std::string CODICE;  // Windows-1252
        std::string DESCRIZIONE;
    };

    explicit TdlgSceltaArea(QWidget* parent = nullptr);

    // mtAree: empties the table, or appends one row (cut to the column lengths).
    void ClearAreas();
    void AppendArea(const std::string& codice, const std::string& descrizione);
    const std::vector<AreaRow>& mtAree() const { return rows_; }
    // Moves the cursor to the first row whose CODICE equals code; false (cursor unmoved) when none.
    bool Locate(const std::string& codice);
    // The row under the cursor; -1 when the table is empty.
    int CurrentRow() const;

    // "Ok": closes with OK only when the table has rows.
    void AdvGlowButton1Click();

    QTableWidget* grid() const { return grid_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnAnnulla() const { return btnAnnulla_; }

  private:
    std::vector<AreaRow> rows_;
    QTableWidget* grid_;
    QPushButton* btnOk_;
    QPushButton* btnAnnulla_;
};

}  // namespace app
