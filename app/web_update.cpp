// The web-update component's run: control file, version validation, download, verification,
// replacement and restart. Nothing installed is touched before every file was verified.

#include "app/web_update.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "pdf/file/crypto/digest.h"
#include "platform/core/random.h"

namespace app {

namespace {

// The control file is a few lines; anything larger is not one.
constexpr std::size_t kMaxControlFileBytes = 64 * 1024;
// The largest file an update may bring: the program and its data files are far smaller.
constexpr std::uint64_t kMaxUpdateFileBytes = 256ULL * 1024 * 1024;
// Lines of a control file before it is refused (one per file and a few more).
constexpr std::size_t kMaxControlLines = 1000;
constexpr std::size_t kSha256HexDigits = 64;

// Strips spaces and tabs from both ends and a trailing carriage return, so control files saved
// with CRLF line ends parse the same as ones with LF ends.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A plain file name of the program folder: no folder part, nothing hidden or special.
bool IsPlainFileName(std::string_view name) {
    // A leading dot rules out hidden names, "." and "..", and keeps listed names apart from the
    // dot-prefixed staging and keeping names that HiddenBeside makes in the same folder.
    if (name.empty() || name.front() == '.' || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        // Spaces are refused because a FILE line splits its fields on spaces and tabs, so a name
        // containing one could not be read back.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ' ') {
            return false;
        }
    }
    return true;
}

// Only lowercase hex digits pass, because the digest is later compared with Sha256Hex's result as
// an exact string.
bool IsSha256Hex(std::string_view s) {
    if (s.size() != kSha256HexDigits) {
        return false;
    }
    for (const char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// "FILE name size sha256" after the key.
bool ParseFileLine(std::string_view value, UpdateFile& file) {
    // Each field ends at the next space or tab, and the Trimmed rest skips runs of blanks, so
    // "a.exe  12\t<hash>" still gives three parts; an empty value gives none and is refused.
    std::vector<std::string_view> parts;
    while (!value.empty()) {
        const auto space = value.find_first_of(" \t");
        parts.push_back(value.substr(0, space));
        value = space == std::string_view::npos ? std::string_view{} : Trimmed(value.substr(space));
    }
    if (parts.size() != 3 || !IsPlainFileName(parts[0]) || !IsSha256Hex(parts[2])) {
        return false;
    }
    // from_chars reports overflow through ec, and the end check refuses trailing characters: "12x"
    // parses 12 but stops before "x", so the line is rejected.
    const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), file.size);
    if (ec != std::errc{} || end != parts[1].data() + parts[1].size() || file.size > kMaxUpdateFileBytes) {
        return false;
    }
    file.name = std::string(parts[0]);
    file.sha256 = std::string(parts[2]);
    return true;
}

bool ParseLine(std::string_view line, int number, UpdateControl& control, std::string& error) {
    // Only the first "=" splits the line, so a value may itself contain "=".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        // The number counts every physical line, blank and comment lines included, so it matches
        // the line as seen in the file.
        error = "riga " + std::to_string(number) + " senza \"=\"";
        return false;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key == "VERSION") {
        // A repeated VERSION line overwrites the earlier one, so the last one wins; each FILE line
        // is appended.
        control.version = std::string(value);
        return true;
    }
    if (key == "FILE") {
        UpdateFile file;
        if (!ParseFileLine(value, file)) {
            error = "riga " + std::to_string(number) + ": file non valido";
            return false;
        }
        control.files.push_back(file);
        return true;
    }
    error = "riga " + std::to_string(number) + ": chiave sconosciuta";
    return false;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before checking good() flushes the buffer, so a write error during that flush is
    // still reported.
    out.close();
    return out.good();
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the downloaded file beside its target, with the target's permissions when there is one.
bool Stage(const std::filesystem::path& downloaded, const std::filesystem::path& staged,
           const std::filesystem::path& target) {
    std::error_code ec;
    // Without overwrite options copy_file fails when the staged name already exists; the random
    // suffix from HiddenBeside makes that unlikely.
    std::filesystem::copy_file(downloaded, staged, ec);
    // When the target is absent, exists clears ec and returns false, so the copy keeps its default
    // permissions and still counts as staged.
    if (!ec && std::filesystem::exists(target, ec)) {
        const std::filesystem::file_status status = std::filesystem::status(target, ec);
        if (!ec) {
            // Copying the target's permissions keeps, for example, the executable bit on a
            // replaced program file.
            std::filesystem::permissions(staged, status.permissions(), ec);
        }
    }
    return !ec;
}

// A second name for the installed file, kept until the update is complete: a hard link, or a
// copy where the file system has none.
bool Keep(const std::filesystem::path& target, const std::filesystem::path& kept) {
    std::error_code ec;
    // A hard link keeps the old contents reachable under the kept name after the rename replaces
    // the target's directory entry, without copying any bytes.
    std::filesystem::create_hard_link(target, kept, ec);
    if (ec) {
        ec.clear();
        std::filesystem::copy_file(target, kept, ec);
    }
    return !ec;
}

void RemoveAll(const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        std::error_code ec;
        // Empty paths stand for entries already renamed into place or for targets that had nothing
        // to keep, and are skipped; removal errors are ignored.
        if (!path.empty()) {
            std::filesystem::remove(path, ec);
        }
    }
}

