#include "app/ddati.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/data_controls.h"
#include "app/datamodule.h"
#include "app/delementi.h"
#include "app/dialogs.h"
#include "app/edit_pattern.h"
#include "app/pictures.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace app {

using platform::db::BufferedDataset;
using platform::ui::MessageIcon;

namespace {

// One edit of the shared pattern on the current row of a numbered dataset: a new row gets the
// next number, a changed one must first be free of other connections; the edit dialog decides,
// and the edit is stored or dropped (a number already taken goes back to the dialog).
void EditNumberedRow(Tdm& dm, BufferedDataset& ds, const std::string& keyField, bool isNew,
                     const std::function<int()>& nextNumber, bool sindaco, QWidget* parent) {
    try {
        if (isNew) {
            const int number = nextNumber();
            ds.Append();
            ds.FieldByName("NUMERO").SetAsInteger(number);
        } else {
            ds.Edit();
        }
    } catch (const std::exception& e) {
        ReportFailure(dm, e);
        DropEdit(dm, ds, keyField);
        return;
    }
    TdlgElementi dialog(dm.prompter(), parent);
    dialog.SetDS(ds);
    if (sindaco) {
        dialog.ShowSindaco();
    }
    // A number another row holds sends the user back to the dialog with the text as typed.
    while (platform::ui::CurrentDialogRunner().Exec(dialog) == QDialog::Accepted) {
        if (ConfirmNumberedEdit(dm, ds, keyField) != EditEnd::NumberTaken) {
            return;
        }
    }
    DropEdit(dm, ds, keyField);
}

// The lock test before a change; the notice that follows a row another connection holds.
bool MayChange(Tdm& dm, BufferedDataset& ds) {
    if (!ds.Active() || ds.IsEmpty()) {
        return false;
    }
    const RowLock lock = dm.LockCurrentRow(ds);
    if (lock == RowLock::HeldByOther) {
        dm.prompter().Notice(QStringLiteral("L'elemento è utilizzato da un'altro utente"),
                             MessageIcon::Information);
        // What the other desk stored before it took the row shows beside it.
        ReadElectionDataAgain(dm, QString());
    }
    return lock == RowLock::Free;
}

// The longest name of a list or a candidate the grids show whole, in capitals as they are
// usually typed: a council ballot's names stay within it.
constexpr int kLongestName = 60;

// The least width of a name column: the longest name in capitals of a name's average width
// (blanks and narrow letters make up for the wide ones), and the cell's margins.
int NameColumnWidth(const QWidget& box) {
    constexpr int kCellMargins = 12;
    return box.fontMetrics().horizontalAdvance(QString(kLongestName, QLatin1Char('E'))) + kCellMargins;
}

// Keeps every button of a data tool bar in sight: none goes behind the overflow arrow.
void ShowEveryButton(QToolBar* bar) {
    bar->setMinimumWidth(bar->sizeHint().width());
}

QToolBar* DataToolBar(QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

QAction* AddButton(QToolBar* bar, ActionPicture picture, const char* text, const char* name) {
    QAction* a = bar->addAction(ActionIcon(picture), QString::fromUtf8(text));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

TdlgDati::TdlgDati(Tdm& dm, QWidget* parent) : QDialog(parent), dm_(&dm) {
    setObjectName(QStringLiteral("dlgDati"));
    setWindowTitle(QStringLiteral("xxxxxxxx"));
    BuildLayout();
    // The candidates sit beside the lists rather than under each list row: wider than a dialog
    // that shows only the lists, as wide as both grids with their longest names need.
    resize(std::max(980, minimumSizeHint().width()), 545);
    FormCreate();
}

void TdlgDati::BuildLayout() {
    // The dialog's own tool bar: imports, prints, exit.
    auto* main = new QToolBar(this);
    main->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    main->setIconSize(QSize(32, 32));
    mnuImporta_ = new QMenu(this);
    mnuImpServer_ = mnuImporta_->addAction(QStringLiteral("Dal server ..."));
    mnuImpFile_ = mnuImporta_->addAction(QStringLiteral("Da file ..."));
    daExcel1_ = mnuImporta_->addAction(QStringLiteral("Da Excel ..."));
    mnuImporta_->addSeparator();
    QAction* specifica = mnuImporta_->addAction(QStringLiteral("Specifica file Excel"));
    connect(mnuImpServer_, &QAction::triggered, this, [this] { mnuImpServerClick(); });
    connect(mnuImpFile_, &QAction::triggered, this, [this] { mnuImpFileClick(); });
    connect(daExcel1_, &QAction::triggered, this, [this] { DaExcel1Click(); });
    connect(specifica, &QAction::triggered, this, [this] { SpecificafileExcel1Click(); });

    mnuStampa_ = new QMenu(this);
    QAction* liste = mnuStampa_->addAction(QStringLiteral("Liste "));
    QMenu* etichette = mnuStampa_->addMenu(QStringLiteral("Etichette"));
    stampadiprova1_ = etichette->addAction(QStringLiteral("Stampa di prova"));
    etichette1_ = etichette->addAction(QStringLiteral("Stampa definitiva"));
    connect(liste, &QAction::triggered, this, [this] { Liste1Click(); });
    connect(stampadiprova1_, &QAction::triggered, this, [this] { Stampadiprova1Click(); });
    connect(etichette1_, &QAction::triggered, this, [this] { Etichette1Click(); });

    QAction* importa = main->addAction(ActionIcon(ActionPicture::Import), QStringLiteral("Importa ...."));
    importa->setMenu(mnuImporta_);
    // A tool button drops a trailing ellipsis from its caption unless told otherwise.
    importa->setIconText(importa->text());
    QAction* stampa = main->addAction(ActionIcon(ActionPicture::Print), QStringLiteral("Stampa"));
    stampa->setMenu(mnuStampa_);
    for (QAction* a : {importa, stampa}) {
        if (auto* button = qobject_cast<QToolButton*>(main->widgetForAction(a))) {
            button->setPopupMode(QToolButton::InstantPopup);
        }
    }
    bUscita_ = main->addAction(ActionIcon(ActionPicture::Exit), QStringLiteral("Uscita"));
    connect(bUscita_, &QAction::triggered, this, [this] { AdvToolBarButton1Click(); });

    // The lists.
    auto* liste_box = new QGroupBox(QStringLiteral("Liste"), this);
    QToolBar* listeBar = DataToolBar(liste_box);
    bNuovaLista_ = AddButton(listeBar, ActionPicture::New, "Nuova", "bNuovaLista");
    bModLista_ = AddButton(listeBar, ActionPicture::Edit, "Modifica", "bModLista");
    listeBar->addSeparator();
    bElimLista_ = AddButton(listeBar, ActionPicture::Delete, "Elimina", "bElimLista");
    listeRegSeparator_ = listeBar->addSeparator();
    bListeReg_ = AddButton(listeBar, ActionPicture::List, "Liste Regionali", "bListeReg");
    grid2_ = new DatasetGrid(dm_->ttListe,
                             {{"NUMERO", QStringLiteral("N.ro"), 64},
                              {"NOME", QStringLiteral("Denominazione"), NameColumnWidth(*liste_box), true}},
                             liste_box);
    grid2_->setObjectName(QStringLiteral("grid2"));
    // The list chosen is shown as stored now, beside its candidates read as it became current.
    grid2_->SetRowChosenListener([this] { ReadChosenListAgain(*dm_); });
    auto* listeLayout = new QVBoxLayout(liste_box);
    listeLayout->addWidget(listeBar);
    listeLayout->addWidget(grid2_);

    // The candidates of the current list.
    auto* cand_box = new QGroupBox(QStringLiteral("Candidati"), this);
    QToolBar* candBar = DataToolBar(cand_box);
    bNuovoCand_ = AddButton(candBar, ActionPicture::New, "Nuovo", "bNuovoCand");
    bModCand_ = AddButton(candBar, ActionPicture::Edit, "Modifica", "bModCand");
    candBar->addSeparator();
    bElimCand_ = AddButton(candBar, ActionPicture::Delete, "Elimina", "bElimCand");
    grid3_ = new DatasetGrid(dm_->ttCandidati,
                             {{"NUMERO", QStringLiteral("N.ro"), 64},
                              {"NOME", QStringLiteral("Denominazione"), NameColumnWidth(*cand_box), true}},
                             cand_box);
    grid3_->setObjectName(QStringLiteral("grid3"));
    grid3_->setStyleSheet(
        QStringLiteral("QTableView { background: #ffffe1; alternate-background-color: #f5f5c8; }"));
    auto* candLayout = new QVBoxLayout(cand_box);
    candLayout->addWidget(candBar);
    candLayout->addWidget(grid3_);

    ShowEveryButton(listeBar);
    ShowEveryButton(candBar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(liste_box);
    splitter->addWidget(cand_box);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(main);
    layout->addWidget(splitter);

    new DatasetButtons(dm_->ttListe, bNuovaLista_, {bModLista_, bElimLista_}, this);
    new DatasetButtons(dm_->ttCandidati, bNuovoCand_, {bModCand_, bElimCand_}, this);
    connect(bNuovaLista_, &QAction::triggered, this, [this] { bNuovaListaClick(); });
    connect(bModLista_, &QAction::triggered, this, [this] { bModListaClick(); });
    connect(bElimLista_, &QAction::triggered, this, [this] { bElimListaClick(); });
    connect(bListeReg_, &QAction::triggered, this, [this] { bListeRegClick(); });
    connect(bNuovoCand_, &QAction::triggered, this, [this] { bNuovoCandClick(); });
    connect(bModCand_, &QAction::triggered, this, [this] { bModCandClick(); });
    connect(bElimCand_, &QAction::triggered, this, [this] { bElimCandClick(); });
    connect(grid2_, &QAbstractItemView::doubleClicked, this, [this] { grid2DblClick(); });
    connect(grid3_, &QAbstractItemView::doubleClicked, this, [this] { grid3DblClick(); });
}

void TdlgDati::FormCreate() {
    // The grids show the rows as stored now, also what another desk changed since the last look.
    ReadElectionDataAgain(*dm_, QString());
    SetupForType(dm_->ttElezione.FieldByName("TIPO").AsString());
}

void TdlgDati::SetupForType(const std::string& type) {
    ElectionType = type;
    if (type == "EUR" || type == "REG") {
        setWindowTitle(platform::Cp1252ToQString(dm_->ttElezione.FieldByName("lkCONTESTO").AsString()));
    } else if (type == "COM") {
        setWindowTitle(QStringLiteral("Elezioni Comunali ") + platform::Cp1252ToQString(Ente.CITTA));
    }
    bListeReg_->setVisible(type == "REG");
    listeRegSeparator_->setVisible(type == "REG");
    mnuImpServer_->setVisible(false);
    mnuImpFile_->setVisible(false);
    daExcel1_->setVisible(true);
}

int TdlgDati::NextListNumber() {
    return NextNumber(*dm_, "LISTE", "ELEZIONE_ID", dm_->ttElezione.FieldByName("ELEZIONE_ID").AsInteger());
}

void TdlgDati::EditList(bool isNew) {
    EditNumberedRow(
        *dm_, dm_->ttListe, "LISTE_ID", isNew, [this] { return NextListNumber(); }, ElectionType == "COM",
        this);
}

void TdlgDati::Liste1Click() {
    dm_->RunListReport();
}

void TdlgDati::bModListaClick() {
    if (MayChange(*dm_, dm_->ttListe)) {
        EditList(false);
    }
}

void TdlgDati::bElimListaClick() {
    DeleteCurrentRow(*dm_, dm_->ttListe, "LISTE_ID", QStringLiteral("Si vuole eliminare la lista ?"));
}

void TdlgDati::EditCandidate(bool isNew) {
    if (dm_->ttListe.IsEmpty()) {
        dm_->prompter().Notice(QStringLiteral("Nessuna lista selezionata. "), MessageIcon::Information);
        return;
    }
    if (!isNew && !MayChange(*dm_, dm_->ttCandidati)) {
        return;
    }
    const std::int64_t list = dm_->ttListe.FieldByName("LISTE_ID").AsInteger();
    EditNumberedRow(
        *dm_, dm_->ttCandidati, "CANDIDATI_ID", isNew,
        [this, list] { return NextNumber(*dm_, "CANDIDATI", "LISTE_ID", list); }, false, this);
}

void TdlgDati::bElimCandClick() {
    DeleteCurrentRow(*dm_, dm_->ttCandidati, "CANDIDATI_ID",
                     QStringLiteral("Si vuole eliminare il candidato ?"));
}

void TdlgDati::grid2DblClick() {
    if (bModLista_->isEnabled()) {
        bModListaClick();
    }
}

void TdlgDati::grid3DblClick() {
    if (bModCand_->isEnabled()) {
        bModCandClick();
    }
}

void TdlgDati::ShowRegionalLists() {
    TdlgListaReg dialog(*dm_, this);
    platform::ui::CurrentDialogRunner().Exec(dialog);
}

TdlgListaReg::TdlgListaReg(Tdm& dm, QWidget* parent) : QDialog(parent), dm_(&dm) {
    setObjectName(QStringLiteral("dlgListaReg"));
    setWindowTitle(QStringLiteral("Liste Regionali"));
    resize(470, 422);
    QToolBar* bar = DataToolBar(this);
    bNuova_ = AddButton(bar, ActionPicture::New, "Nuova", "bNuova");
    bEdit_ = AddButton(bar, ActionPicture::Edit, "Modifica", "bEdit");
    bElim_ = AddButton(bar, ActionPicture::Delete, "Elimina", "bElim");
    grid_ = new DatasetGrid(
        dm_->ttListaReg,
        {{"NUMERO", QStringLiteral("N. Ord."), 48}, {"NOME", QStringLiteral("Denominazione"), 320, true}},
        this);
    grid_->setObjectName(QStringLiteral("gridListaReg"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_);
    new DatasetButtons(dm_->ttListaReg, bNuova_, {bEdit_, bElim_}, this);
    connect(bNuova_, &QAction::triggered, this, [this] { bNuovaClick(); });
    connect(bEdit_, &QAction::triggered, this, [this] { bEditClick(); });
    connect(bElim_, &QAction::triggered, this, [this] { bElimClick(); });
}

int TdlgListaReg::NextRegionalListNumber() {
    return NextNumber(*dm_, "LISTAREG", "ELEZIONE_ID",
                      dm_->ttElezione.FieldByName("ELEZIONE_ID").AsInteger());
}

void TdlgListaReg::EditRegionalList(bool isNew) {
    EditNumberedRow(
        *dm_, dm_->ttListaReg, "LISTAREG_ID", isNew, [this] { return NextRegionalListNumber(); }, false,
        this);
}

void TdlgListaReg::bEditClick() {
    // Regional lists are guarded like the others: two instances must not change one row at once.
    if (MayChange(*dm_, dm_->ttListaReg)) {
        EditRegionalList(false);
    }
}

void TdlgListaReg::bElimClick() {
    DeleteCurrentRow(*dm_, dm_->ttListaReg, "LISTAREG_ID",
                     QStringLiteral("Si vuole eliminare la lista selezionata ?"));
}

}  // namespace app
