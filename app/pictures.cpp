/*
 * Provides the program's icons and pictures. Action icons come from the desktop icon theme, tried
 * by a list of names after a one-time setup of the theme search paths and theme name. When the
 * theme has none of the names, a standard icon of the running style or a picture drawn here stands
 * in. The drawn pictures each paint on a transparent pixmap with antialiasing, scaled so that a
 * fixed design grid fits the pixmap's shorter side. TreeImages mixes all three sources at fixed
 * indexes.
 */
#include "app/pictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

namespace app {

namespace {

// Icon themes installed on common desktops, tried when the platform names none (a plain X
// server, the offscreen platform): their pictures still beat the style's generic ones.
constexpr const char* kKnownThemes[] = {"Adwaita", "breeze", "Tango", "gnome", "oxygen"};

// Makes the desktop's icon folders searchable and, when the platform names no theme, picks an
// installed one. Runs once.
void UseDesktopIconTheme() {
    // A function-local static is initialised only on the first call, so the search paths and theme
    // are set up once however many icons are asked for; the bool exists only to carry that run.
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        // An unset or empty XDG_DATA_DIRS falls back to the default data directories of the
        // freedesktop base directory rules.
        if (dataDirs.isEmpty()) {
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        }
        for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString icons = dir + QStringLiteral("/icons");
            // Folders already listed or missing on disk are skipped, so repeated or stale entries
            // never reach the search list.
            if (!paths.contains(icons) && QDir(icons).exists()) {
                paths.append(icons);
            }
        }
        QIcon::setThemeSearchPaths(paths);
        const QString current = QIcon::themeName();
        // "hicolor" counts as no theme, so a named theme is still looked for.
        if (current.isEmpty() || current == QStringLiteral("hicolor")) {
            // The first theme in kKnownThemes whose index.theme sits under any search path wins.
            // If none is installed, the theme name stays as it was.
            for (const char* theme : kKnownThemes) {
                const QString name = QString::fromLatin1(theme);
                const bool installed = std::any_of(paths.begin(), paths.end(), [&](const QString& p) {
                    return QFileInfo::exists(p + QLatin1Char('/') + name + QStringLiteral("/index.theme"));
                });
                if (installed) {
                    QIcon::setThemeName(name);
                    break;
                }
            }
        }
        return true;
    }();
    (void)done;
}

// Uses the style of the running QApplication, so it needs the application object to exist.
QIcon Standard(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap);
}