// The server's name in an address: what stands between the scheme and the path, without the
// user part or the port.
std::string HostOf(std::string_view url) {
    const auto scheme = url.find("://");
    std::string_view host = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string_view::npos) {
        host.remove_prefix(at + 1);
    }
    // A bracketed IPv6 host such as "[::1]:80" keeps "[::1]". With no closing bracket, npos + 1
    // wraps to 0, and end 0 then keeps the whole host, as it does when the host starts with ":".
    const auto end = host.starts_with('[') ? host.find(']') + 1 : host.find(':');
    return std::string(host.substr(0, end == 0 ? std::string_view::npos : end));
}

// A failed transfer's kind; one that came with its text alone is some other failure.
platform::net::HttpFailure FailureOf(const platform::net::HttpResult& answer) {
    using platform::net::HttpFailure;
    // A transfer that reports no failure kind but carries error text counts as Other, so it is
    // neither read as an HTTP status nor taken for success.
    return answer.failure == HttpFailure::None && !answer.error.empty() ? HttpFailure::Other : answer.failure;
}

// Whether the transfer failed before the server began to answer.
bool ServerUnreachable(const platform::net::HttpResult& answer) {
    using platform::net::HttpFailure;
    switch (FailureOf(answer)) {
        case HttpFailure::BadAddress:
        case HttpFailure::HostNotFound:
        case HttpFailure::ConnectFailed:
        case HttpFailure::TimedOut:
        case HttpFailure::Tls:
        case HttpFailure::Other:
            // These kinds decide DoUpdate's message prefix: the server could not be reached at
            // all, as opposed to a reply that was refused, cut short, too long or redirected too
            // often.
            return true;
        // None means the server answered with a status that is not a success, such as 404.
        case HttpFailure::None:
        case HttpFailure::Interrupted:
        case HttpFailure::TooManyRedirects:
        case HttpFailure::TooLarge:
            break;
    }
    return false;
}

// The address of a file beside the control file.
std::string BaseOf(const std::string& url) {
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash + 1);
}

}  // namespace

std::string FetchFailureCause(const platform::net::HttpResult& answer, const std::string& url,
                              std::size_t maxBytes) {
    using platform::net::HttpFailure;
    const std::string name = HostOf(url);
    const std::string host = name.empty() ? std::string() : " (" + name + ")";
    switch (FailureOf(answer)) {
        case HttpFailure::None:
            // The transfer completed, so only the status code explains the failure.
            return "HTTP " + std::to_string(answer.status);
        case HttpFailure::BadAddress:
            // The whole address is shown here, since a bad address may have no host to extract.
            return "indirizzo non valido (" + url + ")";
        case HttpFailure::HostNotFound:
            return "nome del server non trovato" + host;
        case HttpFailure::ConnectFailed:
            return "il server non accetta la connessione o la rete non è raggiungibile" + host;
        case HttpFailure::TimedOut:
            return "il server non ha risposto entro il tempo massimo" + host;
        case HttpFailure::Tls:
            return "la connessione sicura non è riuscita, il certificato del server non è valido o non è "
                   "verificabile" +
                   host;
        case HttpFailure::Interrupted:
            return "la connessione si è interrotta prima della fine della risposta" + host;
        case HttpFailure::TooManyRedirects:
            return "troppi rinvii ad altri indirizzi" + host;
        case HttpFailure::TooLarge:
            // maxBytes is the limit of the failed request: 64 KiB for the control file, or the
            // announced size plus one for a listed file.
            return "la risposta supera " + std::to_string(maxBytes) + " byte";
        case HttpFailure::Other:
            break;
    }
    return "errore di comunicazione" + host;
}

std::optional<UpdateControl> ParseUpdateControl(std::string_view text, std::string& error) {
    UpdateControl control;
    int number = 0;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // The limit counts physical lines, blank and comment lines included, and is checked before
        // anything on the line is read.
        if (++number > static_cast<int>(kMaxControlLines)) {
            error = "troppe righe";
            return std::nullopt;
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!ParseLine(line, number, control, error)) {
            return std::nullopt;
        }
    }
    // Empty text has no lines and ends here with "manca VERSION".
    if (control.version.empty()) {
        error = "manca VERSION";
        return std::nullopt;
    }
    if (control.files.empty()) {
        error = "nessun file elencato";
        return std::nullopt;
    }
    return control;
}

