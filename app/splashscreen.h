#pragma once

// The splash window, shown at start and again as the about box, and a wait that keeps the
// program answering. It holds no program state.

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

// The splash window shown while the program starts, and again as the about box (with its
// "Chiudi" button).
class TfrmSplash final : public QDialog {
  public:
    // Without a parent it is the start's splash: a splash-screen window that stays above the
    // main window while that one appears. With one it is a dialog over its parent.
    explicit TfrmSplash(QWidget* parent = nullptr);

    QLabel* lblVERSION() const { return lblVERSION_; }
    QPushButton* btnClose() const { return btnClose_; }
    // Shows the "Chiudi" button, which closes a modal showing with OK.
    void SetAboutMode();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void btnCloseClick();

    QLabel* lblVERSION_;
    QPushButton* btnClose_;
};

// Keeps the program answering window messages until the given time has passed.
void WaitMilliseconds(int milliseconds);

}  // namespace app
