#include "app/pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace app {

std::vector<QIcon> TreeImages() {
    QStyle* style = QApplication::style();
    std::vector<QIcon> images(9);
    images[0] = style->standardIcon(QStyle::SP_DirHomeIcon);
    images[1] = style->standardIcon(QStyle::SP_FileDialogDetailedView);
    images[2] = style->standardIcon(QStyle::SP_BrowserReload);
    images[3] = style->standardIcon(QStyle::SP_DirIcon);
    images[4] = style->standardIcon(QStyle::SP_DirOpenIcon);
    images[5] = QIcon(BallotBoxPicture(QSize(32, 32)));
    images[6] = style->standardIcon(QStyle::SP_FileIcon);
    images[7] = style->standardIcon(QStyle::SP_DialogHelpButton);
    images[8] = style->standardIcon(QStyle::SP_MessageBoxInformation);
    return images;
}

QPixmap BallotBoxPicture(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const double unit = std::min(w, h) / 100.0;
    p.translate((w - 100 * unit) / 2, (h - 100 * unit) / 2);
    p.scale(unit, unit);

    // The ballot, half in the slot.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(250, 250, 245));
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
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250, 200));
    p.drawRect(QRectF(34, 62, 32, 14));
    return pixmap;
}

QPixmap TricolourPicture(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const QColor colours[] = {QColor(0, 146, 70), QColor(255, 255, 255), QColor(206, 43, 55)};
    for (int band = 0; band < 3; ++band) {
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
