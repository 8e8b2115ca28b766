#pragma once

// The seam that shows modal dialogs: QDialog::exec for the program, scripted users for tests.
// No dialog waits for a person in a test.

#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

// Shows a modal dialog and returns its result. The program's dialogs are shown through this
// seam, so that tests can play the user's part in them without a window that waits for one.
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    // The dialog's result: QDialog::Accepted or QDialog::Rejected.
    virtual int Exec(QDialog& dialog) = 0;
};

// The real thing: QDialog::exec.
class ModalDialogRunner final : public DialogRunner {
  public:
    int Exec(QDialog& dialog) override { return dialog.exec(); }
};

// Plays scripted users: each Exec shows the dialog (not modal), runs the next script on it and
// returns the result the script left; a dialog that the script did not close is cancelled, as
// the window's close button would. A dialog shown without a script is a fault of the test.
class ScriptedDialogRunner final : public DialogRunner {
  public:
    using Script = std::function<void(QDialog&)>;

    void Then(Script script) { scripts_.push_back(std::move(script)); }
    bool HasPendingScripts() const { return !scripts_.empty(); }
    // The object names of the dialogs shown, in order.
    const std::vector<std::string>& Shown() const { return shown_; }

    int Exec(QDialog& dialog) override;

  private:
    std::deque<Script> scripts_;
    std::vector<std::string> shown_;
};

// The runner the program uses: the modal one unless a test installs another.
DialogRunner& CurrentDialogRunner();

// Installs a runner for the lifetime of this object and restores the previous one afterwards.
class ScopedDialogRunnerOverride {
  public:
    explicit ScopedDialogRunnerOverride(DialogRunner& runner);
    ~ScopedDialogRunnerOverride();
    ScopedDialogRunnerOverride(const ScopedDialogRunnerOverride&) = delete;
    ScopedDialogRunnerOverride& operator=(const ScopedDialogRunnerOverride&) = delete;

  private:
    DialogRunner* previous_;
};

}  // namespace platform::ui
