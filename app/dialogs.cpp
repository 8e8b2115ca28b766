#include "app/dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/datamodule.h"
#include "app/dimpostazioni.h"
#include "app/dupdate.h"
#include "platform/net/http_fetcher.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace app {

namespace {

// Starts the program again, with its arguments, and ends this instance: the main window then
// closes without its question.
// The program is named by its folder and the name it was started with: once the update has
// renamed a new file over it, the running program's own path names the replaced file.
void RestartProgram() {
    const QStringList arguments = QCoreApplication::arguments();
    const QString name =
        arguments.isEmpty() ? QStringLiteral("selvanto") : QFileInfo(arguments.first()).fileName();
    QProcess::startDetached(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                            arguments.mid(1));
    QCoreApplication::quit();
}

}  // namespace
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

void PlaceholderDialogs::UpdateCheck(QWidget* parent, bool autoStart) {
    if (dm == nullptr) {
        return;
    }
    platform::net::CurlHttpFetcher fetcher;
    TdlgUpdate dialog(fetcher, *prompter_, dm->ProgramDir(), Ente.UPDATEHOST, RestartProgram, parent);
    dialog.AutoStart = autoStart;
    platform::ui::CurrentDialogRunner().Exec(dialog);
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
