// The update check against a server on the loopback: the version rule, the update that goes
// ahead and replaces the installed files, the restart question, and the failures (no answer,
// missing files, a file that differs or is cut short) that leave the installed program as it was.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/datamodule.h"
#include "app/dupdate.h"
#include "app/test_support.h"
#include "platform/net/http_fetcher.h"
#include "platform/ui/prompter.h"
#include "testsupport/local_http_server.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using testsupport::HttpAnswer;

// Notices the prompter must have shown, compared as exact strings.
const QString kNotNeeded = QString::fromUtf8(
    "Aggiornamento non necessario. Stai già usando la versione più recente di questo software.");
const QString kRestart =
    QStringLiteral("Si vuole riavviare il programma per rendere effettivo l'aggiornamento ?");
const QString kMissing = QString::fromUtf8("Uno o più file non sono stati trovati sul server.");
// Path of the control file on the update server; every file the server offers sits beside it in
// the same folder.
constexpr const char* kControlPath = "/swupdates/pelorix/update.inf";

// Every case is compared against 2.03. Both parts are read as whole numbers, so 2.03 and 2.3 are
// the same version and 2.10 is newer than 2.04. A major of 65538 keeps only its low 16 bits (65538
// − 65536 = 2), so 65538.0 reads as 2.0 and is not newer. A major too large to parse at all, a
// missing or third part, or a part that is not digits is Invalid.
TEST(UpdateVersion, MajorAndMinorAreWholeNumbersComparedIn16Bits) {
    struct Case {
        const char* server;
        VersionVerdict verdict;
    };
    const Case cases[] = {
        {"2.03", VersionVerdict::NotNewer},
        {"2.3", VersionVerdict::NotNewer},
        {"2.10", VersionVerdict::Newer},
        {"3.0", VersionVerdict::Newer},
        {"1.99", VersionVerdict::NotNewer},
        {"2.04", VersionVerdict::Newer},
        {"2.2", VersionVerdict::NotNewer},
        {"65538.0", VersionVerdict::NotNewer},
        {"2", VersionVerdict::Invalid},
        {"2.x", VersionVerdict::Invalid},
        {"a.1", VersionVerdict::Invalid},
        {"", VersionVerdict::Invalid},
        {"2.", VersionVerdict::Invalid},
        {"2.1.1", VersionVerdict::Invalid},
        {"99999999999.0", VersionVerdict::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(CompareVersions(c.server, "2.03"), c.verdict);
    }
}

// An empty host gives an empty address; a bare host, with or without a port, gets https; a host
// that names its scheme keeps it, so plain http is used only when written out.
TEST(UpdateControlFile, ItsAddressUsesTlsUnlessTheSettingNamesTheScheme) {
    const struct {
        const char* host;
        const char* url;
    } cases[] = {
        {"", ""},
        {"aggiornamenti.example.it", "https://aggiornamenti.example.it/swupdates/pelorix/update.inf"},
        {"aggiornamenti.example.it:8443",
         "https://aggiornamenti.example.it:8443/swupdates/pelorix/update.inf"},
        {"https://mirror.example.it", "https://mirror.example.it/swupdates/pelorix/update.inf"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/swupdates/pelorix/update.inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(UpdateControlUrl(c.host), c.url);
    }
}

TEST(UpdateControlFile, ReadsVersionAndFilesAndRefusesTheRest) {
    // 64 hex digits, the length of a SHA-256 digest in hex; a shorter digest, as "abc" below, is
    // refused.
    const std::string hash(64, 'a');
    std::string error;
    // A comment line, CRLF endings and a trailing blank line are all accepted around the VERSION
    // and FILE lines.
    const auto control =
        ParseUpdateControl("# prova\nVERSION=2.10\r\nFILE=selvanto 12 " + hash + "\n\n", error);
    ASSERT_TRUE(control.has_value()) << error;
    EXPECT_EQ(control->version, "2.10");
    ASSERT_EQ(control->files.size(), 1U);
    EXPECT_EQ(control->files[0].name, "selvanto");
    EXPECT_EQ(control->files[0].size, 12U);
    struct Case {
        std::string text;
        const char* error;
    };
    // Each refusal names its first problem, with lines counted from 1. A name with a folder part
    // or "..", a size that is not a number, or a short digest all give "file non valido"; an
    // unknown key and a line without "=" are told apart.
    const Case cases[] = {
        {"FILE=a 1 " + hash, "manca VERSION"},
        {"VERSION=2.10", "nessun file elencato"},
        {"VERSION=2.10\nFILE=../a 1 " + hash, "riga 2: file non valido"},
        {"VERSION=2.10\nFILE=dati/a 1 " + hash, "riga 2: file non valido"},
        {"VERSION=2.10\nFILE=a x " + hash, "riga 2: file non valido"},
        {"VERSION=2.10\nFILE=a 1 abc", "riga 2: file non valido"},
        {"VERSION=2.10\nALTRO=1", "riga 2: chiave sconosciuta"},
        {"VERSION 2.10", "riga 1 senza \"=\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseUpdateControl(c.text, error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

// Each test starts from a fresh temporary program folder holding the old program and report, a
// curl fetcher, a scripted prompter, and a loopback server that answers 404 for every path not
// set.
class UpdateCheck : public ::testing::Test {
  protected:
    UpdateCheck() {
        testing::EnsureApplication();
        // RestartAfterUpdate is a global that the dialog sets when the restart question is
        // answered yes; it is cleared here and in the destructor so that no test sees another
        // test's value.
        RestartAfterUpdate = false;
        std::filesystem::create_directories(folder_.path());
        testsupport::WriteFileBytes(folder_ / "selvanto", kOldProgram);
        testsupport::WriteFileBytes(folder_ / "report.rtf", kOldReport);
    }
    ~UpdateCheck() override {
        // The check makes the program folder the current folder; the other tests run elsewhere.
        std::filesystem::current_path(workingDir_);
        RestartAfterUpdate = false;
        // Every answer queued with prompter_.Answer must have been taken by a question.
        EXPECT_FALSE(prompter_.HasPendingAnswers());
    }

    // The control file announcing `version` with these files (name and bytes).
    static std::string Control(const std::string& version,
                               const std::vector<std::pair<std::string, std::string>>& files) {
        // Each FILE line carries the size and SHA-256 of exactly the bytes the server will send,
        // so a faithful download passes both checks; kNewProgram, for example, gives a size of 27.
        std::string text = "VERSION=" + version + "\n";
        for (const auto& [name, bytes] : files) {
            text += "FILE=" + name + " " + std::to_string(bytes.size()) + " " + Sha256Hex(bytes) + "\n";
        }
        return text;
    }
    // A server announcing `version` with the new program and report.
    void Serve(const std::string& version) {
        server_.Answer(
            kControlPath,
            HttpAnswer("200 OK", Control(version, {{"selvanto", kNewProgram}, {"report.rtf", kNewReport}})));
        // The files are served from the control file's folder, which is where the dialog asks for
        // them.
        server_.Answer("/swupdates/pelorix/selvanto", HttpAnswer("200 OK", kNewProgram));
        server_.Answer("/swupdates/pelorix/report.rtf", HttpAnswer("200 OK", kNewReport));
    }
    std::unique_ptr<TdlgUpdate> Dialog(const std::string& host) {
        // The restart callback only counts calls, so a test can tell whether a restart was started
        // without restarting anything.
        auto dialog = std::make_unique<TdlgUpdate>(fetcher_, prompter_, folder_.path().string() + "/", host,
                                                   [this] { ++restarts_; });
        // Both limits are cut to 2 seconds so that the test against a server that never answers
        // ends quickly.
        dialog->WebUpdate1().Limits.connectTimeout = std::chrono::milliseconds(2000);
        dialog->WebUpdate1().Limits.totalTimeout = std::chrono::milliseconds(2000);
        return dialog;
    }
    // Runs the check against the test's server; the status bar's last text.
    std::string Check() {
        // The host names the http scheme; a bare host would make UpdateControlUrl choose https.
        // The status is read right after click, so the whole check runs inside it.
        auto dialog = Dialog("http://127.0.0.1:" + std::to_string(server_.Port()));
        dialog->show();
        dialog->bCercaAgg()->click();
        return dialog->StatusText()->text().toStdString();
    }
    // Besides the bytes of both files, the folder must hold just those two names: a staged
    // download or a kept copy left behind fails here.
    void ExpectInstalled(const std::string& program, const std::string& report) {
        EXPECT_EQ(testsupport::ReadFileBytes(folder_ / "selvanto"), program);
        EXPECT_EQ(testsupport::ReadFileBytes(folder_ / "report.rtf"), report);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"report.rtf", "selvanto"}));
    }

    static constexpr const char* kOldProgram = "programma 2.03";
    static constexpr const char* kOldReport = "{\\rtf1 vecchio}";
    static constexpr const char* kNewProgram = "programma nuovo, più lungo";
    static constexpr const char* kNewReport = "{\\rtf1 nuovo}";

    std::filesystem::path workingDir_ = std::filesystem::current_path();
    testsupport::ScopedTempDir folder_{"update"};
    platform::net::CurlHttpFetcher fetcher_;
    platform::ui::ScriptedPrompter prompter_;
    testsupport::LocalHttpServer server_{HttpAnswer("404 Not Found", "")};
    int restarts_ = 0;
};

TEST_F(UpdateCheck, AServerVersionThatIsNotNewerChangesNothing) {
    // A version equal to 2.03, equal as numbers, or older: only the not-needed notice is shown,
    // and both files stay untouched.
    for (const char* version : {"2.03", "2.3", "1.99"}) {
        SCOPED_TRACE(version);
        prompter_.Clear();
        Serve(version);
        Check();
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kNotNeeded}));
        ExpectInstalled(kOldProgram, kOldReport);
    }
}

