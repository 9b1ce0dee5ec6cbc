/*
 * Shows the HTML help in a single window. Topic paths, index keywords and search results all end
 * in ShowHelpTopic, which checks the page before it opens anything. Window() creates the window on
 * demand, and ShowIndex rebuilds the index from the pages at each call. Clicked links go through
 * RouteLinks, while the web shortcuts are read from the installation data folder and need no
 * window.
 */
#include "transfer/client/shell/ui/help_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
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

// The window deletes itself on close, and the QPointer then reads as null instead of dangling. It
// is returned by reference so that Window() can store a new window in it.
QPointer<HelpWindow>& Open() {
    static QPointer<HelpWindow> window;
    return window;
}

// A link that stays inside the help folder: a relative page or a local file below it.
bool InsideHelp(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    // Cleaning resolves ".." steps before the comparison, so help/../setup.htm is seen to lie
    // beside the folder and is refused. The slash added below keeps a sibling folder such as help2
    // from matching.
    const QString folder = QDir::cleanPath(HelpWindow::HelpFolder());
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace help_window

HelpWindow::HelpWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tarvex Help"));
    auto* splitter = new QSplitter(this);
    tabs_ = new QTabWidget(splitter);
    index_tab_ = MakeIndexTab();
    search_tab_ = MakeSearchTab();
    tabs_->addTab(index_tab_, QStringLiteral("In&dex"));
    tabs_->addTab(search_tab_, QStringLiteral("&Search"));
    browser_ = new QTextBrowser(splitter);
    RouteLinks(browser_);
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    // Extra width goes to the browser, child 1. The start sizes 220 and 540 add up to the window's
    // width of 760.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 540});
    // The tabs stay hidden until ShowSide, so a plain help topic opens with the page alone.
    tabs_->hide();
    setCentralWidget(splitter);
    resize(760, 560);
}

QWidget* HelpWindow::MakeIndexTab() {
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    auto* label = new QLabel(QStringLiteral("&Type in the keyword to find:"), tab);
    index_field_ = new QLineEdit(tab);
    label->setBuddy(index_field_);
    keywords_ = new QListWidget(tab);
    keywords_->setUniformItemSizes(true);
    display_ = new QPushButton(QStringLiteral("Dis&play"), tab);
    column->addWidget(label);
    column->addWidget(index_field_);
    column->addWidget(keywords_, 1);
    column->addWidget(display_, 0, Qt::AlignRight);
    // textEdited reports typing but not setText, so a click in the list, which fills the field,
    // does not start the type-ahead and move the selection.
    connect(index_field_, &QLineEdit::textEdited, this, &HelpWindow::IndexTextEdited);
    connect(index_field_, &QLineEdit::returnPressed, this,
            [this] { (void)DisplaySelectedKeyword(); });
    connect(display_, &QPushButton::clicked, this, [this] { (void)DisplaySelectedKeyword(); });
    connect(keywords_, &QListWidget::itemActivated, this,
            [this] { (void)DisplaySelectedKeyword(); });
    // Choosing a keyword in the list puts it into the field, as typing it would have.
    connect(keywords_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { index_field_->setText(item->text()); });
    return tab;
}

QWidget* HelpWindow::MakeSearchTab() {
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    search_ = new QLineEdit(tab);
    search_->setPlaceholderText(QStringLiteral("Words to search for"));
    search_->setClearButtonEnabled(true);
    results_ = new QListWidget(tab);
    column->addWidget(search_);
    column->addWidget(results_, 1);
    connect(search_, &QLineEdit::returnPressed, this, &HelpWindow::RunSearch);
    connect(results_, &QListWidget::itemActivated, this, [](const QListWidgetItem* item) {
        (void)ShowHelpTopic(item->data(Qt::UserRole).toString());
    });
    connect(results_, &QListWidget::itemClicked, this, [](const QListWidgetItem* item) {
        (void)ShowHelpTopic(item->data(Qt::UserRole).toString());
    });
    return tab;
}

void HelpWindow::ShowSide(QWidget* tab) {
    tabs_->setCurrentWidget(tab);
    tabs_->show();
}

// The rows follow the order of index_, because DisplaySelectedKeyword uses the row as a position
// in it. The last step selects a row again for text left in the field from earlier use.
void HelpWindow::FillIndex() {
    index_ = BuildHelpIndex(HelpFolder());
    keywords_->clear();
    for (const HelpIndexEntry& entry : index_) keywords_->addItem(entry.keyword);
    IndexTextEdited(index_field_->text());
}

