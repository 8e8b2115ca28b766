/*
 * Builds the main window: a navigation tree in a splitter beside a tab widget whose only page is
 * the home page, plus menus, a two-panel status bar and a pop-up election menu. The actions, tree
 * clicks and menu items lead to a handful of handlers. Those handlers reach dialogs only through
 * dialogs_ and show messages only through prompter_. The tree nodes that do something are kept as
 * pointers, and tree1Click matches the current item against them. A splash window handed over with
 * TakeSplash is freed by a timer after the first show, or at the latest when the window closes.
 */
#include "app/fmain.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/datamodule.h"
#include "app/dialogs.h"
#include "app/open_document.h"
#include "app/pictures.h"
#include "app/splashscreen.h"
#include "app/version.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace app {
namespace {

// The tree opens 248 pixels wide; the splitter takes its first sizes from the hint.
class NavigationTree final : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;
    // Only the width is fixed; the height stays what QTreeWidget would ask for.
    QSize sizeHint() const override { return {248, QTreeWidget::sizeHint().height()}; }
};

}  // namespace

// Only the addresses of prompter, shell and dialogs are kept, so those objects must outlive the
// window.
TfrmMain::TfrmMain(std::string programDir, platform::ui::Prompter& prompter, platform::ui::ShellOpener& shell,
                   MainDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      programDir_(std::move(programDir)),
      prompter_(&prompter),
      shell_(&shell),
      dialogs_(&dialogs) {
    setWindowTitle(QStringLiteral("Selvanto - Compilazione verbali per le sezioni elettorali"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Must come before the actions, which index the icons directly; TreeImages has to supply at
    // least nine of them.
    imgTree_ = TreeImages();

    // Actions and menus.
    actImpostazioni_ = new QAction(imgTree_[1], QStringLiteral("Impostazioni dati dell'Ente"), this);
    actAggiornamento_ =
        new QAction(imgTree_[2], QString::fromUtf8("Verifica disponibilità aggiornamenti"), this);
    actManuale_ = new QAction(imgTree_[7], QString::fromUtf8("Manuale d'uso"), this);
    actAbout_ = new QAction(imgTree_[8], QStringLiteral("Informazioni sul programma"), this);
    chiudiProgramma_ = new QAction(QStringLiteral("Chiudi programma"), this);
    connect(actImpostazioni_, &QAction::triggered, this, [this] { actImpostazioniExecute(); });
    // The menu passes true and the tree passes false; actAggiornamentoExecute inverts this, so the
    // menu calls UpdateCheck(this, false) and the tree calls UpdateCheck(this, true).
    connect(actAggiornamento_, &QAction::triggered, this, [this] { actAggiornamentoExecute(true); });
    connect(actManuale_, &QAction::triggered, this, [this] { actManualeExecute(); });
    connect(actAbout_, &QAction::triggered, this, [this] { actAboutExecute(); });
    connect(chiudiProgramma_, &QAction::triggered, this, [this] { Chiudiprogramma1Click(); });

    QMenu* principale = menuBar()->addMenu(QStringLiteral("Principale"));
    principale->addAction(actImpostazioni_);
    principale->addAction(actAggiornamento_);
    principale->addSeparator();
    principale->addAction(chiudiProgramma_);
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    help->addAction(actAbout_);
    help->addAction(actManuale_);

    mnuEle_ = new QMenu(this);
    opzioni_ = mnuEle_->addAction(QStringLiteral("Opzioni ..."));
    listeCandidati_ = mnuEle_->addAction(QStringLiteral("Liste e Candidati ..."));
    connect(opzioni_, &QAction::triggered, this, [this] { Opzioni1Click(); });
    connect(listeCandidati_, &QAction::triggered, this, [this] { ListeeCandidati1Click(); });

    // The tree beside the pages.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter_ = splitter;
    tree1_ = new NavigationTree(splitter);
    tree1_->setObjectName(QStringLiteral("tree1"));
    tree1_->setHeaderHidden(true);
    tree1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree1_->setIndentation(19);
    tree1_->setIconSize(QSize(20, 20));
    tree1_->setStyleSheet(
        QStringLiteral("QTreeWidget { background: #eeeeee; } QTreeWidget::item { height: 24px; }"));
    // The handler reads the tree's current item rather than the clicked one, which a click has
    // just made current.
    connect(tree1_, &QTreeWidget::itemClicked, this, [this] { tree1Click(); });

    pagine_ = new QTabWidget(splitter);
    pagine_->setObjectName(QStringLiteral("pagine"));
    pagine_->addTab(BuildHomePage(), QStringLiteral("Home"));
    splitter->addWidget(tree1_);
    splitter->addWidget(pagine_);
    // The tree keeps its width when the window is resized; the pages take all the extra space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    sb1_ = new QStatusBar(this);
    auto* panel1 = new QLabel(sb1_);
    panel1->setFixedWidth(390);
    auto* panel2 = new QLabel(sb1_);
    panel2->setFixedWidth(50);
    sb1_->addWidget(panel1);
    sb1_->addWidget(panel2);
    setStatusBar(sb1_);

    // Runs last, because BuildTree needs both tree1_ and imgTree_ to exist.
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

QWidget* TfrmMain::BuildHomePage() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("pgHome"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Selvanto\nCompilazione Verbali Elettorali"), page);
    title->setFont(QFont(QStringLiteral("Tahoma"), 24));
    title->setAlignment(Qt::AlignCenter);
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, page->palette().color(QPalette::Highlight));
    title->setPalette(titlePal);
    layout->addWidget(title);
    auto* picture = new QLabel(page);
    picture->setPixmap(BallotBoxPicture(QSize(320, 320)));
    picture->setAlignment(Qt::AlignCenter);
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(picture, 1);
    return page;
}

void TfrmMain::FormCreate() {
    BuildTree();
    // With the tab bar hidden, pages can only be changed from code.
    pagine_->tabBar()->setVisible(false);
    pagine_->setCurrentIndex(0);
}

void TfrmMain::BuildTree() {
    tree1_->clear();
    QTreeWidgetItem* root = AddTreeNode(nullptr, QStringLiteral("Selvanto"), 0, true);
    // These three pointers are what tree1Click compares against; a rebuild clears the tree and
    // sets them again to the new items.
    settingsNode_ = AddTreeNode(root, QStringLiteral("Impostazione dati dell'Ente"), 1, false);
    updateNode_ = AddTreeNode(root, QStringLiteral("Verifica aggiornamenti"), 2, false);
    QTreeWidgetItem* years = AddTreeNode(root, QString::fromUtf8("Annualità"), 0, true);
    QTreeWidgetItem* year = AddTreeNode(years, QStringLiteral("Anno 2016"), 5, false);
    electionNode_ = AddTreeNode(year, QStringLiteral("Comunali ..."), 5, false);
    tree1_->expandAll();
    tree1_->setCurrentItem(root);
}

QTreeWidgetItem* TfrmMain::AddTreeNode(QTreeWidgetItem* parent, const QString& text, int imageIndex,
                                       bool bold) {
    // A null parent makes the node a top-level item of tree1_.
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree1_);
    node->setText(0, text);
    // An index outside the icon list, such as -1, leaves the node without an icon, but the index
    // is still stored as user data.
    if (imageIndex >= 0 && imageIndex < static_cast<int>(imgTree_.size())) {
        node->setIcon(0, imgTree_[static_cast<std::size_t>(imageIndex)]);
    }
    node->setData(0, Qt::UserRole, imageIndex);
    SetNodeBold(node, bold);
    return node;
}

void TfrmMain::SetNodeBold(QTreeWidgetItem* node, bool bold) {
    // Items not yet in a tree are skipped; AddTreeNode always places the node first, so its bold
    // setting applies.
    if (node == nullptr || node->treeWidget() == nullptr) {
        return;
    }
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

void TfrmMain::tree1Click() {
    QTreeWidgetItem* node = tree1_->currentItem();
    if (node == nullptr) {
        return;
    }
    // Matching is by pointer identity, so the root, the years node and the year node do nothing
    // when clicked.
    if (node == settingsNode_) {
        actImpostazioniExecute();
    } else if (node == updateNode_) {
        actAggiornamentoExecute(false);
    } else if (node == electionNode_) {
        // The menu opens at the mouse position; its items lead to Opzioni1Click and
        // ListeeCandidati1Click.
        mnuEle_->popup(QCursor::pos());
    }
}

void TfrmMain::Opzioni1Click() {
    // The "COM" kind and the year 2016 match the single election node that BuildTree creates.
    dialogs_->ConfigureElection("COM", 2016);
}

void TfrmMain::ListeeCandidati1Click() {
    dialogs_->OpenElectionData("COM", 2016);
}

void TfrmMain::actImpostazioniExecute() {
    // Settings are saved only when the dialog returns true and dm exists.
    if (dialogs_->Settings(this) && dm != nullptr) {
        dm->SaveSettings();
    }
}

void TfrmMain::actAggiornamentoExecute(bool fromMenu) {
    dialogs_->UpdateCheck(this, !fromMenu);
}

void TfrmMain::actManualeExecute() {
    const QString dir = QString::fromStdString(programDir_);
    // No separator is added, so programDir_ must end in one: "/opt/x/" gives "/opt/x/manuale.pdf".
    const QString manual = dir + QStringLiteral("manuale.pdf");
    if (!QFileInfo::exists(manual)) {
        prompter_->Notice(QString::fromUtf8("Il manuale d'uso non è stato trovato: manca il file %1.\n"
                                            "Copiare manuale.pdf nella cartella del programma (./run.sh lo "
                                            "copia a ogni compilazione).")
                              .arg(manual),
                          platform::ui::MessageIcon::Information);
        return;
    }
    // A failed open is only reported to the user; nothing else changes.
    if (!shell_->Open(manual, dir)) {
        prompter_->Notice(CannotOpenText(QString::fromUtf8("il manuale d'uso"), DocumentKind::Pdf, manual),
                          platform::ui::MessageIcon::Information);
    }
}

void TfrmMain::actAboutExecute() {
    // A modal window on the stack, destroyed when exec returns.
    TfrmSplash about(this);
    about.SetAboutMode();
    about.lblVERSION()->setText(QStringLiteral("Versione: ") + QString::fromLatin1(kProgramVersion));
    about.exec();
}

void TfrmMain::Chiudiprogramma1Click() {
    close();
}

void TfrmMain::TakeSplash(std::unique_ptr<TfrmSplash> splash, int delayMilliseconds) {
    splash_ = std::move(splash);
    splashDelay_ = delayMilliseconds;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent runs on every show, for example after a restore; only the first show starts the
    // timer.
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    // The splash stays up a while after the main window appeared; the timer keeps the window
    // answering meanwhile.
    if (splash_) {
        // Because the timer's context is this window, the lambda does not run once the window is
        // destroyed. A splash handed over after the first show gets no timer and is freed only in
        // closeEvent.
        QTimer::singleShot(splashDelay_, this, [this] { splash_.reset(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // When RestartAfterUpdate is set the window closes without asking; otherwise answering no
    // keeps it open.
    if (!RestartAfterUpdate && !prompter_->Ask(QStringLiteral("Si vuole terminare il programma ?"),
                                               platform::ui::MessageIcon::Question)) {
        event->ignore();
        return;
    }
    // The splash never outlives the main window: a visible splash would keep the program
    // running after its main window closed.
    splash_.reset();
    event->accept();
}

}  // namespace app
