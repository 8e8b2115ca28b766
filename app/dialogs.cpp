#include "app/dialogs.h"

#include <QString>

#include "platform/ui/prompter.h"

namespace app {
namespace {

QString NotYet(const char* what) {
    return QString::fromUtf8(what) + QString::fromUtf8(" non è ancora disponibile in questa versione del programma.");
}

}  // namespace

bool PlaceholderDialogs::Settings(QWidget*) {
    prompter_->Notice(NotYet("La scheda \"Impostazioni dati dell'Ente\""), platform::ui::MessageIcon::Information);
    return false;
}

void PlaceholderDialogs::UpdateCheck(QWidget*, bool) {
    prompter_->Notice(NotYet("La verifica della disponibilità di aggiornamenti"),
                      platform::ui::MessageIcon::Information);
}

void PlaceholderDialogs::ConfigureElection(const std::string&, int) {
    prompter_->Notice(NotYet("La scheda di configurazione dell'elezione"), platform::ui::MessageIcon::Information);
}

void PlaceholderDialogs::OpenElectionData(const std::string&, int) {
    prompter_->Notice(NotYet("La gestione di liste e candidati"), platform::ui::MessageIcon::Information);
}

}  // namespace app
