#include "app/dialogs.h"

#include <QString>

#include "app/datamodule.h"
#include "app/dimpostazioni.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace app {
QString NotYetAvailable(const char* what) {
    return QString::fromUtf8(what) +
           QString::fromUtf8(" non è ancora disponibile in questa versione del programma.");
}

bool PlaceholderDialogs::Settings(QWidget* parent) {
    if (dm == nullptr) {
        return false;
    }
    TdlgImpostazioni dialog(*dm, Ente, parent);
    return platform::ui::CurrentDialogRunner().Exec(dialog) == QDialog::Accepted;
}

void PlaceholderDialogs::UpdateCheck(QWidget*, bool) {
    prompter_->Notice(NotYetAvailable("La verifica della disponibilità di aggiornamenti"),
                      platform::ui::MessageIcon::Information);
}

void PlaceholderDialogs::ConfigureElection(const std::string& type, int year) {
    if (dm != nullptr) {
        dm->ConfigureElection(type, year);
    }
}

void PlaceholderDialogs::OpenElectionData(const std::string& type, int year) {
    if (dm != nullptr) {
        dm->OpenElectionData(type, year);
    }
}

}  // namespace app
