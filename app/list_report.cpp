// The list report: the report component's settings on the data module and its run over the
// current election's lists and candidates. It writes nothing into the database and never
// leaves a partial result in place of an earlier, complete one.

#include <QString>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/datamodule.h"
#include "app/open_document.h"
#include "platform/core/random.h"
#include "platform/core/replace_file.h"
#include "platform/text/cp1252_qt.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace app {

namespace {

// The shell's answers as the report component reads them: above 32 is success, 31 means no
// program is associated with the document.
constexpr int kShellOpened = 42;
constexpr int kShellNoAssociation = 31;
// The show command of a normal window.
constexpr int kShowNormal = 1;

// Keeps the earlier result under a second name while a run replaces it, and puts it back when
// the run ended without a result of its own. A result name that is a symbolic link stands for
// the file it points to, which the run replaces.
class EarlierResult {
  public:
    explicit EarlierResult(const std::string& target) {
        std::error_code ec;
        const std::filesystem::path file = platform::OutputFileOf(target, ec);
        target_ = file.empty() ? target : file.string();
        if (!std::filesystem::exists(target_, ec)) {
            return;
        }
        kept_ = target_ + ".prev" + std::to_string(platform::CurrentRandom().Below(1000000000U));
        std::filesystem::create_hard_link(target_, kept_, ec);
        if (ec) {
            std::filesystem::copy_file(target_, kept_, ec);
        }
        if (ec) {
            kept_.clear();
        }
    }
    ~EarlierResult() {
        if (kept_.empty()) {
            return;
        }
        std::error_code ec;
        if (std::filesystem::exists(target_, ec)) {
            std::filesystem::remove(kept_, ec);
        } else {
            std::filesystem::rename(kept_, target_, ec);
        }
    }
    EarlierResult(const EarlierResult&) = delete;
    EarlierResult& operator=(const EarlierResult&) = delete;

  private:
    std::string target_;
    std::string kept_;
};

}  // namespace

void Tdm::SetUpReport() {
    RTF1.SetOutFile("outfile.doc");
    RTF1.SetTrueValue("True");
    RTF1.SetFalseValue("False");
    RTF1.Lang = 0;
    RTF1.Options = rtf::TTovrRTFOptions{rtf::eoGraphicsBinary, rtf::eoDotAsColon};
    // The grids of the lists dialog follow the datasets while the report walks them.
    RTF1.SetDisableControls(false);
    RTF1.ShellOpener = [this](const std::string& fileName, int /*showCommand*/) {
        if (shell_ == nullptr) {
            return kShellNoAssociation;
        }
        const std::filesystem::path path(fileName);
        const bool opened = shell_->Open(QString::fromStdString(path.string()),
                                         QString::fromStdString(path.parent_path().string()));
        reportNotOpened_ = !opened;
        return opened ? kShellOpened : kShellNoAssociation;
    };
}

void Tdm::RunListReport() {
    reportNotOpened_ = false;
    try {
        RTF1.ClearVariables();
        RTF1.AddStringVariable("DENOMINAZIONE", Ente.DENOMINAZIONE);
        std::string context;
        if (ttElezione.Active() && !ttElezione.IsEmpty()) {
            context = GetContextName(ttElezione.FieldByName("CONTESTO_ID").AsInteger());
        }
        RTF1.AddStringVariable("CONTESTO", context);
        RTF1.SetInFile(ProgramDir() + "report.rtf");
        RTF1.SetOutFile(ProgramDir() + "liste_candidati.rtf");
        // What the database holds now, committed by any desk, in number order.
        RereadElectionData();
        EarlierResult earlier(RTF1.OutFile());
        RTF1.RunAndOpen({&ttListe, &ttCandidati}, kShowNormal);
    } catch (const std::exception& e) {
        if (reportNotOpened_) {
            // The report is written; only the desktop cannot show it.
            prompter_->Notice(CannotOpenText(QStringLiteral("il report delle liste"), DocumentKind::Rtf,
                                             QString::fromStdString(RTF1.OutFile())),
                              platform::ui::MessageIcon::Information);
            return;
        }
        prompter_->Error(QStringLiteral("Impossibile creare il report: ") +
                         platform::Cp1252ToQString(e.what()));
    }
}

}  // namespace app
