#include "transfer/client/shell/ui/help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "core/kt_file.h"
#include "transfer/client/shell/ui/kt_dialog.h"
#include "transfer/client/shell/url_shortcut.h"

namespace tarvex {
namespace help_window {

QPointer<HelpWindow>& Open() {
    static QPointer<HelpWindow> window;
    return window;
}

// A link that stays inside the help folder: a relative page or a local file below it.
bool InsideHelp(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QString folder = QDir::cleanPath(HelpWindow::HelpFolder());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace help_window

HelpWindow::HelpWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tarvex Help"));
    browser_ = new QTextBrowser(this);
    RouteLinks(browser_);
    setCentralWidget(browser_);
    resize(760, 560);
}

QString HelpWindow::HelpFolder() {
    return QString::fromStdString(KT_File::native(KT_File::path(KT_PATH_INSTALL_DATA, true))) +
           QStringLiteral("help/");
}

HelpWindow* HelpWindow::Instance() {
    return help_window::Open().data();
}

void HelpWindow::RouteLinks(QTextBrowser* browser) {
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl& link) {
        const QUrl url = browser->source().resolved(link);
        if (help_window::InsideHelp(url)) {
            browser->setSource(url);
            return;
        }
        (void)CKTDialog::OpenLink(link.toString());
    });
}

bool HelpWindow::ShowHelpTopic(const QString& topic) {
    QString page = topic;
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString anchor;
    if (const qsizetype hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
        anchor = page.mid(hash + 1);
        page.truncate(hash);
    }
    if (page.isEmpty()) page = QStringLiteral("index.htm");
    QUrl url = QUrl::fromLocalFile(HelpFolder() + page);
    if (!help_window::InsideHelp(url) || !QFileInfo(url.toLocalFile()).isFile()) return false;
    if (!anchor.isEmpty()) url.setFragment(anchor);
    QPointer<HelpWindow>& window = help_window::Open();
    if (!window) window = new HelpWindow();
    window->browser_->setSource(url);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool HelpWindow::ShowContextHelp(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        QString topic = widget->property(kTopicProperty).toString();
        // Windows that also serve a tree sheet's Help button carry their topic as "helpTopic".
        if (topic.isEmpty()) topic = widget->property("helpTopic").toString();
        if (!topic.isEmpty()) return ShowHelpTopic(topic);
    }
    return ShowHelpTopic({});
}

std::string HelpWindow::WebShortcutUrl(const QString& name) {
    const std::string folder = KT_File::native(KT_File::path(KT_PATH_INSTALL_DATA, true));
    std::string url = UrlShortcut(folder + name.toStdString()).GetUrl();
    if (!IsWebLink(url)) url.clear();
    return url;
}

bool HelpWindow::OpenWebShortcut(const QString& name) {
    const std::string url = WebShortcutUrl(name);
    return !url.empty() && CKTDialog::OpenLink(QString::fromStdString(url));
}

}  // namespace tarvex
