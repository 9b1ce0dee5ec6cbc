#include "transfer/client/shell/ui/help_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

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
    auto* splitter = new QSplitter(this);
    search_bar_ = new QWidget(splitter);
    auto* column = new QVBoxLayout(search_bar_);
    column->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(search_bar_);
    search_->setPlaceholderText(QStringLiteral("Words to search for"));
    search_->setClearButtonEnabled(true);
    results_ = new QListWidget(search_bar_);
    column->addWidget(search_);
    column->addWidget(results_, 1);
    browser_ = new QTextBrowser(splitter);
    RouteLinks(browser_);
    splitter->addWidget(search_bar_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 540});
    search_bar_->hide();
    setCentralWidget(splitter);
    connect(search_, &QLineEdit::returnPressed, this, &HelpWindow::RunSearch);
    connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        (void)ShowHelpTopic(item->data(Qt::UserRole).toString());
    });
    connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        (void)ShowHelpTopic(item->data(Qt::UserRole).toString());
    });
    resize(760, 560);
}

HelpWindow* HelpWindow::Window() {
    QPointer<HelpWindow>& window = help_window::Open();
    if (!window) window = new HelpWindow();
    return window;
}

QStringList HelpWindow::SearchHelp(const QString& words) {
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (wanted.isEmpty()) return {};
    const QString folder = HelpFolder();
    std::vector<std::pair<QString, QString>> found;  // title, page
    QDirIterator pages(folder, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString path = pages.next();
        QFile file(path);
        // Help pages are small; anything large is no page of ours.
        if (file.size() > (4 << 20) || !file.open(QIODevice::ReadOnly)) continue;
        QTextDocument page;
        page.setHtml(QString::fromUtf8(file.readAll()));
        const QString text = page.toPlainText();
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&text](const QString& w) {
            return text.contains(w, Qt::CaseInsensitive);
        });
        if (!all) continue;
        QString title = page.metaInformation(QTextDocument::DocumentTitle).trimmed();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (title.isEmpty()) title = relative;
        found.emplace_back(title, relative);
    }
    std::sort(found.begin(), found.end());
    QStringList result;
    for (const auto& [title, page] : found) result.append(page);
    return result;
}

void HelpWindow::RunSearch() {
    results_->clear();
    const QString folder = HelpFolder();
    for (const QString& page : SearchHelp(search_->text())) {
        QFile file(folder + page);
        QString title = page;
        if (file.open(QIODevice::ReadOnly)) {
            QTextDocument doc;
            doc.setHtml(QString::fromUtf8(file.readAll()));
            const QString t = doc.metaInformation(QTextDocument::DocumentTitle).trimmed();
            if (!t.isEmpty()) title = t;
        }
        auto* item = new QListWidgetItem(title, results_);
        item->setData(Qt::UserRole, page);
    }
    if (results_->count() == 0)
        (new QListWidgetItem(QStringLiteral("No page holds these words."), results_))
            ->setFlags(Qt::NoItemFlags);
}

bool HelpWindow::ShowSearch(const QString& words) {
    HelpWindow* window = Window();
    if (!window->browser_->source().isValid()) (void)ShowHelpTopic({});
    window->search_bar_->show();
    if (!words.isEmpty()) {
        window->search_->setText(words);
        window->RunSearch();
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->search_->setFocus();
    return true;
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
    HelpWindow* window = Window();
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
