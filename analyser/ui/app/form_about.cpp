/*
 * Builds the About box in code and handles what happens inside it. The constructor creates the
 * labels, fills in version and web address from the program's settings, and stacks them in one
 * column above the OK button. A clicked link goes out through UiHooks. The three drag events all
 * put the same question to DropHook and differ only in whether the data is really dropped.
 */
#include "analyser/ui/app/form_about.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/ui_hooks.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/drop_hook.h"

namespace {

// The logo: a weather vane's arrow over a disc, drawn so no image file is needed.
QPixmap Logo() {
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined content, so it is cleared first; the corners outside the disc
    // stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
    // A 44 pixel disc starting at 2 leaves a margin of 2 on each side of the 48 pixel square.
    painter.drawEllipse(2, 2, 44, 44);
    painter.setPen(QPen(Qt::white, 3));
    // The shaft rises from lower left to the tip at (38, 18); the next two lines run back from
    // that tip as the barbs.
    painter.drawLine(10, 30, 38, 18);
    painter.drawLine(38, 18, 30, 14);
    painter.drawLine(38, 18, 33, 25);
    return pixmap;
}

}  // namespace

FormAbout::FormAbout(QWidget* parent)
    : QDialog(parent),
      lab_version_(new QLabel(this)),
      lab_link_(new QLabel(this)),
      but_ok_(new QPushButton(tr("OK"), this)) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About Logvane 2006"));
    setAcceptDrops(true);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("ImgLogo"));
    logo->setPixmap(Logo());
    auto* product = new QLabel(QStringLiteral("Logvane 2006\u2122"), this);
    QFont big = product->font();
    // Sized relative to the label's own font, so the heading follows the user's font setting: 9
    // points become 15.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto* build = new QLabel(QStringLiteral("Special build 1.0.13"), this);
    lab_version_->setObjectName(QStringLiteral("LabVersion"));
    lab_version_->setText(VersionText(QString::fromStdString(Globals::ProgramVersion())));
    auto* legal = new QLabel(
        QStringLiteral("Copyright \u00A9 Brindle Software. All rights reserved. This program is "
                       "protected by copyright law and international treaties."),
        this);
    legal->setObjectName(QStringLiteral("Label3"));
    legal->setWordWrap(true);
    auto* visit = new QLabel(
        QStringLiteral("Please visit our web site for current Logvane information:"), this);
    const QString page = QString::fromStdString(ClsSettings::MakerWebAddress());
    lab_link_->setObjectName(QStringLiteral("LabLink"));
    // Both %1 places take the same escaped address, as link target and as visible text. Escaping
    // keeps a character such as & from being read as markup: "a&b" becomes "a&amp;b".
    lab_link_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(page.toHtmlEscaped()));
    lab_link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while openExternalLinks is off, which is its default;
    // switching that on would bypass UiHooks.
    connect(lab_link_, &QLabel::linkActivated, this,
            [](const QString& link) { UiHooks::OpenUrl(link.toStdString()); });
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_ok_->setDefault(true);
    connect(but_ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // The list order is the order on screen. The casts give the elements one type, since a braced
    // list of QLabel* and QWidget* could not be deduced.
    for (QWidget* w :
         {static_cast<QWidget*>(logo), static_cast<QWidget*>(product), static_cast<QWidget*>(build),
          static_cast<QWidget*>(lab_version_), static_cast<QWidget*>(legal),
          static_cast<QWidget*>(visit), static_cast<QWidget*>(lab_link_)})
        layout->addWidget(w);
    layout->addWidget(but_ok_, 0, Qt::AlignRight);
}

QString FormAbout::VersionText(const QString& version) {
    return QStringLiteral("Version ") + version;
}

// The false tells DropHook that this is only a query. Qt sends the later move and drop events only
// if the enter event is accepted.
void FormAbout::dragEnterEvent(QDragEnterEvent* event) {
    if (DropHook::Offer(event->mimeData(), false))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Asked again on each move, so the answer can change while the pointer is over the box.
void FormAbout::dragMoveEvent(QDragMoveEvent* event) {
    if (DropHook::Offer(event->mimeData(), false))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Here the flag is true, marking the actual drop; the action is accepted only if DropHook takes
// the data.
void FormAbout::dropEvent(QDropEvent* event) {
    if (DropHook::Offer(event->mimeData(), true))
        event->acceptProposedAction();
    else
        event->ignore();
}