void HelpWindow::IndexTextEdited(const QString& text) {
    // An empty index gives -1, which clears the current row; item(-1) is null, so nothing is
    // scrolled.
    const int row = HelpIndexMatch(index_, text);
    keywords_->setCurrentRow(row);
    if (QListWidgetItem* item = keywords_->item(row))
        keywords_->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

bool HelpWindow::DisplaySelectedKeyword() {
    const int row = keywords_->currentRow();
    if (row < 0 || row >= index_.size()) return false;
    const HelpIndexEntry& entry = index_[row];
    if (entry.topics.size() == 1) return ShowHelpTopic(entry.topics.front().topic);
    // Several pages have the keyword: the user picks one.
    QDialog choose(this);
    choose.setObjectName(QStringLiteral("dlgTopicsFound"));
    choose.setWindowTitle(QStringLiteral("Topics Found"));
    auto* column = new QVBoxLayout(&choose);
    column->addWidget(new QLabel(QStringLiteral("Click a topic, then click Display."), &choose));
    auto* topics = new QListWidget(&choose);
    for (const HelpIndexTopic& topic : entry.topics) topics->addItem(topic.title);
    // The first topic is preselected, so Display works without a click. The rows follow
    // entry.topics, which lets the chosen row serve as a position in it below.
    topics->setCurrentRow(0);
    column->addWidget(topics);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &choose);
    buttons->addButton(QStringLiteral("&Display"), QDialogButtonBox::AcceptRole)->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &choose, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &choose, &QDialog::reject);
    connect(topics, &QListWidget::itemActivated, &choose, &QDialog::accept);
    if (choose.exec() != QDialog::Accepted) return false;
    const int chosen = topics->currentRow();
    if (chosen < 0 || chosen >= entry.topics.size()) return false;
    return ShowHelpTopic(entry.topics[chosen].topic);
}

HelpWindow* HelpWindow::Window() {
    QPointer<HelpWindow>& window = help_window::Open();
    // The pointer is null before the first use and after a close; both cases make a new window.
    // Showing it is left to the callers.
    if (!window) window = new HelpWindow();
    return window;
}

QStringList HelpWindow::SearchHelp(const QString& words) {
    // The words may stand anywhere in the page's plain text, in any order and as parts of longer
    // words: "port ftp" finds a page with "FTP" and "support". Unlike the index, the search does
    // not leave out the tips/ folder.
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
    // Pairs compare by title and, where titles are equal, by path, so the order does not depend on
    // the directory walk.
    std::sort(found.begin(), found.end());
    QStringList result;
    for (const auto& [title, page] : found) result.append(page);
    return result;
}

void HelpWindow::RunSearch() {
    results_->clear();
    const QString folder = HelpFolder();
    // SearchHelp returns paths alone, so each hit is opened again for its title; the path stands
    // in when the file cannot be read or has none.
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
    // A new window has no page yet, so index.htm is loaded beside the search. A window already in
    // use keeps its page.
    if (!window->browser_->source().isValid()) (void)ShowHelpTopic({});
    window->ShowSide(window->search_tab_);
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

bool HelpWindow::ShowIndex(const QWidget* focus) {
    HelpWindow* window = Window();
    // The index is filled before ShowContextHelp shows and raises the window. The field takes the
    // focus last, after the window was activated.
    window->FillIndex();
    window->ShowSide(window->index_tab_);
    const bool shown = ShowContextHelp(focus);
    window->index_field_->setFocus();
    return shown;
}

QString HelpWindow::HelpFolder() {
    // Callers append page names directly, so the slash at the end has to stay.
    return QString::fromStdString(KT_File::native(KT_File::path(KT_PATH_INSTALL_DATA, true))) +
           QStringLiteral("help/");
}

HelpWindow* HelpWindow::Instance() {
    return help_window::Open().data();
}

void HelpWindow::RouteLinks(QTextBrowser* browser) {
    // With this off the browser still reports clicks through anchorClicked but does not navigate,
    // which leaves the decision to the handler below.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl& link) {
        // Links are relative to the page on show: on html/dspropftp.htm the link "#ports" becomes
        // that file with the fragment ports.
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
    // The anchor is cut off first, since fromLocalFile would take "#" as part of the file name.
    // "html\dspropftp.htm#ports" gives the page html/dspropftp.htm and the anchor ports; "#ports"
    // alone means index.htm at that anchor.
    if (const qsizetype hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
        anchor = page.mid(hash + 1);
        page.truncate(hash);
    }
    if (page.isEmpty()) page = QStringLiteral("index.htm");
    QUrl url = QUrl::fromLocalFile(HelpFolder() + page);
    // Checked before Window() is called, so a topic that leads nowhere neither opens a window nor
    // changes the page on show.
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
    // The nearest widget with a topic decides, even if its page is missing; no further ancestor is
    // tried then. A null widget skips the loop and gets index.htm.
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
    // An address that IsWebLink does not accept becomes an empty string, which OpenWebShortcut
    // tests before it opens anything.
    if (!IsWebLink(url)) url.clear();
    return url;
}

bool HelpWindow::OpenWebShortcut(const QString& name) {
    const std::string url = WebShortcutUrl(name);
    return !url.empty() && CKTDialog::OpenLink(QString::fromStdString(url));
}

}  // namespace tarvex