TEST_F(UpdateCheck, ANewerVersionReplacesTheFilesAndAsksBeforeTheRestart) {
    struct Case {
        const char* version;
        bool restart;
    };
    // The old files are put back before each case. The answer to the restart question sets
    // RestartAfterUpdate and decides whether the callback runs: 2.10 answered no gives 0 calls,
    // and 3.0 answered yes gives 1.
    for (const Case c : {Case{"2.10", false}, Case{"3.0", true}}) {
        SCOPED_TRACE(c.version);
        testsupport::WriteFileBytes(folder_ / "selvanto", kOldProgram);
        testsupport::WriteFileBytes(folder_ / "report.rtf", kOldReport);
        prompter_.Clear();
        Serve(c.version);
        prompter_.Answer(c.restart);
        EXPECT_EQ(Check(), "Aggiornamento installato");
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kRestart}));
        ExpectInstalled(kNewProgram, kNewReport);
        EXPECT_EQ(RestartAfterUpdate, c.restart);
        EXPECT_EQ(restarts_, c.restart ? 1 : 0);
    }
    // Once installed, the same version is no new version.
    prompter_.Clear();
    // The server still offers 3.0, the version just installed, so this check ends with the
    // no-new-version status and notice instead of the restart question.
    EXPECT_EQ(Check(), "Nessuna nuova versione disponibile");
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{QString::fromUtf8("Nessuna nuova versione è al momento disponibile")}));
}

