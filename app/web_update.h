#pragma once

// The web-update component (TWebUpdate): reads the update control file, lets the program judge
// the announced version, downloads the listed files beside the program, verifies every one and
// only then replaces the installed files, each atomically. It shows nothing; it reports through
// its events. A replacement that fails half-way puts back every file it had replaced. The control
// file's format is described in the README ("Aggiornamento automatico").

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/http_fetcher.h"

namespace app {

// The status codes of the component's status event.
namespace update_status {
inline constexpr int Connecting = 0;
inline constexpr int ControlFileRead = 1;
inline constexpr int FilesMissing = 2;  // a listed file is not on the server
inline constexpr int Downloading = 3;
inline constexpr int NoNewVersion = 4;  // every listed file is already installed
inline constexpr int Verified = 5;
inline constexpr int Replaced = 6;
inline constexpr int Failed = 7;  // the run stopped; nothing was replaced unless the text says so
}  // namespace update_status

// One file of the control file: its name in the program folder, its size and its SHA-256.
struct UpdateFile {
    std::string name;
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

struct UpdateControl {
    std::string version;
    std::vector<UpdateFile> files;
};

// Reads the control file; nullopt with the reason in `error` when it is not well formed.
std::optional<UpdateControl> ParseUpdateControl(std::string_view text, std::string& error);

// Why a transfer from `url` failed, in the user's words: the HTTP status of an answer that is
// not a success, else the cause of the failure, naming the server where it helps.
std::string FetchFailureCause(const platform::net::HttpResult& answer, const std::string& url,
                              std::size_t maxBytes);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

class TWebUpdate {
  public:
    explicit TWebUpdate(platform::net::HttpFetcher& fetcher) : fetcher_(&fetcher) {}

    // The control file's address; the files are fetched beside it.
    std::string URL;
    // The installed program's folder and the folder the files are downloaded into.
    std::filesystem::path AppDir;
    std::filesystem::path TempDir;
    // Timeouts and redirects of every transfer; the sizes are the component's own.
    platform::net::HttpLimits Limits;

    // (Msg, Param, Allow): "VERSION" with the announced version; the run goes on only when
    // Allow is still true after the event.
    std::function<void(const std::string&, const std::string&, bool&)> OnCustomValidate;
    // (StatusStr, StatusCode, ErrCode)
    std::function<void(const std::string&, int, int)> OnStatus;
    // (FileName, Pos, Size)
    std::function<void(const std::string&, std::int64_t, std::int64_t)> OnFileProgress;
    // (Allow): false unless the handler allows the restart.
    std::function<void(bool&)> OnAppRestart;
    // Re-executes the program; called when the restart was allowed.
    std::function<void()> Restart;

    // Runs one update; true when the installed files were replaced.
    bool DoUpdate();

  private:
    void Status(const std::string& text, int code, int errorCode = 0);
    bool Download(const std::string& base, const UpdateControl& control);
    // A file replaced by the update, and its installed version kept until the update is complete
    // (empty when there was none).
    struct Replaced {
        std::filesystem::path target;
        std::filesystem::path kept;
    };
    bool Install(const UpdateControl& control);
    std::filesystem::path HiddenBeside(const std::string& name, const char* kind) const;
    bool Replace(const UpdateControl& control, std::vector<std::filesystem::path>& staged);
    bool PutBack(const std::string& failed, const std::vector<Replaced>& done,
                 std::vector<std::filesystem::path>& staged, const std::filesystem::path& keptOfFailed);
    bool AlreadyInstalled(const UpdateControl& control) const;
    void ClearTempDir(const UpdateControl& control);

    platform::net::HttpFetcher* fetcher_;
};

}  // namespace app
