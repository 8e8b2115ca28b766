// The update check dialog: its layout, the version rule and the web-update component's events.

#include "app/dupdate.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <optional>

#include "app/datamodule.h"
#include "app/pictures.h"
#include "app/version.h"
#include "platform/ui/prompter.h"

namespace app {

namespace {

// Characters of the minor part that count: the rest of a longer text is ignored.
constexpr std::size_t kMinorDigits = 5;

// A whole number as the class library's conversion reads it (an optional sign and decimal
// digits), within 32 bits; nullopt for anything else.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
    // std::from_chars does not accept a leading '+', so it is removed first: "+12" reads 12 and
    // "-3" reads -3, while "" or "1a" give nullopt.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so an end short of the text means trailing
    // characters. A value beyond 32 bits sets ec.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

struct Version {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
};

std::optional<Version> SplitVersion(std::string_view text) {
    // Only the first point splits. "2.10.3" gives the minor text "10.3", which fails as a whole
    // number. "1.1234567" keeps the minor "12345".
    const auto point = text.find('.');
    if (point == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = WholeNumber(text.substr(0, point));
    const auto minor = WholeNumber(text.substr(point + 1, kMinorDigits));
    if (!major || !minor) {
        return std::nullopt;
    }
    // Held in 16 bits, as the comparison has always taken them.
    return Version{static_cast<std::uint16_t>(*major), static_cast<std::uint16_t>(*minor)};
}

const char* const kExplanation =
    "Il programma proverà&nbsp; a contattare il Server  degli aggiornamenti per verificare se esiste una "
    "versione più "
    "aggiornata del software.<br><br>Per iniziare la verifica scegliere &lt;Cerca aggiornamenti&gt; e "
    "seguire le "
    "istruzioni";

}  // namespace

// Newer only when the program is strictly below the server in (major, minor) order. For example,
// server "3.2" against program "3.10" compares minor 2 with 10 and gives NotNewer. Either text
// unreadable gives Invalid.
VersionVerdict CompareVersions(std::string_view server, std::string_view program) {
    const auto s = SplitVersion(server);
    const auto p = SplitVersion(program);
    if (!s || !p) {
        return VersionVerdict::Invalid;
    }
    if (p->major < s->major || (p->major == s->major && p->minor < s->minor)) {
        return VersionVerdict::Newer;
    }
    return VersionVerdict::NotNewer;
}

std::string UpdateControlUrl(const std::string& host) {
    if (host.empty()) {
        return {};
    }
    // The control file decides what replaces the program, so it comes over TLS unless the setting
    // names another scheme itself (a test server, an office's own plain-HTTP mirror).
    const bool hasScheme = host.starts_with("https://") || host.starts_with("http://");
    return (hasScheme ? host : "https://" + host) + "/swupdates/pelorix/update.inf";
}

// The layout is built before the component's events are wired, so every handler finds its widgets.
// The restart callback is handed to the component itself.
TdlgUpdate::TdlgUpdate(platform::net::HttpFetcher& fetcher, platform::ui::Prompter& prompter,
                       std::string programDir, std::string host, std::function<void()> restart,
                       QWidget* parent)
    : QDialog(parent),
      prompter_(&prompter),
      programDir_(std::move(programDir)),
      host_(std::move(host)),
      webUpdate1_(fetcher) {
    setObjectName(QStringLiteral("dlgUpdate"));
    setWindowTitle(QStringLiteral("Aggiornamento automatico"));
    resize(436, 297);
    BuildLayout();
    webUpdate1_.OnCustomValidate = [this](const std::string& m, const std::string& p, bool& a) {
        WebUpdate1CustomValidate(m, p, a);
    };
    webUpdate1_.OnStatus = [this](const std::string& s, int c, int e) { WebUpdate1Status(s, c, e); };
    webUpdate1_.OnFileProgress = [this](const std::string& f, std::int64_t p, std::int64_t s) {
        WebUpdate1FileProgress(f, p, s);
    };
    webUpdate1_.OnAppRestart = [this](bool& a) { WebUpdate1AppRestart(a); };
    webUpdate1_.Restart = std::move(restart);
}

void TdlgUpdate::BuildLayout() {
    auto* label = new QLabel(QString::fromUtf8(kExplanation), this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    auto* picture = new QLabel(this);
    picture->setPixmap(ActionIcon(ActionPicture::Update).pixmap(48, 48));
    bCercaAgg_ = new QPushButton(QStringLiteral("Cerca aggiornamenti"), this);
    bCercaAgg_->setObjectName(QStringLiteral("bCercaAgg"));
    bUscita_ = new QPushButton(QStringLiteral("Uscita"), this);
    bUscita_->setObjectName(QStringLiteral("bUscita"));
    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bCercaAgg_);
    buttons->addWidget(bUscita_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(progressBar1_);
    layout->addWidget(statusText_);

    connect(bCercaAgg_, &QPushButton::clicked, this, [this] { bCercaAggClick(); });
    connect(bUscita_, &QPushButton::clicked, this, &QDialog::reject);
}

// Every show resets the bar and the status text.
void TdlgUpdate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// FormActivate runs after the base handling on every activation, but it acts only while AutoStart
// is set.
bool TdlgUpdate::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return handled;
}

void TdlgUpdate::FormShow() {
    progressBar1_->setValue(0);
    statusText_->setText(QString());
}

void TdlgUpdate::FormActivate() {
    if (!AutoStart) {
        return;
    }
    // AutoStart is cleared before the check starts, so a later activation does not start a second
    // check. processEvents lets pending events, such as painting the just-shown dialog, run first.
    AutoStart = false;
    QApplication::processEvents();
    bCercaAggClick();
}

void TdlgUpdate::bCercaAggClick() {
    // The URL is rebuilt from host_ on each click.
    webUpdate1_.URL = UpdateControlUrl(host_);
    if (webUpdate1_.URL.empty()) {
        statusText_->setText(QStringLiteral("Nessun server degli aggiornamenti configurato"));
        return;
    }
    webUpdate1_.AppDir = programDir_;
    webUpdate1_.TempDir = std::filesystem::path(programDir_) / "aggiornamento";
    // The process's working directory is set to the program folder for the update and is not
    // restored afterwards.
    QDir::setCurrent(QString::fromStdString(programDir_));
    webUpdate1_.DoUpdate();
}

// Only "VERSION" messages are judged; for any other message allow keeps the value the caller gave
// it.
void TdlgUpdate::WebUpdate1CustomValidate(const std::string& msg, const std::string& param, bool& allow) {
    if (msg != "VERSION") {
        return;
    }
    // param is the server's version text, compared with this program's version; only Newer allows
    // the update.
    switch (CompareVersions(param, kProgramVersion)) {
        case VersionVerdict::Newer:
            allow = true;
            return;
        case VersionVerdict::NotNewer:
            prompter_->Notice(
                QString::fromUtf8("Aggiornamento non necessario. Stai già usando la versione più "
                                  "recente di questo software."),
                platform::ui::MessageIcon::Information);
            allow = false;
            return;
        case VersionVerdict::Invalid:
            statusText_->setText(QString::fromUtf8("Il server non indica una versione valida (\"%1\")")
                                     .arg(QString::fromStdString(param)));
            allow = false;
            return;
    }
}

// The status text is always shown; errCode is ignored. Two codes also close the dialog, after a
// notice.
void TdlgUpdate::WebUpdate1Status(const std::string& statusStr, int statusCode, int /*errCode*/) {
    statusText_->setText(QString::fromStdString(statusStr));
    if (statusCode == update_status::NoNewVersion) {
        CloseAfterNotice(QString::fromUtf8("Nessuna nuova versione è al momento disponibile"));
    } else if (statusCode == update_status::FilesMissing) {
        CloseAfterNotice(QString::fromUtf8("Uno o più file non sono stati trovati sul server."));
    }
}

// The dialog is enabled again, then closed with the rejected result.
void TdlgUpdate::CloseAfterNotice(const QString& text) {
    prompter_->Notice(text, platform::ui::MessageIcon::Information);
    setEnabled(true);
    reject();
}

void TdlgUpdate::WebUpdate1FileProgress(const std::string& /*fileName*/, std::int64_t pos,
                                        std::int64_t size) {
    // The bar counts in whole units of at most 31 bits.
    constexpr std::int64_t kBarUnits = 1 << 30;
    // For example, size 3,000,000,000 exceeds 2^30 (1,073,741,824), so scale = 2 + 1 = 3 and the
    // maximum is 1,000,000,000, which fits an int. Sizes up to 2^30 use scale 1.
    const std::int64_t scale = size > kBarUnits ? size / kBarUnits + 1 : 1;
    progressBar1_->setMaximum(static_cast<int>(size / scale));
    progressBar1_->setValue(static_cast<int>(pos / scale));
}

// The answer goes both to the component, through allow, and to RestartAfterUpdate for the dialog's
// caller.
void TdlgUpdate::WebUpdate1AppRestart(bool& allow) {
    const bool yes = prompter_->Ask(
        QStringLiteral("Si vuole riavviare il programma per rendere effettivo l'aggiornamento ?"),
        platform::ui::MessageIcon::Question);
    allow = yes;
    RestartAfterUpdate = yes;
    setEnabled(true);
}

}  // namespace app