TEST_F(UpdateCheck, AFailedUpdateLeavesTheProgramAsItWasAndSaysWhy) {
    struct Case {
        const char* name;
        std::string control;  // empty: the server's control file is missing
        std::string program;  // what the server sends for the program
        const char* status;
        std::vector<QString> notices;
    };
    const std::string good = Control("2.10", {{"selvanto", kNewProgram}, {"report.rtf", kNewReport}});
    const std::string tampered(kNewProgram);
    // Worked sizes: kNewProgram is 27 bytes, since "ù" takes two in UTF-8; "programma nuovo" is
    // 15, and one added "!" makes 28. The "hash differs" case keeps 27 bytes and changes only the
    // last one, so only the digest check can catch it. Only the case of a file the server lacks
    // also shows a notice.
    const std::vector<Case> cases = {
        {"no control file",
         "",
         kNewProgram,
         "Impossibile leggere le informazioni sugli aggiornamenti: HTTP 404",
         {}},
        {"no point",
         Control("2", {{"selvanto", kNewProgram}}),
         kNewProgram,
         "Il server non indica una versione valida (\"2\")",
         {}},
        {"not a number",
         Control("2.x", {{"selvanto", kNewProgram}}),
         kNewProgram,
         "Il server non indica una versione valida (\"2.x\")",
         {}},
        {"not a control file",
         "<html>",
         kNewProgram,
         "Le informazioni sugli aggiornamenti non sono valide: riga 1 senza \"=\"",
         {}},
        {"file missing",
         Control("2.10", {{"report.rtf", kNewReport}, {"manca", "x"}}),
         kNewProgram,
         "File non trovato sul server: manca",
         {kMissing}},
        {"hash differs",
         good,
         "programma nuovo, più lungX",
         "Il file selvanto scaricato è diverso da quello annunciato (SHA-256)",
         {}},
        {"cut short",
         good,
         "programma nuovo",
         "Il file selvanto scaricato non ha la dimensione annunciata (15 byte invece di 27)",
         {}},
        {"longer",
         good,
         std::string(kNewProgram) + "!",
         "Il file selvanto scaricato non ha la dimensione annunciata (28 byte invece di 27)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        // All three paths are set in every case, replacing the previous case's answers; an empty
        // control text is served as a 404.
        server_.Answer(kControlPath,
                       c.control.empty() ? HttpAnswer("404 Not Found", "") : HttpAnswer("200 OK", c.control));
        server_.Answer("/swupdates/pelorix/selvanto", HttpAnswer("200 OK", c.program));
        server_.Answer("/swupdates/pelorix/report.rtf", HttpAnswer("200 OK", kNewReport));
        EXPECT_EQ(Check(), c.status);
        EXPECT_EQ(prompter_.Texts(), c.notices);
        ExpectInstalled(kOldProgram, kOldReport);
        EXPECT_FALSE(RestartAfterUpdate);
    }
}

TEST_F(UpdateCheck, AReplacedProgramFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    // rwxr-xr-x on the program and rw------- on the report: two distinct modes, so each must
    // follow its own file through the replacement.
    const fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder_ / "selvanto", executable);
    fs::permissions(folder_ / "report.rtf", fs::perms::owner_read | fs::perms::owner_write);
    Serve("2.10");
    prompter_.Answer(false);
    EXPECT_EQ(Check(), "Aggiornamento installato");
    ExpectInstalled(kNewProgram, kNewReport);
    EXPECT_EQ(fs::status(folder_ / "selvanto").permissions(), executable);
    EXPECT_EQ(fs::status(folder_ / "report.rtf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A folder standing where the second file goes makes its rename fail after the first file was
// replaced: the first is put back, and nothing staged or kept stays behind.
TEST_F(UpdateCheck, AFailedRenamePutsBackEveryReplacedFile) {
    namespace fs = std::filesystem;
    // Group bits set but no bits for others, a mode unlike a default one, so a restored file that
    // got a fresh mode would show.
    const fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    fs::permissions(folder_ / "selvanto", executable);
    // report.rtf becomes a non-empty folder, so installing the downloaded report over it fails
    // after selvanto was already replaced; no restart question is asked.
    fs::remove(folder_ / "report.rtf");
    fs::create_directories(folder_ / "report.rtf" / "dentro");
    Serve("2.10");
    EXPECT_EQ(Check(),
              "Impossibile sostituire il file report.rtf: l'aggiornamento è stato annullato e il programma è "
              "rimasto com'era");
    // selvanto is back with its old bytes and its old mode, and the folder standing in the
    // report's place is untouched.
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ / "selvanto"), kOldProgram);
    EXPECT_EQ(fs::status(folder_ / "selvanto").permissions(), executable);
    EXPECT_TRUE(fs::is_directory(folder_ / "report.rtf" / "dentro"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"report.rtf", "selvanto"}));
    EXPECT_TRUE(prompter_.Texts().empty());
    EXPECT_FALSE(RestartAfterUpdate);
}

