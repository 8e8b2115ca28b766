#pragma once

// The lists-and-candidates window of one election, with the entries of the imports and prints.
// Editing of single rows is left to the element dialog (delementi.h).

#include <QDialog>
#include <string>

class QAction;
class QGroupBox;
class QMenu;
class QToolButton;

namespace platform::net {
class HttpFetcher;
}
namespace platform::ui {
class FilePicker;
class ShellOpener;
}  // namespace platform::ui

namespace app {

class DatasetGrid;
class Tdm;

// The lists of the current election with the candidates of the current list beside them, the
// way to the regional lists, and the entries of the imports and prints.
class TdlgDati final : public QDialog {
  public:
    explicit TdlgDati(Tdm& dm, QWidget* parent = nullptr);

    void FormCreate();
    void SetupForType(const std::string& type);
    void EditList(bool isNew);
    void EditCandidate(bool isNew);
    void ShowRegionalLists();
    int NextListNumber();

    void bNuovaListaClick() { EditList(true); }
    void bModListaClick();
    void bElimListaClick();
    void bNuovoCandClick() { EditCandidate(true); }
    void bModCandClick() { EditCandidate(false); }
    void bElimCandClick();
    void grid2DblClick();
    void grid3DblClick();
    void bListeRegClick() { ShowRegionalLists(); }
    void Liste1Click();
    void AdvToolBarButton1Click() { accept(); }
    void Stampadiprova1Click() { PrintLabels(true); }
    void Etichette1Click() { PrintLabels(false); }

    // The label print (print_labels.cpp): a test print stops after the first label page.
    void PrintLabels(bool test);
    void PrintLabelsOnePerPage(const std::string& sigla, bool test);
    void PrintLabelsTwoPerPage(const std::string& sigla, bool test);

    // The imports (import_excel.cpp, import_xml.cpp).
    void DaExcel1Click();
    void SpecificafileExcel1Click();
    void mnuImpFileClick();
    void mnuImpServerClick();
    bool ImportExcel(const std::string& type, const std::string& fileName);
    bool ImportXml(const std::string& type, const std::string& fileName, const std::string& url);
    // The file dialog, desktop and HTTP client of the imports; the real ones unless set.
    void SetImportSeams(platform::ui::FilePicker* picker, platform::ui::ShellOpener* shell,
                        platform::net::HttpFetcher* http);

    // TIPO of the current election.
    std::string ElectionType;

    QAction* bNuovaLista() const { return bNuovaLista_; }
    QAction* bModLista() const { return bModLista_; }
    QAction* bElimLista() const { return bElimLista_; }
    QAction* bListeReg() const { return bListeReg_; }
    QAction* bNuovoCand() const { return bNuovoCand_; }
    QAction* bModCand() const { return bModCand_; }
    QAction* bElimCand() const { return bElimCand_; }
    QAction* bUscita() const { return bUscita_; }
    QMenu* mnuImporta() const { return mnuImporta_; }
    QMenu* mnuStampa() const { return mnuStampa_; }
    QAction* mnuImpServer() const { return mnuImpServer_; }
    QAction* mnuImpFile() const { return mnuImpFile_; }
    QAction* DaExcel1() const { return daExcel1_; }
    QAction* Stampadiprova1() const { return stampadiprova1_; }
    QAction* Etichette1() const { return etichette1_; }
    DatasetGrid* grid2() const { return grid2_; }
    DatasetGrid* grid3() const { return grid3_; }

  private:
    // How an XML import ended: the user's "No" to the replacement question ends the server
    // import too, where a failure lets it try the alternative server.
    enum class XmlImportEnd { Imported, Declined, Failed };

    void BuildLayout();
    bool ConfirmReplacement();
    XmlImportEnd ImportXmlDocument(const std::string& type, const std::string& fileName,
                                   const std::string& url);

    platform::ui::FilePicker* filePicker_ = nullptr;
    platform::ui::ShellOpener* shell_ = nullptr;
    platform::net::HttpFetcher* http_ = nullptr;

    Tdm* dm_;
    QAction* bNuovaLista_ = nullptr;
    QAction* bModLista_ = nullptr;
    QAction* bElimLista_ = nullptr;
    QAction* bListeReg_ = nullptr;
    QAction* listeRegSeparator_ = nullptr;
    QAction* bNuovoCand_ = nullptr;
    QAction* bModCand_ = nullptr;
    QAction* bElimCand_ = nullptr;
    QAction* bUscita_ = nullptr;
    QMenu* mnuImporta_ = nullptr;
    QMenu* mnuStampa_ = nullptr;
    QAction* mnuImpServer_ = nullptr;
    QAction* mnuImpFile_ = nullptr;
    QAction* daExcel1_ = nullptr;
    QAction* stampadiprova1_ = nullptr;
    QAction* etichette1_ = nullptr;
    DatasetGrid* grid2_ = nullptr;
    DatasetGrid* grid3_ = nullptr;
};

// The regional lists of the current election.
class TdlgListaReg final : public QDialog {
  public:
    explicit TdlgListaReg(Tdm& dm, QWidget* parent = nullptr);

    void EditRegionalList(bool isNew);
    int NextRegionalListNumber();
    void bNuovaClick() { EditRegionalList(true); }
    void bEditClick();
    void bElimClick();

    QAction* bNuova() const { return bNuova_; }
    QAction* bEdit() const { return bEdit_; }
    QAction* bElim() const { return bElim_; }
    DatasetGrid* grid() const { return grid_; }

  private:
    Tdm* dm_;
    QAction* bNuova_;
    QAction* bEdit_;
    QAction* bElim_;
    DatasetGrid* grid_;
};

}  // namespace app
