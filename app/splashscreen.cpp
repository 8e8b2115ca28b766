/*
 * Builds the splash and about window: a fixed 602 by 368 white frameless box with a two-line
 * title, two pictures side by side, a version label and a "Chiudi" button that stays hidden until
 * SetAboutMode. The window is centred on the primary screen when built, and paintEvent adds a
 * one-pixel grey frame. WaitMilliseconds pauses by running a local event loop until a timer ends
 * it.
 */
#include "app/splashscreen.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pictures.h"

namespace app {

namespace {

// A parentless splash stays above the main window while it appears; with a parent it is a
// frameless dialog over it.
Qt::WindowFlags SplashFlags(const QWidget* parent) {
    if (parent != nullptr) {
        return Qt::Dialog | Qt::FramelessWindowHint;
    }
    return Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent, SplashFlags(parent)) {
    // The fixed size is set before centring, so rect() already has its final size.
    setFixedSize(602, 368);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);

    auto* title = new QLabel(QStringLiteral("Selvanto\nCompilazione Verbali Elettorali"), this);
    QFont titleFont(QStringLiteral("Tahoma"), 20, QFont::Bold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: #1f3fbf;"));
    layout->addWidget(title);

    auto* pictures = new QHBoxLayout();
    auto* left = new QLabel(this);
    left->setPixmap(BallotBoxPicture(QSize(120, 120)));
    auto* right = new QLabel(this);
    right->setPixmap(TricolourPicture(QSize(120, 90)));
    pictures->addStretch();
    pictures->addWidget(left);
    pictures->addSpacing(40);
    pictures->addWidget(right);
    pictures->addStretch();
    layout->addLayout(pictures, 1);

    auto* bottom = new QHBoxLayout();
    lblVERSION_ = new QLabel(this);
    lblVERSION_->setObjectName(QStringLiteral("lblVERSION"));
    QFont versionFont(QStringLiteral("Tahoma"), 9, QFont::Bold);
    lblVERSION_->setFont(versionFont);
    lblVERSION_->setStyleSheet(QStringLiteral("color: navy;"));
    btnClose_ = new QPushButton(QStringLiteral("Chiudi"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    // Hidden by default: the start's splash has no close button.
    btnClose_->setVisible(false);
    bottom->addWidget(lblVERSION_);
    bottom->addStretch();
    bottom->addWidget(btnClose_);
    layout->addLayout(bottom);

    // The button accepts the dialog, so a modal showing returns QDialog::Accepted.
    connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Centres on the primary screen's available area; without a screen the window keeps its
    // default place.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmSplash::SetAboutMode() {
    btnClose_->setVisible(true);
}

void TfrmSplash::btnCloseClick() {
    accept();
}

void TfrmSplash::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    // rect() runs one pixel past the last drawable column and row for drawRect, so the frame is
    // shrunk by one to stay fully visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void WaitMilliseconds(int milliseconds) {
    // A local event loop rather than a busy loop: the windows keep answering, and the processor
    // is not spent on waiting.
    QEventLoop loop;
    // A negative time is treated as 0, which ends the loop on its first pass.
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace app