// Every file under the folder, with its bytes.
std::vector<std::pair<std::string, std::string>> Tree(const std::filesystem::path& folder) {
    // Regular files carry their bytes and folders a fixed marker; sorting by relative path makes
    // two snapshots comparable whatever order the directory iterator gives.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files.emplace_back(std::filesystem::relative(entry.path(), folder).string(),
                           entry.is_regular_file() ? testsupport::ReadFileBytes(entry.path()) : "<folder>");
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A control file naming a hidden file or the folder above is refused whole: nothing is written,
// in the program folder or beside it, even when the server offers the file.
TEST_F(UpdateCheck, AControlFileNamingAHiddenFileOrTheFolderAboveIsRefused) {
    // The program folder is a subfolder of folder_, so a file written in the folder above it would
    // change Tree(folder_) too.
    const std::filesystem::path programDir = folder_ / "programma";
    std::filesystem::create_directories(programDir);
    testsupport::WriteFileBytes(programDir / "selvanto", kOldProgram);
    const auto before = Tree(folder_.path());
    const std::string payload = "sovrascritto";
    for (const char* name : {"..", ".profile", "."}) {
        SCOPED_TRACE(name);
        server_.Answer(kControlPath,
                       HttpAnswer("200 OK", Control("2.10", {{"selvanto", kNewProgram}, {name, payload}})));
        server_.Answer("/swupdates/pelorix/selvanto", HttpAnswer("200 OK", kNewProgram));
        server_.Answer(std::string("/swupdates/pelorix/") + name, HttpAnswer("200 OK", payload));
        // The folder paths answer too, so a request that turned one of those names into a folder's
        // URL would still get bytes to write.
        server_.Answer("/swupdates/", HttpAnswer("200 OK", payload));
        server_.Answer("/swupdates/pelorix/", HttpAnswer("200 OK", payload));
        TdlgUpdate dialog(fetcher_, prompter_, programDir.string() + "/",
                          "http://127.0.0.1:" + std::to_string(server_.Port()), [this] { ++restarts_; });
        dialog.bCercaAgg()->click();
        EXPECT_EQ(dialog.StatusText()->text().toStdString(),
                  "Le informazioni sugli aggiornamenti non sono valide: riga 3: file non valido");
        EXPECT_EQ(Tree(folder_.path()), before);
    }
    EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(UpdateCheck, AServerThatDoesNotAnswerIsReportedAfterTheTimeout) {
    // This server accepts the connection and never answers; with the 2-second total limit, the
    // status names the timeout and the host, without scheme or port.
    testsupport::LocalHttpServer silent(HttpAnswer("200 OK", ""), /*hang=*/true);
    auto dialog = Dialog("http://127.0.0.1:" + std::to_string(silent.Port()));
    dialog->bCercaAgg()->click();
    EXPECT_EQ(
        dialog->StatusText()->text().toStdString(),
        "Impossibile contattare il server degli aggiornamenti: il server non ha risposto entro il tempo "
        "massimo (127.0.0.1)");
    ExpectInstalled(kOldProgram, kOldReport);
}

// Whether the label's text, laid out as the label lays it out, fits inside the label.
bool ShownWhole(const QLabel& label) {
    // The text is measured with the label's own alignment and word wrapping inside its contents
    // rectangle; it fits when the rectangle it needs lies within that one.
    const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(label.contentsRect(), flags, label.text());
    return label.contentsRect().contains(needed);
}

// A transfer that fails is told in Italian, whole, with its cause, wrapped inside the dialog.
TEST_F(UpdateCheck, AFailedTransferIsToldInItalianAndWrappedInsideTheDialog) {
    using platform::net::HttpFailure;
    struct Case {
        const char* host;
        HttpFailure controlFile;  // None: the control file arrives and the program's download fails
        HttpFailure program;
        const char* english;  // the transport's own text, never shown
        const char* status;
    };
    const Case cases[] = {
        {"aggiornamenti.example.it", HttpFailure::HostNotFound, HttpFailure::None,
         "Could not resolve host: aggiornamenti.example.it",
         "Impossibile contattare il server degli aggiornamenti: nome del server non trovato "
         "(aggiornamenti.example.it)"},
        {"http://127.0.0.1:8080", HttpFailure::ConnectFailed, HttpFailure::None, "Couldn't connect to server",
         "Impossibile contattare il server degli aggiornamenti: il server non accetta la connessione o la "
         "rete non è raggiungibile (127.0.0.1)"},
        {"https://utente@[::1]:8443", HttpFailure::TimedOut, HttpFailure::None,
         "Connection timed out after 10001 milliseconds",
         "Impossibile contattare il server degli aggiornamenti: il server non ha risposto entro il tempo "
         "massimo ([::1])"},
        {"aggiornamenti.example.it", HttpFailure::Tls, HttpFailure::None,
         "SSL peer certificate or SSH remote key was not OK",
         "Impossibile contattare il server degli aggiornamenti: la connessione sicura non è riuscita, il "
         "certificato del server non è valido o non è verificabile (aggiornamenti.example.it)"},
        {"aggiornamenti.example.it", HttpFailure::Interrupted, HttpFailure::None,
         "Server returned nothing (no headers, no data)",
         "Impossibile leggere le informazioni sugli aggiornamenti: la connessione si è interrotta prima "
         "della fine della risposta (aggiornamenti.example.it)"},
        {"aggiornamenti.example.it", HttpFailure::Other, HttpFailure::None, "Failure when receiving data",
         "Impossibile contattare il server degli aggiornamenti: errore di comunicazione "
         "(aggiornamenti.example.it)"},
        {"aggiornamenti.example.it", HttpFailure::TooManyRedirects, HttpFailure::None,
         "Number of redirects hit maximum amount",
         "Impossibile leggere le informazioni sugli aggiornamenti: troppi rinvii ad altri indirizzi "
         "(aggiornamenti.example.it)"},
        {"aggiornamenti.example.it", HttpFailure::TooLarge, HttpFailure::None,
         "the answer is larger than 65536 bytes",
         "Impossibile leggere le informazioni sugli aggiornamenti: la risposta supera 65536 byte"},
        {"http://aggiornamenti example", HttpFailure::BadAddress, HttpFailure::None,
         "URL using bad/illegal format or missing URL",
         "Impossibile contattare il server degli aggiornamenti: indirizzo non valido "
         "(http://aggiornamenti example/swupdates/pelorix/update.inf)"},
        {"aggiornamenti.example.it", HttpFailure::None, HttpFailure::Interrupted,
         "Transferred a partial file",
         "Scaricamento di selvanto non riuscito: la connessione si è interrotta prima della fine della "
         "risposta (aggiornamenti.example.it)"},
        {"aggiornamenti.example.it", HttpFailure::None, HttpFailure::TooLarge,
         "the answer is larger than 28 bytes",
         "Scaricamento di selvanto non riuscito: la risposta supera 28 byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The scripted fetcher answers only the URLs given, so every kind of failure is produced
        // without any network.
        platform::net::ScriptedHttpFetcher fetcher;
        const std::string control = UpdateControlUrl(c.host);
        platform::net::HttpResult answer;
        if (c.controlFile == HttpFailure::None) {
            answer.status = 200;
            // When the control file arrives, it announces 2.10 with only selvanto, so the download
            // of selvanto is the step that fails.
            answer.bytes = Control("2.10", {{"selvanto", kNewProgram}});
        } else {
            answer.error = c.english;
            answer.failure = c.controlFile;
        }
        fetcher.Answer(control, answer);
        platform::net::HttpResult program;
        program.error = c.english;
        program.failure = c.program;
        // The program's URL is the control URL cut after its last "/", plus the file name.
        fetcher.Answer(control.substr(0, control.rfind('/') + 1) + "selvanto", program);
        TdlgUpdate dialog(fetcher, prompter_, folder_.path().string() + "/", c.host, [this] { ++restarts_; });
        dialog.show();
        dialog.bCercaAgg()->click();
        // Lets pending layout work run after the status text changed, before its geometry is
        // checked.
        QCoreApplication::processEvents();
        const QLabel* status = dialog.StatusText();
        EXPECT_EQ(status->text().toStdString(), c.status);
        EXPECT_TRUE(status->wordWrap());
        // The dialog stays 436 pixels wide however long the message is; the text wraps within the
        // label rather than widening the dialog.
        EXPECT_EQ(dialog.width(), 436);
        EXPECT_TRUE(dialog.rect().contains(status->geometry()));
        EXPECT_TRUE(ShownWhole(*status));
        ExpectInstalled(kOldProgram, kOldReport);
    }
    EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(UpdateCheck, WithoutAnUpdateServerTheDialogSaysSo) {
    // With an empty host, UpdateControlUrl gives no address to fetch.
    auto dialog = Dialog("");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Aggiornamento automatico"));
    EXPECT_EQ(dialog->size(), QSize(436, 297));
    // With AutoStart set, FormActivate starts the check once and clears the flag; with no server
    // configured, the check stops at the status text, with the progress bar at 0 and the files
    // untouched.
    dialog->AutoStart = true;
    dialog->show();
    dialog->FormActivate();
    EXPECT_FALSE(dialog->AutoStart);
    EXPECT_EQ(dialog->StatusText()->text(), QStringLiteral("Nessun server degli aggiornamenti configurato"));
    EXPECT_EQ(dialog->ProgressBar1()->value(), 0);
    ExpectInstalled(kOldProgram, kOldReport);
}

}  // namespace
}  // namespace app
