#pragma once

// The update check dialog (TdlgUpdate): starts the web-update component on the UI thread,
// shows its progress and status, judges the announced version and asks before a restart. The
// download and replacement belong to the component (web_update.h).

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "app/web_update.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform::net {
class HttpFetcher;
}
namespace platform::ui {
class Prompter;
}

namespace app {

// How a server's version text compares with the program's: newer, not newer, or not a version
// (no point, or parts that are not whole numbers).
enum class VersionVerdict { Newer, NotNewer, Invalid };
// Major and minor are whole numbers compared as 16-bit unsigned numbers; the minor part is the
// up to 5 characters after the first point, so 2.3 equals 2.03 and 2.10 is newer.
VersionVerdict CompareVersions(std::string_view server, std::string_view program);

// The update control file's address for the update host: empty when no host is configured.
std::string UpdateControlUrl(const std::string& host);

class TdlgUpdate final : public QDialog {
  public:
    // The host is the update server's name (the settings' update host); restart re-executes
    // the program.
    TdlgUpdate(platform::net::HttpFetcher& fetcher, platform::ui::Prompter& prompter, std::string programDir,
               std::string host, std::function<void()> restart, QWidget* parent = nullptr);

    // Set before showing: true starts the check as soon as the dialog becomes active.
    bool AutoStart = false;

    void FormShow();
    void FormActivate();
    void bCercaAggClick();
    void WebUpdate1CustomValidate(const std::string& msg, const std::string& param, bool& allow);
    void WebUpdate1Status(const std::string& statusStr, int statusCode, int errCode);
    void WebUpdate1FileProgress(const std::string& fileName, std::int64_t pos, std::int64_t size);
    void WebUpdate1AppRestart(bool& allow);

    QPushButton* bCercaAgg() const { return bCercaAgg_; }
    QPushButton* bUscita() const { return bUscita_; }
    QProgressBar* ProgressBar1() const { return progressBar1_; }
    // The run's last status, wrapped over as many lines as it needs.
    QLabel* StatusText() const { return statusText_; }
    TWebUpdate& WebUpdate1() { return webUpdate1_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void BuildLayout();
    void CloseAfterNotice(const QString& text);

    platform::ui::Prompter* prompter_;
    std::string programDir_;
    std::string host_;
    TWebUpdate webUpdate1_;
    QPushButton* bCercaAgg_ = nullptr;
    QPushButton* bUscita_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QLabel* statusText_ = nullptr;
};

}  // namespace app
