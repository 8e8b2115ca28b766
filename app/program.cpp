#include "app/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <csignal>

#include "app/datamodule.h"
#include "app/fmain.h"
#include "app/print_labels.h"
#include "app/splashscreen.h"
#include "app/start_failure.h"
#include "app/version.h"
#include "platform/db/buffered_dataset.h"
#include "platform/ui/prompter.h"

namespace app {
namespace {

int g_terminationPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(g_terminationPipe[1], &byte, 1);
}

// A termination request from the system (SIGTERM at logout, SIGINT from a terminal) ends the
// message loop, so that the program still saves the settings, commits and detaches. The database
// engine installs handlers of its own when it attaches, which shut the engine down but leave the
// program running with a dead connection; these replace them.
class TerminationHandler {
  public:
    TerminationHandler() {
        if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(g_terminationPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            while (::read(g_terminationPipe[0], &byte, 1) > 0) {
            }
            // exit, not quit: quit would ask the main window to close, and it asks the user.
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previousTerm_);
        ::sigaction(SIGINT, &action, &previousInt_);
    }
    ~TerminationHandler() {
        if (!notifier_) {
            return;
        }
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ::sigaction(SIGINT, &previousInt_, nullptr);
        notifier_.reset();
        ::close(g_terminationPipe[0]);
        ::close(g_terminationPipe[1]);
        g_terminationPipe[0] = g_terminationPipe[1] = -1;
    }
    TerminationHandler(const TerminationHandler&) = delete;
    TerminationHandler& operator=(const TerminationHandler&) = delete;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace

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
    // The start's notices (a schema upgrade) open over the splash, which stays above the rest.
    auto* boxes = dynamic_cast<platform::ui::MessageBoxPrompter*>(&seams.prompter);
    if (boxes != nullptr) {
        boxes->SetParent(splash.get());
    }

    Tdm data(programDir, seams.prompter);
    data.SetShellOpener(&seams.shell);
    QString failure;
    try {
        data.DataModuleCreate();
    } catch (const std::exception& e) {
        failure = StartFailureText(data.FailedStartStep(), programDir, data.RunningScript(), e);
    }
    // Installed after the engine attached (it puts handlers of its own in place then), and
    // before anything waits for the user, the error message included.
    TerminationHandler termination;
    if (!failure.isEmpty()) {
        if (boxes != nullptr) {
            boxes->SetParent(nullptr);
        }
        splash.reset();
        seams.prompter.Error(failure);
        try {
            data.DataModuleDestroy();
        } catch (const std::exception&) {
            // Already reporting the failure that matters.
        }
        return 1;
    }

    // The label print opens its finished document with the program's shell, as the rest does.
    const ScopedLabelPrintOverride labelPrint(
        LabelPrintSeams{&seams.shell, CurrentLabelPrintSeams().engines});
    TfrmMain main(data.ProgramDir(), seams.prompter, seams.shell, seams.dialogs);
    if (boxes != nullptr) {
        boxes->SetParent(&main);
    }
    main.TakeSplash(std::move(splash));
    main.showMaximized();
    if (onMainWindow) {
        onMainWindow(main);
    }
    const int rc = QApplication::exec();
    if (boxes != nullptr) {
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

bool SpeakItalian(QTranslator& qtTexts) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    if (!qtTexts.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&qtTexts);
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