std::string Sha256Hex(std::string_view bytes) {
    std::string digest;
    pdf::SHA256OfBytes(bytes, digest);
    return pdf::DigestToHex(digest);
}

void TWebUpdate::Status(const std::string& text, int code, int errorCode) {
    // Without a handler, status reports are dropped.
    if (OnStatus) {
        OnStatus(text, code, errorCode);
    }
}

bool TWebUpdate::DoUpdate() {
    Status("Connessione al server degli aggiornamenti...", update_status::Connecting);
    // Starting from a copy of Limits keeps the caller's other limits and changes only the size cap
    // for this request.
    platform::net::HttpLimits limits = Limits;
    limits.maxBytes = kMaxControlFileBytes;
    const platform::net::HttpResult answer = fetcher_->Get(URL, limits);
    if (!answer.Succeeded()) {
        Status((ServerUnreachable(answer) ? "Impossibile contattare il server degli aggiornamenti: "
                                          : "Impossibile leggere le informazioni sugli aggiornamenti: ") +
                   FetchFailureCause(answer, URL, limits.maxBytes),
               update_status::Failed, static_cast<int>(answer.status));
        return false;
    }
    std::string error;
    const std::optional<UpdateControl> control = ParseUpdateControl(answer.bytes, error);
    if (!control) {
        Status("Le informazioni sugli aggiornamenti non sono valide: " + error, update_status::Failed);
        return false;
    }
    Status("Versione disponibile sul server: " + control->version, update_status::ControlFileRead);
    bool allow = true;
    // The handler can veto the update by setting allow to false; DoUpdate then returns false
    // without any further status.
    if (OnCustomValidate) {
        OnCustomValidate("VERSION", control->version, allow);
    }
    if (!allow) {
        return false;
    }
    // Only when every listed file already matches its announced size and digest is nothing
    // downloaded.
    if (AlreadyInstalled(*control)) {
        Status("Nessuna nuova versione disponibile", update_status::NoNewVersion);
        return false;
    }
    // Install runs only after every file is downloaded and verified. The temporary copies are
    // cleared in both cases.
    const bool installed = Download(BaseOf(URL), *control) && Install(*control);
    ClearTempDir(*control);
    if (!installed) {
        return false;
    }
    bool restart = false;
    if (OnAppRestart) {
        OnAppRestart(restart);
    }
    // A restart needs both the handler's consent and a Restart function.
    if (restart && Restart) {
        Restart();
    }
    return true;
}

bool TWebUpdate::AlreadyInstalled(const UpdateControl& control) const {
    for (const UpdateFile& file : control.files) {
        std::error_code ec;
        const auto path = AppDir / file.name;
        // On a missing file, file_size sets ec and the comparison fails. A size mismatch returns
        // before the whole file is read and hashed.
        if (std::filesystem::file_size(path, ec) != file.size || ec ||
            Sha256Hex(ReadWhole(path)) != file.sha256) {
            return false;
        }
    }
    return true;
}

bool TWebUpdate::Download(const std::string& base, const UpdateControl& control) {
    std::error_code ec;
    // An error creating the folder is ignored here; it shows up as a failed write for the first
    // file.
    std::filesystem::create_directories(TempDir, ec);
    for (const UpdateFile& file : control.files) {
        Status("Scaricamento di " + file.name + "...", update_status::Downloading);
        platform::net::HttpLimits limits = Limits;
        // One byte over the announced size tells a longer file from a complete one.
        limits.maxBytes = static_cast<std::size_t>(file.size) + 1;
        const platform::net::HttpResult answer = fetcher_->Get(base + file.name, limits);
        // 404 is checked before Succeeded so that a missing file gets the FilesMissing code
        // instead of the general failure.
        if (answer.status == 404) {
            Status("File non trovato sul server: " + file.name, update_status::FilesMissing, 404);
            return false;
        }
        if (!answer.Succeeded()) {
            Status("Scaricamento di " + file.name +
                       " non riuscito: " + FetchFailureCause(answer, base + file.name, limits.maxBytes),
                   update_status::Failed, static_cast<int>(answer.status));
            return false;
        }
        if (OnFileProgress) {
            OnFileProgress(file.name, static_cast<std::int64_t>(answer.bytes.size()),
                           static_cast<std::int64_t>(file.size));
        }
        // Example: an announced size of 1000 sets the limit to 1001, and a body of 1001 bytes
        // either ends as TooLarge or is refused here.
        if (answer.bytes.size() != file.size) {
            Status("Il file " + file.name + " scaricato non ha la dimensione annunciata (" +
                       std::to_string(answer.bytes.size()) + " byte invece di " + std::to_string(file.size) +
                       ")",
                   update_status::Failed);
            return false;
        }
        if (Sha256Hex(answer.bytes) != file.sha256) {
            Status("Il file " + file.name + " scaricato è diverso da quello annunciato (SHA-256)",
                   update_status::Failed);
            return false;
        }
        // Only bytes that passed both the size check and the digest check reach TempDir.
        if (!WriteWhole(TempDir / file.name, answer.bytes)) {
            Status("Impossibile salvare il file " + file.name + " scaricato", update_status::Failed);
            return false;
        }
    }
    Status("File scaricati e verificati", update_status::Verified);
    return true;
}

