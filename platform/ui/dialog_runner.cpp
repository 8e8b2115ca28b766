/*
 * Implements the scripted dialog runner and the choice of runner. g_runner, null unless an
 * override is installed, takes precedence over the static modal runner.
 */
#include "platform/ui/dialog_runner.h"

#include <stdexcept>

namespace platform::ui {
namespace {

DialogRunner* g_runner = nullptr;

}  // namespace

int ScriptedDialogRunner::Exec(QDialog& dialog) {
    // Recorded before the empty check, so an unscripted dialog still appears in Shown.
    shown_.push_back(dialog.objectName().toStdString());
    if (scripts_.empty()) {
        throw std::logic_error("no scripted user for the dialog '" + shown_.back() + "'");
    }
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    // Preset to Rejected, so a script that hides the dialog without accepting it still yields
    // Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    if (dialog.isVisible()) {
        dialog.reject();
    }
    return dialog.result();
}

DialogRunner& CurrentDialogRunner() {
    static ModalDialogRunner modal;
    return g_runner != nullptr ? *g_runner : modal;
}

// Saves the current override, so nested scopes unwind in reverse order.
ScopedDialogRunnerOverride::ScopedDialogRunnerOverride(DialogRunner& runner) : previous_(g_runner) {
    g_runner = &runner;
}

ScopedDialogRunnerOverride::~ScopedDialogRunnerOverride() {
    g_runner = previous_;
}

}  // namespace platform::ui
