#pragma once

// The seam between the main window and the dialogs it opens, with the real implementation.
// It owns no dialog state of its own; tests replace it with a scripted one.

#include <QString>
#include <string>

class QWidget;

namespace platform::ui {
class Prompter;
}

namespace app {

// The dialogs the main window opens. The window reaches them through this seam, so that its
// navigation can be tested without them and the dialogs can arrive one by one.
class MainDialogs {
  public:
    virtual ~MainDialogs() = default;
    // The institution settings dialog; true when it closed with OK.
    virtual bool Settings(QWidget* parent) = 0;
    // The update check; with autoStart the check begins as soon as the dialog shows.
    virtual void UpdateCheck(QWidget* parent, bool autoStart) = 0;
    // The election set-up and the lists-and-candidates dialog of one election.
    virtual void ConfigureElection(const std::string& type, int year) = 0;
    virtual void OpenElectionData(const std::string& type, int year) = 0;
};

// "<what> non è ancora disponibile in questa versione del programma.": what an entry whose
// work is not built yet tells the user.
QString NotYetAvailable(const char* what);

// The program's dialogs: the settings edit the shared institution settings, the election set-up
// and the lists go to the data module; the dialogs that are not built yet say so and change
// nothing.
class PlaceholderDialogs final : public MainDialogs {
  public:
    explicit PlaceholderDialogs(platform::ui::Prompter& prompter) : prompter_(&prompter) {}
    bool Settings(QWidget* parent) override;
    void UpdateCheck(QWidget* parent, bool autoStart) override;
    void ConfigureElection(const std::string& type, int year) override;
    void OpenElectionData(const std::string& type, int year) override;

  private:
    platform::ui::Prompter* prompter_;
};

}  // namespace app