bool TWebUpdate::Install(const UpdateControl& control) {
    // Every file is first copied beside its target; only when all copies are in place is each
    // renamed over its target, so a failure before that leaves the installation as it was.
    std::vector<std::filesystem::path> staged;
    for (const UpdateFile& file : control.files) {
        // The path is recorded before copying, so RemoveAll also deletes a partial copy left by a
        // failed Stage. Index i of staged matches index i of control.files, which Replace relies
        // on.
        staged.push_back(HiddenBeside(file.name, ".new"));
        if (!Stage(TempDir / file.name, staged.back(), AppDir / file.name)) {
            RemoveAll(staged);
            Status("Impossibile preparare il file " + file.name + ": nessun file è stato sostituito",
                   update_status::Failed);
            return false;
        }
    }
    return Replace(control, staged);
}

std::filesystem::path TWebUpdate::HiddenBeside(const std::string& name, const char* kind) const {
    // The result is a dot-prefixed name such as ".app.exe.new123456789", with a random number
    // below one billion.
    return AppDir / ("." + name + kind + std::to_string(platform::CurrentRandom().Below(1000000000U)));
}

// The renames keep every replaced file (linked or copied beside it) until all of them
// succeeded; a failed one puts every replaced file back.
bool TWebUpdate::Replace(const UpdateControl& control, std::vector<std::filesystem::path>& staged) {
    std::vector<Replaced> done;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const auto target = AppDir / control.files[i].name;
        // An empty kept path records that no regular file stood at the target, so PutBack removes
        // the new file instead of restoring an old one.
        Replaced replaced{target, {}};
        std::error_code ec;
        if (std::filesystem::is_regular_file(target, ec)) {
            replaced.kept = HiddenBeside(control.files[i].name, ".old");
            if (!Keep(target, replaced.kept)) {
                // done holds only the earlier files; this file's target is unchanged, so its kept
                // name, possibly a partial copy, is simply deleted.
                return PutBack(control.files[i].name, done, staged, replaced.kept);
            }
        }
        std::filesystem::rename(staged[i], target, ec);
        if (ec) {
            return PutBack(control.files[i].name, done, staged, replaced.kept);
        }
        // Clearing the entry after the rename stops PutBack's RemoveAll from touching it, since
        // the file at that path is now installed.
        staged[i].clear();
        done.push_back(replaced);
    }
    std::vector<std::filesystem::path> kept;
    for (const Replaced& r : done) {
        kept.push_back(r.kept);
    }
    // Kept names are deleted only once every rename has succeeded; the empty ones are skipped.
    RemoveAll(kept);
    Status("Aggiornamento installato", update_status::Replaced);
    return true;
}

bool TWebUpdate::PutBack(const std::string& failed, const std::vector<Replaced>& done,
                         std::vector<std::filesystem::path>& staged,
                         const std::filesystem::path& keptOfFailed) {
    bool restored = true;
    // Files are restored in reverse order of replacement. Renaming the kept name over the target
    // brings back the old contents that the hard link or copy preserved.
    for (auto r = done.rbegin(); r != done.rend(); ++r) {
        std::error_code ec;
        if (r->kept.empty()) {
            std::filesystem::remove(r->target, ec);
        } else {
            std::filesystem::rename(r->kept, r->target, ec);
        }
        // restored reflects only the files already replaced; the failed file's target was never
        // changed.
        restored = restored && !ec;
    }
    std::error_code ec;
    // An empty path here fails quietly, because the error is only stored in ec.
    std::filesystem::remove(keptOfFailed, ec);
    // This removes the staged copies that were never renamed into place.
    RemoveAll(staged);
    Status(restored ? "Impossibile sostituire il file " + failed +
                          ": l'aggiornamento è stato annullato e il programma è rimasto com'era"
                    : "Impossibile sostituire il file " + failed +
                          " né rimettere al loro posto i file già sostituiti: reinstallare il programma",
           update_status::Failed);
    return false;
}

void TWebUpdate::ClearTempDir(const UpdateControl& control) {
    std::error_code ec;
    for (const UpdateFile& file : control.files) {
        // Only the listed files are removed, and errors are ignored so that one missing file does
        // not stop the rest.
        std::filesystem::remove(TempDir / file.name, ec);
    }
    // Only when empty: the folder may hold what is not the component's.
    std::filesystem::remove(TempDir, ec);
}

}  // namespace app