// Edit and Print get pictures drawn at 32x32; every other action takes a style icon. The empty
// icon after the switch covers values outside the enumeration.
QIcon OwnFallback(ActionPicture picture) {
    switch (picture) {
        case ActionPicture::New:
            return Standard(QStyle::SP_FileIcon);
        case ActionPicture::Edit:
            return QIcon(PencilPicture(QSize(32, 32)));
        case ActionPicture::Delete:
            return Standard(QStyle::SP_TrashIcon);
        case ActionPicture::Print:
            return QIcon(PrinterPicture(QSize(32, 32)));
        case ActionPicture::Import:
            return Standard(QStyle::SP_DialogOpenButton);
        case ActionPicture::Exit:
            return Standard(QStyle::SP_DialogCloseButton);
        case ActionPicture::List:
            return Standard(QStyle::SP_FileDialogListView);
        case ActionPicture::Settings:
            return Standard(QStyle::SP_FileDialogDetailedView);
        case ActionPicture::Update:
            return Standard(QStyle::SP_BrowserReload);
        case ActionPicture::Manual:
            return Standard(QStyle::SP_DialogHelpButton);
        case ActionPicture::About:
            return Standard(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

// The small drawn icons are laid out on a square grid of this many units a side.
constexpr double kSmallIconGrid = 32.0;

// A transparent pixmap of the given size, ready to be painted on.
QPixmap EmptyPicture(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Smooths the painter's strokes and maps the small-icon grid onto the pixmap's shorter side.
void StartSmallIcon(QPainter& p, QSize size) {
    p.setRenderHint(QPainter::Antialiasing);
    // The pixmap's shorter side sets the scale: a 64x48 pixmap gives 1.5 pixels a unit, so the
    // 32-unit grid covers 48x48 from the top left corner, with no centring.
    const double unit = std::min(size.width(), size.height()) / kSmallIconGrid;
    p.scale(unit, unit);
}

// A white sheet of paper with a grey edge.
void DrawSheet(QPainter& p, const QRectF& sheet) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
}

}  // namespace

// The names are tried in this order, and the first one the theme has is used.
std::vector<QString> ActionIconNames(ActionPicture picture) {
    switch (picture) {
        case ActionPicture::New:
            return {QStringLiteral("document-new")};
        case ActionPicture::Edit:
            return {QStringLiteral("document-edit"), QStringLiteral("accessories-text-editor"),
                    QStringLiteral("document-properties")};
        case ActionPicture::Delete:
            return {QStringLiteral("edit-delete")};
        case ActionPicture::Print:
            return {QStringLiteral("document-print")};
        case ActionPicture::Import:
            return {QStringLiteral("document-import"), QStringLiteral("document-open")};
        case ActionPicture::Exit:
            return {QStringLiteral("application-exit"), QStringLiteral("window-close")};
        case ActionPicture::List:
            return {QStringLiteral("view-list-details"), QStringLiteral("x-office-spreadsheet")};
        case ActionPicture::Settings:
            return {QStringLiteral("preferences-system"), QStringLiteral("preferences-other")};
        case ActionPicture::Update:
            return {QStringLiteral("system-software-update"), QStringLiteral("view-refresh")};
        case ActionPicture::Manual:
            return {QStringLiteral("help-contents"), QStringLiteral("help-browser")};
        case ActionPicture::About:
            return {QStringLiteral("help-about")};
    }
    return {};
}

// The theme setup must run before hasThemeIcon, or lookups would miss the desktop folders and the
// chosen theme.
QIcon ActionIcon(ActionPicture picture) {
    UseDesktopIconTheme();
    for (const QString& name : ActionIconNames(picture)) {
        if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return OwnFallback(picture);
}

// Index 3 is a closed folder and 4 an open one. Index 6 is a plain file and 5 the drawn ballot
// box.
std::vector<QIcon> TreeImages() {
    std::vector<QIcon> images(9);
    images[0] = Standard(QStyle::SP_DirHomeIcon);
    images[1] = ActionIcon(ActionPicture::Settings);
    images[2] = ActionIcon(ActionPicture::Update);
    images[3] = Standard(QStyle::SP_DirIcon);
    images[4] = Standard(QStyle::SP_DirOpenIcon);
    images[5] = QIcon(BallotBoxPicture(QSize(32, 32)));
    images[6] = Standard(QStyle::SP_FileIcon);
    images[7] = ActionIcon(ActionPicture::Manual);
    images[8] = ActionIcon(ActionPicture::About);
    return images;
}

// Drawing order makes the overlaps. The body (y 11 to 23) covers the lower edge of the entering
// sheet (y 3 to 12), and the outgoing sheet (y 19 to 29) covers the body's lower part. The grey
// pen from DrawSheet outlines the body and the light.
QPixmap PrinterPicture(QSize size) {
    QPixmap pixmap = EmptyPicture(size);
    QPainter p(&pixmap);
    StartSmallIcon(p, size);
    // The sheet going in, the body, the sheet coming out.
    DrawSheet(p, QRectF(9, 3, 14, 9));
    p.setBrush(QColor(110, 115, 125));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    p.setBrush(QColor(80, 200, 90));
    p.drawEllipse(QRectF(24, 14, 2.5, 2.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 19, 16, 10));
    p.setPen(QPen(QColor(60, 90, 170), 1));
    p.drawLine(QPointF(10, 23), QPointF(22, 23));
    p.drawLine(QPointF(10, 26), QPointF(19, 26));
    return pixmap;
}

QPixmap PencilPicture(QSize size) {
    QPixmap pixmap = EmptyPicture(size);
    QPainter p(&pixmap);
    StartSmallIcon(p, size);
    // A sheet with a pencil across it.
    DrawSheet(p, QRectF(4, 3, 18, 25));
    // Moving the origin to the pencil's centre and rotating by -45 lets the pencil be drawn along
    // the x axis. On screen it then runs from the tip at the lower left to the end at the upper
    // right: body from -10 to 7, end piece 7 to 10, tip out to -15.
    p.translate(16, 17);
    p.rotate(-45);
    p.setBrush(QColor(240, 190, 40));
    p.drawRect(QRectF(-10, -2.5, 17, 5));
    p.setBrush(QColor(230, 120, 120));
    p.drawRect(QRectF(7, -2.5, 3, 5));
    QPainterPath tip;
    tip.moveTo(-10, -2.5);
    tip.lineTo(-15, 0);
    tip.lineTo(-10, 2.5);
    tip.closeSubpath();
    p.setBrush(QColor(235, 210, 170));
    p.drawPath(tip);
    return pixmap;
}

QPixmap BallotBoxPicture(QSize size) {
    QPixmap pixmap = EmptyPicture(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    // Uses a 100-unit grid, centred on the longer side. For a 64x32 pixmap the unit is 0.32 and
    // the grid is 32 pixels wide, shifted 16 pixels right and not at all down.
    const double unit = std::min(w, h) / 100.0;
    p.translate((w - 100 * unit) / 2, (h - 100 * unit) / 2);
    p.scale(unit, unit);

    // The ballot, half in the slot.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(250, 250, 245));
    // The ballot (y 6 to 40) is drawn before the box, so the lid (from y 38) and the slot (y 40 to
    // 44) cover its lower end and it looks half inserted.
    p.drawRect(QRectF(38, 6, 28, 34));
    p.setPen(QPen(QColor(30, 80, 170), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 20), QPointF(50, 28));
    p.drawLine(QPointF(50, 28), QPointF(60, 12));

    // The box: lid and front.
    p.setPen(QPen(QColor(20, 40, 90), 1.5));
    p.setBrush(QColor(70, 110, 190));
    QPainterPath lid;
    lid.moveTo(14, 38);
    lid.lineTo(86, 38);
    lid.lineTo(94, 48);
    lid.lineTo(6, 48);
    lid.closeSubpath();
    p.drawPath(lid);
    p.setBrush(QColor(40, 80, 160));
    p.drawRect(QRectF(10, 48, 80, 44));
    p.setBrush(QColor(20, 30, 60));
    p.drawRect(QRectF(34, 40, 36, 4));
    // The front panel has no outline and a white fill with alpha 200, so some of the box colour
    // shows through.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250, 200));
    p.drawRect(QRectF(34, 62, 32, 14));
    return pixmap;
}

QPixmap TricolourPicture(QSize size) {
    QPixmap pixmap = EmptyPicture(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const QColor colours[] = {QColor(0, 146, 70), QColor(255, 255, 255), QColor(206, 43, 55)};
    for (int band = 0; band < 3; ++band) {
        // Each band is 0.8w/3 wide, starting at 0.1w. Top and bottom edges slope by 0.04h,
        // alternating in direction. With w = h = 100, band 0 runs from y 20 at x 10 to y 24 at x
        // 36.7, and band 1 starts at y 24 there, so neighbouring bands meet edge to edge.
        const double x0 = w * 0.1 + band * w * 0.8 / 3;
        const double x1 = x0 + w * 0.8 / 3;
        QPainterPath path;
        path.moveTo(x0, h * 0.2 + (band % 2) * h * 0.04);
        path.lineTo(x1, h * 0.2 + ((band + 1) % 2) * h * 0.04);
        path.lineTo(x1, h * 0.8 + ((band + 1) % 2) * h * 0.04);
        path.lineTo(x0, h * 0.8 + (band % 2) * h * 0.04);
        path.closeSubpath();
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(colours[band]);
        p.drawPath(path);
    }
    return pixmap;
}

}  // namespace app
