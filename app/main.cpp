// Selvanto: the program entry.

#include <QCoreApplication>

#include "app/dialogs.h"
#include "app/program.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    platform::ui::MessageBoxPrompter prompter;
    platform::ui::XdgShellOpener shell;
    app::PlaceholderDialogs dialogs(prompter);
    application.SetPrompter(&prompter);
    const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
    const int rc = app::RunProgram(programDir, {prompter, shell, dialogs});
    application.SetPrompter(nullptr);
    return rc;
}
