#pragma once

// The file-open dialog as a seam, with the real dialog and a scripted picker for tests.
// It only chooses a name; it never opens the file.

#include <QString>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace platform::ui {

// The file-open dialog as a seam.
class FilePicker {
  public:
    virtual ~FilePicker() = default;
    // The chosen file, or nothing when the user cancelled. The filter uses Qt's form
    // ("Excel (*.xls)"); the dialog starts in the given folder (empty: the current one).
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& filter,
                                            const QString& directory = QString()) = 0;
};

class DialogFilePicker final : public FilePicker {
  public:
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& directory = QString()) override;
};

// Hands out scripted choices in order (an empty optional is a cancel) and records the requests.
class ScriptedFilePicker final : public FilePicker {
  public:
    void Choose(std::optional<QString> choice) { choices_.push_back(std::move(choice)); }
    const std::vector<QString>& Titles() const { return titles_; }
    // The folders the requests would have started in, in order.
    const std::vector<QString>& Directories() const { return directories_; }
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& directory = QString()) override;

  private:
    std::deque<std::optional<QString>> choices_;
    std::vector<QString> titles_;
    std::vector<QString> directories_;
};

}  // namespace platform::ui
