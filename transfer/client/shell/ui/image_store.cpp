/*
 * Supplies the icons of the user interface, taken from the Qt style or painted as 16 x 16 pixmaps.
 * Load fills two lists whose positions are the DsIcon and LogIcon values, and LogEntryIcon turns
 * the facts of a log entry into such a position. PageImage and SheetIcon are static and work
 * without Load. Apart from LogEntryIcon, the code needs a running QApplication.
 */
#include "transfer/client/shell/ui/image_store.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QStyle>

namespace tarvex {
namespace image_store {

// A 16 x 16 glyph: a rounded square of the colour with a letter.
QIcon Glyph(const QColor& colour, QChar letter) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    // The square was filled without an outline; drawText needs a pen again.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

// A 16 x 16 clock face.
QIcon Clock(const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::white);
    // The circle spans 1.5 to 14.5, so its centre is (8, 8), where both hands start. The pen
    // reaches 0.75 further out and still fits.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.drawLine(QPointF(8, 8), QPointF(8, 4));
    painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return QIcon(pixmap);
}

}  // namespace image_store

bool CImageStore::Load() {
    using image_store::Glyph;
    const QStyle* style = QApplication::style();
    // The order has to follow DsIcon; a new icon goes to the same place in both.
    ds_icons_ = {Glyph(QColor(0, 102, 204), QLatin1Char('F')),
                 Glyph(QColor(0, 153, 76), QLatin1Char('H')),
                 Glyph(QColor(153, 51, 153), QLatin1Char('S')),
                 Glyph(QColor(204, 102, 0), QLatin1Char('I')),
                 Glyph(QColor(204, 153, 0), QLatin1Char('*')),
                 style->standardIcon(QStyle::SP_DesktopIcon),
                 style->standardIcon(QStyle::SP_ComputerIcon),
                 style->standardIcon(QStyle::SP_DirClosedIcon),
                 style->standardIcon(QStyle::SP_DirOpenIcon)};
    // The order follows LogIcon, where level 2 comes before levels 0 and 1: position 3 is the
    // information sign, 4 the critical one and 5 the warning.
    log_icons_ = {style->standardIcon(QStyle::SP_DirClosedIcon),
                  style->standardIcon(QStyle::SP_DirOpenIcon),
                  style->standardIcon(QStyle::SP_FileIcon),
                  style->standardIcon(QStyle::SP_MessageBoxInformation),
                  style->standardIcon(QStyle::SP_MessageBoxCritical),
                  style->standardIcon(QStyle::SP_MessageBoxWarning),
                  Glyph(QColor(0, 102, 204), QLatin1Char('>')),
                  Glyph(QColor(96, 96, 96), QLatin1Char('#'))};
    return true;
}

QIcon CImageStore::PageImage(PageIcon which) {
    using image_store::Glyph;
    const QStyle* style = QApplication::style();
    switch (which) {
        case kPageFileSet:
            return style->standardIcon(QStyle::SP_FileDialogListView);
        case kPageFilter:
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case kPageOpMode:
            return style->standardIcon(QStyle::SP_BrowserReload);
        case kPageConvName:
            return Glyph(QColor(0, 128, 128), QLatin1Char('A'));
        case kPageRules:
            return Glyph(QColor(192, 48, 48), QLatin1Char('!'));
        case kPageSchedule:
            return image_store::Clock(QColor(0, 102, 204));
        case kPageName:
            return Glyph(QColor(96, 96, 96), QLatin1Char('N'));
        case kPageRequest:
            return style->standardIcon(QStyle::SP_FileDialogInfoView);
        // The count is no page and gets the null icon. Without a default label a compiler can warn
        // about an enumerator that is not handled.
        case kPageIconCount:
            break;
    }
    return {};
}

QIcon CImageStore::SheetIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}

int CImageStore::LogEntryIcon(int type, int level, bool is_directory) {
    switch (type) {
        case 1:
            return kLogType1;
        case 2:
            // The level matters for type 2 alone: level 0 gives position 4, the critical sign, and
            // level 3 gives -1.
            return level == 0 ? kLogLevel0 : level == 1 ? kLogLevel1 : level == 2 ? kLogLevel2 : -1;
        case 4:
        case 5:
            return is_directory ? kLogFolder : kLogFile;
        case 7:
            return kLogType7;
        default:
            return -1;
    }
}

}  // namespace tarvex
