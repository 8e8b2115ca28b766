#pragma once

// The program's life from the splash to the orderly end, over seams that tests replace. A failed
// start is shown and ends the program; it never leaves a half-started main window.

#include <QApplication>
#include <QTranslator>
#include <filesystem>
#include <functional>

namespace platform::ui {
class Prompter;
class ShellOpener;
}  // namespace platform::ui

namespace app {

class MainDialogs;
class TfrmMain;

struct ProgramSeams {
    platform::ui::Prompter& prompter;
    platform::ui::ShellOpener& shell;
    MainDialogs& dialogs;
};

// The program from the splash to the orderly end: shows the splash, creates the data module,
// opens the main window and runs the message loop until it closes, then ends the data module.
// A start that fails (database missing or unreadable, a failing upgrade script, settings that
// cannot be read) shows the error and ends the program with exit code 1, saving nothing.
// onMainWindow, when given, is called once the main window exists (tests drive the window
// through it).
int RunProgram(const std::filesystem::path& programDir, ProgramSeams seams,
               const std::function<void(TfrmMain&)>& onMainWindow = {});

// Makes Qt's own texts (standard buttons, the file dialog) speak Italian with the distribution's
// translation, installed into the application through the given translator, and makes Italian
// the locale Qt formats with. False when the translation is not installed: Qt then speaks English.
bool SpeakItalian(QTranslator& qtTexts);

// The application object: Qt's texts in Italian, and an exception that escapes an event handler
// is shown to the user instead of ending the program.
class Application final : public QApplication {
  public:
    Application(int& argc, char** argv) : QApplication(argc, argv) { SpeakItalian(qtTexts_); }
    void SetPrompter(platform::ui::Prompter* prompter) { prompter_ = prompter; }
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    QTranslator qtTexts_;
    platform::ui::Prompter* prompter_ = nullptr;
};

}  // namespace app
