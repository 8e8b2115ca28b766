#include "app/program.h"

#include <QLabel>

#include "app/datamodule.h"
#include "app/fmain.h"
#include "app/splashscreen.h"
#include "app/version.h"
#include "platform/db/buffered_dataset.h"
#include "platform/ui/prompter.h"

namespace app {

int RunProgram(const std::filesystem::path& programDir, ProgramSeams seams,
               const std::function<void(TfrmMain&)>& onMainWindow) {
    // New detail rows take their master's key values; no restart has been asked for yet.
    platform::db::SetCopyMasterValuesToNewDetailRows(true);
    RestartAfterUpdate = false;

    auto splash = std::make_unique<TfrmSplash>();
    splash->lblVERSION()->setText(QStringLiteral("Versione: ") + QString::fromLatin1(kProgramVersion));
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    Tdm data(programDir, seams.prompter);
    try {
        data.DataModuleCreate();
    } catch (const std::exception& e) {
        splash.reset();
        seams.prompter.Error(QStringLiteral("Impossibile avviare il programma.\n\n") + QString::fromUtf8(e.what()));
        try {
            data.DataModuleDestroy();
        } catch (const std::exception&) {
            // Already reporting the failure that matters.
        }
        return 1;
    }

    TfrmMain main(data.ProgramDir(), seams.prompter, seams.shell, seams.dialogs);
    if (auto* boxes = dynamic_cast<platform::ui::MessageBoxPrompter*>(&seams.prompter)) {
        boxes->SetParent(&main);
    }
    main.TakeSplash(std::move(splash));
    main.showMaximized();
    if (onMainWindow) {
        onMainWindow(main);
    }
    const int rc = QApplication::exec();
    if (auto* boxes = dynamic_cast<platform::ui::MessageBoxPrompter*>(&seams.prompter)) {
        boxes->SetParent(nullptr);
    }
    try {
        data.DataModuleDestroy();
    } catch (const std::exception& e) {
        seams.prompter.Error(QStringLiteral("Errore durante la chiusura del programma.\n\n") +
                             QString::fromUtf8(e.what()));
        return 1;
    }
    return rc;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (prompter_ != nullptr) {
            prompter_->Error(QString::fromUtf8(e.what()));
        }
    }
    return false;
}

}  // namespace app
