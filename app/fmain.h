#pragma once

// The main window: navigation tree, home page, menus and status bar. It opens dialogs only
// through the MainDialogs seam and shows messages only through the Prompter.

#include <QMainWindow>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace platform::ui {
class Prompter;
class ShellOpener;
}  // namespace platform::ui

namespace app {

class MainDialogs;
class TfrmSplash;

// The main window: the navigation tree, the home page, the menus and the status bar.
class TfrmMain final : public QMainWindow {
  public:
    TfrmMain(std::string programDir, platform::ui::Prompter& prompter, platform::ui::ShellOpener& shell,
             MainDialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The splash window to free once this window has been visible for the given time.
    void TakeSplash(std::unique_ptr<TfrmSplash> splash, int delayMilliseconds = 2000);
    bool HasSplash() const { return splash_ != nullptr; }

    // The parts that the handlers work on, for the tests and for the dialogs to come.
    QTreeWidget* tree1() const { return tree1_; }
    QTabWidget* pagine() const { return pagine_; }
    QStatusBar* sb1() const { return sb1_; }
    QMenu* mnuEle() const { return mnuEle_; }
    QTreeWidgetItem* SettingsNode() const { return settingsNode_; }
    QTreeWidgetItem* UpdateNode() const { return updateNode_; }
    QTreeWidgetItem* ElectionNode() const { return electionNode_; }
    QAction* actImpostazioni() const { return actImpostazioni_; }
    QAction* actAggiornamento() const { return actAggiornamento_; }
    QAction* actManuale() const { return actManuale_; }
    QAction* actAbout() const { return actAbout_; }
    QAction* Chiudiprogramma1() const { return chiudiProgramma_; }
    QAction* Opzioni1() const { return opzioni_; }
    QAction* ListeeCandidati1() const { return listeCandidati_; }

    void tree1Click();
    void Opzioni1Click();
    void ListeeCandidati1Click();
    // Without a sender (the tree) the update check starts by itself; from the menu it waits.
    void actImpostazioniExecute();
    void actAggiornamentoExecute(bool fromMenu);
    void actManualeExecute();
    void actAboutExecute();
    void Chiudiprogramma1Click();

    void BuildTree();
    QTreeWidgetItem* AddTreeNode(QTreeWidgetItem* parent, const QString& text, int imageIndex, bool bold);
    static void SetNodeBold(QTreeWidgetItem* node, bool bold);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    QWidget* BuildHomePage();

    std::string programDir_;
    platform::ui::Prompter* prompter_;
    platform::ui::ShellOpener* shell_;
    MainDialogs* dialogs_;
    std::unique_ptr<TfrmSplash> splash_;
    int splashDelay_ = 2000;
    bool shownOnce_ = false;

    std::vector<QIcon> imgTree_;
    QTreeWidget* tree1_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTabWidget* pagine_ = nullptr;
    QStatusBar* sb1_ = nullptr;
    QMenu* mnuEle_ = nullptr;
    QTreeWidgetItem* settingsNode_ = nullptr;
    QTreeWidgetItem* updateNode_ = nullptr;
    QTreeWidgetItem* electionNode_ = nullptr;
    QAction* actImpostazioni_ = nullptr;
    QAction* actAggiornamento_ = nullptr;
    QAction* actManuale_ = nullptr;
    QAction* actAbout_ = nullptr;
    QAction* chiudiProgramma_ = nullptr;
    QAction* opzioni_ = nullptr;
    QAction* listeCandidati_ = nullptr;
};

}  // namespace app
