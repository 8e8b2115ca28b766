// Selvanto: the program entry.

#include <QCoreApplication>
#include <cstdio>

#include "app/dialogs.h"
#include "app/program.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

// Exits with 1 before any Qt object is built when no display is set. Otherwise the result of
// RunProgram becomes the exit code.
int main(int argc, char** argv) {
    // Without a screen the windowing library would abort with a message in English.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs(
            "Selvanto ha bisogno di uno schermo: avviarlo da una sessione grafica "
            "(le variabili DISPLAY e WAYLAND_DISPLAY non sono impostate).\n",
            stderr);
        return 1;
    }
    app::Application application(argc, argv);
    platform::ui::MessageBoxPrompter prompter;
    platform::ui::XdgShellOpener shell;
    // The dialogs take the prompter by reference. They are declared after it, so they are
    // destroyed before it.
    app::PlaceholderDialogs dialogs(prompter);
    application.SetPrompter(&prompter);
    // applicationDirPath needs the application object, built above.
    const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
    const int rc = app::RunProgram(programDir, {prompter, shell, dialogs});
    // The prompter was declared after the application, so it is destroyed first. Clearing the
    // pointer here stops the application from holding a destroyed prompter.
    application.SetPrompter(nullptr);
    return rc;
}
