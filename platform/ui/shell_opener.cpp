#include "platform/ui/shell_opener.h"

#include <QProcess>

namespace platform::ui {

bool XdgShellOpener::Open(const QString& path, const QString& workingDirectory) {
    // The path is one argument, never parsed by a shell.
    return QProcess::startDetached(command_, {path}, workingDirectory);
}

bool ScriptedShellOpener::Open(const QString& path, const QString& workingDirectory) {
    requests_.push_back({path, workingDirectory});
    return result_;
}

}  // namespace platform::ui
