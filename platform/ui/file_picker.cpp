/*
 * Implements the file-open seam. The real picker wraps Qt's static dialog, and the scripted one
 * hands out queued choices.
 */
#include "platform/ui/file_picker.h"

#include <QFileDialog>
#include <stdexcept>

namespace platform::ui {

std::optional<QString> DialogFilePicker::OpenFile(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& directory) {
    const QString chosen = QFileDialog::getOpenFileName(parent, title, directory, filter);
    // Qt's dialog returns an empty name on cancel, which is mapped here to nullopt.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QString> ScriptedFilePicker::OpenFile(QWidget*, const QString& title, const QString&,
                                                    const QString& directory) {
    // Recorded before the empty check, so a test can see which request ran out of choices.
    titles_.push_back(title);
    directories_.push_back(directory);
    if (choices_.empty()) {
        throw std::logic_error("unscripted file choice: " + title.toStdString());
    }
    auto choice = std::move(choices_.front());
    choices_.pop_front();
    return choice;
}

}  // namespace platform::ui
